// I/O port dispatch: one owning device per port, found by a table lookup.
// Unclaimed ports read FFh and ignore writes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "pc/device.h"

namespace pc {

// A device's ports overlap another's (a card set to a base another device
// uses), or run past FFFFh. The message names both devices and the ports.
class PortConflict : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Ports {
public:
    // calloc: a table this large comes as fresh zero pages, touched only
    // where devices claim ports.
    Ports() : owner_(static_cast<Device**>(std::calloc(0x10000, sizeof(Device*)))) {
        if (!owner_) throw std::bad_alloc();
    }

    // Routes ports first..first+count-1 to `device`. A port can have one owner
    // only: a claim over an owned port throws PortConflict and takes no port.
    void claim(uint16_t first, uint16_t count, Device& device) {
        uint32_t end = uint32_t(first) + count;
        auto ports = [&] {
            char text[32];
            std::snprintf(text, sizeof text, "%Xh-%Xh", unsigned(first), unsigned(end - 1));
            return std::string(device.name()) + "'s ports " + text;
        };
        if (end > 0x10000) throw PortConflict(ports() + " run past FFFFh");
        for (uint32_t p = first; p < end; ++p)
            if (owner_[p]) {
                char at[16];
                std::snprintf(at, sizeof at, "%Xh", unsigned(p));
                throw PortConflict(ports() + " overlap " + owner_[p]->name() + "'s (" + at + ")");
            }
        for (uint32_t p = first; p < end; ++p) owner_[p] = &device;
    }

    uint8_t in(uint16_t port) const {
        Device* d = owner_[port];
        return d ? d->in(port) : 0xFF;
    }
    void out(uint16_t port, uint8_t v) const {
        if (Device* d = owner_[port]) d->out(port, v);
    }

private:
    struct Free {
        void operator()(Device** p) const { std::free(p); }
    };
    std::unique_ptr<Device*[], Free> owner_;
};

}  // namespace pc
