// The toolkit's file work on the virtual PC's DOS services, without the
// critical-error guard: every public call enters through guarded() (guards
// do not nest) and then uses these.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwell/kit/status.hpp>
#include <tarnwell/program.hpp>

#include "core/critical_guard.h"
#include "pc/dos.h"

namespace twl::kit {

// Runs `call` holding the critical-error guard, as every toolkit call that
// reaches DOS does. With no program running there is no machine to call:
// Status::no_program, and `call` does not run.
template <typename Call>
Status guarded(Call&& call) {
    if (!program_running()) return Status::no_program;
    CriticalGuard guard;
    return call();
}

// The status of a failed DOS call; `io` is what a failed transfer means.
Status status_of(const pc::DosResult& r, Status io = Status::read_failed);
// A name as DOS takes it, zero-terminated; nothing for an empty name or one
// holding a zero byte.
std::optional<std::string> dos_name(std::string_view name);

// The whole file; Status::too_large past kMaxWholeFile bytes.
inline constexpr uint32_t kMaxWholeFile = 256u << 20;
Status read_whole(std::string_view name, std::vector<uint8_t>& out);
// The file replaced by `data`, through a new file beside it.
Status write_whole(std::string_view name, std::span<const uint8_t> data);

}  // namespace twl::kit
