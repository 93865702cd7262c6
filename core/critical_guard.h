// The critical-error guard: while it is installed, a device error during a
// DOS call (drive not ready, disk write-protected) is answered "Fail" by the
// library's own INT 24h handler, so the call fails and nobody is prompted.
//
// Every routine that opens files or searches a directory holds one for the
// whole call, made before any other step:
//
//     twl::CriticalGuard guard;   // removed again on every way out
//
// There is one saved previous vector in the state, so guards do not nest.
#pragma once

namespace twl {

// Saves the INT 24h vector (21h/35h) as the previous critical-error vector
// and points INT 24h at the guard's handler (21h/25h).
void install_critical_guard();
// Puts the previous critical-error vector back (21h/25h).
void remove_critical_guard();

class CriticalGuard {
public:
    CriticalGuard() { install_critical_guard(); }
    ~CriticalGuard() { remove_critical_guard(); }
    CriticalGuard(const CriticalGuard&) = delete;
    CriticalGuard& operator=(const CriticalGuard&) = delete;
};

}  // namespace twl
