/* A C program whose main loop never ends by itself: it draws a frame at each
 * retrace until the window is closed (headless: a script's quit). The loop
 * runs a few C calls deep, and its frame holds a variable with a cleanup, so
 * that the run shows the machine's switching off passing through C frames:
 * the cleanup runs, TWLrun returns 0 and main goes on. Its exit code says
 * whether all of that happened. */
#include <stdio.h>

#include <tarnwell/run.h>
#include <tarnwell/tarnwell.h>

static int frames = 0;
static int cleaned_up = 0;

static void note_cleanup(int* unused) {
    (void)unused;
    cleaned_up = 1;
}

static void draw_frame(void) {
    TWLboxf(1, (int16_t)(frames % 300), 50, (int16_t)(frames % 300 + 19), 69, (int16_t)(1 + frames % 15));
    TWLwait(1);
    TWLcopylayer(1, 0);
    ++frames;
}

static void loop(void) {
    __attribute__((cleanup(note_cleanup))) int guard = 0;
    (void)guard;
    for (;;) draw_frame();
}

static void game(void) {
    if (TWLinit(1, 0) != 0) {
        TWLclose();
        return;
    }
    TWLinitvga();
    loop();
}

int main(int argc, char** argv) {
    int status = TWLrun(game, "C loop", argc, argv);
    printf("status %d, %d frames, cleanup %s\n", status, frames, cleaned_up ? "ran" : "did not run");
    return status == 0 && frames > 0 && cleaned_up ? 0 : 1;
}
