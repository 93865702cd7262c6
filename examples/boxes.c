/* boxes: a first Tarnwell program in C.
 *
 * Draws boxes and text off-screen, shows them, and then reports each key
 * pressed until Esc ends the program.
 *
 *   boxes                                   in a window
 *   boxes --headless --script-text "60 capture boxes.png; 70 tap A; 80 tap Esc"
 */
#include <stdio.h>

#include <tarnwell/tarnwell.h>
#include <tarnwell/run.h>

enum { SCREEN = 0, WORK = 1 };           /* layer 0 is the screen, 1 our drawing layer */
enum { KEY_ESC = 0x01 };                 /* scan code of Esc */

/* The picture: a frame, a row of filled boxes, a heading and the last key. */
static void draw(const char* last_key) {
    int16_t i;
    TWLclearlayer(WORK);
    TWLbox(WORK, 0, 0, 319, 199, 15);                     /* white outline round the screen */
    for (i = 0; i < 8; ++i)                               /* eight boxes in colours 32.. */
        TWLboxf(WORK, (int16_t)(20 + i * 36), 60, (int16_t)(48 + i * 36), 120, (int16_t)(32 + i * 2));
    TWLprint(WORK, "Tarnwell boxes", 104, 20, 14);
    TWLprint(WORK, "Press keys, Esc ends", 80, 150, 7);
    TWLprint(WORK, last_key, 80, 170, 10);
}

static void program(void) {
    char last_key[40] = "No key yet";
    uint16_t key;

    if (TWLinit(1, 0) != 0) {          /* one off-screen layer, no sound slots */
        TWLclose();
        return;
    }
    TWLinitvga();                      /* 320x200, 256 colours */
    for (;;) {
        draw(last_key);
        TWLwait(1);                    /* wait for the vertical retrace, then ... */
        TWLcopylayer(WORK, SCREEN);    /* ... show the finished picture at once */

        key = TWLrunkey();             /* 0 when no key is waiting */
        if (key == 0) continue;
        if ((key >> 8) == KEY_ESC) break;
        if ((key & 0xFF) >= ' ' && (key & 0xFF) < 127)
            snprintf(last_key, sizeof last_key, "Key '%c', scan code %02Xh", key & 0xFF, key >> 8);
        else
            snprintf(last_key, sizeof last_key, "Scan code %02Xh", key >> 8);
    }
    TWLclose();                        /* give back the layers */
    TWLinittext();                     /* and leave in text mode */
}

int main(int argc, char** argv) { return TWLrun(program, "Tarnwell boxes", argc, argv); }
