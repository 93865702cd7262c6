/* Tarnwell: sound routines (a Sound Blaster compatible card, DSP 2.00 or
 * later, playing up to 32 mixed voices of 8-bit unsigned mono samples).
 *
 *   if (TWLinit(4, 3) != 0) { TWLclose(); return; }     // 3 sound slots
 *   if (TWLinstallsound(8, 0x220, 7, 1) == 0) {         // 8 voices
 *       TWLsetfrequency(11025);
 *       TWLloadsound(1, "BELL.WAV");                    // into slot 1
 *       TWLplaysound(1, 1, 0);                          // slot 1 on voice 1, once
 *       TWLsetvoicevol(1, 16);                          // about half as loud
 *       while (TWLvoicebusy(1)) TWLwait(1);
 *   }
 *   TWLclose();                                         // also stops the card
 *
 * The card plays a 256-byte block over and over; after each pass its
 * interrupt mixes the next 256 samples of every busy voice (each through
 * the volume table: volume 31 plays samples as they are, 0 is silence),
 * clamped to 0..255. A voice started now is heard after 256 to 512 samples.
 * A sound plays in whole blocks of 256: up to the end of the first block
 * that starts past its last sample (its end), never past 65,536 bytes; a
 * looping sound starts again after that block, until stopped.
 *
 * Sound slots are 1..the slot count given to TWLinit, 64 KiB each (80h is
 * silence); voices are 1..the voice count given to TWLinstallsound.
 * Numbers outside the tables: a slot number below 1 or above the count is
 * refused by the loaders (their "slot" code) and by TWLplaysound; a voice
 * number outside 1..32 is ignored by every voice routine (TWLvoicebusy
 * gives 0), and TWLplaysound also ignores voices above the voice count,
 * which are never mixed. The C++ header adds the forms that take texts
 * and the one that reads the BLASTER settings.
 */
#ifndef TARNWELL_SOUND_H
#define TARNWELL_SOUND_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* ---- The card ---- */

/* Resets the DSP at `base`, checks its version, hooks interrupt irq + 8,
 * programs DMA channel `dma` for the 256-byte buffer and starts output at
 * the stored rate. Voices still busy from an earlier install become idle
 * (their volumes are kept).
 * Returns 0 output runs (also when it already ran: nothing changes then),
 * 1 TWLinit gave no sound slots, 2 the DSP did not answer its reset with
 * AAh, 3 the DSP version is below 2.00, 4 the DMA channel is not 0..3,
 * 6 the IRQ is not 0..7 (only the master interrupt controller is served).
 * `voices` above 32 serve 32 voices, below 1 none. */
int16_t TWLinstallsound(int16_t voices, int16_t base, int16_t irq, int16_t dma);
/* Resets the DSP, masks the IRQ and gives the interrupt vector back, if
 * output runs. Settings, slots and voices are kept. */
void TWLremovesound(void);
/* Playback rate in Hz, clamped to 4,000..22,728 (44,100 plays at 22,728):
 * halts output, sends the time constant 256 - 1,000,000 / rate (rounded),
 * continues output, also after TWLpausesound. Sent even when output does
 * not run; TWLinstallsound uses the stored value. Default 10,989 Hz. */
void TWLsetfrequency(int32_t rate);
/* Master volume of the card's mixer, 0..15 (low 4 bits), both sides. */
void TWLsetvolume(int16_t volume);

/* ---- Sound slots ----
 * Both loaders fill the slot with 80h first, then read the samples into it
 * from offset 0, and make no device error prompt the user. */

/* Loads a RIFF WAVE file (mono, 8-bit unsigned, the data chunk at offset 36,
 * its samples from byte 44) into `slot`; other header fields and the file's
 * rate are not used. Returns 0 loaded, 1 the file cannot be opened, 2 a read
 * failed (also a file that ends inside its 44 header bytes), 3 not RIFF
 * WAVE, 4 not mono, 5 data of 65,536 bytes or more, 6 no such slot (or no
 * slots held). A file shorter than its data size loads what it has. */
int16_t TWLloadsound(int16_t slot, const char* name);
/* Loads `count` bytes from byte offset offset_high * 65,536 + offset_low of
 * any file into `slot`; the sound's end is `count` itself (one block longer
 * than a WAV of the same length). Returns 0 loaded, 1 the file cannot be
 * opened, 2 the seek or read failed, 3 no byte could be read at the offset
 * (also for a count of 0), 4 no such slot (or no slots held). */
int16_t TWLloadrawsound(int16_t slot, const char* name, uint16_t offset_high, uint16_t offset_low, uint16_t count);

/* ---- Voices ---- */

/* Starts `slot` on `voice` from its beginning (a busy voice restarts with
 * it); loop non-zero repeats it until TWLstopvoice. Does nothing while
 * output does not run, or for a slot or voice outside the tables. */
void TWLplaysound(int16_t slot, int16_t voice, int16_t loop);
/* -1 while the voice plays a slot, else 0. */
int16_t TWLvoicebusy(int16_t voice);
/* Makes the voice idle. */
void TWLstopvoice(int16_t voice);
/* Sets a voice's volume to volume AND 31, from the next block mixed; idle
 * voices keep it for their next sound. Default 31. */
void TWLsetvoicevol(int16_t voice, int16_t volume);
/* Halts the card's output: no block is played or mixed, no voice moves on.
 * A second pause does nothing more. */
void TWLpausesound(void);
/* Continues output after TWLpausesound. */
void TWLresumesound(void);

TWL_END_DECLS

#endif
