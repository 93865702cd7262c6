// Opening a host path inside a folder the way the kernel resolves it at the
// moment of the call: links are followed only while they stay inside the
// folder, and a path that would lead out (by "..", an absolute name or a
// link) fails. What the drives and the headless front end's outputs use.
#pragma once
#include <sys/types.h>

#include <filesystem>

namespace pc {

// Opens `host` (a path below `root`, whose folder `dir` is) with open(2)
// flags and `mode`, resolved inside `root` alone (openat2 with
// RESOLVE_BENEATH where the host has it; else walked a folder at a time with
// no link followed). A link with an absolute target is followed by hand when
// it leads inside, and what it leads to is then opened without following any
// link, so nothing can change the way in between. -1 on failure.
int open_beneath(int dir, const std::filesystem::path& root, const std::filesystem::path& host, int flags, mode_t mode);

}  // namespace pc
