#include "demo/facilities.h"

#include <cmath>
#include <random>

#include <tarnwell/program.hpp>

#include "demo/program_state.h"
#include "pc/machine.h"

namespace twl_demo {

namespace {
std::minstd_rand& generator() { return program_state().random; }
}  // namespace

std::string inkey() {
    pc::Bios& bios = twl::machine().bios();
    if (!bios.key_peek()) return "";
    uint16_t key = bios.key_read();
    char c = char(key & 0xFF);
    if (c == 0) return std::string(1, '\0') + char(key >> 8);
    return std::string(1, c);
}

std::string wait_key() {
    for (;;) {
        std::string key = inkey();
        if (!key.empty()) return key;
        twl::machine().idle();
    }
}

double rnd() { return std::uniform_real_distribution<double>(0.0, 1.0)(generator()); }

int16_t random_below(int k) { return int16_t(std::floor(rnd() * k)); }

// The clock is mixed into the generator's state rather than replacing it, as
// a BASIC runtime's RANDOMIZE does: re-seeding again within one clock tick
// still moves on to new numbers.
void randomize() { generator().seed(uint32_t(generator()()) ^ uint32_t(timer() * 1000.0)); }

double timer() {
    pc::Machine& m = twl::machine();
    m.service_call();
    return pc::timer_seconds(pc::timer_ticks(m.clock().now()));
}

void cls() { twl::machine().bios().clear_text(); }

void print_line(std::string_view text) { twl::machine().bios().print(text); }

int32_t read_file(std::string_view name, uint8_t* buffer, uint16_t count) {
    pc::Disk& disk = twl::machine().disk();
    pc::DosResult opened = disk.open_file(std::string(name).c_str(), 0);
    if (!opened) return -1;
    pc::DosResult r = disk.read_file(opened.value, buffer, count);
    disk.close_file(opened.value);
    return r ? r.value : -1;
}

void port_out(uint16_t port, uint8_t value) { twl::machine().out(port, value); }

}  // namespace twl_demo
