/*
 * Checks start-up and shutdown, the blender map's memory, layers in expanded memory, video modes,
 * the retrace wait and the choice of kernel level. A machine test may rebuild the machine with
 * another configuration, which has to come before TWLinit; it then makes TWL calls and looks at
 * the result code, the shared state, the memory bytes and the expanded memory manager's counters.
 * An offscreen layer is four pages seen through the page frame, and window_page names the first
 * page shown there. Counting map requests therefore tells whether a call touched the window, which
 * is why counters are reset once the setup is done.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cpu_features.h"
#include "core/pixels.h"
#include "core/reserve.h"
#include "core/resolver.h"
#include "fixture.h"

namespace {

// An empty range counts as true, so n must not be 0 where the check is to prove something.
bool all_bytes(const uint8_t* p, size_t n, uint8_t v) {
    return std::all_of(p, p + n, [v](uint8_t b) { return b == v; });
}

// Edits a default configuration, so settings left alone keep their defaults. The parameter is a
// plain function pointer, so a lambda given here cannot capture.
pc::MachineConfig with(void (*edit)(pc::MachineConfig&)) {
    pc::MachineConfig cfg;
    edit(cfg);
    return cfg;
}

// ---- start-up and shutdown ----

TEST_F(MachineTest, InitAllocatesLayersAndSoundSlots) {
    EXPECT_EQ(TWLid(), 287);
    struct Case {
        int16_t layers, slots;
        // Each layer and each slot takes four pages: 2 layers and 3 slots make 8 + 12 = 20. With
        // no pages wanted the frame segment stays 0.
        uint16_t pages, frame_seg;
    } cases[] = {{4, 0, 16, pc::kFrameSeg}, {2, 3, 20, pc::kFrameSeg}, {0, 3, 12, pc::kFrameSeg}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TWLinit(" << c.layers << ", " << c.slots << ")");
        rebuild({});
        ASSERT_EQ(TWLinit(c.layers, c.slots), 0);
        EXPECT_EQ(st().page_count, c.pages);
        EXPECT_EQ(st().first_sound_page, 4 * c.layers);
        EXPECT_EQ(st().slot_count, c.slots);
        EXPECT_EQ(TWLframeseg(), c.frame_seg);
        // The default machine has 512 pages, so 492 remain after taking 20.
        EXPECT_EQ(machine->ems().unallocated_pages().value, 512 - c.pages);
        if (c.pages == 0) {
            // Nothing wanted: expanded memory is left alone.
            EXPECT_EQ(machine->ems().counters().allocations, 0u);
            EXPECT_EQ(machine->ems().counters().map_requests, 0u);
            continue;
        }
        EXPECT_EQ(st().window_page, 0);
        // Layer pages start cleared, sound pages silent (128).
        for (uint16_t p = 0; p < c.pages; ++p)
            EXPECT_TRUE(all_bytes(machine->ems().page(st().page_handle, p), pc::kPageSize, p < 4 * c.layers ? 0 : 128)) << p;
        // Layer l is pages 4(l - 1) to 4l - 1: drawing on it lands there.
        for (int16_t l = 1; l <= c.layers; ++l) {
            twl::resolve_layer(l)[0] = uint8_t(l);
            EXPECT_EQ(machine->ems().page(st().page_handle, uint16_t(4 * (l - 1)))[0], l);
        }
    }
}

TEST_F(MachineTest, DefaultFontComesFromTheRom) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    // Eight bytes a glyph, one for each row, so 'A' (65) starts 520 bytes into the ROM font.
    EXPECT_EQ(std::memcmp(st().font.glyphs['A'], mem().at(pc::kRomSeg, pc::kRomFontOff + 'A' * 8), 8), 0);
    EXPECT_EQ(st().font.widths[200], 8);
    EXPECT_EQ(st().font.height, 8);
}

// One way for TWLinit to fail: the change to the configuration, the layers asked for and the code
// expected.
struct InitFailure {
    const char* name;
    void (*configure)(pc::MachineConfig&);
    int16_t layers;
    int16_t expected;
};
// Test lists show the case's name rather than its bytes.
void PrintTo(const InitFailure& c, std::ostream* os) { *os << c.name; }

class InitFailures : public MachineTest, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(InitFailures, ReturnTheirCodeWithNothingAllocated) {
    const InitFailure& c = GetParam();
    rebuild(with(c.configure));
    EXPECT_EQ(TWLinit(c.layers, 0), c.expected);
    EXPECT_EQ(st().page_count, 0);
    EXPECT_EQ(machine->ems().counters().allocations, 0u);
    EXPECT_EQ(st().mouse_found, 0);
    // Closing after a failed start is allowed, and with no allocation held there is nothing to
    // release.
    TWLclose();
    EXPECT_EQ(machine->ems().counters().releases, 0u);
}

// Code 1 is the processor, 2 a missing manager and 3 too few pages. An 8086 gets 1 even with no
// layers wanted, so that check does not depend on memory being needed. Fifteen pages are one short
// of the 16 that four layers take. The names become part of the test names, where GoogleTest takes
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Codes, InitFailures,
    ::testing::Values(
        InitFailure{"i8086", [](pc::MachineConfig& c) { c.cpu = pc::CpuModel::i8086; }, 4, 1},
        InitFailure{"i286", [](pc::MachineConfig& c) { c.cpu = pc::CpuModel::i286; }, 4, 1},
        InitFailure{"i8086NoLayers", [](pc::MachineConfig& c) { c.cpu = pc::CpuModel::i8086; }, 0, 1},
        InitFailure{"NoManager", [](pc::MachineConfig& c) { c.ems.present = false; }, 4, 2},
        InitFailure{"FifteenPages", [](pc::MachineConfig& c) { c.ems.free_pages = 15; }, 4, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, NoManagerIsFineWithoutLayers) {
    // The same configuration gives code 2 with four layers; without layers or slots the manager is
    // not needed.
    rebuild(with([](pc::MachineConfig& c) { c.ems.present = false; }));
    EXPECT_EQ(TWLinit(0, 0), 0);
}

TEST_F(MachineTest, AForeignHandlerOnVector67IsNoManager) {
    mem().set_vector(0x67, {0x2000, 0});
    // A manager's handler segment holds "EMMXXXX0" at offset 10. This differs in the last
    // character alone, so all eight must be compared.
    std::memcpy(mem().at(0x2000, 10), "EMMXXXX1", 8);
    EXPECT_EQ(TWLinit(4, 0), 2);
}

TEST_F(MachineTest, ManagerSignatureIsReadWithinOneMegabyte) {
    // Vector 67h at FFFF:0000: offsets 10-17 run past 1 MiB and wrap to 0000:0000.
    mem().set_vector(0x67, {0xFFFF, 0});
    // Neither end of the wrapped range holds the signature yet, so this first call has to fail.
    EXPECT_EQ(TWLinit(4, 0), 2);
    // FFFF:000A is linear FFFFAh: six characters fill memory up to FFFFFh and the other two
    // continue at linear 0.
    std::memcpy(mem().at(0xFFFF, 10), "EMMXXX", 6);
    std::memcpy(mem().at(0x0000, 0), "X0", 2);
    EXPECT_EQ(TWLinit(4, 0), 0);
}

TEST_F(MachineTest, RefusedAllocationIsReportedWithNothingHeld) {
    // Page counts past a positive 16-bit value, or below 0, cannot be had;
    // cut to 16 bits they would look small (16,385 layers: 4 pages).
    struct Case {
        // In pages: 8,192 layers are 32,768, one past the largest signed word; -2 layers and 1
        // slot are -4; 16,383 layers and 4 slots are 65,548, which would be cut to 12; 16,384
        // slots are 65,536, which would be cut to 0.
        int16_t layers, slots;
    } cases[] = {{8192, 0}, {-2, 1}, {16385, 0}, {16383, 4}, {0, 16384}, {-32768, 0}};
    for (const Case& c : cases) {
        rebuild({});
        EXPECT_EQ(TWLinit(c.layers, c.slots), 3) << c.layers << " " << c.slots;
        ASSERT_EQ(st().page_count, 0) << c.layers << " " << c.slots;
        EXPECT_EQ(st().mouse_found, 0);
        // With no pages held, layer 1 does not exist and clearing it must not ask for a mapping.
        TWLclearlayer(1);
        EXPECT_EQ(machine->ems().counters().map_requests, 0u);
        TWLclose();
        EXPECT_EQ(machine->ems().counters().releases, 0u);
    }
}

TEST_F(MachineTest, CloseTwiceReleasesOnce) {
    ASSERT_EQ(TWLinit(4, 0), 0);
    ASSERT_EQ(TWLinitbmap(), 0);
    TWLclose();
    TWLclose();
    EXPECT_EQ(machine->ems().counters().releases, 1u);
    // The blender map ends with the close too, so its flag must not outlive it.
    EXPECT_EQ(st().bmap_flag, 0);
    EXPECT_EQ(machine->ems().unallocated_pages().value, 512);
}

// ---- the blender map's memory ----

TEST_F(MachineTest, BlenderMapMemoryIsFilledAsIdentity) {
    ASSERT_EQ(TWLinitbmap(), 0);
    EXPECT_EQ(st().bmap_flag, 1);
    const uint8_t* map = mem().at(st().bmap_seg, 0);
    // Identity means that entry f * 256 + b holds f: entry 77 * 256 + 5 is 77, so drawing through
    // a fresh map looks like plain drawing.
    for (int f : {0, 1, 77, 255})
        for (int b : {0, 5, 255}) EXPECT_EQ(map[f * 256 + b], f);
}

TEST_F(MachineTest, SecondBlenderMapIsRefusedAndKeepsTheFirst) {
    ASSERT_EQ(TWLinitbmap(), 0);
    uint16_t seg = st().bmap_seg;
    uint32_t reserve = twl::reserve_size();
    // The identity fill puts 12h at this offset, so AB is lost if the refused call fills the map
    // again.
    mem().at(seg, 0)[0x1234] = 0xAB;
    EXPECT_EQ(TWLinitbmap(), 1);
    EXPECT_EQ(st().bmap_seg, seg);
    EXPECT_EQ(mem().at(seg, 0)[0x1234], 0xAB);
    EXPECT_EQ(twl::reserve_size(), reserve);
}

TEST_F(MachineTest, BlenderMapNeedsSixtyFourKilobytes) {
    // 60 KB is less than the map's 65,536 bytes; the failed call must leave both the flag and the
    // reserve as they were.
    rebuild(with([](pc::MachineConfig& c) { c.dos.program_reserve = 60 * 1024; }));
    uint32_t before = twl::reserve_size();
    EXPECT_EQ(TWLinitbmap(), 1);
    EXPECT_EQ(st().bmap_flag, 0);
    EXPECT_EQ(twl::reserve_size(), before);
}

// ---- layers ----

TEST_F(LayersTest, ResolvingCountsMappingRequests) {
    machine->ems().reset_counters();
    twl::resolve_layer(1);
    // Layer 1 is already in the window, so resolving it costs nothing.
    EXPECT_EQ(machine->ems().counters().map_requests, 0u);
    twl::resolve_layer(2);
    twl::resolve_layer(2);
    // Four requests, one a page, for the first resolve of layer 2; the second finds it mapped.
    EXPECT_EQ(machine->ems().counters().map_requests, 4u);
    EXPECT_EQ(st().window_page, 4);
}

TEST_F(LayersTest, CopyOntoItselfDoesNothing) {
    machine->ems().reset_counters();
    // Neither layer 2 nor layer 3 is in the window here, so a copy that went ahead would show up
    // as map requests.
    TWLcopylayer(2, 2);
    TWLcopylayer(0, 0);
    TWLcopytranslayer(3, 3);
    EXPECT_EQ(machine->ems().counters().map_requests, 0u);
}

TEST_F(LayersTest, OffscreenCopyKeepsTheWindowAndCopiesTheTail) {
    uint8_t* l2 = twl::resolve_layer(2);
    for (int i = 0; i < 0x10000; ++i) l2[i] = uint8_t(i * 7 + 1);
    // Brings in a layer that is neither source nor destination, so that restoring the window can
    // be told from leaving a copied layer there.
    twl::resolve_layer(4);
    machine->ems().reset_counters();
    TWLcopylayer(2, 3);
    EXPECT_EQ(machine->ems().counters().map_requests, 12u);
    // Page 12 is the first of layer 4. The frame itself is checked as well, since the recorded
    // page could be right while the mapping is not.
    EXPECT_EQ(st().window_page, 12);
    EXPECT_EQ(mem().frame_page(0), machine->ems().page(st().page_handle, 12));
    EXPECT_EQ(mem().frame_page(3), machine->ems().page(st().page_handle, 15));
    uint8_t* l3 = twl::resolve_layer(3);
    for (int i = 0; i < 0x10000; ++i) ASSERT_EQ(l3[i], uint8_t(i * 7 + 1)) << i;
}

TEST_F(LayersTest, CopyToTheScreenLeavesVideoBytesPastThePicture) {
    uint8_t* vram = mem().at(pc::kVgaSeg, 0);
    std::memset(vram + 64000, 0x33, 1536);
    // Fills the tail with 44h too, so a copy of the full 65,536 bytes would overwrite the 33h in
    // video memory.
    std::memset(twl::resolve_layer(1), 0x44, 0x10000);
    TWLcopylayer(1, 0);
    EXPECT_TRUE(all_bytes(vram, 64000, 0x44));
    EXPECT_TRUE(all_bytes(vram + 64000, 1536, 0x33));
    // and back: the layer's tail is not touched either
    std::memset(vram, 0x55, 64000);
    TWLcopylayer(0, 1);
    uint8_t* l1 = twl::resolve_layer(1);
    EXPECT_TRUE(all_bytes(l1, 64000, 0x55));
    EXPECT_TRUE(all_bytes(l1 + 64000, 1536, 0x44));
}

// Two neighbouring source pixels, what lies under them, and the result: a source pixel of 0 keeps
// the one below, on its own even when its neighbour is drawn.
struct Pair {
    uint8_t src[2];
    uint8_t dst[2];
    uint8_t out[2];
};

TEST_F(LayersTest, TransparentCopyPairs) {
    const Pair pairs[] = {{{0, 5}, {7, 7}, {7, 5}}, {{5, 0}, {7, 7}, {5, 7}},
                          {{0, 0}, {7, 7}, {7, 7}}, {{5, 6}, {7, 7}, {5, 6}}};
    for (int16_t dst : {int16_t(0), int16_t(3)}) {
        uint8_t* s = twl::resolve_layer(2);
        std::memset(s, 0, 0x10000);
        for (int i = 0; i < 4; ++i) std::memcpy(s + 1000 + 2 * i, pairs[i].src, 2);
        // Mapping layer 3 takes layer 2 out of the window, so the source must be complete before
        // this line; s no longer points to it afterwards.
        uint8_t* d = twl::resolve_layer(dst);
        std::memset(d, 7, 0x10000);
        TWLcopytranslayer(2, dst);
        // Resolved again, because the copy needs the source layer and may change what the window
        // shows.
        d = twl::resolve_layer(dst);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d[1000 + 2 * i], pairs[i].out[0]) << "pair " << i << " layer " << dst;
            EXPECT_EQ(d[1001 + 2 * i], pairs[i].out[1]) << "pair " << i << " layer " << dst;
        }
        EXPECT_TRUE(all_bytes(d, 1000, 7));  // an all-0 source changes nothing
    }
}

TEST(TransparentKernel, EveryLengthAndOffsetMatchesThePixelRule) {
    uint8_t src[200], dst[200], want[200];
    // Each fifth pixel is 0, and so is pixel 93, where 93 * 11 + 1 = 1,024 wraps to 0.
    for (int i = 0; i < 200; ++i) src[i] = (i * 37) % 5 ? uint8_t(i * 11 + 1) : 0;
    for (size_t off = 0; off < 3; ++off)
        for (size_t n = 0; n <= 130; ++n) {
            // The background runs from 200 down to 1 and is never 0, so a 0 copied by mistake is
            // seen.
            for (int i = 0; i < 200; ++i) dst[i] = want[i] = uint8_t(200 - i);
            for (size_t i = off; i < off + n; ++i)
                if (src[i]) want[i] = src[i];
            twl::copy_transparent(dst + off, src + off, n);
            // Compares the whole array and not just the n pixels, which catches writes before the
            // offset or after the end.
            ASSERT_EQ(std::memcmp(dst, want, sizeof dst), 0) << "offset " << off << " length " << n;
        }
}

TEST_F(LayersTest, ClearingTheScreenClearsTheWholeWindow) {
    std::memset(mem().at(pc::kVgaSeg, 0), 9, 0x10000);
    TWLclearlayer(0);
    // Unlike a copy to the screen, the clear also covers the 1,536 bytes past the picture.
    EXPECT_TRUE(all_bytes(mem().at(pc::kVgaSeg, 0), 0x10000, 0));
}

TEST_F(LayersTest, LayerNumbersOutsideTheRangeDoNothing) {
    for (int16_t l : {int16_t(1), int16_t(2), int16_t(3), int16_t(4)}) std::memset(twl::resolve_layer(l), 0x11, 0x10000);
    uint16_t page = st().window_page;
    machine->ems().reset_counters();
    // 4001h is 16,385: its first page, 4 * 16,384 = 65,536, would be 0 in 16 bits and pass for
    // layer 1.
    for (int16_t bad : {int16_t(-1), int16_t(5), int16_t(0x4001), int16_t(-32768)}) {
        TWLclearlayer(bad);
        TWLcopylayer(bad, 1);
        TWLcopylayer(1, bad);
        TWLcopytranslayer(2, bad);
        EXPECT_EQ(twl::resolve_layer(bad), nullptr);
    }
    EXPECT_EQ(machine->ems().counters().map_requests, 0u);
    EXPECT_EQ(st().window_page, page);
    for (uint16_t p = 0; p < 16; ++p) EXPECT_TRUE(all_bytes(machine->ems().page(st().page_handle, p), pc::kPageSize, 0x11));
}

// Layer n exists while its block lies below the first sound page, taken as a
// signed count of pages, and inside the allocation, whatever the two hold.
TEST_F(LayersTest, LayersLieBelowTheFirstSoundPageAndInsideTheAllocation) {
    // The last layer is the smaller of the two counts divided by four, rounded down: 7 and 16 give
    // 1, 16 and 9 give 2. FFFCh counts as -4 and gives none, while 7FFFh with FFFFh pages gives
    // 32,767 / 4 = 8,191.
    struct Case {
        uint16_t first_sound_page, page_count;
        int16_t last;
    };
    for (const Case c : {Case{16, 16, 4}, Case{7, 16, 1}, Case{16, 9, 2}, Case{3, 16, 0}, Case{16, 3, 0},
                         Case{0xFFFC, 16, 0}, Case{0x8000, 16, 0}, Case{0x7FFF, 0xFFFF, 8191}}) {
        st().first_sound_page = c.first_sound_page, st().page_count = c.page_count;
        EXPECT_TRUE(twl::layer_exists(0));
        for (int16_t l : {int16_t(-32768), int16_t(-1), int16_t(1), int16_t(2), int16_t(3), int16_t(4), int16_t(5),
                          int16_t(8191), int16_t(8192), int16_t(0x4001)}) {
            const bool exists = l >= 1 && l <= c.last;
            EXPECT_EQ(twl::layer_exists(l), exists) << c.first_sound_page << " " << c.page_count << " layer " << l;
            // Layers above 4 that exist by these made-up counts are not resolved, as the fixture's
            // allocation has no pages for them.
            if (!exists || l <= 4) EXPECT_EQ(twl::resolve_layer(l) != nullptr, exists) << c.first_sound_page << " layer " << l;
        }
    }
    // Puts back the true counts of the 16 pages held, before the fixture is taken down.
    st().first_sound_page = 16, st().page_count = 16;
}

TEST_F(MachineTest, OffscreenLayersNeedExpandedMemory) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    std::memset(mem().at(pc::kVgaSeg, 0), 3, 0x10000);
    TWLclearlayer(1);
    TWLcopylayer(0, 1);
    // Copying from a layer that does not exist must leave the screen's 3s alone, not clear them.
    TWLcopylayer(1, 0);
    EXPECT_TRUE(all_bytes(mem().at(pc::kVgaSeg, 0), 0x10000, 3));
    EXPECT_EQ(machine->ems().counters().map_requests, 0u);
}

TEST_F(MachineTest, ANegativeLayerCountGivesNoLayers) {
    // -4 + 12 = 8 pages. The total is positive, so start-up succeeds, but the first sound page is
    // -4 and no layer lies below it.
    ASSERT_EQ(TWLinit(-1, 3), 0);  // 8 pages: two blocks of sound
    ASSERT_EQ(st().page_count, 8);
    machine->ems().reset_counters();
    for (int16_t l : {int16_t(1), int16_t(2), int16_t(3)}) {
        TWLclearlayer(l);
        TWLcopylayer(0, l);
        EXPECT_EQ(twl::resolve_layer(l), nullptr) << l;
    }
    EXPECT_EQ(machine->ems().counters().map_requests, 0u);
    for (uint16_t p = 0; p < 8; ++p) EXPECT_TRUE(all_bytes(machine->ems().page(st().page_handle, p), pc::kPageSize, 128)) << p;
}

// What the monitor shows after each mode set: a cleared picture of 320x200
// pixels, then a blank text screen.
TEST_F(LayersTest, VideoModesChangeWhatIsShown) {
    // Both screens are dirtied first, so that a blank picture can only come from the mode set.
    mem().at(pc::kVgaSeg, 0)[100] = 9;
    mem().at(pc::kTextSeg, 0)[0] = 'X';
    TWLinitvga();
    pc::Frame f = machine->current_frame();
    EXPECT_FALSE(f.text_mode);
    EXPECT_TRUE(all_bytes(f.pixels, 64000, 0));
    TWLinittext();
    f = machine->current_frame();
    EXPECT_TRUE(f.text_mode);
    for (int cell = 0; cell < 80 * 25; ++cell) {
        // A cell is a character byte followed by an attribute byte; 07h is light grey on black.
        ASSERT_EQ(f.text[2 * cell], ' ') << cell;
        ASSERT_EQ(f.text[2 * cell + 1], 0x07) << cell;
    }
}

// ---- the retrace wait ----

TEST_F(MachineTest, WaitCalledInsideARetraceEndsAtTheNextStart) {
    TWLwait(1);
    pc::Nanos first = machine->clock().now();
    // The wait returns at the start of a retrace, so the next call begins inside one. It must not
    // count that retrace again, or it would return at once.
    ASSERT_TRUE(pc::Vga::in_retrace(first));
    TWLwait(1);
    pc::Nanos second = machine->clock().now();
    // The tolerance is 10,000 ns, a hundredth of a millisecond.
    EXPECT_NEAR(double((second - first).count()), double(pc::kFramePeriod.count()), 10'000.0);
    TWLwait(3);
    EXPECT_NEAR(double((machine->clock().now() - second).count()), 3.0 * pc::kFramePeriod.count(), 10'000.0);
}

TEST_F(MachineTest, WaitZeroMeans65536Retraces) {
    uint64_t before = machine->frames_presented();
    // A count of 0 goes once round the 16-bit range instead of returning at once; frames presented
    // count the retraces.
    TWLwait(0);
    EXPECT_EQ(machine->frames_presented() - before, 65536u);
}

}  // namespace

// ---- kernel levels ----

// The level TWL_KERNELS names is the one kernels run at, unless the
// processor lacks it; ctest runs the kernel tests once with each.
TEST(KernelLevel, FollowsTheEnvironment) {
    const char* forced = std::getenv("TWL_KERNELS");
    if (!forced) GTEST_SKIP() << "TWL_KERNELS is not set";
    const std::string name = forced;
    // An unknown name records a failure and then, through the comma operator, takes the host's
    // level so that the expression still has a value.
    const twl::Isa want = name == "plain"    ? twl::Isa::plain
                          : name == "sse2"   ? twl::Isa::sse2
                          : name == "sse4.1" ? twl::Isa::sse41
                          : name == "avx2"   ? twl::Isa::avx2
                          : name == "avx512" ? twl::Isa::avx512
                                             : (ADD_FAILURE() << "unknown level " << name, twl::host_isa());
    // Relies on the levels being declared in rising order: asking for avx512 on an avx2 processor
    // gives avx2.
    EXPECT_EQ(twl::kernel_isa(), std::min(want, twl::host_isa()));
}

// The variant of the highest level not above the running one, else the
// lowest variant; in whatever order they are listed.
TEST(KernelLevel, PicksTheHighestVariantNotAboveIt) {
    using twl::Isa;
    const int level = int(twl::kernel_isa());  // plain, sse2, sse41, avx2, avx512
    // The expected variant for each running level, a variant being numbered as its level. In the
    // first list sse4.1 falls back to 1, the sse2 variant. The second has nothing for plain and
    // sse2, which get its lowest variant, 2. The third lists the higher variant first, and plain
    // and sse2 must still get 0.
    const int all[5] = {0, 1, 1, 3, 4}, no_plain[5] = {2, 2, 2, 3, 3}, reversed[5] = {0, 0, 2, 2, 2};
    EXPECT_EQ(twl::pick_kernel<int>({{Isa::plain, 0}, {Isa::sse2, 1}, {Isa::avx2, 3}, {Isa::avx512, 4}}), all[level]);
    EXPECT_EQ(twl::pick_kernel<int>({{Isa::sse41, 2}, {Isa::avx2, 3}}), no_plain[level]);
    EXPECT_EQ(twl::pick_kernel<int>({{Isa::sse41, 2}, {Isa::plain, 0}}), reversed[level]);
}
