// Text-taking forms of the routines that take zero-terminated texts or byte
// blocks: each copies its text, appends the terminator where needed and calls
// the core routine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
