// Sound: install and its result codes, BLASTER, rate and master volume, the
// command bytes the card sees, both loaders and their codes (WAV files from
// sox among them), voices, the end rule, looping, pause, the volume table and
// clamping, the handler's mapping, and what the card plays.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "host/headless/headless.h"
#include "run/options.h"
#include "sound/card.h"
#include "sound/mixer.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A canonical 44-byte RIFF WAVE header and `samples`; `data_size` defaults
// to their count.
std::string wav(const Bytes& samples, uint16_t channels = 1, int64_t data_size = -1) {
    // A negative data_size takes the real sample count. Any other value goes into the header
    // unchecked, so a header can claim 65,536 bytes while no samples follow.
    uint32_t size = data_size < 0 ? uint32_t(samples.size()) : uint32_t(data_size);
    // The RIFF length field holds four dots instead of a number. Cases built on this header load
    // with code 0, so the loader has to get by without that length.
    std::string h = "RIFF....WAVEfmt ";
    auto put = [&](uint32_t v, int n) {
        // Fields go out low byte first, as RIFF requires: 11025 (0x2B11) in four bytes becomes 11
        // 2B 00 00.
        for (int i = 0; i < n; ++i) h += char(v >> 8 * i);
    };
    // The format chunk: its length 16, PCM, channels, sample rate, bytes per second, bytes per
    // frame, bits per sample. Up to here the header holds 36 bytes; "data" and its size bring it
    // to 44.
    put(16, 4), put(1, 2), put(channels, 2), put(11025, 4), put(11025u * channels, 4), put(channels, 2), put(8, 2);
    h += "data";
    put(size, 4);
    return h + std::string(samples.begin(), samples.end());
}

pc::MachineConfig sound_config(pc::SoundBlasterConfig sb) {
    pc::MachineConfig cfg;
    cfg.sound = sb;
    return cfg;
}

// The front end is attached in the constructor body because `screen` is a member: by then it is
// constructed, while the machine already exists from the DriveTest base.
struct SoundTest : DriveTest {
    explicit SoundTest(pc::SoundBlasterConfig sb = {}) : DriveTest(sound_config(sb)) { machine->set_front_end(&screen); }

    pc::SoundBlaster& card() { return machine->sound_blaster(); }
    unsigned interrupts() { return card().interrupts_raised(); }
    // Lets machine time pass until `n` more sound interrupts have been handled.
    void run_interrupts(unsigned n) {
        // The target is absolute, counted from the interrupts raised so far. With n above 0 the
        // loop ends only if the card raises interrupts, so call this with output running, not
        // while it is paused.
        unsigned until = interrupts() + n;
        while (interrupts() < until) machine->idle();
    }
    void file(const std::string& name, const std::string& content) { drive.write(name, content); }
    // Runs sox with `args` in the drive's folder; false when sox is missing.
    bool sox(const std::string& args) {
        // The && makes a failed cd count as failure too. Any non-zero status gives false, so a sox
        // that rejects its arguments looks the same as a missing one.
        std::string cmd = "cd '" + drive.path.string() + "' && sox " + args + " 2>/dev/null";
        return std::system(cmd.c_str()) == 0;
    }
    // Interrupts from TWLplaysound on `voice` until it is idle again.
    unsigned busy_interrupts(int16_t voice) {
        // The longest loadable WAV, 65,535 samples, ends after 256 interrupts, so 1,000 is reached
        // only by a voice that does not end by itself, such as a looping one.
        unsigned n = 0;
        while (TWLvoicebusy(voice) && n < 1000) run_interrupts(1), ++n;
        return n;
    }
    // Installed with `slots` slots and the default card.
    void install(int16_t slots = 4, int16_t voices = 8) {
        // A failing ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_EQ(TWLinit(2, slots), 0);
        ASSERT_EQ(TWLinstallsound(voices, 0x220, 7, 1), 0);
    }

    // keep_audio makes the front end hold on to what the card plays, which the playback tests read
    // back through screen.audio().
    host::HeadlessFrontEnd screen{"", {.capture_dir = "", .keep_audio = true}};
};

// A table case's name for the test list: its description, in letters and digits.
constexpr auto case_name = [](const auto& info) {
    std::string n = info.param.what;
    // GoogleTest accepts only letters, digits and underscores in parameter names, and they must be
    // unique within a suite. "DSP 1.05" becomes "DSP_1_05". The cast keeps a negative char out of
    // isalnum, whose behaviour is undefined for it.
    std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(uint8_t(ch)); }, '_');
    return n;
};

// ---- install: result codes and what the card sees ----

struct InstallCase {
    const char* what;
    pc::SoundBlasterConfig card;
    // layers and slots go to TWLinit; base, irq and dma go to TWLinstallsound.
    int16_t layers, slots, base, irq, dma;
    int16_t result;
    bool card_touched;  // a DSP reset went out
};

// The card has to be configured before the machine is built, so the parameter is read in the base
// initialiser. That works because GetParam is static and needs no constructed WithParamInterface.
struct Install : SoundTest, ::testing::WithParamInterface<InstallCase> {
    Install() : SoundTest(GetParam().card) {}
};

TEST_P(Install, ResultCodes) {
    const InstallCase& c = GetParam();
    ASSERT_EQ(TWLinit(c.layers, c.slots), 0);
    // IRQ 0 to 7 arrive at vectors 8 to 15, so IRQ 7 is vector 0x0F. The mask keeps the lookup
    // within those eight for the refused IRQ 9, which reads vector 9.
    pc::FarAddr before = mem().vector(uint8_t(8 + (c.irq & 7)));
    EXPECT_EQ(TWLinstallsound(8, c.base, c.irq, c.dma), c.result) << c.what;
    EXPECT_EQ(st().sound_installed, c.result == 0 ? 1 : 0);
    // Separates refusals decided before the card is reset from those that need an answer from it:
    // a bad DMA or IRQ number leaves the card alone, while an old DSP is found only after a reset.
    EXPECT_EQ(card().resets() > 0, c.card_touched);
    if (c.result != 0) {
        EXPECT_EQ(mem().vector(uint8_t(8 + (c.irq & 7))), before) << "no vector changed";
        EXPECT_FALSE(card().playing());
    }
}

// DSP versions hold the major number in the high byte and the minor in the low byte, both binary:
// 0x0105 is 1.05 and 0x040D is 4.13. In "card elsewhere" the card sits at 0x240 and sees no reset,
// although 0x220 was asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, Install,
    ::testing::Values(InstallCase{"ok", {}, 2, 1, 0x220, 7, 1, 0, true},
                      InstallCase{"no slots", {}, 4, 0, 0x220, 7, 1, 1, false},
                      InstallCase{"no expanded memory", {}, 0, 0, 0x220, 7, 1, 1, false},
                      InstallCase{"no card", {.present = false}, 2, 1, 0x220, 7, 1, 2, false},
                      InstallCase{"card elsewhere", {.base = 0x240}, 2, 1, 0x220, 7, 1, 2, false},
                      InstallCase{"DSP 1.05", {.version = 0x0105}, 2, 1, 0x220, 7, 1, 3, true},
                      InstallCase{"DSP 4.13 on IRQ 5, DMA 3", {.irq = 5, .dma = 3, .version = 0x040D}, 2, 1, 0x220, 5, 3, 0, true},
                      InstallCase{"DMA 4", {}, 2, 1, 0x220, 7, 4, 4, false},
                      InstallCase{"DMA -1", {}, 2, 1, 0x220, 7, -1, 4, false},
                      InstallCase{"IRQ 9", {}, 2, 1, 0x220, 9, 1, 6, false}),
    case_name);

TEST_F(SoundTest, InstallSendsItsCommandsAndProgramsTheDma) {
    ASSERT_EQ(TWLinit(2, 1), 0);
    pc::FarAddr previous = mem().vector(0x0F);
    ASSERT_EQ(TWLinstallsound(8, 0x220, 7, 1), 0);
    // 0x40 carries the time constant 0xA5 (165, the value for 11025 Hz). 0x48 takes the block
    // length minus one, low byte first: 0xFF, 0x00 is 255 for a block of 256 samples. 0x1C then
    // starts auto-initialised output, which repeats without a new command per block.
    EXPECT_EQ(card().dsp_bytes(), (Bytes{0xE1, 0xD1, 0x40, 0xA5, 0x48, 0xFF, 0x00, 0x1C}));
    EXPECT_TRUE(card().playing());
    EXPECT_TRUE(card().speaker_on());
    EXPECT_EQ(mem().vector(0x0F), twl::kSoundHandler);
    EXPECT_EQ(st().prev_sound_seg, previous.seg);
    EXPECT_EQ(st().prev_sound_off, previous.off);
    // Bit 7 of the interrupt mask belongs to IRQ 7, and a clear bit lets the interrupt through.
    EXPECT_EQ(machine->pic().mask() & 0x80, 0);
    const pc::Dma::Channel& ch = machine->dma().channel(1);
    uint32_t buffer = twl::dma_buffer_linear();
    // Mode 0x59 of the DMA controller: single transfers, auto-initialise, memory to device,
    // channel 1. Auto-initialise reloads address and count after each pass, so the same 256 bytes
    // play round and round.
    EXPECT_EQ(ch.mode, 0x59);
    // The channel counts through the low 16 bits only and the page register stays fixed, which is
    // why the buffer may not cross a 64 KiB boundary.
    EXPECT_EQ(ch.page, buffer >> 16);
    EXPECT_EQ(ch.base_address, buffer & 0xFFFF);
    // The count register also holds the length minus one. DMA pass and DSP block are both 256
    // bytes, so one interrupt comes per trip through the buffer.
    EXPECT_EQ(ch.base_count, 255);
    EXPECT_FALSE(ch.masked);
    EXPECT_EQ(twl::dma_buffer(), mem().at(pc::Dos::kDataSeg, twl::kStateOff) + offsetof(twl::State, dma_space));

    // A second install changes nothing and sends nothing.
    st().voice_count = 5;
    // The arguments differ from the first install in every setting, and voice_count was changed by
    // hand, so any value written again would show. The result is still 0, although no card answers
    // at 0x240.
    EXPECT_EQ(TWLinstallsound(20, 0x240, 5, 3), 0);
    EXPECT_EQ(card().dsp_bytes().size(), 8u);
    EXPECT_EQ(st().sb_base, 0x220);
    EXPECT_EQ(st().voice_count, 5);

    TWLremovesound();
    EXPECT_EQ(st().sound_installed, 0);
    EXPECT_FALSE(card().playing()) << "the reset stopped output";
    // Removal works through a DSP reset, which is not a command byte, so the count stays at the
    // eight bytes of the install.
    EXPECT_EQ(card().dsp_bytes().size(), 8u) << "no command, the speaker stays on";
    EXPECT_EQ(machine->pic().mask() & 0x80, 0x80);
    EXPECT_EQ(mem().vector(0x0F), previous);
    EXPECT_FALSE(machine->dma().channel(1).masked) << "the DMA channel stays programmed";
    // Taken after the first removal: neither a second TWLremovesound nor TWLclose may reset the
    // card again.
    unsigned resets = card().resets();
    TWLremovesound();
    TWLclose();
    EXPECT_EQ(card().resets(), resets) << "nothing more to release";
}

// Here TWLclose runs without TWLremovesound before it, so it has to stop output and put the
// interrupt vector back itself.
TEST_F(SoundTest, CloseReleasesTheCard) {
    install();
    TWLclose();
    EXPECT_EQ(st().sound_installed, 0);
    EXPECT_FALSE(card().playing());
    EXPECT_EQ(mem().vector(0x0F), pc::Machine::kIretStub);
}

// The offset is 0 or 256, so the space set aside has to hold two buffers. From 0x1FF01, 256 bytes
// would reach 0x20000; moving up by 256 starts at 0x20001, clear of the boundary.
TEST(SoundBuffer, TheSecondHalfWhenTheFirstWouldCrossA64KiBBoundary) {
    EXPECT_EQ(twl::dma_buffer_offset(0x09100), 0);
    EXPECT_EQ(twl::dma_buffer_offset(0x1FF00), 0) << "256 bytes up to 1FFFFh stay in the page";
    EXPECT_EQ(twl::dma_buffer_offset(0x1FF01), 256);
    EXPECT_EQ(twl::dma_buffer_offset(0x2FFFF), 256);
    EXPECT_EQ(twl::dma_buffer_offset(0x30000), 0);
}

TEST_F(SoundTest, VoiceCountsAboveTheTableServe32) {
    ASSERT_EQ(TWLinit(2, 1), 0);
    // Counts are clamped to 0..32 rather than refused. A negative count still installs with result
    // 0, but leaves no voice that can play.
    ASSERT_EQ(TWLinstallsound(100, 0x220, 7, 1), 0);
    EXPECT_EQ(st().voice_count, 32);
    TWLremovesound();
    ASSERT_EQ(TWLinstallsound(-3, 0x220, 7, 1), 0);
    EXPECT_EQ(st().voice_count, 0);
    TWLplaysound(1, 1, 0);
    EXPECT_EQ(TWLvoicebusy(1), 0) << "no voice to play on";
}

// ---- BLASTER ----

struct BlasterCase {
    const char* text;  // nullptr: no variable
    // -1 asks for the value from BLASTER; anything else is used as given.
    int16_t base, irq, dma;
    int16_t result;
    // The want_ fields are compared only when the result is 0, so failing cases leave them out.
    uint16_t want_base = 0;
    uint8_t want_irq = 0, want_dma = 0;
};

struct Blaster : SoundTest, ::testing::WithParamInterface<BlasterCase> {
    Blaster() : SoundTest(pc::SoundBlasterConfig{.base = 0x220, .irq = 5, .dma = 1}) {}
};

TEST_P(Blaster, FillsTheSettingsGivenAsMinusOne) {
    const BlasterCase& c = GetParam();
    // The environment is part of the machine's configuration, so the machine is built again with
    // BLASTER in place. The card's settings are repeated because the new configuration replaces
    // the one from the constructor.
    rebuild([&] {
        pc::MachineConfig cfg = twl_testing::on_drives(drive.path, {}, sound_config({.base = 0x220, .irq = 5, .dma = 1}));
        if (c.text) cfg.dos.environment["BLASTER"] = c.text;
        return cfg;
    }());
    ASSERT_EQ(TWLinit(2, 1), 0);
    EXPECT_EQ(twl::TWLinstallsound(8, c.base, c.irq, c.dma), c.result) << (c.text ? c.text : "(none)");
    if (c.result == 0) {
        EXPECT_EQ(st().sb_base, c.want_base);
        EXPECT_EQ(st().sb_irq, c.want_irq);
        EXPECT_EQ(st().sb_dma, c.want_dma);
    }
}

// A field matters only if its argument is -1: a missing D gives 5, but not when the DMA channel is
// passed. Letters must be capitals, and their order is free. Explicit arguments win, so IRQ 5 is
// used despite "I7". Values that parse still go through the normal checks: "A22" is port 0x22,
// where no card answers (2), and "D7" is no usable channel (4).
INSTANTIATE_TEST_SUITE_P(Table, Blaster,
                         ::testing::Values(BlasterCase{"A220 I5 D1 H5 P330 T6", -1, -1, -1, 0, 0x220, 5, 1},
                                           BlasterCase{"A220 I5 H5 P330 T6", -1, -1, -1, 5},
                                           BlasterCase{"A220 I5 H5 P330 T6", -1, -1, 1, 0, 0x220, 5, 1},
                                           BlasterCase{"T6 D1 I5 A220", -1, -1, -1, 0, 0x220, 5, 1},
                                           BlasterCase{"A220 I7 D1", 0x220, 5, 1, 0, 0x220, 5, 1},
                                           BlasterCase{"A220 I5 D1", 0x220, -1, 1, 0, 0x220, 5, 1},
                                           BlasterCase{"a220 i5 d1", -1, -1, -1, 5},
                                           BlasterCase{"AX I5 D1", -1, -1, -1, 5},
                                           BlasterCase{"A220 I D1", -1, -1, -1, 5},
                                           BlasterCase{"A22 I5 D1", -1, -1, -1, 2},
                                           BlasterCase{"A220 I5 D7", -1, -1, -1, 4},
                                           BlasterCase{"", -1, -1, -1, 5},
                                           BlasterCase{nullptr, -1, -1, -1, 5},
                                           BlasterCase{nullptr, 0x220, 5, 1, 0, 0x220, 5, 1}));

TEST(SoundOptions, CommandLineSetsTheCardAndItsBlaster) {
    auto parse = [](std::vector<std::string> args) { return twl_run::parse_options(args, "."); };
    // "(none)" marks a variable that is missing from the environment altogether.
    auto blaster = [](const twl_run::Options& o) {
        auto it = o.machine.dos.environment.find("BLASTER");
        return it == o.machine.dos.environment.end() ? std::string("(none)") : it->second;
    };
    // The T number follows the DSP version: T4 by default, T6 for 4.05, T3 for 2.01.
    EXPECT_EQ(blaster(parse({})), "A220 I7 D1 T4");
    twl_run::Options o = parse({"--sb-base", "240", "--sb-irq", "5", "--sb-dma", "3", "--sb-version", "4.05"});
    // The port is read as hexadecimal without a prefix, the way BLASTER writes it.
    EXPECT_EQ(o.machine.sound.base, 0x240);
    EXPECT_EQ(o.machine.sound.version, 0x0405);
    EXPECT_EQ(blaster(o), "A240 I5 D3 T6");
    EXPECT_EQ(blaster(parse({"--sb-version", "2.01"})), "A220 I7 D1 T3");
    EXPECT_EQ(blaster(parse({"--no-sound"})), "(none)");
    EXPECT_FALSE(parse({"--no-sound"}).machine.sound.present);
    // An explicit --blaster replaces the string derived from the card options.
    EXPECT_EQ(blaster(parse({"--blaster", "A280 I2"})), "A280 I2");
    EXPECT_EQ(blaster(parse({"--blaster="})), "");
    EXPECT_EQ(parse({"--headless", "--audio", "x.wav"}).audio_file, "x.wav");
    // Each entry needs two elements, since the message prints bad[0] and bad[1]. --audio alone is
    // refused here, while the same option together with --headless is accepted above.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--audio", "x.wav"}, {"--sb-irq", "8"}, {"--sb-dma", "4"},
                                         {"--sb-base", "221"}, {"--sb-base", "zz"}, {"--sb-version", "5.00"},
                                         {"--sb-version", "3"}, {"--sb-version", "0.50"}})
        EXPECT_THROW(parse(bad), std::invalid_argument) << bad[0] << " " << bad[1];
}

// ---- rate and master volume ----

TEST_F(SoundTest, SetFrequencyClampsAndSendsTheTimeConstant) {
    struct Case {
        int32_t rate;
        uint8_t tc;
    };
    // The constant is 256 minus the sample period in microseconds, rounded to the nearest: 11025
    // Hz gives 90.7, so 91, so 165. Rates are first clamped to 4000..22728, hence 6 for 1000 and
    // -5, and 212 for 44100.
    for (Case c : {Case{1000, 6}, Case{-5, 6}, Case{4000, 6}, Case{8000, 131}, Case{11025, 165},
                   Case{22050, 211}, Case{22728, 212}, Case{44100, 212}}) {
        card().clear_dsp_bytes();
        TWLsetfrequency(c.rate);
        // Output is halted with 0xD0 around the change and continued with 0xD4. These calls come
        // before any install, so the bytes go out and the value is stored even then.
        EXPECT_EQ(card().dsp_bytes(), (Bytes{0xD0, 0x40, c.tc, 0xD4})) << c.rate;
        EXPECT_EQ(st().time_constant, c.tc) << c.rate;
        EXPECT_EQ(card().time_constant(), c.tc) << c.rate;
    }
    // Installing later uses the stored value; a pause is undone by D4h.
    ASSERT_EQ(TWLinit(2, 1), 0);
    ASSERT_EQ(TWLinstallsound(8, 0x220, 7, 1), 0);
    // The last rate set in the loop was 44100, stored as 212; 256 - 212 is a period of 44
    // microseconds.
    EXPECT_EQ(card().sample_period(), pc::Nanos{44'000});
    TWLpausesound();
    TWLsetfrequency(8000);
    EXPECT_TRUE(card().playing());
    EXPECT_EQ(st().sound_paused, 1) << "the paused flag is not looked at";
}

TEST_F(SoundTest, SetVolumeWritesBothNibbles) {
    // Only the low four bits count, copied into both halves of the register: 20 & 15 is 4, giving
    // 0x44, and -1 gives 0xFF.
    for (auto [volume, reg] : {std::pair{7, 0x77}, {20, 0x44}, {15, 0xFF}, {0, 0x00}, {-1, 0xFF}}) {
        TWLsetvolume(int16_t(volume));
        EXPECT_EQ(card().mixer(0x22), reg) << volume;
    }
}

// ---- loaders ----

struct LoadCase {
    const char* what;
    // A function, so a file's content is built when its case runs and not when the table is set
    // up.
    std::function<std::string()> content;  // nullptr: no file
    int16_t slot;
    int16_t result;
};

struct LoadSound : SoundTest, ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSound, ResultCodes) {
    const LoadCase& c = GetParam();
    ASSERT_EQ(TWLinit(1, 2), 0);
    if (c.content) file("S.WAV", c.content());
    EXPECT_EQ(TWLloadsound(c.slot, "S.WAV"), c.result) << c.what;
    // Vector 0x24 is the DOS critical-error handler. The loader replaces it while it works, and
    // each result, failures included, has to leave the default back in place.
    EXPECT_EQ(mem().vector(0x24), pc::Dos::kDefaultCritical) << "the guard is removed";
}

// Slots count from 1. The 65,536-byte case has no samples at all, so code 5 must come from the
// size in the header; 65,535 is the largest accepted. "RIFF checked before the channels" breaks
// both rules at once to fix which code wins.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadSound,
    ::testing::Values(
        LoadCase{"ok", [] { return wav(Bytes(100, 7)); }, 1, 0},
        LoadCase{"last slot", [] { return wav(Bytes(100, 7)); }, 2, 0},
        LoadCase{"empty sound", [] { return wav({}); }, 1, 0},
        LoadCase{"missing", nullptr, 1, 1},
        LoadCase{"ends inside the header", [] { return wav({}).substr(0, 30); }, 1, 2},
        LoadCase{"empty file", [] { return std::string(); }, 1, 2},
        LoadCase{"not RIFF", [] { return "RIFX" + wav({}).substr(4); }, 1, 3},
        LoadCase{"not WAVE", [] { std::string w = wav({}); w[11] = 'F'; return w; }, 1, 3},
        LoadCase{"RIFF checked before the channels", [] { std::string w = wav({}, 2); w[0] = 'X'; return w; }, 1, 3},
        LoadCase{"stereo", [] { return wav(Bytes(10, 1), 2); }, 1, 4},
        LoadCase{"65,536 bytes of data", [] { return wav({}, 1, 65536); }, 1, 5},
        LoadCase{"65,535 bytes of data", [] { return wav(Bytes(65535, 3)); }, 1, 0},
        LoadCase{"slot 3 of 2", [] { return wav({}); }, 3, 6},
        LoadCase{"slot 0", [] { return wav({}); }, 0, 6},
        LoadCase{"slot -1", [] { return wav({}); }, -1, 6}),
    case_name);

TEST_F(SoundTest, LoadersRefuseSlotsWithoutExpandedMemory) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    st().slot_count = 3;  // as a failed TWLinit leaves it
    file("S.WAV", wav(Bytes(10, 1)));
    // The first 1,024 bytes of memory are the interrupt vector table, 256 vectors of four bytes. A
    // sound written through segment 0 would destroy it.
    Bytes low(mem().at(0, 0), mem().at(0, 0) + 1024);
    EXPECT_EQ(TWLloadsound(1, "S.WAV"), 6);
    // This overload takes the file offset as two 16-bit halves, high half first, then the count.
    EXPECT_EQ(TWLloadrawsound(1, "S.WAV", 0, 0, 10), 4);
    EXPECT_EQ(Bytes(mem().at(0, 0), mem().at(0, 0) + 1024), low) << "nothing written at segment 0";
}

TEST_F(SoundTest, WavFillsItsSlotAndSetsItsEnd) {
    ASSERT_EQ(TWLinit(1, 2), 0);
    Bytes samples(1000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7);
    file("A.WAV", wav(samples));
    file("B.WAV", wav(Bytes(50, 9), 1, 300));  // says 300, holds 50
    ASSERT_EQ(TWLloadsound(2, "A.WAV"), 0);
    EXPECT_EQ(st().sound_end[2], 999);
    // Slot 2 begins at page 8: the one layer and slot 1 each take four 16 KiB pages before it.
    EXPECT_EQ(st().window_page, 4 + 4);
    const uint8_t* slot = mem().span(st().window_seg, 0, 0x10000);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), slot));
    // Loading fills the rest of the 64 KiB slot with 0x80, the midpoint of unsigned samples. The
    // handler mixes whole blocks, so whatever follows the last sample gets played.
    EXPECT_TRUE(std::all_of(slot + 1000, slot + 0x10000, [](uint8_t b) { return b == 0x80; }));
    ASSERT_EQ(TWLloadsound(2, std::string_view("B.WAV")), 0);
    // The end comes from the header's 300 bytes, not from the 50 in the file.
    EXPECT_EQ(st().sound_end[2], 299);
    EXPECT_EQ(slot[49], 9);
    // The earlier sound left 94 here (50 * 7 = 350, modulo 256), so 0x80 proves that a shorter
    // sound does not leave the old one's tail behind.
    EXPECT_EQ(slot[50], 0x80) << "a short file is not a failure";
}

TEST_F(SoundTest, RawLoaderCodesAndEnd) {
    ASSERT_EQ(TWLinit(1, 2), 0);
    std::string data(3000, '\0');
    // The value steps up every 20 bytes, so a byte tells roughly which offset it was read from.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i / 20);
    file("DATA.BIN", data);
    struct Case {
        int16_t slot;
        uint32_t offset;
        uint16_t count;
        int16_t result;
    };
    // Reading no bytes is code 3, whether the offset is at or past the end of the 3,000 bytes or
    // the count is 0. An offset with its top bit set gives 2 instead.
    for (Case c : {Case{1, 2000, 500, 0}, Case{1, 3000, 10, 3}, Case{1, 70000, 10, 3}, Case{1, 0, 0, 3},
                   Case{1, 0x80000000u, 10, 2}, Case{3, 0, 10, 4}, Case{0, 0, 10, 4}})
        EXPECT_EQ(TWLloadrawsound(c.slot, "DATA.BIN", c.offset, c.count), c.result) << c.offset << " " << c.count;
    EXPECT_EQ(TWLloadrawsound(1, "NONE.BIN", 0, 10), 1);
    // Only 10 of the 100 bytes exist from offset 2990 on. That still succeeds, and the remainder
    // of the slot is silence.
    ASSERT_EQ(TWLloadrawsound(2, "DATA.BIN", uint16_t(0), uint16_t(2990), uint16_t(100)), 0);
    EXPECT_EQ(st().sound_end[2], 100) << "the count asked for, not the bytes read";
    const uint8_t* slot = mem().span(st().window_seg, 0, 256);
    EXPECT_EQ(slot[0], 2990 / 20);
    EXPECT_EQ(slot[9], 2999 / 20);
    EXPECT_EQ(slot[10], 0x80);
}

// ---- voices, the end rule, looping, pause ----

TEST_F(SoundTest, BusyForOneInterruptPerBlockUpToTheFirstPastTheEnd) {
    install(1);
    struct Case {
        size_t samples;
        unsigned interrupts;
    };
    // A WAV's end is its size minus one. An interrupt mixes a block, then ends the voice if its
    // position is past the end, else moves on by 256. With 1,000 samples the end is 999 and the
    // positions run 0, 256, 512, 768, 1024: five interrupts. At 65,535 samples no position exceeds
    // the end, and the voice stops after the last of the slot's 256 blocks.
    for (Case c : {Case{1000, 5}, Case{1024, 5}, Case{1025, 6}, Case{0, 1}, Case{1, 2}, Case{256, 2}, Case{40000, 158},
                   Case{65535, 256}}) {
        file("S.WAV", wav(Bytes(c.samples, 0x90)));
        ASSERT_EQ(TWLloadsound(1, "S.WAV"), 0);
        TWLplaysound(1, 3, 0);
        // Busy is reported as -1, idle as 0.
        EXPECT_EQ(TWLvoicebusy(3), -1);
        EXPECT_EQ(busy_interrupts(3), c.interrupts) << c.samples;
        EXPECT_EQ(st().active_voices, 0);
    }
    // A raw sound's end is its byte count: one block more for 1,024 bytes.
    file("S.RAW", std::string(1024, 'x'));
    ASSERT_EQ(TWLloadrawsound(1, "S.RAW", 0, 1024), 0);
    TWLplaysound(1, 3, 0);
    EXPECT_EQ(busy_interrupts(3), 6u);
}

TEST_F(SoundTest, PlayRestartsBusyVoicesAndStopKeepsTheCount) {
    install(2);
    file("S.WAV", wav(Bytes(5000, 0x90)));
    ASSERT_EQ(TWLloadsound(1, "S.WAV"), 0);
    ASSERT_EQ(TWLloadsound(2, "S.WAV"), 0);
    TWLplaysound(1, 1, 0);
    TWLplaysound(1, 2, 0);
    run_interrupts(3);
    EXPECT_EQ(st().voices[1].position, 3 * 256);
    // Voice 1 is still busy here. Playing on it starts over with the new slot and loop flag and
    // must not count it a second time.
    TWLplaysound(2, 1, 1);
    EXPECT_EQ(st().active_voices, 2);
    EXPECT_EQ(st().voices[1].position, 0);
    EXPECT_EQ(st().voices[1].slot, 2);
    EXPECT_EQ(st().voices[1].loop, 1);
    // Only the first stop finds a busy voice; stopping voice 2 again or the idle voice 5 must not
    // lower the count.
    TWLstopvoice(2);
    TWLstopvoice(2);
    TWLstopvoice(5);
    EXPECT_EQ(st().active_voices, 1);
    EXPECT_EQ(TWLvoicebusy(2), 0);
    // Outside the tables: nothing happens, nothing else is touched.
    twl::Voice before[33];
    std::copy(st().voices, st().voices + 33, before);
    // 9 lies inside the table of 32 but above the 8 installed voices, so the installed count is
    // the limit for playing.
    for (int16_t v : {0, -1, 9, 33, 1000}) TWLplaysound(1, v, 0);
    for (int16_t s : {0, -2, 3}) TWLplaysound(s, 4, 0);
    for (int16_t v : {0, 33, -7}) {
        TWLsetvoicevol(v, 3);
        TWLstopvoice(v);
        EXPECT_EQ(TWLvoicebusy(v), 0);
    }
    // Only slot, volume and loop are compared; positions are left out.
    EXPECT_TRUE(std::equal(before, before + 33, st().voices, [](const twl::Voice& a, const twl::Voice& b) {
        return a.slot == b.slot && a.volume == b.volume && a.loop == b.loop;
    }));
    EXPECT_EQ(st().active_voices, 1);
}

TEST_F(SoundTest, InstallingAgainLeavesNoVoiceBusyUncounted) {
    install(1);
    file("S.WAV", wav(Bytes(600, 0x90)));
    ASSERT_EQ(TWLloadsound(1, "S.WAV"), 0);
    TWLsetvoicevol(1, 9);
    TWLplaysound(1, 1, 1);
    // The voice is looping when the card goes away, so nothing would end it later.
    TWLremovesound();
    ASSERT_EQ(TWLinstallsound(8, 0x220, 7, 1), 0);
    // Installing again clears the busy state but keeps the volume set for the voice.
    EXPECT_EQ(TWLvoicebusy(1), 0);
    EXPECT_EQ(st().voices[1].volume, 9);
    TWLplaysound(1, 2, 0);
    // 600 samples end at 599, so the positions 0, 256, 512 and 768 take four interrupts.
    EXPECT_EQ(busy_interrupts(2), 4u);
    EXPECT_EQ(st().active_voices, 0);
}

TEST_F(SoundTest, PlayNeedsTheCard) {
    ASSERT_EQ(TWLinit(2, 1), 0);
    TWLplaysound(1, 1, 0);
    EXPECT_EQ(TWLvoicebusy(1), 0);
    EXPECT_EQ(st().active_voices, 0);
}

TEST_F(SoundTest, LoopingVoicesNeverEndByThemselves) {
    install(1);
    file("S.WAV", wav(Bytes(300, 0x90)));
    ASSERT_EQ(TWLloadsound(1, "S.WAV"), 0);
    TWLplaysound(1, 1, 1);
    std::vector<uint16_t> positions;
    for (int i = 0; i < 7; ++i) run_interrupts(1), positions.push_back(st().voices[1].position);
    // With the end at 299, position 256 is not yet past it and 512 is. The loop therefore repeats
    // every three blocks, 768 samples, with silence from sample 300 up to the restart.
    EXPECT_EQ(positions, (std::vector<uint16_t>{256, 512, 0, 256, 512, 0, 256}));
    EXPECT_EQ(TWLvoicebusy(1), -1);
    TWLstopvoice(1);
    EXPECT_EQ(TWLvoicebusy(1), 0);
}

TEST_F(SoundTest, PauseHaltsOutputUntilResumed) {
    install(1);
    file("S.WAV", wav(Bytes(3000, 0x90)));
    ASSERT_EQ(TWLloadsound(1, "S.WAV"), 0);
    TWLplaysound(1, 1, 0);
    run_interrupts(1);
    card().clear_dsp_bytes();
    TWLpausesound();
    TWLpausesound();
    // The second pause sends nothing, because the sound is already paused; resuming twice likewise
    // sends a single 0xD4.
    EXPECT_EQ(card().dsp_bytes(), Bytes{0xD0});
    unsigned n = interrupts();
    uint16_t position = st().voices[1].position;
    for (int i = 0; i < 200; ++i) machine->idle();  // 200 ms
    EXPECT_EQ(interrupts(), n);
    EXPECT_EQ(st().voices[1].position, position) << "no voice moves on";
    TWLresumesound();
    TWLresumesound();
    EXPECT_EQ(card().dsp_bytes(), (Bytes{0xD0, 0xD4}));
    run_interrupts(1);
    // The voice goes on from the position where it was halted, with no block skipped or repeated.
    EXPECT_EQ(st().voices[1].position, position + 256);
}

// ---- the volume table, mixing and clamping ----

TEST_F(SoundTest, VolumeTableEntries) {
    // The table is indexed by sample * 32 + volume. Sample 200 at volume 16 is 72 above the
    // midpoint; 72 * 16 / 31 is 37.2, so the entry is 128 + 37 = 165.
    const uint8_t* t = st().volume_table;
    EXPECT_EQ(t[0 * 32 + 1], 124);
    EXPECT_EQ(t[200 * 32 + 16], 165);
    EXPECT_EQ(t[255 * 32 + 30], 251);
    for (int s = 0; s < 256; ++s) {
        EXPECT_EQ(t[s * 32 + 31], s);
        EXPECT_EQ(t[s * 32 + 0], 128);
        for (int v = 0; v < 32; ++v) {
            // Since 31 is odd, no quotient falls exactly halfway, so how ties are rounded cannot
            // matter.
            ASSERT_EQ(t[s * 32 + v], int(128 + std::lround((s - 128) * v / 31.0))) << s << " " << v;
            // The columns hold the same values as signed distances from 128, with the 256 samples
            // of one volume side by side.
            ASSERT_EQ(st().volume_columns[v][s], t[s * 32 + v] - 128) << "the mixer's view of the table";
        }
    }
}

TEST_F(SoundTest, MixingThroughTheTableWithClamping) {
    struct Voice {
        uint8_t sample, volume;
    };
    struct Case {
        std::vector<Voice> voices;
        uint8_t out;
    };
    // Clamping happens once, after all voices are summed. For 250, 140 and 10 the sum is 122 + 12
    // - 118 = 16, giving 144; clamping after each voice would cut 262 to 255 and end at 137.
    for (const Case& c : {Case{{{0xFF, 31}, {0xFF, 31}}, 0xFF}, Case{{{0x00, 31}, {0x00, 31}}, 0x00},
                          Case{{{200, 16}}, 165}, Case{{{200, 0}, {90, 31}}, 90}, Case{{}, 0x80},
                          Case{{{0xFF, 31}, {0x00, 31}}, 0x7F}, Case{{{250, 31}, {140, 31}, {10, 31}}, 144},
                          Case{std::vector<Voice>(32, {0xFF, 31}), 0xFF}, Case{std::vector<Voice>(32, {0x00, 31}), 0x00}}) {
        // Sixteen bits are enough: 32 voices at full volume add up to between -4096 and 4064.
        int16_t acc[256] = {};
        for (Voice v : c.voices) {
            uint8_t samples[256];
            std::fill(samples, samples + 256, v.sample);
            twl::mix_voice(acc, samples, st().volume_columns[v.volume]);
        }
        uint8_t block[256];
        twl::finish_block(acc, block);
        EXPECT_TRUE(std::all_of(block, block + 256, [&](uint8_t b) { return b == c.out; }))
            << c.voices.size() << " voices: " << int(block[0]) << " not " << int(c.out);
    }
}

// The handler's mixing gives the table's sums for every sample at every
// volume, over accumulators already holding sums of either sign.
TEST_F(SoundTest, HandlerMixingMatchesTheTableAtEveryVolume) {
    uint8_t samples[256];
    // 151 is odd, so multiplying by it modulo 256 gives no value twice.
    for (int i = 0; i < 256; ++i) samples[i] = uint8_t(i * 151 + 7);  // every value once
    for (int v = 0; v < 32; ++v) {
        int16_t table[256], mixed[256];
        // Both accumulators start from the same sums, between -3500 and 3499, so a mixer that
        // overwrites instead of adding would show.
        for (int i = 0; i < 256; ++i) table[i] = mixed[i] = int16_t((i * 37) % 7000 - 3500);
        twl::mix_voice(table, samples, st().volume_columns[v]);
        twl::mix_at_volume(mixed, samples, st().volume_columns[v], v);
        ASSERT_TRUE(std::equal(table, table + 256, mixed)) << "volume " << v;
    }
}

TEST_F(SoundTest, HandlerPutsTheMappingBack) {
    ASSERT_EQ(TWLinit(3, 2), 0);
    ASSERT_EQ(TWLinstallsound(8, 0x220, 7, 1), 0);
    file("S.WAV", wav(Bytes(5000, 0x90)));
    ASSERT_EQ(TWLloadsound(2, "S.WAV"), 0);
    TWLplaysound(2, 1, 1);
    TWLplaysound(2, 2, 1);
    // The main program in the middle of its own mapping: pages out of order.
    pc::Ems& ems = machine->ems();
    // The pages are mapped directly through the expanded-memory driver, past the library, so the
    // handler cannot rely on the library's own record to restore them.
    ems.map_page(0, 5, st().page_handle);
    ems.map_page(1, 2, st().page_handle);
    uint8_t* frame[4];
    for (int k = 0; k < 4; ++k) frame[k] = mem().frame_page(k);
    uint16_t window_page = st().window_page;
    unsigned maps = ems.counters().map_requests;
    run_interrupts(3);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(mem().frame_page(k), frame[k]) << k;
    EXPECT_EQ(st().window_page, window_page);
    // Three interrupts times two voices times four pages is 24 requests. Putting the mapping back
    // goes through save and restore and adds none.
    EXPECT_EQ(ems.counters().map_requests - maps, 3u * 2 * 4) << "four pages per busy voice";
    EXPECT_EQ(ems.counters().saves, ems.counters().restores);
    EXPECT_EQ(machine->pic().in_service(), 0) << "end of interrupt sent";
}

// ---- what the card plays ----

// The mixing rule on its own: each interrupt mixes the next block of every
// busy voice; the block mixed at interrupt k plays in pass k + 1 (passes 0
// and 1 are silence).
struct Reference {
    struct V {
        const Bytes* sound = nullptr;
        // Signed and wider than the position, so an empty sound's end of -1 compares correctly.
        int32_t end = 0;
        uint16_t position = 0;
        bool loop = false;
        int volume = 31;
    };
    // Indexed by voice number, 1 to 32; entry 0 stays unused.
    std::vector<V> voices = std::vector<V>(33);
    Bytes out = Bytes(512, 0x80);

    void interrupt() {
        int acc[256] = {};
        for (V& v : voices)
            if (v.sound)
                for (int i = 0; i < 256; ++i) {
                    // Computed in size_t so it cannot wrap at 65,536. Anything past the sound
                    // reads as 0x80, like the filled remainder of a slot.
                    size_t at = size_t(v.position) + size_t(i);
                    int s = at < v.sound->size() ? (*v.sound)[at] : 0x80;
                    // Each voice is rounded before it is added, as the volume table does. Rounding
                    // the sum instead could differ by a step or more.
                    acc[i] += int(std::lround((s - 128) * v.volume / 31.0));
                }
        for (V& v : voices) {
            if (!v.sound) continue;
            // The check comes after mixing, so the block at the final position is still heard.
            // 0xFF00 is the slot's last block: adding 256 there would wrap the 16-bit position to
            // 0, and a sound with an end of 65,280 or more would never finish.
            if (v.position == 0xFF00 || v.position > v.end) {
                if (v.loop) v.position = 0;
                else v.sound = nullptr;
            } else {
                v.position = uint16_t(v.position + 256);
            }
        }
        for (int a : acc) out.push_back(uint8_t(std::clamp(a + 128, 0, 255)));
    }
};

TEST_F(SoundTest, CardPlaysTheMixingRuleSampleExact) {
    install(3);
    Bytes rising(1500), falling(700), blip(300);
    for (size_t i = 0; i < rising.size(); ++i) rising[i] = uint8_t(i % 256);
    for (size_t i = 0; i < falling.size(); ++i) falling[i] = uint8_t(255 - i % 200);
    for (size_t i = 0; i < blip.size(); ++i) blip[i] = uint8_t(i & 8 ? 240 : 16);
    file("R.WAV", wav(rising));
    file("F.WAV", wav(falling));
    file("B.WAV", wav(blip));
    ASSERT_EQ(TWLloadsound(1, "R.WAV"), 0);
    ASSERT_EQ(TWLloadsound(2, "F.WAV"), 0);
    ASSERT_EQ(TWLloadsound(3, "B.WAV"), 0);

    Reference ref;
    // Each step runs between two interrupts, on the card and on the reference.
    auto step = [&](const std::function<void()>& act) {
        // The action must come before the interrupt on both sides, so that a change takes effect
        // from the same block.
        act();
        run_interrupts(1);
        ref.interrupt();
    };
    auto play = [&](int16_t slot, int16_t voice, bool loop, const Bytes& sound, int volume) {
        TWLsetvoicevol(voice, int16_t(volume));
        TWLplaysound(slot, voice, loop);
        // The reference keeps a pointer to the samples, so the sound passed in has to outlive it.
        ref.voices[size_t(voice)] = {&sound, int32_t(sound.size()) - 1, 0, loop, volume};
    };
    step([&] { play(1, 1, false, rising, 31); });
    step([] {});
    step([&] { play(2, 2, false, falling, 20); });   // two voices crossing
    step([&] { play(3, 5, true, blip, 31); });       // a loop
    step([] {});
    step([&] {                                       // a pause in the middle of a pass
        // An idle step is one millisecond and a block lasts 256 * 91 microseconds, about 23.3 ms,
        // so the pause falls inside a pass.
        for (int i = 0; i < 3; ++i) machine->idle();
        TWLpausesound();
        for (int i = 0; i < 50; ++i) machine->idle();
        TWLresumesound();
    });
    for (int i = 0; i < 4; ++i) step([] {});
    step([&] {                                       // a stop
        TWLstopvoice(5);
        ref.voices[5].sound = nullptr;
    });
    step([] {});
    // Everything the card played up to its last interrupt.
    size_t played = size_t(interrupts()) * 256;
    ASSERT_GE(screen.audio().size(), played);
    Bytes got(screen.audio().begin(), screen.audio().begin() + std::ptrdiff_t(played));
    Bytes want(ref.out.begin(), ref.out.begin() + std::ptrdiff_t(played));
    EXPECT_EQ(got, want);
    // The card's real rate is 1,000,000 / 91, since the time constant 165 allows only whole
    // microseconds; 11025 Hz itself cannot be reached.
    EXPECT_EQ(screen.audio_rate(), 10989u);
}

TEST_F(SoundTest, WaitingForRetracesLetsEveryInterruptIn) {
    install(1);
    TWLsetfrequency(22728);  // a block every 11.3 ms, shorter than a frame
    file("S.WAV", wav(Bytes(20000, 0xC0)));
    ASSERT_EQ(TWLloadsound(1, "S.WAV"), 0);
    TWLplaysound(1, 1, 0);
    TWLwait(70);
    EXPECT_EQ(card().interrupts_lost(), 0u);
    // 85 blocks of 256 * 44 microseconds are about 957 ms, which the 70 retraces have to let
    // through.
    EXPECT_GE(interrupts(), 85u);
    // Every block the card played came from the mixer: no stale buffer played twice.
    const Bytes& a = screen.audio();
    // Skips the silence before the sound's first block. If no 0xC0 was played, `from` is the size
    // and the next assertion fails before the range is used.
    size_t from = size_t(std::find(a.begin(), a.end(), 0xC0) - a.begin());
    ASSERT_LT(from + 40 * 256, a.size());
    // The sound is constant and longer than these 10,240 samples, so a single silent or foreign
    // sample among them means a block was missed.
    EXPECT_TRUE(std::all_of(a.begin() + std::ptrdiff_t(from), a.begin() + std::ptrdiff_t(from + 40 * 256), [](uint8_t b) { return b == 0xC0; }));
}

TEST_F(SoundTest, WavFromSoxPlaysBackSampleExact) {
    if (!sox("-n -r 11025 -b 8 -e unsigned -c 1 TONE.WAV synth 0.1 sine 440 vol 0.8")) GTEST_SKIP() << "sox is not installed";
    std::ifstream in(drive.path / "TONE.WAV", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(bytes.size(), 44u);
    // The data chunk's samples (a RIFF file pads an odd chunk with one byte).
    uint32_t data_size = uint8_t(bytes[40]) | uint8_t(bytes[41]) << 8 | uint8_t(bytes[42]) << 16 | uint32_t(uint8_t(bytes[43])) << 24;
    ASSERT_LE(44 + data_size, bytes.size());
    Bytes samples(bytes.begin() + 44, bytes.begin() + 44 + data_size);
    ASSERT_GT(samples.size(), 1000u);
    // Rounded up to whole blocks, since the card plays nothing smaller: 1,103 samples become
    // 1,280.
    const size_t heard_size = (samples.size() + 255) / 256 * 256;

    install(1);
    ASSERT_TRUE(sox("-n -r 11025 -b 8 -e unsigned -c 2 STEREO.WAV synth 0.1 sine 440"));
    EXPECT_EQ(TWLloadsound(1, "STEREO.WAV"), 4);
    ASSERT_EQ(TWLloadsound(1, "TONE.WAV"), 0);
    TWLplaysound(1, 1, 0);
    unsigned start = interrupts();
    while (TWLvoicebusy(1)) run_interrupts(1);
    // The mixer works ahead of the card, so the last mixed blocks still need time to be played
    // after the voice goes idle.
    run_interrupts(2);
    // Interrupt start + 1 mixes the first block; the next one hands it to the card.
    size_t from = size_t(start + 2) * 256;
    ASSERT_GE(screen.audio().size(), from + heard_size);
    Bytes heard(screen.audio().begin() + std::ptrdiff_t(from), screen.audio().begin() + std::ptrdiff_t(from + heard_size));
    Bytes want = samples;
    // The last block is filled up with 0x80, matching the silence the loader puts behind the
    // samples.
    want.resize(heard_size, 0x80);
    auto diff = std::mismatch(heard.begin(), heard.end(), want.begin());
    EXPECT_EQ(diff.first, heard.end()) << "first difference at " << (diff.first - heard.begin()) << " of " << samples.size();
}

}  // namespace
