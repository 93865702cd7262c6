// Processor model: only what differs between generations in real mode, the
// flags register's top four bits.
#pragma once
#include <cstdint>

namespace pc {

enum class CpuModel { i8086, i286, i386 };

class Cpu {
public:
    explicit Cpu(CpuModel model) : model_(model) {}
    CpuModel model() const { return model_; }

    // PUSHF/POPF round trip: loads `value` into FLAGS and returns what reads back.
    // 8086/8088: bits 12-15 always read as 1. 286 in real mode: bits 12-15
    // always 0. 386 and later: bits 12-14 (IOPL, NT) keep what was written,
    // bit 15 reads 0. Bit 1 is always 1; bits 3 and 5 always 0.
    uint16_t load_flags(uint16_t value) const {
        uint16_t f = uint16_t((value & 0x0FD5) | 0x0002);
        switch (model_) {
            case CpuModel::i8086: return uint16_t(f | 0xF000);
            case CpuModel::i286: return f;
            case CpuModel::i386: return uint16_t(f | (value & 0x7000));
        }
        return f;
    }

private:
    CpuModel model_;
};

}  // namespace pc
