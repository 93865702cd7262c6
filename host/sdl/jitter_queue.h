// Stereo sound between the machine, which hands it over in bursts (late when
// the host stalls it), and the audio device, which takes a fixed number of
// frames at its own steady rate.
//
// The queue keeps a target fill: it starts playing once that much is there,
// and asks the producer for a little more or less (speed()) to hold it, so
// the two clocks never drift apart. When it runs dry the sound decays from
// its last level instead of dropping to silence, and comes back through a
// crossfade: no click. A run dry while the stream went on (a host stall)
// raises the target by the length of the gap and the floor's margin, so the
// next stall of the same length plays through; a pull that leaves less than
// a fade (a near miss) raises it by what was missing, before the queue runs
// dry. The target then shrinks back to its floor slowly, and only some
// seconds after the last run dry: a host that stalled once soon stalls again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// What a queue went through, for the window's figures.
struct QueueFigures {
    unsigned underruns = 0;   // times it ran dry while the stream went on
    uint64_t gap_frames = 0;  // frames of those gaps
    uint32_t target = 0;      // the fill it holds now, frames
    double speed = 1;
    uint32_t queued = 0;      // frames in it now
    uint64_t pulled = 0;      // frames the device took so far
    double device_rate = 0;   // frames it takes a second, measured (the window's device)
};

class JitterQueue {
public:
    struct Settings {
        uint32_t floor;         // the least target fill, frames
        uint32_t ceiling;       // the most the target grows to; twice this is dropped as stale
        uint32_t fade;          // frames of a crossfade back in
        double shrink_per_second;  // frames the target gives back per second played without a gap
        double hold_seconds;       // how long after running dry it gives nothing back
    };
    JitterQueue(int rate, Settings settings);

    // The producer: `count` interleaved stereo frames.
    void push(const float* frames, size_t count);
    // The stream stopped (the card paused or was removed): running dry after
    // what is queued is the end of the sound, not a stall.
    void end_of_stream();
    // The device: `count` interleaved stereo frames into `out`.
    void pull(float* out, size_t count);

    // Input samples the producer should take per nominal one: above 1 when
    // the queue is fuller than its target, below when emptier.
    double speed() const { return speed_; }
    uint32_t queued() const { return uint32_t(size_); }
    uint64_t pulled() const { return pulled_; }  // frames the device took so far
    uint32_t target() const { return uint32_t(target_); }
    bool playing() const { return playing_; }
    QueueFigures figures() const { return {underruns_, gap_frames_, target(), speed_, queued(), pulled_}; }

private:
    void steer(size_t count);
    void drop(size_t count);

    int rate_;
    Settings s_;
    std::vector<float> ring_;  // stereo frames; a power of two long
    size_t read_ = 0, size_ = 0;
    double target_;
    bool playing_ = false;
    bool ended_ = true;        // nothing streams before the first push
    bool stalled_ = false;     // ran dry while the stream went on
    uint64_t dry_ = 0;         // frames played dry in the current gap
    float last_[2] = {0, 0};   // the last frame played
    float from_[2] = {0, 0};   // what a crossfade starts from
    uint32_t fade_left_ = 0;
    float decay_;              // per frame while dry: about 1 ms to silence
    double fill_ = 0;          // the fill before each pull, smoothed
    double hold_ = 0;          // seconds before the target shrinks again
    double speed_ = 1;
    unsigned underruns_ = 0;
    uint64_t gap_frames_ = 0;
    uint64_t pulled_ = 0;
};

}  // namespace host
