// The machine view: what pc/ lets a front end read, the library's objects
// found through its published fields, the picture drawn from them, and a run
// that is looked at showing the same frames as one that is not.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "demo/startup.h"
#include "fixture.h"
#include "host/headless/headless.h"
#include "host/machine_view_image.h"
#include "host/view_control.h"
#include "host/view_objects.h"
#include "pc/machine_view.h"

namespace {

// A palette whose 256 colours all differ: red the low six bits, green the high.
void distinct_palette() {
    // Green keeps the index bits that red loses: 14 and 78 both have red 14, but green 3 and 19.
    // Colour 78 is thus (14,19,49), as a readout below expects.
    for (int i = 0; i < 256; ++i) TWLsetcol(int16_t(i), int16_t(i & 63), int16_t(i >> 2), int16_t(63 - (i & 63)));
}

// The colour that the DAC gives `index` at the moment of the call, packed as 0xRRGGBB like a
// picture's pixels. The palette must not change between drawing a picture and comparing it with
// this.
uint32_t shown(const pc::MachineView& view, uint8_t index) {
    const uint8_t* c = &view.dac()[index * 3];
    return host::dac8(c[0]) << 16 | host::dac8(c[1]) << 8 | host::dac8(c[2]);
}

// Does no range check: x and y must lie inside the picture.
uint32_t at(const host::Picture& pic, int x, int y) { return pic.rgb[size_t(y) * pic.width + x]; }

// ---- the read-only interface of the machine ----

TEST(MachineView, FieldsReadAsPublishedWithSignAndStride) {
    pc::Machine m;
    const uint8_t bytes[] = {0xFE, 0xFF, 0x34, 0x12, 0x80, 0x00, 0x00, 0x80};
    // The eight bytes end exactly at the segment's last byte, so the last word and the long also
    // check reads that touch its end.
    m.memory().write_bytes({0x2000, 0xFFF8}, bytes, sizeof bytes);
    // Four signed words, low byte first: FE FF is -2, 34 12 is 0x1234, and 00 80 is -32768. Index
    // 4 is past the count and has no value.
    m.directory().publish({"words", {0x2000, 0xFFF8}, 2, true, 4});
    // Four unsigned bytes with a stride of 2, so index 1 reads offset 2 (0x34) and index 3 reads
    // offset 6 (0x00).
    m.directory().publish({"bytes", {0x2000, 0xFFF8}, 1, false, 4, 2});
    m.directory().publish({"long", {0x2000, 0xFFFC}, 4, true});
    const pc::MachineView view(m);
    struct Case {
        const char* name;
        uint32_t index;
        std::optional<int32_t> value;
    } cases[] = {
        {"words", 0, -2}, {"words", 1, 0x1234}, {"words", 2, 0x80}, {"words", 3, -32768}, {"words", 4, std::nullopt},
        {"bytes", 0, 0xFE}, {"bytes", 1, 0x34}, {"bytes", 3, 0x00}, {"long", 0, int32_t(0x80000080)},
        {"missing", 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(view.field(c.name, c.index), c.value) << c.name << " " << c.index;
    // Republishing a name replaces it.
    m.directory().publish({"long", {0x2000, 0xFFF8}, 1});
    // Without a sign or a count the field is one unsigned byte, so the FE that read as part of -2
    // above is now 0xFE.
    EXPECT_EQ(view.field("long"), 0xFE);
    EXPECT_EQ(m.directory().fields().size(), 3u);
}

TEST(MachineView, RunsStopWherePagesOrTheSegmentDoNotContinue) {
    pc::Machine m;
    pc::Ems& ems = m.ems();
    const uint16_t h = ems.allocate(8).value;
    // Window k shows page k, so the four 16K windows form one unbroken run of 64K in the handle's
    // own memory.
    for (uint8_t k = 0; k < 4; ++k) ems.map_page(k, k, h);
    const pc::MachineView view(m);
    EXPECT_EQ(view.run({pc::kFrameSeg, 0}, 0x10000), ems.page(h, 0));
    EXPECT_EQ(view.run({pc::kFrameSeg, 0x100}, 0x10000), nullptr);  // past the segment
    // Window 2 now shows page 7 where page 2 would continue the run. The run from window 0
    // therefore ends after two pages, 0x8000 bytes, and one byte more is refused.
    ems.map_page(2, 7, h);
    EXPECT_EQ(view.run({pc::kFrameSeg, 0}, 0x8000), ems.page(h, 0));
    EXPECT_EQ(view.run({pc::kFrameSeg, 0}, 0x8001), nullptr);
    EXPECT_EQ(view.ems_pages(h, 4, 4), ems.page(h, 4));
    // Pages 5 to 8 are asked for, but the handle's eight pages end at 7.
    EXPECT_EQ(view.ems_pages(h, 5, 4), nullptr);
    EXPECT_EQ(view.ems().handle_pages(), (std::vector<int>{0, 8}));
}

TEST(MachineView, DosBlocksFollowTheArenaAndStopAtADamagedOne) {
    pc::Machine m;
    // The program's own block is cut down first, to leave memory for the allocation that follows.
    ASSERT_TRUE(m.dos().resize(pc::Dos::kPsp, pc::Dos::kProgramFixedParas));
    const pc::DosResult got = m.dos().allocate(0x100);
    ASSERT_TRUE(got);
    const uint16_t a = got.value;
    const pc::MachineView view(m);
    std::vector<pc::MemoryBlock> blocks = view.memory_blocks();
    // A block's header is the paragraph just before its memory, so the header's segment plus one
    // is the segment DOS returned.
    auto it = std::find_if(blocks.begin(), blocks.end(), [&](const pc::MemoryBlock& b) { return b.seg + 1 == a; });
    ASSERT_NE(it, blocks.end());
    EXPECT_EQ(it->size, 0x100);
    EXPECT_NE(it->owner, 0);
    EXPECT_EQ(blocks.back().kind, 'Z');
    EXPECT_EQ(blocks.front().seg, pc::Dos::kArenaStart);
    // Spoils the kind byte at the start of the block's header. The walk must end before that
    // block, so as many blocks remain as came before it in the first list, which is a copy and
    // stays valid.
    m.memory().write8(a - 1, 0, 'X');
    EXPECT_EQ(view.memory_blocks().size(), size_t(it - blocks.begin()));
}

TEST(MachineView, RetracesTheProgramWaitedForAndMissed) {
    pc::Machine m;
    twl::Program program(m);
    TWLwait(3);
    const pc::MachineView view(m);
    EXPECT_EQ(view.retraces_seen().count, 3u);
    EXPECT_EQ(view.retraces_seen().frame_time, pc::kFramePeriod);
    EXPECT_EQ(view.retraces_seen().missed, 0u);
    // Busy for two and a half frames, then waiting again: two retraces missed.
    m.clock().wait_until(m.clock().now() + pc::kFramePeriod * 5 / 2);
    // The last retrace seen was at 0 and the program is busy until 2.5 frames, so this wait ends
    // at 3. Retraces 1 and 2 went by unseen, and the frame took three periods.
    TWLwait(1);
    EXPECT_EQ(view.retraces_seen().missed, 2u);
    EXPECT_EQ(view.retraces_seen().frame_time, 3 * pc::kFramePeriod);
}

// ---- the library's objects and the picture ----

struct ViewTest : MachineTest {
    void SetUp() override {
        ASSERT_EQ(TWLinit(4, 3), 0);
        distinct_palette();
    }
    // Made when the fixture is built, before SetUp runs, from the machine that the base class
    // already holds.
    pc::MachineView view{*machine};
};

TEST_F(ViewTest, ObjectsAreFoundThroughThePublishedFields) {
    // Voice 3 plays slot 2 from position 512, looped, at volume 20. Its end is not stored with the
    // voice: it comes from the slot's sound_end, set on the next line.
    st().voices[3] = {2, 512, 1, 20};
    st().sound_end[2] = 4095;
    ASSERT_EQ(TWLinitbmap(), 0);
    const host::ViewObjects o = host::read_objects(view);
    ASSERT_TRUE(o.published);
    ASSERT_EQ(o.layers.size(), 5u);
    EXPECT_EQ(o.layers[0].pixels, mem().at(pc::kVgaSeg, 0));
    // A layer's 64,000 bytes take four 16K pages, so layer 2 starts at page 4 and layer 4 at page
    // 12. Layer 0 is the screen itself.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(o.layers[n].pixels, machine->ems().page(st().page_handle, uint16_t(4 * (n - 1))));
    ASSERT_EQ(o.slots.size(), 3u);
    EXPECT_EQ(o.slots[1].samples, machine->ems().page(st().page_handle, uint16_t(st().first_sound_page + 4)));
    // sound_end holds the index of the last sample, so 4095 means 4096 samples. The lists count
    // from 0, so slot 2 is slots[1] and voice 3 is voices[2].
    EXPECT_EQ(o.slots[1].length, 4096);
    ASSERT_EQ(o.voices.size(), 8u);
    const host::ViewVoice& v = o.voices[2];
    EXPECT_EQ(std::tie(v.number, v.slot, v.position, v.end, v.loop, v.volume), std::make_tuple(3, 2, 512, 4095, true, 20));
    EXPECT_EQ(o.blender_map, mem().at(st().bmap_seg, 0));
    EXPECT_TRUE(o.keys_held.empty());
    st().key_state[0x1E] = st().key_state[0x2A] = 1;
    EXPECT_TRUE(host::read_objects(view).keys_held.empty());  // no handler, no keys
    st().keyboard_installed = 1;
    EXPECT_EQ(host::read_objects(view).keys_held, (std::vector<int>{0x1E, 0x2A}));
    // After the program, nothing is published.
    pc::Machine other;
    // One view is used during and after the program's life, which shows that the objects are
    // looked up anew on each read and that the program's end withdraws its fields.
    const pc::MachineView other_view(other);
    {
        twl::Program p(other);
        EXPECT_TRUE(host::read_objects(other_view).published);
    }
    EXPECT_FALSE(host::read_objects(other_view).published);
}

TEST_F(ViewTest, ThumbnailsAreTheLayersWithTheClipBoxDashedOverThem) {
    for (int n = 0; n <= 4; ++n) {
        uint8_t* p = n ? machine->ems().page(st().page_handle, uint16_t(4 * (n - 1))) : mem().at(pc::kVgaSeg, 0);
        // Neighbouring pixels differ and each layer is shifted by 40, so a thumbnail that shows
        // the wrong layer or is off by a pixel fails the comparison.
        for (int i = 0; i < 64000; ++i) p[i] = uint8_t(i % 320 * 3 + i / 320 * 5 + n * 40);
    }
    // Thumbnails are half size, so the box's corners 20,30 and 121,151 land on 10,15 and 60,75,
    // rounded down.
    TWLsetclipbox(20, 30, 121, 151);
    const host::Picture pic = host::render_view(view, {});
    const host::ViewObjects o = host::read_objects(view);
    constexpr uint32_t kClip = 0xFF40FF;  // no DAC colour shows as it
    for (int k = 0; k <= 4; ++k) {
        const host::ViewRect r = host::thumbnail_rect(k);
        ASSERT_EQ(r.w, 160);
        int clip_pixels = 0;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                const bool on_box = ((x == 10 || x == 60) && y >= 15 && y <= 75) || ((y == 15 || y == 75) && x >= 10 && x <= 60);
                const uint32_t got = at(pic, r.x + x, r.y + y);
                // A pixel on the box may be a dash or a gap. Dashes are counted, while gaps go on
                // to the comparison below and must show the layer. The clip colour anywhere off
                // the box fails there.
                if (on_box && got == kClip) {
                    ++clip_pixels;
                    continue;
                }
                // Each thumbnail pixel is the top left one of a 2 by 2 block: 1,1 shows the
                // layer's 2,2, at offset 642.
                ASSERT_EQ(got, shown(view, o.layers[k].pixels[2 * y * 320 + 2 * x])) << "layer " << k << " at " << x << "," << y;
            }
        // The outline is 220 pixels long (two rows of 51 and two columns of 61, less four shared
        // corners), so more than 100 means that the dashes really were drawn.
        EXPECT_GT(clip_pixels, 100) << "layer " << k;
    }
}

TEST_F(ViewTest, ReadoutsNameWhatIsUnderThePointer) {
    TWLsetcol(77, 10, 20, 30);
    TWLpset(2, 122, 44, 77);
    TWLpset(2, 123, 45, 78);
    ASSERT_EQ(TWLinitbmap(), 0);
    // Comes after TWLinitbmap, which fills the whole map and would overwrite this entry. An entry
    // left as initialised gives the upper colour, hence colour 5 for 5 over 3.
    TWLsetbmap(12, 200, 77);
    // The pointer positions follow from each area's scale. A thumbnail halves, so 61,22 is pixel
    // 122,44; the open layer doubles, so 246,90 is 123,45. Palette cells are 16 pixels wide and 16
    // to a row, so column 13 of row 4 is colour 77. The blender map has one pixel per entry, with
    // the lower colour across and the upper one down.
    const host::ViewRect thumb = host::thumbnail_rect(2), open = host::open_layer_rect();
    const host::ViewRect pal = host::palette_rect(), map = host::blender_rect();
    struct Case {
        int open_layer, x, y;
        std::string says;
    } cases[] = {
        {-1, thumb.x + 61, thumb.y + 22, "layer 2 at 122,44: colour 77 (10,20,30)"},
        {2, open.x + 246, open.y + 90, "layer 2 at 123,45: colour 78 (14,19,49)"},
        {-1, pal.x + 13 * 16 + 5, pal.y + 4 * 16 + 15, "colour 77 (10,20,30)"},
        {-1, map.x + 200, map.y + 12, "map 12 over 200: colour 77 (10,20,30)"},
        {-1, map.x + 3, map.y + 5, "map 5 over 3: colour 5 (5,1,58)"},
        {-1, 1279, 799, ""},
    };
    const host::ViewObjects o = host::read_objects(view);
    for (const Case& c : cases) {
        host::ViewState s{.pointer_x = c.x, .pointer_y = c.y, .open_layer = c.open_layer};
        EXPECT_EQ(host::readout(view, o, host::hover_at(o, s, c.x, c.y)), c.says);
    }
}

// ---- a run that is looked at ----

const std::string kData = TWL_BINARY_DIR "/data";
// The graphical menu's scenes one after the other.
const std::string kWalk =
    "430 tap Enter; 460 tap Enter; 560 tap Enter; 620 tap Enter; 680 tap Enter; 740 tap Enter; 900 tap Down; "
    "903 tap Down; 906 tap Down; 909 tap Down; 912 tap Enter; 1500 tap Esc; 1600 quit; 470 capture";

// Building one runs the whole demo to the script's quit; the tests then read what the screen and
// the machine have kept.
struct DemoRun {
    explicit DemoRun(const std::string& script) : screen(script, {.hash = host::FrameHash::word}) {
        pc::MachineConfig cfg;
        cfg.disk.drives = {pc::DriveConfig{'C', kData}};
        machine = std::make_unique<pc::Machine>(cfg);
        machine->set_front_end(&screen);
        twl::Program program(*machine);
        // The script's quit switches the machine off, which arrives here as PowerOff and is the
        // normal end of a run.
        try {
            twl_demo::program();
        } catch (const pc::PowerOff&) {
        }
    }
    // Declared before the machine, which keeps a pointer to it: members are destroyed in reverse
    // order, so the screen outlives the machine.
    host::HeadlessFrontEnd screen;
    std::unique_ptr<pc::Machine> machine;
};

TEST(LookedAtRun, ShowsTheSameFramesAndSoundAsOneNotLookedAt) {
    const DemoRun plain(kWalk);
    // The commands are appended out of time order, as the capture at 470 in kWalk already is; the
    // frame number says when each one is due.
    const DemoRun looked(kWalk + "; 0 inspect; 300 inspect; 470 inspect; 700 inspect; 1000 inspect; 1499 inspect");
    EXPECT_EQ(looked.screen.inspections().size(), 6u);
    // Frames 0 to 1600, the last being the one with the quit. The fixed number also rules out two
    // runs that agree because both ended early.
    ASSERT_EQ(plain.screen.hashes().size(), 1601u);
    EXPECT_EQ(plain.screen.hashes(), looked.screen.hashes());
    EXPECT_EQ(plain.screen.audio(), looked.screen.audio());
    // Looking must cost the program nothing: an inspection that went through the bus would show up
    // in the clock or the access count.
    EXPECT_EQ(plain.machine->clock().now(), looked.machine->clock().now());
    EXPECT_EQ(plain.machine->bus_accesses(), looked.machine->bus_accesses());
    // Compares the 640K of conventional memory below the VGA's segment.
    EXPECT_EQ(0, std::memcmp(plain.machine->memory().at(0, 0), looked.machine->memory().at(0, 0), 0xA0000));
}

TEST(LookedAtRun, TheScreensThumbnailIsTheCaptureOfThatFrame) {
    const DemoRun run(kWalk + "; 470 inspect");
    ASSERT_EQ(run.screen.captures().size(), 1u);
    ASSERT_EQ(run.screen.inspections().size(), 1u);
    const host::Picture& capture = run.screen.captures()[0].picture;
    const host::Picture& view = run.screen.inspections()[0].picture;
    ASSERT_EQ(capture.width, 320);
    ASSERT_EQ(view.width, host::kViewWidth);
    const host::ViewRect r = host::thumbnail_rect(0);
    int differing = 0, colours = 0;
    uint32_t first = at(capture, 0, 0);
    for (int y = 1; y < r.h - 1; ++y)  // the default clip box runs round the edge
        for (int x = 1; x < r.w - 1; ++x) {
            differing += at(view, r.x + x, r.y + y) != at(capture, 2 * x, 2 * y);
            // Despite its name this counts pixels that differ from the top left one, not distinct
            // colours. It guards against two blank pictures passing as equal.
            colours += at(capture, 2 * x, 2 * y) != first;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(colours, 1000);  // a scene, not an empty screen
}

// The view as a window uses it, on virtual time: commands given at frames,
// and one more each time the held machine waits for the person.
struct WatchedScreen : pc::FrontEnd {
    explicit WatchedScreen(const std::string& script) : screen(script, {.hash = host::FrameHash::word}) {}
    void present(const pc::Frame& frame) override {
        screen.present(frame);
        // Commands are given before the check for a hold below, so a pause planned for frame 460
        // holds at 460 and not one frame later.
        if (auto it = plan.find(frame.number); it != plan.end())
            for (char c : it->second) give(c);
        // Draws the view at each frame while it is open and discards the picture; what matters is
        // that drawing leaves the run unchanged.
        if (control.open()) ++views, host::render_view(pc::MachineView(*machine), control.state());
        if (!control.at_retrace()) return;
        held_at.push_back(frame.number);
        const pc::Nanos stood = machine->clock().now();
        // The callback stands in for the person at the window. Each call checks that the clock
        // stood still, then gives one command from while_held.
        control.hold(*machine, [&] {
            EXPECT_EQ(machine->clock().now(), stood);
            host::render_view(pc::MachineView(*machine), control.state());
            if (while_held.empty()) return give('o');  // closing the view lets the program go on
            give(while_held.front());
            while_held.erase(while_held.begin());
        });
    }
    void pump(pc::Machine& m) override {
        // present() needs this pointer as soon as the view is open or a hold is due, so a pump has
        // to come before that.
        machine = &m;
        screen.pump(m);
    }
    void audio(const pc::AudioBlock& b) override { screen.audio(b); }
    void give(char c) {
        if (c == 'o') control.toggle();
        if (c == 'p') control.pause_or_resume();
        if (c == 'n') control.step();
    }
    host::HeadlessFrontEnd screen;
    host::ViewControl control;
    pc::Machine* machine = nullptr;
    std::map<uint64_t, std::string> plan;
    std::string while_held;
    std::vector<uint64_t> held_at;
    int views = 0;
};

TEST(LookedAtRun, PausedSteppedAndResumedItShowsTheSameFrames) {
    const DemoRun plain(kWalk);
    WatchedScreen watched(kWalk);
    watched.plan = {{450, "o"}, {460, "p"}, {700, "n"}, {900, "p"}, {950, "o"}, {960, "p"}};
    // Three steps and the resume are used up from frame 460, and the last step at 700. At 701 and
    // again at 960 nothing is left, so the callback closes the view instead.
    watched.while_held = "nnnp" "n";
    pc::MachineConfig cfg;
    cfg.disk.drives = {pc::DriveConfig{'C', kData}};
    // Declared after `watched`, so the machine is gone before the front end it points to.
    pc::Machine m(cfg);
    m.set_front_end(&watched);
    {
        twl::Program program(m);
        try {
            twl_demo::program();
        } catch (const pc::PowerOff&) {
        }
    }
    // Paused at 460, stepped to 461, 462 and 463, resumed; paused at 700 by
    // a step, stepped to 701, then closed; a pause asked for with the view
    // closed does nothing, and one at 960 ends when the view closes.
    EXPECT_EQ(watched.held_at, (std::vector<uint64_t>{460, 461, 462, 463, 700, 701, 960}));
    EXPECT_GT(watched.views, 0);
    EXPECT_EQ(watched.screen.hashes(), plain.screen.hashes());
    EXPECT_EQ(watched.screen.audio(), plain.screen.audio());
    EXPECT_EQ(m.clock().now(), plain.machine->clock().now());
}

TEST(Clock, RealTimeStandsStillWhileHeld) {
    pc::Clock clock(false);
    clock.hold();
    const pc::Nanos held = clock.now();
    // Real time goes on for 20 ms here, and the held clock must not show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.now(), held);
    clock.release();
    EXPECT_GE(clock.now(), held);
    pc::Clock virtual_clock(true);
    virtual_clock.hold();
    // A hold does not stop virtual time: the wait still moves the clock to its target, with nobody
    // having to release it.
    virtual_clock.wait_until(pc::Nanos{5000});
    EXPECT_EQ(virtual_clock.now(), pc::Nanos{5000});
}

TEST(Script, InspectTakesAFileAndAPointer) {
    const std::vector<host::ScriptEvent> ev = host::parse_script("5 inspect; 6 inspect v.png; 7 inspect v.png 700 40");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].command, host::ScriptEvent::Command::inspect);
    EXPECT_EQ(ev[1].argument, "v.png");
    // The third value tells whether a pointer was given: 0 here, and 1 with 700 40 below. Without
    // it, a missing pointer could not be told from one at 0,0.
    EXPECT_EQ(ev[1].values[2], 0);
    EXPECT_EQ(std::vector<int>(ev[2].values, ev[2].values + 3), (std::vector<int>{700, 40, 1}));
    // A lone coordinate, a negative one and too many words must each be refused, not partly used.
    for (const char* bad : {"5 inspect v.png 700", "5 inspect v.png -1 3", "5 inspect a b c d"})
        EXPECT_THROW(host::parse_script(bad), host::ScriptError) << bad;
}

}  // namespace
