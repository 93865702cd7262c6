// The headless front end: scripted input on the machine's virtual time, frame
// captures, text-screen dumps, a hash of every frame shown (when asked for),
// and the bytes the sound card played.
//
//   pc::Machine machine;                        // virtual time
//   host::HeadlessFrontEnd screen("60 tap Enter\n90 capture menu.png\n120 quit\n",
//                                 {.capture_dir = "out", .hash = host::FrameHash::word});
//   machine.set_front_end(&screen);
//   try { run_the_program(); } catch (const pc::PowerOff&) {}
//   screen.frame_count(); screen.hashes(); screen.text_screen();
//
// An event at frame N happens once retrace N has begun: a capture or text
// dump shows frame N itself, keys reach the keyboard right after it. An event
// at a virtual time happens at the first safe point (captures: the first
// frame) at or after that time.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/frame_image.h"
#include "host/gif_writer.h"
#include "host/headless/event_queue.h"
#include "host/headless/script.h"
#include "host/resampler.h"
#include "pc/frontend.h"

namespace host {

// Which hash of every frame a headless run keeps: none, frame_hash() or
// frame_hash_fnv1a().
enum class FrameHash { none, word, fnv1a };

struct HeadlessOptions {
    // Folder for captures and text dumps named in the script (relative
    // names only are put under it); empty: keep them in memory only.
    // Those written to files are not kept.
    std::string capture_dir = {};
    // Switch the machine off after this many frames; 0: no limit.
    uint64_t max_frames = 0;
    // Where write_audio() puts what the sound card played; empty: nowhere,
    // and the samples are not kept (unless keep_audio).
    std::string audio_path = {};
    // Record every frame shown into this animated GIF; empty: none.
    std::string record_gif = {};
    // Record only every n-th frame (1: all). Web browsers show GIF delays
    // under 2/100 s as 1/10 s, so a GIF for them takes every second frame.
    uint64_t record_every = 1;
    // The hash kept of every frame shown (hashes()); none: no hashing at all.
    FrameHash hash = FrameHash::none;
    // Keep what the sound card played (audio()) without an audio path.
    bool keep_audio = false;
    // Keep a copy of the last frame shown (last_frame(), picture(),
    // text_screen()); without it, and without a recording, no frame is
    // copied.
    bool keep_last = true;
};

class HeadlessFrontEnd final : public pc::FrontEnd {
public:
    using Options = HeadlessOptions;

    // Throws ScriptError when the script has a bad line.
    explicit HeadlessFrontEnd(std::string_view script = {}, Options options = {});

    void present(const pc::Frame& frame) override;
    void pump(pc::Machine& machine) override;
    pc::Nanos next_input() const override { return finished_ ? pc::Nanos::max() : inputs_.next_time(); }
    void audio(const pc::AudioBlock& block) override;

    // Frames shown so far, and each one's hash in order when a hash was asked
    // for (index 0 is frame first_frame(), which is 0 when the front end was
    // attached from the start).
    uint64_t frame_count() const { return frames_; }
    uint64_t first_frame() const { return first_frame_; }
    const std::vector<uint64_t>& hashes() const { return hashes_; }
    // Writes "<frame> <hash in hex>" lines; false if the file cannot be written.
    bool write_hashes(const std::string& path) const;

    // The last frame shown (empty before the first, or when keep_last is
    // off), its picture and text.
    const FrameCopy& last_frame() const { return last_; }
    Picture picture() const { return render(last_.frame()); }
    std::string text_screen() const { return text_lines(last_.frame().text); }

    // Each capture and text dump taken; the picture or text is kept only
    // when it went to no file (no capture folder).
    struct Capture {
        uint64_t frame;
        std::string path;  // "" when kept in memory only
        Picture picture;
    };
    struct TextDump {
        uint64_t frame;
        std::string path;
        std::string text;
    };
    const std::vector<Capture>& captures() const { return captures_; }
    const std::vector<TextDump>& text_dumps() const { return text_dumps_; }
    // The machine views the script asked for (pictures as captures are).
    const std::vector<Capture>& inspections() const { return inspections_; }
    // Every byte the sound card played, in order (kept only with an audio
    // path or keep_audio), and the highest rate it played any of them at (0
    // before any).
    const std::vector<uint8_t>& audio() const { return audio_; }
    uint32_t audio_rate() const { return audio_rate_; }
    // Writes the card's output as a WAV file at audio_rate() (11,025 Hz if
    // nothing was played) to the audio path, if one was given; false if it
    // cannot. At one rate the file holds exactly audio(); when the rate
    // changed, every stretch is resampled to the highest.
    bool write_audio() const;

    // Files that could not be written, and wait-pixels not seen (in their
    // frames, or once end() was called, at all).
    const std::vector<std::string>& errors() const { return errors_; }
    // The script (or the frame limit) switched the machine off.
    bool finished() const { return finished_; }

    // The run is over at `now`: closes the recording. Returns one line for
    // each script event still waiting then (the program ended before it),
    // the release a tap schedules for itself excepted; a wait-pixel still
    // waiting is an error instead (see errors()).
    std::vector<std::string> end(pc::Nanos now);

private:
    std::optional<uint64_t> shown() const;
    std::string output_name(const std::string& name, const char* fallback, uint64_t frame) const;
    template <class Write>
    bool write_output(const std::string& name, std::string& path, Write write);
    void capture(const ScriptEvent& ev, const pc::Frame& frame);
    void dump_text(const ScriptEvent& ev, const pc::Frame& frame);
    void inspect(const ScriptEvent& ev, const pc::Frame& frame);
    void send_input(const ScriptEvent& ev, pc::Machine& machine);
    // Puts the next held part of the script into the queues, its frames and
    // times counted from `frame` and `time`.
    void release(uint64_t frame, pc::Nanos time);
    // Captures, text dumps, inspections and waits due at the frame shown; a wait seen
    // releases the events after it, one not seen in time ends the run.
    void watch_pixel(const pc::Frame& shown);
    static bool pixel_shows(const ScriptEvent& wait, const pc::Frame& frame);

    Options options_;
    EventQueue outputs_;  // captures, text dumps, inspections and waits, done as a frame is shown
    EventQueue inputs_;   // keys, mouse, sticks and quit, done at the machine's input pumps
    std::deque<std::vector<ScriptEvent>> held_;  // the parts after each wait-pixel not yet seen
    struct Wait {
        ScriptEvent event;
        uint64_t since;  // the frame at which it began
    };
    std::optional<Wait> wait_;  // the wait-pixel being watched
    uint64_t frames_ = 0;
    std::vector<uint64_t> hashes_;
    uint64_t first_frame_ = 0;
    FrameCopy last_;
    std::optional<uint64_t> last_number_;  // of the last frame shown
    std::vector<Capture> captures_;
    std::vector<TextDump> text_dumps_;
    std::vector<Capture> inspections_;
    const pc::Machine* machine_ = nullptr;  // the one pumping this front end
    std::vector<std::string> errors_;
    std::unique_ptr<GifRecorder> gif_;
    bool finished_ = false;
    std::vector<uint8_t> audio_;
    std::vector<RateRun> audio_runs_;  // where in audio_ the card's rate changed
    uint32_t audio_rate_ = 0;
};

}  // namespace host
