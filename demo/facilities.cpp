#include "demo/facilities.h"

#include <random>

#include "core/state.h"

namespace twl_demo {

namespace {
std::minstd_rand& generator() {
    static std::minstd_rand gen(1);
    return gen;
}
}  // namespace

std::string inkey() {
    pc::Bios& bios = twl::machine().bios();
    if (!bios.key_peek()) return "";
    uint16_t key = bios.key_read();
    char c = char(key & 0xFF);
    if (c == 0) return std::string(1, '\0') + char(key >> 8);
    return std::string(1, c);
}

double rnd() { return std::uniform_real_distribution<double>(0.0, 1.0)(generator()); }

void randomize() { generator().seed(uint32_t(timer() * 1000.0) + 1); }

double timer() {
    pc::Machine& m = twl::machine();
    m.service_call();
    // 1,193,182 Hz / 65,536 per tick.
    int64_t ticks = int64_t((__int128)m.clock().now().count() * 1193182 / 65536 / 1'000'000'000);
    return double(ticks) * 65536.0 / 1193182.0;
}

void cls() { twl::machine().bios().clear_text(); }

void print_line(std::string_view text) { twl::machine().bios().print(text); }

}  // namespace twl_demo
