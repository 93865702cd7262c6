/*
 * Plays a script against the machine with no display and collects what it produces: hashes,
 * captures, text dumps, a GIF and audio. pump sends the inputs that are due and powers the machine
 * off once finished_ is set; present records each frame and runs the outputs due on it. The script
 * is cut into batches at its wait-pixel events, and release moves the next batch into the two
 * queues when the awaited pixel shows. end comes last: it closes the GIF and reports the events
 * that never happened.
 */
#include "host/headless/headless.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "host/machine_view_image.h"
#include "host/output_file.h"
#include "host/png_writer.h"
#include "host/resampler.h"
#include "host/wav_writer.h"
#include "pc/machine.h"

namespace host {

HeadlessFrontEnd::HeadlessFrontEnd(std::string_view script, Options options) : options_(std::move(options)) {
    // The events after each wait-pixel are held back until it is seen.
    held_.emplace_back();
    // A wait closes the batch it stands in. The script press, wait-pixel, press becomes {press,
    // wait-pixel} and {press}, so there is one batch more than there are waits.
    for (ScriptEvent& ev : parse_script(script)) {
        const bool wait = ev.command == ScriptEvent::Command::wait_pixel;
        held_.back().push_back(std::move(ev));
        if (wait) held_.emplace_back();
    }
    // The first batch depends on no wait, so its frames and times count from zero.
    release(0, pc::Nanos{0});
    if (!options_.record_gif.empty()) {
        gif_ = std::make_unique<GifRecorder>(options_.record_gif);
        // A GIF that cannot be created is reported, and the run goes on without it.
        if (!gif_->ok()) {
            errors_.push_back("cannot write " + options_.record_gif);
            gif_.reset();
        }
    }
}

// Frames and times in a batch count from the moment its wait was seen: an event for frame 30 after
// a wait seen at frame 120 falls due at 150. Outputs go to a queue of their own because they are
// run with a shown frame in hand, inputs when the machine pumps. held_ must not be empty; each
// wait has a batch after it, so one release per wait seen keeps to that.
void HeadlessFrontEnd::release(uint64_t frame, pc::Nanos time) {
    using C = ScriptEvent::Command;
    for (ScriptEvent& ev : held_.front()) {
        ev.frame += frame;
        ev.time += time;
        const bool output = ev.command == C::capture || ev.command == C::text || ev.command == C::inspect ||
                            ev.command == C::wait_pixel;
        (output ? outputs_ : inputs_).push(std::move(ev));
    }
    held_.pop_front();
}

bool HeadlessFrontEnd::pixel_shows(const ScriptEvent& wait, const pc::Frame& frame) {
    if (frame.text_mode || !frame.pixels) return false;
    // Row by row, 320 bytes to a row: x = 10, y = 2 is byte 650.
    const uint8_t index = frame.pixels[320 * wait.values[1] + wait.values[0]];
    const int colour = wait.values[2];
    // Without the flag the colour is a DAC index and must match the pixel's byte. With it the low
    // 24 bits are the 0xRRGGBB value on screen, so any index that the DAC maps to that colour
    // matches.
    if (!(colour & ScriptEvent::kShownColour)) return index == colour;
    const uint8_t* dac = frame.dac + 3 * index;
    return (dac8(dac[0]) << 16 | dac8(dac[1]) << 8 | dac8(dac[2])) == uint32_t(colour & 0xFFFFFF);
}

void HeadlessFrontEnd::watch_pixel(const pc::Frame& shown) {
    // Goes round again after each wait that is seen, since the batch it releases may hold outputs
    // for this same frame, or another wait whose pixel already shows. One wait at most is active,
    // because the next is still in held_.
    for (bool seen = true; seen;) {
        for (ScriptEvent& ev : outputs_.take_due(shown.number, shown.time)) {
            if (ev.command == ScriptEvent::Command::capture) capture(ev, shown);
            else if (ev.command == ScriptEvent::Command::text) dump_text(ev, shown);
            else if (ev.command == ScriptEvent::Command::inspect) inspect(ev, shown);
            else wait_ = Wait{std::move(ev), shown.number};
        }
        seen = wait_ && pixel_shows(wait_->event, shown);
        if (seen) {
            wait_.reset();
            release(shown.number, shown.time);  // its events may be due at once
        }
    }
    // A limit of 0 means wait without end. A wait begun at frame 100 with a limit of 50 fails at
    // frame 150, and as the pixel was tested first, showing on that very frame still counts.
    if (wait_ && wait_->event.within && shown.number >= wait_->since + wait_->event.within) {
        const ScriptEvent& w = wait_->event;
        errors_.push_back("script line " + std::to_string(w.line) + ": wait-pixel " + std::to_string(w.values[0]) + " " +
                          std::to_string(w.values[1]) + ": not seen in " + std::to_string(w.within) + " frames, by frame " +
                          std::to_string(shown.number));
        // Dropping the wait and the held batches keeps end from reporting them a second time.
        wait_.reset();
        held_.clear();
        finished_ = true;
    }
}

// Must run once the machine has stopped, as the GIF's last frame is held until `now`. Unseen waits
// go to errors_, other leftovers to the returned list.
std::vector<std::string> HeadlessFrontEnd::end(pc::Nanos now) {
    if (gif_ && !gif_->finish(now)) errors_.push_back("cannot write " + options_.record_gif);
    gif_.reset();
    std::vector<std::string> late;
    const std::string last = last_number_ ? "after frame " + std::to_string(*last_number_) : "before the first frame";
    std::vector<ScriptEvent> waiting = inputs_.remaining(), outputs = outputs_.remaining();
    waiting.insert(waiting.end(), outputs.begin(), outputs.end());
    if (wait_) waiting.push_back(wait_->event);
    for (const std::vector<ScriptEvent>& held : held_) waiting.insert(waiting.end(), held.begin(), held.end());
    // Gathered from both queues, the active wait and the held batches, then put back in script
    // order. Events on one line keep the order they were gathered in.
    std::stable_sort(waiting.begin(), waiting.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.line < b.line; });
    // A wait is what the script expects the screen to show: never seen, the
    // run failed, with or without a frame limit.
    for (const ScriptEvent& ev : waiting)
        if (ev.command == ScriptEvent::Command::wait_pixel)
            errors_.push_back("script line " + std::to_string(ev.line) + ": wait-pixel " + std::to_string(ev.values[0]) +
                              " " + std::to_string(ev.values[1]) + ": not seen, the program ended " + last);
        else if (!ev.from_tap)
            late.push_back("script line " + std::to_string(ev.line) + ": " + command_name(ev.command) + " at " +
                           when_text(ev) + " did not happen: the program ended " + last);
    return late;
}

std::optional<uint64_t> HeadlessFrontEnd::shown() const { return last_number_; }

// The order of steps matters here: the comparison with last_ comes before the new copy, and the
// outputs run after last_number_ is set. After finished_ further frames are ignored.
void HeadlessFrontEnd::present(const pc::Frame& frame) {
    if (finished_) return;
    if (frames_++ == 0) first_frame_ = frame.number;
    if (options_.hash == FrameHash::word) hashes_.push_back(frame_hash(frame));
    else if (options_.hash == FrameHash::fnv1a) hashes_.push_back(frame_hash_fnv1a(frame));
    const uint64_t every = std::max<uint64_t>(options_.record_every, 1);
    // With record_every = 3 the first, fourth and seventh frames are recorded.
    const bool record = gif_ && (frames_ - 1) % every == 0;
    // last_ holds the previous frame, which is the last one recorded only when every frame is;
    // with gaps the picture is always rendered and compared by the recorder.
    const bool unchanged = record && every == 1 && !last_.empty() && same_picture(frame, last_.frame());
    last_number_ = frame.number;
    if (options_.keep_last || gif_) last_.assign(frame);
    const pc::Frame& shown = last_.empty() ? frame : last_.frame();
    if (record) {
        if (unchanged) gif_->add_same(shown.time);
        else gif_->add(render(shown), shown.time);
    }
    watch_pixel(shown);
    // Only marks the end, and a limit of 0 means none; the machine is powered off at its next
    // pump.
    if (options_.max_frames && frame_count() >= options_.max_frames) finished_ = true;
}

void HeadlessFrontEnd::pump(pc::Machine& machine) {
    machine_ = &machine;
    if (!finished_) {
        // The due events leave the queue before the loop, so what the loop pushes back waits for a
        // later pump.
        std::vector<ScriptEvent> due = inputs_.take_due(shown(), machine.clock().now());
        for (ScriptEvent& ev : due) {
            using C = ScriptEvent::Command;
            if (finished_) {  // due with the quit but after it: still waiting when the run ends
                inputs_.push(std::move(ev));
                continue;
            }
            if (ev.command == C::quit) {
                finished_ = true;
                continue;
            }
            send_input(ev, machine);
            // A tap is a press now and a release once one more frame has been shown: after frame
            // 41 the release is due at 42, so the program has a frame in which to see the key
            // down. Before the first frame it is due at 0. from_tap keeps end from listing a
            // release the script did not write.
            if (ev.command == C::tap) {
                ev.command = C::release;
                ev.at_time = false;
                ev.from_tap = true;
                ev.frame = last_number_ ? *last_number_ + 1 : 0;
                inputs_.push(std::move(ev));
            }
        }
    }
    if (finished_) machine.power_off();
}

// The meaning of `values` depends on the command: a position, a distance, a button, or a stick
// followed by its axes or button.
void HeadlessFrontEnd::send_input(const ScriptEvent& ev, pc::Machine& machine) {
    pc::Keyboard& kb = machine.keyboard();
    pc::Mouse& mouse = machine.mouse();
    pc::GamePort& port = machine.gameport();
    const int* v = ev.values;
    // -100..100 to the port's -32768..32767.
    auto axis = [](int percent) { return percent * 32767 / 100 - (percent == -100); };
    switch (ev.command) {
        case ScriptEvent::Command::mouse_to: mouse.move_to(2 * v[0], v[1]); break;  // two units per pixel
        case ScriptEvent::Command::mouse_by: mouse.move(v[0], v[1]); break;
        case ScriptEvent::Command::mouse_press: mouse.press(pc::Mouse::Button(v[0])); break;
        case ScriptEvent::Command::mouse_release: mouse.release(pc::Mouse::Button(v[0])); break;
        // axis gives 16383 for 50 and 32767 for 100; -100 alone loses one more, to reach -32768.
        case ScriptEvent::Command::stick: port.set_position(v[0], axis(v[1]), axis(v[2])); break;
        case ScriptEvent::Command::stick_press: port.set_button(v[0], v[1], true); break;
        case ScriptEvent::Command::stick_release: port.set_button(v[0], v[1], false); break;
        case ScriptEvent::Command::press:
        case ScriptEvent::Command::tap: kb.press(ev.key, ev.at_time ? ev.time : pc::kNever); break;
        case ScriptEvent::Command::release: kb.release(ev.key.scan, ev.key.extended); break;
        // Each character is a full press and release, with left shift held around it where needed,
        // all sent within one pump.
        case ScriptEvent::Command::type:
            for (char c : ev.argument) {
                Typed t = *key_for_char(c);  // checked when the script was read
                if (t.shift) kb.press(kLeftShift.scan);
                kb.press(t.key.scan);
                kb.release(t.key.scan);
                if (t.shift) kb.release(kLeftShift.scan);
            }
            break;
        // Outputs have their own queue and quit is handled by pump, so neither needs a case here.
        default: break;
    }
}

// A name from the script wins. With a folder and no name, the frame number fills the pattern:
// frame 42 gives frame-000042.png. `fallback` must take exactly one 64-bit number.
std::string HeadlessFrontEnd::output_name(const std::string& name, const char* fallback, uint64_t frame) const {
    if (options_.capture_dir.empty() || !name.empty()) return name;
    char buf[40];
    std::snprintf(buf, sizeof buf, fallback, frame);
    return buf;
}

// A capture or text dump into its file inside the capture folder (the
// script's names were checked to stay inside it; a link that leads out is
// refused here). Without a folder it is kept in memory.
template <class Write>
bool HeadlessFrontEnd::write_output(const std::string& name, std::string& path, Write write) {
    // False means nothing was written and the caller keeps the data. True means the file was
    // tried, even if that failed: the failure goes to errors_ and the data is dropped all the
    // same.
    if (options_.capture_dir.empty()) return false;
    path = options_.capture_dir + "/" + name;
    std::FILE* f = output_stream(open_output_in(options_.capture_dir, name));
    bool ok = f && write(f);
    // The stream is closed even after a failed write, and a failed close counts too, since
    // buffered bytes may reach the file only then.
    if (f && !close_output(f)) ok = false;
    if (!ok) errors_.push_back("cannot write " + path);
    return true;
}

void HeadlessFrontEnd::capture(const ScriptEvent& ev, const pc::Frame& frame) {
    Capture c{frame.number, "", render(frame)};
    const std::string name = output_name(ev.argument, "frame-%06" PRIu64 ".png", frame.number);
    // The picture is emptied once it has gone to a file, so a long run does not hold every capture
    // in memory.
    if (write_output(name, c.path, [&](std::FILE* f) { return write_png(f, c.picture.rgb.data(), c.picture.width, c.picture.height); }))
        c.picture = {};
    captures_.push_back(std::move(c));
}

void HeadlessFrontEnd::inspect(const ScriptEvent& ev, const pc::Frame& frame) {
    // The machine pumps its front end before its first retrace, so it is
    // known here; the view reads it as it stands at this retrace.
    if (!machine_) return;
    ViewState state;
    // The pointer position is passed on only when the third value is set; otherwise `state` keeps
    // its defaults.
    if (ev.values[2]) state.pointer_x = ev.values[0], state.pointer_y = ev.values[1];
    Capture c{frame.number, "", render_view(pc::MachineView(*machine_), state)};
    const std::string name = output_name(ev.argument, "view-%06" PRIu64 ".png", frame.number);
    if (write_output(name, c.path, [&](std::FILE* f) { return write_png(f, c.picture.rgb.data(), c.picture.width, c.picture.height); }))
        c.picture = {};
    inspections_.push_back(std::move(c));
}

void HeadlessFrontEnd::dump_text(const ScriptEvent& ev, const pc::Frame& frame) {
    TextDump d{frame.number, "", text_lines(frame.text)};
    const std::string name = output_name(ev.argument, "text-%06" PRIu64 ".txt", frame.number);
    if (write_output(name, d.path, [&](std::FILE* f) { return std::fwrite(d.text.data(), 1, d.text.size(), f) == d.text.size(); }))
        d.text = {};
    text_dumps_.push_back(std::move(d));
}

void HeadlessFrontEnd::audio(const pc::AudioBlock& block) {
    if (options_.audio_path.empty() && !options_.keep_audio) return;
    if (block.count == 0 || block.period.count() <= 0) return;
    // A run records where in audio_ a new sample period begins: 1000 samples at one period and
    // then another give runs at 0 and 1000. The highest rate met is kept, so resampling to it
    // never lowers a run's rate.
    if (audio_runs_.empty() || audio_runs_.back().period != block.period) {
        audio_runs_.push_back({audio_.size(), block.period});
        audio_rate_ = std::max(audio_rate_, rate_of(block.period));
    }
    audio_.insert(audio_.end(), block.samples, block.samples + block.count);
}

bool HeadlessFrontEnd::write_audio() const {
    if (options_.audio_path.empty()) return true;
    // At a single rate the samples go out unchanged; with no audio at all the file is still
    // written, empty, at 11025 Hz.
    if (audio_runs_.size() <= 1)
        return write_wav(options_.audio_path, audio_.data(), audio_.size(), audio_rate_ ? audio_rate_ : 11025);
#if TWL_HAVE_SAMPLERATE
    const std::vector<uint8_t> one_rate = resample_runs(audio_, audio_runs_, audio_rate_);
    return write_wav(options_.audio_path, one_rate.data(), one_rate.size(), audio_rate_);
#else
    return false;  // built without a resampler
#endif
}

bool HeadlessFrontEnd::write_hashes(const std::string& path) const {
    std::FILE* f = output_stream(open_output(path));
    if (!f) return false;
    // One line per hash: a frame number counted up from the first frame presented, then 16 hex
    // digits. If hashing was off the file is empty.
    for (size_t i = 0; i < hashes_.size(); ++i)
        std::fprintf(f, "%" PRIu64 " %016" PRIx64 "\n", first_frame_ + i, hashes_[i]);
    return close_output(f);
}

}  // namespace host
