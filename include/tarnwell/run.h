/* Tarnwell: running a program on a virtual PC, for C programs.
 *
 *   #include <tarnwell/tarnwell.h>
 *   #include <tarnwell/run.h>
 *
 *   static void game(void) { TWLinit(4, 0); TWLinitvga(); ... TWLclose(); TWLinittext(); }
 *   int main(int argc, char** argv) { return TWLrun(game, "My game", argc, argv); }
 *
 * The command line chooses the run: a window on real time by default, or
 * --headless on virtual time with a script of keys; and the machine: --no-ems,
 * --ems-pages N, --conventional-kb N, --cpu 8086|286|386, --data DIR (the host
 * folder of drive C:), --no-sound and the sound card's --sb-base, --sb-irq,
 * --sb-dma, --sb-version and --blaster. --help lists them all.
 *
 * Keys typed in the window (or by a headless script) reach the system's
 * keyboard buffer, which TWLrunkey reads without waiting:
 *
 *   uint16_t key = TWLrunkey();
 *   if ((key >> 8) == 0x01) ...        // Esc; the low byte is the character
 */
#ifndef TARNWELL_RUN_H
#define TARNWELL_RUN_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* Builds the machine and its front end from argc/argv and runs `program` on
 * it until it returns or the window is closed. `title` names the window.
 * Returns the process exit code: 0 when the run ended normally, 1 when a
 * front end could not start or a headless run had errors, 2 for a bad
 * command line.
 *
 * Closing the window ends `program` wherever it is: the library call it is
 * in throws a C++ exception that passes through the program's C frames to
 * TWLrun. Compile C code with -fexceptions (Tarnwell::run and tarnwell.pc
 * give it), so that those frames have unwind tables; cleanup attributes
 * then run on the way out. */
int TWLrun(void (*program)(void), const char* title, int argc, char** argv);

/* The next key from the system's keyboard buffer without waiting: its scan
 * code times 256 plus its character (0 for keys without one, such as the
 * arrows), or 0 when the buffer is empty. Call it from the running program. */
uint16_t TWLrunkey(void);

TWL_END_DECLS

#endif
