// Recording the frames shown as an animated GIF.
//
//   host::GifRecorder gif("run.gif");          // check gif.ok()
//   gif.add(host::render(frame), frame.time);  // at every retrace
//   gif.finish(end_time);                      // false if a write failed
//
// Every frame is one GIF image on a 640x400 canvas: text mode as shown,
// 320x200 with each pixel doubled both ways. An image holds only the box of
// pixels that changed since the frame before (a frame that changes nothing
// is one pixel), with a colour table of its own: the frame's colours, which
// come from the DAC, so at most 256. Each image's delay is the time from its
// retrace to the next, in the whole hundredths of a second that GIF counts,
// rounded so that the delays add up to the frames' times.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/frame_image.h"
#include "pc/clock.h"

struct GifFileType;

namespace host {

inline constexpr int kGifWidth = 640, kGifHeight = 400;

class GifRecorder {
public:
    explicit GifRecorder(const std::string& path);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // The file could be created and every write so far succeeded.
    bool ok() const { return ok_; }
    // A frame shown at `time`: a 320x200 or 640x400 picture.
    void add(const Picture& picture, pc::Nanos time);
    // A frame at `time` that shows the same as the one before.
    void add_same(pc::Nanos time);
    // Writes the last frame, shown until `end`, and closes the file.
    bool finish(pc::Nanos end);
    uint64_t frames() const { return frames_; }

private:
    struct Image {
        int x = 0, y = 0, w = 0, h = 0;
        std::vector<uint32_t> colours;   // 0xRRGGBB
        std::vector<uint8_t> indexes;    // w x h
        pc::Nanos time{0};
    };
    Image changes(const std::vector<uint32_t>& canvas, pc::Nanos time) const;
    void push(Image image);  // writes the frame waiting, keeps `image` waiting
    void write(const Image& image, int delay_cs);
    int centiseconds(pc::Nanos t) const;

    GifFileType* gif_ = nullptr;
    bool ok_ = true;
    uint64_t frames_ = 0;
    pc::Nanos start_{0};
    int written_cs_ = 0;               // delays written so far, in 1/100 s
    std::vector<uint32_t> shown_;      // the canvas as the GIF shows it so far
    Image pending_;                    // the last frame, waiting for its delay
    bool have_pending_ = false;
};

}  // namespace host
