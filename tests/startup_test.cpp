// The demonstration program's start-up, watched frame by frame the way a
// person at the monitor would see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "demo/startup.h"
#include "pc/machine.h"

namespace {

// Runs the demonstration program on an emulated PC, once per machine configuration, and checks the
// screens it showed. A front end stores the top two text rows of each presented frame, and the
// test then searches that record for the expected pair of messages. Where the program reaches
// graphics mode, the front end ends the run by switching the machine off, which arrives in the
// test body as pc::PowerOff. Otherwise the program has to return by itself.
std::string text_line(const uint8_t* text, int row) {
    std::string s;
    // A cell is two bytes with the character first, so row 1, column 0 is read from byte 160.
    for (int col = 0; col < 80; ++col) s += char(text[(row * 80 + col) * 2]);
    // On a blank row the search gives npos, and adding 1 wraps it to 0, so the result is an empty
    // string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Records what each retrace shows, and switches the machine off once the
// program has shown the 320x200 mode for a while.
struct Monitor : pc::FrontEnd {
    struct Seen {
        bool text_mode;
        std::string line1, line2;
    };
    std::vector<Seen> frames;
    int graphics_frames_to_watch = 10;

    void present(const pc::Frame& f) override {
        frames.push_back({f.text_mode, text_line(f.text, 0), text_line(f.text, 1)});
    }
    void pump(pc::Machine& m) override {
        int graphics = 0;
        // Recounts the whole record on each pump; a graphics frame adds 1, a text frame 0.
        for (const Seen& s : frames) graphics += !s.text_mode;
        if (graphics >= graphics_frames_to_watch) m.power_off();
    }
    size_t first_graphics_frame() const {
        for (size_t i = 0; i < frames.size(); ++i)
            if (!frames[i].text_mode) return i;
        // The frame count stands for "no graphics frame"; the test compares against it.
        return frames.size();
    }
};

struct Case {
    const char* name;
    void (*configure)(pc::MachineConfig&);
    const char* line1;
    const char* line2;
    bool reaches_graphics;
};
// Test lists show the case's name rather than its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Startup : public ::testing::TestWithParam<Case> {};

TEST_P(Startup, ShowsBothMessagesForSixtyRetraces) {
    const Case& c = GetParam();
    pc::MachineConfig cfg;
    c.configure(cfg);
    pc::Machine machine(cfg);
    Monitor monitor;
    machine.set_front_end(&monitor);
    bool switched_off = false;
    {
        // The inner scope destroys the program before the checks, while the machine and monitor
        // outlive it.
        twl::Program program(machine);
        try {
            twl_demo::program();
        } catch (const pc::PowerOff&) {
            switched_off = true;
        }
    }
    size_t shown = 0, first_shown = monitor.frames.size();
    for (size_t i = 0; i < monitor.frames.size(); ++i) {
        const auto& f = monitor.frames[i];
        if (f.text_mode && f.line1 == c.line1 && f.line2 == c.line2) {
            ++shown;
            first_shown = std::min(first_shown, i);
        }
    }
    if (c.reaches_graphics) {
        EXPECT_TRUE(switched_off);
        // Holds only if the matching frames are consecutive and graphics follows at once: first
        // match 3 with 60 shown requires graphics at frame 63.
        EXPECT_EQ(monitor.first_graphics_frame(), first_shown + shown);
        EXPECT_GE(shown, 59u);
        EXPECT_LE(shown, 60u);
    } else {
        // No upper limit, since the messages are still in text memory at the end.
        EXPECT_GE(shown, 59u);
        EXPECT_FALSE(switched_off);
        EXPECT_EQ(monitor.first_graphics_frame(), monitor.frames.size());
        EXPECT_EQ(machine.bios().mode(), 0x03);
        EXPECT_EQ(text_line(machine.memory().at(pc::kTextSeg, 0), 0), c.line1);
        EXPECT_EQ(text_line(machine.memory().at(pc::kTextSeg, 0), 1), c.line2);
        EXPECT_EQ(machine.ems().counters().allocations, machine.ems().counters().releases);
    }
}

// Both messages are expected even when the first reports a failure.
INSTANTIATE_TEST_SUITE_P(
    Machines, Startup,
    ::testing::Values(
        Case{"WellEquipped", [](pc::MachineConfig&) {}, "Ems setup ok", "conventional memory setup ok", true},
        Case{"NoManager", [](pc::MachineConfig& c) { c.ems.present = false; }, "unable to find memory manager",
             "conventional memory setup ok", false},
        Case{"FifteenPages", [](pc::MachineConfig& c) { c.ems.free_pages = 15; }, "not enogh free EMS memory",
             "conventional memory setup ok", false},
        Case{"Processor286", [](pc::MachineConfig& c) { c.cpu = pc::CpuModel::i286; },
             "twl requires a 386 cpu or better", "conventional memory setup ok", false},
        Case{"LittleConventionalMemory", [](pc::MachineConfig& c) { c.dos.program_reserve = 32 * 1024; },
             "Ems setup ok", "Not enough convetional memory", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
