/* own_game: shows the picture TWL.BMP of its data folder, and keeps a mark
 * on drive C:. A run that finds no MARK.BMP writes one, the next reads it
 * back; it prints what it did ("picture 0", "mark written", "mark read"),
 * draws a row of boxes over the picture, one more each frame, and ends. */
#include <stdio.h>

#include <tarnwell/tarnwell.h>
#include <tarnwell/run.h>

static void game(void) {
    uint8_t palette[768], mark[768];
    int16_t result;
    int i;

    if (TWLinit(2, 0) != 0) {
        TWLclose();
        return;
    }
    TWLinitvga();
    result = TWLloadimage(1, "TWL.BMP", palette);
    printf("picture %d\n", result);
    if (result == 0) TWLsetpal(palette);
    if (TWLloadimage(2, "MARK.BMP", mark) == 0 && TWLpoint(2, 5, 5) == 4) {
        printf("mark read\n");
        TWLboxf(1, 0, 0, 40, 40, 2);
    } else {
        TWLclearlayer(2);
        TWLboxf(2, 0, 0, 9, 9, 4);
        printf(TWLsaveimage(2, "MARK.BMP", palette, 1) == 0 ? "mark written\n" : "mark not written\n");
        TWLboxf(1, 0, 0, 40, 40, 4);
    }
    fflush(stdout);
    for (i = 0; i < 20; ++i) {
        TWLboxf(1, (int16_t)(60 + 8 * i), 100, (int16_t)(66 + 8 * i), 106, (int16_t)(32 + i));
        TWLwait(1);
        TWLcopylayer(1, 0);
    }
    TWLwait(20);
    TWLclose();
    TWLinittext();
}

int main(int argc, char** argv) { return TWLrun(game, "Own game", argc, argv); }
