/* A program written in C against the C headers alone: it draws, copies a
 * layer to the screen, checks what it drew and ends in text mode. Its exit
 * code says whether everything read back as drawn. */
#include <tarnwell/tarnwell.h>
#include <tarnwell/run.h>

static int drawn_right = 0;

static void game(void) {
    if (TWLinit(4, 0) != 0) {
        TWLclose();
        return;
    }
    TWLinitvga();
    TWLclearlayer(1);
    TWLboxf(1, 10, 10, 20, 20, 9);
    TWLpset(1, 30, 40, 77);
    TWLprint(1, "C", 100, 100, 15);
    TWLwait(1);
    TWLcopylayer(1, 0);
    drawn_right = TWLpoint(0, 15, 15) == 9 && TWLpoint(0, 30, 40) == 77 && TWLpoint(0, 21, 21) == 0 &&
                  TWLlen("C") == 8 && TWLid() == 287;
    TWLwait(10);
    TWLclose();
    TWLinittext();
}

int main(int argc, char** argv) {
    int status = TWLrun(game, "C program", argc, argv);
    return status != 0 ? status : !drawn_right;
}
