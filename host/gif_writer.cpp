/*
 * Turns a run of pictures into an animated GIF, staying one image behind the caller. add scales a
 * picture to the canvas, cuts out the box that differs from shown_ and hands it to push. An
 * image's delay is known only once the next one arrives, so push writes the image that was waiting
 * and keeps the new one. finish, or the destructor in its place, writes the last image and closes
 * the file. Without giflib the same methods do nothing and ok() is false.
 */
#include "host/gif_writer.h"

#include <algorithm>

#if TWL_HAVE_GIFLIB
#include <gif_lib.h>
#include <unistd.h>

#include <unordered_map>

#include "host/output_file.h"
#endif

namespace host {

#if TWL_HAVE_GIFLIB

namespace {

// The picture on the 640x400 canvas.
std::vector<uint32_t> to_canvas(const Picture& p) {
    // The canvas starts black and stays so for a picture that does not fill it by whole multiples.
    // 320x200 gives sx = sy = 2; a width of 300 gives sx = 2, but 600 is not 640. A zero size also
    // ends here, before rgb is indexed.
    std::vector<uint32_t> canvas(size_t(kGifWidth) * kGifHeight, 0);
    const int sx = p.width > 0 ? kGifWidth / p.width : 1, sy = p.height > 0 ? kGifHeight / p.height : 1;
    if (sx < 1 || sy < 1 || p.width * sx != kGifWidth || p.height * sy != kGifHeight) return canvas;
    for (int y = 0; y < kGifHeight; ++y) {
        const uint32_t* row = &p.rgb[size_t(y / sy) * p.width];
        uint32_t* out = &canvas[size_t(y) * kGifWidth];
        for (int x = 0; x < kGifWidth; ++x) out[x] = row[x / sx];
    }
    return canvas;
}

}  // namespace

GifRecorder::GifRecorder(const std::string& path) {
    int error = 0;
    // Opened here rather than by giflib, which would make the file private
    // (and would wait on a FIFO).
    int fd = open_output(path);
    // Once this succeeds the descriptor belongs to giflib and EGifCloseFile closes it; on failure
    // it is still ours to close.
    if (fd >= 0) gif_ = EGifOpenFileHandle(fd, &error);
    if (!gif_) {
        if (fd >= 0) ::close(fd);
        ok_ = false;
        return;
    }
    // The version has to be set before the screen descriptor, which writes the file header; the
    // extensions below need GIF89a. There is no global colour table, as each image brings its own.
    EGifSetGifVersion(gif_, true);
    ok_ = EGifPutScreenDesc(gif_, kGifWidth, kGifHeight, 8, 0, nullptr) == GIF_OK;
    // Loop for ever.
    static const unsigned char kLoop[] = {1, 0, 0};
    ok_ = ok_ && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
          EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_OK &&
          EGifPutExtensionTrailer(gif_) == GIF_OK;
}

// After finish gif_ is null and nothing happens here. Otherwise the last frame ends at its own
// time, which finish stretches to its minimum delay.
GifRecorder::~GifRecorder() {
    if (gif_) finish(pending_.time);
}

// Rounds to the nearest hundredth by counting half-hundredths of 5 ms: 14 ms gives (2 + 1) / 2 =
// 1, 15 ms gives (3 + 1) / 2 = 2.
int GifRecorder::centiseconds(pc::Nanos t) const { return int((t - start_).count() / 5'000'000 + 1) / 2; }

GifRecorder::Image GifRecorder::changes(const std::vector<uint32_t>& canvas, pc::Nanos time) const {
    int x0 = kGifWidth, y0 = kGifHeight, x1 = -1, y1 = -1;
    // Nothing has been drawn yet, so the first image must cover the whole canvas.
    if (shown_.empty()) {
        x0 = y0 = 0, x1 = kGifWidth - 1, y1 = kGifHeight - 1;
    } else {
        for (int y = 0; y < kGifHeight; ++y) {
            const uint32_t* a = &canvas[size_t(y) * kGifWidth];
            const uint32_t* b = &shown_[size_t(y) * kGifWidth];
            // Skipping equal rows also guarantees that the two scans below meet a difference
            // before they leave the row.
            if (std::equal(a, a + kGifWidth, b)) continue;
            int l = 0, r = kGifWidth - 1;
            while (a[l] == b[l]) ++l;
            while (a[r] == b[r]) --r;
            x0 = std::min(x0, l), x1 = std::max(x1, r), y0 = std::min(y0, y), y1 = y;
        }
        if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: one pixel
    }
    Image im{x0, y0, x1 - x0 + 1, y1 - y0 + 1, {}, {}, time};
    im.indexes.resize(size_t(im.w) * im.h);
    std::unordered_map<uint32_t, uint8_t> index;
    for (int y = 0; y < im.h; ++y) {
        const uint32_t* row = &canvas[size_t(y0 + y) * kGifWidth + x0];
        uint8_t* out = &im.indexes[size_t(y) * im.w];
        // No 0xRRGGBB colour has this value, so the first pixel of a row is looked up. After that
        // a run of one colour costs a single lookup.
        uint32_t last = ~0u;
        uint8_t last_index = 0;
        for (int x = 0; x < im.w; ++x) {
            if (row[x] != last) {
                last = row[x];
                auto it = index.find(last);
                if (it != index.end()) {
                    last_index = it->second;
                } else if (im.colours.size() < 256) {
                    last_index = uint8_t(im.colours.size());
                    index.emplace(last, last_index);
                    im.colours.push_back(last);
                } else {
                    last_index = 0;  // cannot happen for DAC colours; keeps the table at 256
                }
            }
            out[x] = last_index;
        }
    }
    return im;
}

// Times count from the first frame. The comparison has to come before shown_ is replaced, or no
// change would be found.
void GifRecorder::add(const Picture& picture, pc::Nanos time) {
    if (!gif_) return;
    if (frames_ == 0) start_ = time;
    std::vector<uint32_t> canvas = to_canvas(picture);
    push(changes(canvas, time));
    shown_ = std::move(canvas);
}

// Redraws the top left pixel in the colour it already has: the picture stays as it is, but the
// image carries the time forward.
void GifRecorder::add_same(pc::Nanos time) {
    if (!gif_ || shown_.empty()) return;
    push(Image{0, 0, 1, 1, {shown_[0]}, {0}, time});
}

void GifRecorder::push(Image image) {
    if (have_pending_) {
        // The delay is the difference of two rounded totals, so rounding errors do not add up.
        // Frames at 0, 14.3, 28.6 and 42.9 ms fall on 0, 1, 3 and 4, giving delays of 1, 2 and 1.
        int cs = centiseconds(image.time);
        write(pending_, cs - written_cs_);
        written_cs_ = cs;
    }
    pending_ = std::move(image);
    have_pending_ = true;
    ++frames_;
}

void GifRecorder::write(const Image& im, int delay_cs) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;  // later images draw over this one
    gcb.UserInputFlag = false;
    // The field has 16 bits; a time that runs backwards gives 0.
    gcb.DelayTime = std::clamp(delay_cs, 0, 65535);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A GIF colour table has a power of two entries, at least 2. Five colours take bits = 3, so 8
    // entries, the last three black.
    int bits = 1;
    while ((1u << bits) < im.colours.size()) ++bits;
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < im.colours.size(); ++i)
        colours[i] = {GifByteType(im.colours[i] >> 16), GifByteType(im.colours[i] >> 8), GifByteType(im.colours[i])};
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    bool good = map && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
                EGifPutImageDesc(gif_, im.x, im.y, im.w, im.h, false, map) == GIF_OK;
    for (int y = 0; good && y < im.h; ++y)
        good = EGifPutLine(gif_, const_cast<GifPixelType*>(&im.indexes[size_t(y) * im.w]), im.w) == GIF_OK;
    GifFreeMapObject(map);
    ok_ = ok_ && good;
}

bool GifRecorder::finish(pc::Nanos end) {
    if (!gif_) return false;
    if (have_pending_) {
        // The last image gets at least 2/100 s, even when `end` is the time of that frame.
        int cs = std::max(centiseconds(end), written_cs_ + 2);
        write(pending_, cs - written_cs_);
        have_pending_ = false;
    }
    int error = 0;
    // The close stands first in the condition so that it runs even after a failed write.
    ok_ = EGifCloseFile(gif_, &error) == GIF_OK && ok_;
    gif_ = nullptr;
    return ok_;
}

#else
// Built without giflib (the browser build): nothing can be recorded.
GifRecorder::GifRecorder(const std::string&) : ok_(false) {}
GifRecorder::~GifRecorder() = default;
void GifRecorder::add(const Picture&, pc::Nanos) {}
void GifRecorder::add_same(pc::Nanos) {}
bool GifRecorder::finish(pc::Nanos) { return false; }
#endif

}  // namespace host
