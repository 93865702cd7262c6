// The toolkit's file work on the virtual PC's DOS services, without the
// critical-error guard: every public call holds one guard (they do not
// nest) and then uses these.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwell/kit/status.hpp>

#include "pc/dos.h"

namespace twl::kit {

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
