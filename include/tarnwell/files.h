/* Tarnwell: files routines. */
#ifndef TARNWELL_FILES_H
#define TARNWELL_FILES_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* ---- Picture files: 320x200, 256 colours ----
 *
 *   uint8_t palette[768];
 *   if (TWLloadimage(1, "title.bmp", palette) == 0) TWLsetpal(palette);
 *   TWLsaveimage(1, "shot.pcx", palette, 2);
 *
 * Forms: 0 screen dump (7-byte header, raw pixels, no colours), 1 BMP
 * (8 bits, bottom-up rows), anything else PCX (version 5, run-length).
 * The loader tells the form from the file's first seven bytes. Palettes are
 * 256 x (red, green, blue), 0..63; files hold them as 8-bit components.
 * Results: 0 done; 1 the file cannot be opened/created (or the layer does
 * not exist); 2 a read or write failed, or the file ended early, or the
 * saved file did not reach the disk whole (a full disk; what was read or
 * written so far is kept, the file is closed); 3 load only: not one of the
 * three forms (or shorter than seven bytes). Device errors make the call
 * fail instead of asking the user. */

/* Reads a picture into a layer and, for BMP and PCX, its colours into
 * palette (768 bytes; untouched for a screen dump). Returns 0..3. */
int16_t TWLloadimage(int16_t layer, const char* name, uint8_t* palette);
/* Writes a layer and, for BMP and PCX, palette to a file in form `format`
 * (0 dump, 1 BMP, else PCX), replacing any file of that name. Returns 0..2. */
int16_t TWLsaveimage(int16_t layer, const char* name, const uint8_t* palette, int16_t format);

/* ---- Disk and directory queries ----
 *
 *   char name[13];
 *   TWLdir("*.*", 16, name);                 first entry with a bit of 16
 *   while (name[0]) { ...; TWLdir("", 16, name); }   the following ones
 *
 * Attribute bits: 1 read-only, 2 hidden, 4 system, 8 volume label,
 * 16 directory, 32 archive. Drive numbers: 0 is A. */

/* Finds the first entry matching mask (a non-empty mask starts a new
 * search) or, with an empty mask, the next one of the search going on, and
 * writes its name (13 bytes, zero-terminated) to name. The system returns
 * ordinary files and the hidden, system and directory entries that attribute
 * allows; an entry without any of attribute's low 8 bits, the end of the
 * search and any failure write an empty name. Device errors fail the search
 * instead of asking the user. */
void TWLdir(const char* mask, int16_t attribute, char* name);
/* Writes the current directory of the current drive to path (64 bytes),
 * without drive and leading backslash: "" in the root, "GAMES\DEMO". */
void TWLpath(char* path);
/* Character code of the current drive's letter (65 for A). */
int16_t TWLdrive(void);
/* How many consecutive drives from A can be queried, at most the number of
 * drive letters: the count stops at the first one that cannot. */
int16_t TWLnumdrives(void);
/* Makes drive number `drive` current; a drive that does not exist changes
 * nothing. */
void TWLsetdrive(int16_t drive);

TWL_END_DECLS

#endif
