// The toolkit called with no program running (in main, before twl::run):
// every call that needs the machine says so, none crashes.
#include <gtest/gtest.h>

#include <tarnwell/kit.hpp>
#include <tarnwell/program.hpp>

#include <functional>
#include <vector>

#include "session.h"

namespace {

using twl::Status;

TEST(NoProgram, EveryCallThatNeedsTheMachineSaysSo) {
    ASSERT_FALSE(twl::program_running());
    std::vector<uint8_t> bytes{1, 2, 3};
    std::vector<uint8_t> samples;
    twl::Picture picture;
    const twl::Palette palette{};
    const twl::BlendMap map{};
    twl::File file;
    const std::vector<uint8_t> sprite{8, 0, 1, 0, 5};  // 1x1
    const struct {
        const char* call;
        std::function<Status()> run;
    } calls[] = {
        {"read_file", [&] { return twl::read_file("A.DAT", bytes); }},
        {"write_file", [&] { return twl::write_file("A.DAT", "text"); }},
        {"append_file", [&] { return twl::append_file("A.DAT", "text"); }},
        {"remove_file", [&] { return twl::remove_file("A.DAT"); }},
        {"rename_file", [&] { return twl::rename_file("A.DAT", "B.DAT"); }},
        {"File::open", [&] { return file.open("A.DAT", twl::File::Mode::write); }},
        {"load_font", [&] { return twl::load_font("A.FNT"); }},
        {"save_font", [&] { return twl::save_font("A.FNT"); }},
        {"load_picture", [&] { return twl::load_picture("A.PNG", picture); }},
        {"load_picture onto", [&] { return twl::load_picture("A.PNG", picture, palette); }},
        {"save_picture", [&] { return twl::save_picture("A.PNG", sprite, palette, twl::PictureFormat::png); }},
        {"load_sound", [&] { return twl::load_sound(1, "A.WAV"); }},
        {"convert_sound", [&] { return twl::convert_sound("A.WAV", 11025, samples); }},
        {"install_map", [&] { return twl::install_map(map); }},
    };
    for (const auto& c : calls) EXPECT_EQ(c.run(), Status::no_program) << c.call;
    EXPECT_TRUE(bytes.empty()) << "read_file leaves no stale bytes";
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(twl::file_exists("A.DAT"));
    EXPECT_EQ(twl::playback_rate(), 0.0);
    EXPECT_STREQ(twl::describe(Status::no_program), "no program running");
}

// What needs no machine still works, and a font asked for outside a program
// is the one a program starts with.
TEST(NoProgram, TheFontsAreTheBuiltInOneAndPressesAreInert) {
    const twl::Font outside = twl::builtin_font();
    EXPECT_EQ(twl::current_font(), outside);
    twl::Presses presses;
    EXPECT_FALSE(presses.key_pressed(0x1E));
    EXPECT_FALSE(presses.next());

    twl_testing::Session session;
    EXPECT_EQ(twl::builtin_font(), outside) << "the same font as the machine's";
}

// A file left open when its program ends is let go, not closed on a machine
// that is gone.
TEST(NoProgram, AFileOpenWhenTheProgramEndsIsLetGo) {
    twl::File file;
    {
        twl_testing::DriveSession session;
        ASSERT_EQ(file.open("KEPT.DAT", twl::File::Mode::write), Status::ok);
    }
    ASSERT_TRUE(file.is_open());
    size_t got = 0;
    uint32_t size = 0;
    std::vector<uint8_t> into(4);
    EXPECT_EQ(file.write("x"), Status::no_program);
    EXPECT_EQ(file.read(into, got), Status::no_program);
    EXPECT_EQ(file.seek(0), Status::no_program);
    EXPECT_EQ(file.size(size), Status::no_program);
    EXPECT_EQ(file.close(), Status::no_program);
    EXPECT_FALSE(file.is_open());
}

}  // namespace
