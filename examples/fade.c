/* fade: palettes in C.
 *
 * Sets up a palette of its own (a blue-to-orange ramp and a rainbow), fades
 * the picture in from black, rotates the rainbow's colours every frame, and
 * on Esc fades everything to black and ends.
 *
 *   fade                                    in a window
 *   fade --headless --script-text "150 capture fade.png; 300 tap Esc"
 */
#include <tarnwell/tarnwell.h>
#include <tarnwell/run.h>

enum { SCREEN = 0, WORK = 1 };
enum { KEY_ESC = 0x01 };
enum { RAMP = 16, RAINBOW = 128 };      /* colours 16..79 the ramp, 128..191 the rainbow */

/* The palette we fade to: 768 bytes of red, green, blue, 0..63 each. */
static uint8_t palette[768];

static void set_colour(int c, int r, int g, int b) {
    palette[c * 3] = (uint8_t)r;
    palette[c * 3 + 1] = (uint8_t)g;
    palette[c * 3 + 2] = (uint8_t)b;
}

static void make_palette(void) {
    int i;
    set_colour(15, 63, 63, 63);                                  /* white text */
    for (i = 0; i < 64; ++i) set_colour(RAMP + i, i, i / 2, 63 - i);
    for (i = 0; i < 64; ++i) {                                   /* red -> green -> blue -> red */
        int t = i % 21 * 3, part = i / 21;
        if (part == 0) set_colour(RAINBOW + i, 63 - t, t, 0);
        else if (part == 1) set_colour(RAINBOW + i, 0, 63 - t, t);
        else set_colour(RAINBOW + i, t, 0, 63 - t);
    }
}

static void draw(void) {
    int16_t i;
    TWLclearlayer(WORK);
    for (i = 0; i < 64; ++i) TWLboxf(WORK, (int16_t)(32 + i * 4), 20, (int16_t)(35 + i * 4), 80, (int16_t)(RAMP + i));
    for (i = 0; i < 64; ++i) TWLellipse(WORK, 160, 140, (int16_t)(10 + i), (int16_t)(4 + i / 2), (int16_t)(RAINBOW + i));
    TWLprint(WORK, "Esc fades out", 108, 188, 15);
}

/* Moves the rainbow's 64 colours one place along: the rings seem to flow. */
static void rotate_rainbow(void) {
    uint8_t first[3];
    int i;
    for (i = 0; i < 3; ++i) first[i] = palette[RAINBOW * 3 + i];
    for (i = RAINBOW * 3; i < (RAINBOW + 63) * 3; ++i) palette[i] = palette[i + 3];
    for (i = 0; i < 3; ++i) palette[(RAINBOW + 63) * 3 + i] = first[i];
}

static void program(void) {
    if (TWLinit(1, 0) != 0) {
        TWLclose();
        return;
    }
    TWLinitvga();
    make_palette();
    TWLclearpal();                     /* all black: draw unseen ... */
    draw();
    TWLcopylayer(WORK, SCREEN);
    TWLfadein(palette);                /* ... then fade in, one step per retrace */
    while ((TWLrunkey() >> 8) != KEY_ESC) {
        rotate_rainbow();
        TWLwait(1);
        TWLsetpal(palette);            /* colours change, pixels stay */
    }
    TWLfadeto(0, 0, 0);                /* everything to black */
    TWLclose();
    TWLinittext();
}

int main(int argc, char** argv) { return TWLrun(program, "Tarnwell fade", argc, argv); }
