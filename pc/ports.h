// I/O port dispatch. Unknown ports read FFh and ignore writes.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

class Ports {
public:
    using In = std::function<uint8_t(uint16_t port)>;
    using Out = std::function<void(uint16_t port, uint8_t value)>;

    Ports() : owner_(0x10000, 0), devices_(1) {}

    // Routes ports first..first+count-1 to one device's handlers.
    void attach(uint16_t first, uint16_t count, In in, Out out) {
        devices_.push_back({std::move(in), std::move(out)});
        for (uint32_t p = first; p < uint32_t(first) + count && p < 0x10000; ++p)
            owner_[p] = uint16_t(devices_.size() - 1);
    }

    uint8_t in(uint16_t port) {
        const Device& d = devices_[owner_[port]];
        return d.in ? d.in(port) : 0xFF;
    }
    void out(uint16_t port, uint8_t v) {
        const Device& d = devices_[owner_[port]];
        if (d.out) d.out(port, v);
    }

private:
    struct Device {
        In in;
        Out out;
    };
    std::vector<uint16_t> owner_;
    std::vector<Device> devices_;
};

}  // namespace pc
