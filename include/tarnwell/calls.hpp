// Text-taking forms of the routines that take zero-terminated texts or byte
// blocks: each copies its text, appends the terminator where needed and calls
// the core routine. The core, drawing and sprite routines take none, so they
// have no such forms.
#pragma once

#include <tarnwell/palette_calls.hpp>
#include <tarnwell/text_calls.hpp>
#include <tarnwell/files_calls.hpp>
#include <tarnwell/input_calls.hpp>
#include <tarnwell/sound_calls.hpp>
