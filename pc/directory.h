// Named places in machine memory that the running program publishes about
// itself, so that a front end can show what they hold without knowing the
// program's own types. The directory lives beside the machine, not in its
// memory: publishing and reading it is invisible to the program.
//
//   machine.directory().publish({"clip_left", {0x0910, 0x0040}, 2, true});
//   const pc::Field* f = machine.directory().find("clip_left");
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/memory.h"

namespace pc {

// One variable or array of the program: `count` little-endian integers of
// `size` bytes (1, 2 or 4), `stride` bytes apart (0: packed), the first at `at`.
struct Field {
    // How a display best shows the values: as numbers, hexadecimal
    // (segments, offsets, ports) or characters.
    enum class Shown : uint8_t { decimal, hex, text };

    std::string name;
    FarAddr at;
    uint8_t size = 1;
    bool is_signed = false;
    uint16_t count = 1;
    uint16_t stride = 0;
    Shown shown = Shown::decimal;

    uint32_t step() const { return stride ? stride : size; }
};

class Directory {
public:
    // Adds a field, or replaces the one of the same name.
    void publish(Field field);
    void clear() { fields_.clear(); }
    const Field* find(std::string_view name) const;
    // In the order published.
    const std::vector<Field>& fields() const { return fields_; }

private:
    std::vector<Field> fields_;
};

}  // namespace pc
