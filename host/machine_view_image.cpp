/*
 * Draws the state of the machine as one picture of panels at fixed places and tells what lies
 * under a pointer. render_view reads the program's objects once and passes that same set to the
 * draw functions, to hover_at and to readout, so the list index found by hover_at fits the layers
 * that were drawn. The rectangle functions are used both for drawing and for hit tests; a panel
 * moved in one place but not the other would give wrong read-outs. Pixels of layers, palette and
 * blender map are colour indexes, shown through the view's DAC. The pointer's read-out and marks
 * come last, on top of the panels.
 */
#include "host/machine_view_image.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "host/canvas.h"

namespace host {

namespace {

// Colours are 0xRRGGBB, the same packing that colour() returns.
constexpr uint32_t kBackground = 0x1C2026;
constexpr uint32_t kPanel = 0x2A3038;
constexpr uint32_t kTitle = 0xE8C060;
constexpr uint32_t kText = 0xD8D8D8;
constexpr uint32_t kDim = 0x8890A0;
constexpr uint32_t kClip = 0xFF40FF;
constexpr uint32_t kBar = 0x50B0E0;
constexpr uint32_t kMark = 0xFFFFFF;

constexpr int kLine = 10;                // text line pitch
// Left edges of the right-hand columns. The four thumbnails across end at 8 + 3 * 164 + 160 = 660,
// and the palette and blender map, 256 wide from 676, end at 932.
constexpr int kColumn2 = 676, kColumn3 = 944;
constexpr int kThumbW = 160, kThumbH = 100, kThumbColumns = 4, kThumbRows = 3;
// Just below the opened layer, which ends at 42 + 400 = 442, and above the sound panel.
constexpr int kLayersReadoutY = 446;
constexpr int kSoundY = 460;

// The attribute lets the compiler check the arguments against the format string.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
    // vsnprintf cuts longer text to 255 characters and still ends it with a zero.
    char buf[256];
    va_list args;
    va_start(args, f);
    std::vsnprintf(buf, sizeof buf, f, args);
    va_end(args);
    return buf;
}

uint32_t colour(const pc::MachineView& view, int index) {
    // The DAC holds three bytes for each index, red, green and blue, so index 5 starts at byte 15.
    const uint8_t* c = &view.dac()[size_t(index) * 3];
    return dac8(c[0]) << 16 | dac8(c[1]) << 8 | dac8(c[2]);
}

std::string colour_text(const pc::MachineView& view, int index) {
    const uint8_t* c = &view.dac()[size_t(index) * 3];
    // Prints the values as the DAC holds them, not the ones dac8 makes for the picture.
    return format("colour %d (%d,%d,%d)", index, c[0], c[1], c[2]);
}

void section(Canvas& c, int x, int y, const char* title) { c.text(x, y, title, kTitle); }

// Words packed into lines of at most `chars` characters.
int flow(Canvas& c, int x, int y, int chars, const std::vector<std::string>& words, uint32_t rgb) {
    // Returns the y below the last line drawn, so panels can be stacked; with no words it returns
    // y unchanged. A word longer than `chars` is not split.
    std::string line;
    for (const std::string& w : words) {
        // The 2 is the gap between words. With 31 characters allowed, a line of 20 still takes a
        // word of 9 but not one of 10.
        if (!line.empty() && line.size() + 2 + w.size() > size_t(chars)) {
            c.text(x, y, line, rgb);
            y += kLine;
            line.clear();
        }
        if (!line.empty()) line += "  ";
        line += w;
    }
    if (!line.empty()) c.text(x, y, line, rgb), y += kLine;
    return y;
}

// A layer's 320 x 200 colour indexes at half size (every other pixel) or,
// `doubled`, each pixel twice, with the clip box dashed over it.
void draw_layer(Canvas& c, const pc::MachineView& view, const ViewObjects& o, const uint8_t* pixels, ViewRect r,
                bool doubled) {
    // Walks the pixels of the target and picks a source for each: column 10 reads layer column 20
    // at half size and column 5 when doubled. `r` must be at most 160 x 100 or 640 x 400 to match,
    // or the reads would leave the layer.
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const int sx = doubled ? x / 2 : x * 2, sy = doubled ? y / 2 : y * 2;
            c.put(r.x + x, r.y + y, colour(view, pixels[sy * 320 + sx]));
        }
    // Maps a layer coordinate into the rectangle. Doubled, pixel v covers 2v and 2v + 1, and `end`
    // picks the second, so the right and bottom edges enclose the whole pixel.
    auto place = [&](int v, bool end) { return doubled ? 2 * v + (end ? 1 : 0) : v / 2; };
    // The program's clip box may reach beyond the screen; clamping keeps the frame inside the
    // rectangle.
    const int left = std::clamp(o.clip_left, 0, 319), right = std::clamp(o.clip_right, 0, 319);
    const int top = std::clamp(o.clip_top, 0, 199), bottom = std::clamp(o.clip_bottom, 0, 199);
    // A box whose edges are the wrong way round is not drawn.
    if (left <= right && top <= bottom) {
        const int x0 = place(left, false), x1 = place(right, true), y0 = place(top, false), y1 = place(bottom, true);
        // Both edges belong to the box, hence the + 1: a doubled box from 0 to 319 runs from 0 to
        // 639 and is 640 wide.
        c.frame(r.x + x0, r.y + y0, x1 - x0 + 1, y1 - y0 + 1, kClip, 3);
    }
}

void draw_layers(Canvas& c, const pc::MachineView& view, const ViewObjects& o, const ViewState& s) {
    section(c, 8, 20,
            format("LAYERS  %zu off-screen, clip box %d,%d-%d,%d", o.layers.size() - 1, o.clip_left, o.clip_top,
                   o.clip_right, o.clip_bottom)
                .c_str());
    // The open layer is known by its number, not its place in the list. If no layer has that
    // number, the thumbnails are drawn instead.
    auto open = std::find_if(o.layers.begin(), o.layers.end(), [&](const ViewLayer& l) { return l.number == s.open_layer; });
    if (open != o.layers.end()) {
        const ViewRect r = open_layer_rect();
        c.text(r.x, r.y - kLine, open->number ? format("layer %d (click to close)", open->number)
                                              : std::string("layer 0: the screen (click to close)"),
               kText);
        draw_layer(c, view, o, open->pixels, r, true);
        return;
    }
    int shown = 0;
    for (size_t k = 0; k < o.layers.size(); ++k) {
        const ViewRect r = thumbnail_rect(int(k));
        // thumbnail_rect gives a zero width once the grid's twelve places are used up.
        if (r.w == 0) break;
        c.text(r.x, r.y - kLine, o.layers[k].number ? format("%d", o.layers[k].number) : "0 screen", kDim);
        draw_layer(c, view, o, o.layers[k].pixels, r, false);
        ++shown;
    }
    // With 15 layers twelve are shown, and the line says that 3 more exist.
    if (size_t(shown) < o.layers.size())
        c.text(8, kLayersReadoutY - kLine, format("and %zu more layers", o.layers.size() - shown), kDim);
}

void draw_palette(Canvas& c, const pc::MachineView& view) {
    section(c, kColumn2, 20, "PALETTE");
    const ViewRect r = palette_rect();
    // Cells are 16 apart but 15 wide, which leaves a dark line between them. Index 37 lies in
    // column 5 of row 2, at 80,32 from the corner.
    for (int i = 0; i < 256; ++i) c.fill(r.x + i % 16 * 16, r.y + i / 16 * 16, 15, 15, colour(view, i));
}

void draw_blender(Canvas& c, const pc::MachineView& view, const ViewObjects& o) {
    section(c, kColumn2, 312, "BLENDER MAP");
    c.text(kColumn2 + 96, 312, "foreground down", kDim);
    const ViewRect r = blender_rect();
    // A program may have no blender map; hover_at makes the same test before it reports a place
    // here.
    if (!o.blender_map) {
        c.fill(r.x, r.y, r.w, r.h, kPanel);
        c.text(r.x + 8, r.y + 8, "no blender map", kDim);
        return;
    }
    // One pixel for each pair: the byte at f * 256 + b is the colour index that results from
    // foreground f over background b.
    for (int f = 0; f < 256; ++f)
        for (int b = 0; b < 256; ++b) c.put(r.x + b, r.y + f, colour(view, o.blender_map[f * 256 + b]));
}

void draw_video(Canvas& c, const pc::MachineView& view) {
    int y = 604;
    section(c, kColumn2, y, "VIDEO");
    const auto& seen = view.retraces_seen();
    const std::string lines[] = {
        format("mode %s, retrace %" PRIu64 ", time %.3f s", view.text_mode() ? "text 80x25" : "13h 320x200",
               view.frames_presented(), double(view.now().count()) / 1e9),
        format("retraces the program waited for %" PRIu64 ", missed %" PRIu64, seen.count, seen.missed),
        format("frame time %.1f ms (between its last two waits)", double(seen.frame_time.count()) / 1e6),
    };
    // y moves on before each line is drawn, so the first lands 12 pixels below the title.
    for (const std::string& line : lines) c.text(kColumn2, y += kLine + 2, line, kText);
}

void draw_keys(Canvas& c, const ViewObjects& o) {
    int y = 660;
    section(c, kColumn2, y, "KEYBOARD");
    std::string line = o.keyboard_installed ? "handler installed, keys held:" : "the library's handler is not installed";
    for (int scan : o.keys_held) line += format(" %02Xh", scan);
    // An empty list is called none only with the handler installed; otherwise the line just says
    // that it is not.
    if (o.keyboard_installed && o.keys_held.empty()) line += " none";
    flow(c, kColumn2, y + kLine + 2, (kColumn3 - kColumn2 - 8) / 8, {line}, kText);
}

void draw_sound(Canvas& c, const ViewObjects& o, const pc::MachineView& view) {
    int y = kSoundY;
    section(c, 8, y, "SOUND");
    const pc::SoundCardView card = view.sound_card();
    // The other fields of the card are read only when a card is present.
    std::string line = !card.present ? "no sound card"
                                     : format("card %Xh IRQ %d DMA %d, %u Hz, %s%s, %d voices active%s", card.base,
                                              card.irq, card.dma, card.rate, card.playing ? "playing" : "stopped",
                                              o.sound_installed ? "" : " (not installed)", o.active_voices,
                                              o.sound_paused ? ", paused" : "");
    c.text(8, y += kLine + 2, line, kText);
    y += kLine + 4;
    // Kept so that the slot waveforms can start level with the first voice, to the right of the
    // list.
    const int voices_top = y;
    for (const ViewVoice& v : o.voices) {
        // A row is 9 pixels high; voices that would run past the bottom edge are left out.
        if (y + 9 > kViewHeight) break;
        // Slot 0 means the voice plays nothing: its row is dimmed and its progress bar stays
        // empty.
        const bool busy = v.slot != 0;
        c.text(8, y, format("%2d slot %3d %5d/%5d %s vol %2d", v.number, v.slot, v.position, v.end,
                            v.loop ? "loop" : "    ", v.volume),
               busy ? kText : kDim);
        c.fill(304, y, 144, 7, kPanel);
        // The bar is 144 pixels for end + 1 positions: position 500 with end 999 fills 72. The
        // product is taken in 64 bits so that a long sample cannot overflow it, and the clamp
        // holds a position outside the sample within the bar.
        if (busy && v.end > 0) c.fill(304, y, std::clamp(int64_t(v.position) * 144 / (v.end + 1), int64_t(0), int64_t(144)), 7, kBar);
        c.fill(452, y, 32, 7, kPanel);
        // Spreads volumes 0..31 over 32 pixels, so 31 fills the bar and 15 fills 15.
        c.fill(452, y, std::clamp(v.volume, 0, 31) * 32 / 31, 7, kTitle);
        y += 9;
    }
    // Each slot's samples, its width the whole slot, one column the least and
    // greatest sample under it.
    y = voices_top;
    constexpr int kWaveX = 496, kWaveW = 168, kWaveH = 20;
    for (const ViewSlot& s : o.slots) {
        // Room is needed for the heading line and the waveform together, or the list ends here
        // with a note.
        if (y + kLine + kWaveH > kViewHeight) {
            c.text(kWaveX, y, "more slots", kDim);
            break;
        }
        c.text(kWaveX, y, format("slot %d: %d bytes", s.number, s.length), s.length ? kText : kDim);
        y += kLine;
        c.fill(kWaveX, y, kWaveW, kWaveH, kPanel);
        // An empty slot skips the loop and leaves a bare panel, so no sample is read.
        for (int x = 0; x < kWaveW && s.length > 0; ++x) {
            const int32_t from = int32_t(int64_t(s.length) * x / kWaveW);
            // Each column covers at least one sample. A slot of 16,800 bytes gives 100 to a
            // column; one of 84 bytes shows every sample in two columns. `from` stays below the
            // length because x is below kWaveW.
            const int32_t to = std::max(from + 1, int32_t(int64_t(s.length) * (x + 1) / kWaveW));
            // The starting values are the wrong way round on purpose, so the first sample replaces
            // both.
            int lo = 255, hi = 0;
            for (int32_t i = from; i < to; ++i) lo = std::min<int>(lo, s.samples[i]), hi = std::max<int>(hi, s.samples[i]);
            // Samples are unsigned bytes with 255 at the top: 255 lands on row 0, 128 on row 9 and
            // 0 on row 19. As lo is at most hi, the column is at least one pixel high.
            const int y0 = (255 - hi) * (kWaveH - 1) / 255, y1 = (255 - lo) * (kWaveH - 1) / 255;
            c.fill(kWaveX + x, y + y0, 1, y1 - y0 + 1, kBar);
        }
        y += kWaveH + 4;
    }
}

void draw_memory(Canvas& c, const pc::MachineView& view) {
    constexpr int kChars = (kViewWidth - kColumn3 - 8) / 8;
    int y = 20;
    section(c, kColumn3, y, "EXPANDED MEMORY");
    y += kLine + 2;
    const pc::Ems& ems = view.ems();
    if (!ems.present()) {
        c.text(kColumn3, y, "no manager", kDim);
        y += kLine;
    } else {
        c.text(kColumn3, y, format("%u of %u pages free", ems.free_pages(), ems.total_pages()), kText);
        y += kLine;
        std::vector<std::string> handles;
        const std::vector<int> pages = ems.handle_pages();
        // Handle 0 is left out, and a negative count marks a handle with nothing to list. A handle
        // holding 0 pages is still shown.
        for (size_t h = 1; h < pages.size(); ++h)
            if (pages[h] >= 0) handles.push_back(format("handle %zu: %d pages", h, pages[h]));
        if (handles.empty()) handles.push_back("no handles");
        y = flow(c, kColumn3, y, kChars, handles, kText);
        std::vector<std::string> frame{"frame:"};
        for (int k = 0; k < 4; ++k) {
            const pc::Ems::FrameMapping m = ems.mapped(k);
            // Handle 0xFFFF means that nothing is mapped at this place of the page frame;
            // otherwise 3/7 stands for logical page 7 of handle 3.
            frame.push_back(m.handle == 0xFFFF ? "-" : format("%u/%u", m.handle, m.logical));
        }
        y = flow(c, kColumn3, y, kChars, frame, kText);
    }
    y += 6;
    section(c, kColumn3, y, "DOS MEMORY");
    y += kLine + 2;
    for (const pc::MemoryBlock& b : view.memory_blocks()) {
        const std::string owner = b.owner ? format("owner %04Xh", b.owner) : "free";
        // A DOS memory control block takes one 16-byte paragraph in front of the memory it
        // describes, hence seg + 1. Sizes are in paragraphs: 256 of them print as 4096 bytes.
        c.text(kColumn3, y, format("%04Xh %6u bytes, %s", b.seg + 1, unsigned(b.size) * 16, owner.c_str()), kText);
        y += kLine;
    }
    y += 6;
    section(c, kColumn3, y, "STATE RECORD");
    y += kLine + 2;
    std::vector<std::string> fields, tables;
    for (const pc::Field& f : view.directory().fields()) {
        // Short texts are shown as text and up to four numbers as values. Anything longer goes to
        // `tables` with just its name and element count.
        if (f.shown == pc::Field::Shown::text && f.count <= 16) {
            std::string text;
            for (uint32_t i = 0; i < f.count; ++i) text += char(view.element(f, i).value_or('?'));
            fields.push_back(f.name + " " + text);
        } else if (f.count <= 4) {
            std::string text = f.name;
            for (uint32_t i = 0; i < f.count; ++i) {
                const int32_t v = view.element(f, i).value_or(0);
                // Two hex digits for each byte of the element: 1Fh in a two-byte field prints as
                // 001Fh.
                text += f.shown == pc::Field::Shown::hex ? format(" %0*" PRIX32 "h", 2 * f.size, uint32_t(v))
                                                         : format(" %" PRId32, v);
            }
            fields.push_back(text);
        } else {
            tables.push_back(format("%s[%u]", f.name.c_str(), f.count));
        }
    }
    if (fields.empty()) fields.push_back("nothing published");
    y = flow(c, kColumn3, y, kChars, fields, kText);
    if (!tables.empty()) flow(c, kColumn3, y + 4, kChars, tables, kDim);
}

}  // namespace

ViewRect thumbnail_rect(int k) {
    // An index outside the grid gives an empty rectangle, which draw_layers takes as its sign to
    // stop.
    if (k < 0 || k >= kThumbColumns * kThumbRows) return {};
    // Index 5 is column 1 of row 1, so it starts at 8 + 164 = 172 and 42 + 114 = 156. The 14
    // pixels between rows hold the label drawn above each thumbnail.
    return {8 + k % kThumbColumns * (kThumbW + 4), 42 + k / kThumbColumns * (kThumbH + 14), kThumbW, kThumbH};
}
ViewRect open_layer_rect() { return {8, 42, 640, 400}; }
ViewRect palette_rect() { return {kColumn2, 32, 256, 256}; }
ViewRect blender_rect() { return {kColumn2, 324, 256, 256}; }

Hover hover_at(const ViewObjects& o, const ViewState& s, int x, int y) {
    Hover h;
    const ViewRect open = open_layer_rect();
    // The same test as in draw_layers, so the pointer is matched against what was really drawn:
    // one open layer or the thumbnails.
    const bool opened = std::any_of(o.layers.begin(), o.layers.end(), [&](const ViewLayer& l) { return l.number == s.open_layer; });
    if (opened && open.contains(x, y)) {
        h.kind = Hover::Kind::layer;
        h.layer = s.open_layer;
        // Undoes the doubling of draw_layer, two picture pixels to one layer pixel.
        h.x = (x - open.x) / 2, h.y = (y - open.y) / 2;
        for (size_t k = 0; k < o.layers.size(); ++k)
            if (o.layers[k].number == s.open_layer) h.list_index = int(k);
        return h;
    }
    // While a layer is open the thumbnails are not on the picture, so they are not searched.
    for (size_t k = 0; !opened && k < o.layers.size(); ++k)
        if (const ViewRect r = thumbnail_rect(int(k)); r.contains(x, y)) {
            h.kind = Hover::Kind::layer;
            h.layer = o.layers[k].number;
            h.list_index = int(k);
            // Gives the even coordinates that draw_layer sampled, so the read-out names the very
            // pixel shown.
            h.x = (x - r.x) * 2, h.y = (y - r.y) * 2;
            return h;
        }
    if (const ViewRect r = palette_rect(); r.contains(x, y)) {
        h.kind = Hover::Kind::palette;
        // Here x and y are the column and row of the cell, 0..15 each; the colour index is y * 16
        // + x.
        h.x = (x - r.x) / 16, h.y = (y - r.y) / 16;
        return h;
    }
    if (const ViewRect r = blender_rect(); o.blender_map && r.contains(x, y)) {
        h.kind = Hover::Kind::blender;
        // x is the background and y the foreground, as draw_blender lays the map out.
        h.x = x - r.x, h.y = y - r.y;
    }
    return h;
}

// `h` must come from hover_at with the same `o`, because its list index and coordinates are used
// here without a check.
std::string readout(const pc::MachineView& view, const ViewObjects& o, const Hover& h) {
    switch (h.kind) {
        case Hover::Kind::layer: {
            const int index = o.layers[size_t(h.list_index)].pixels[h.y * 320 + h.x];
            return format("layer %d at %d,%d: ", h.layer, h.x, h.y) + colour_text(view, index);
        }
        case Hover::Kind::palette: return colour_text(view, h.y * 16 + h.x);
        case Hover::Kind::blender:
            return format("map %d over %d: ", h.y, h.x) + colour_text(view, o.blender_map[h.y * 256 + h.x]);
        case Hover::Kind::nothing: break;
    }
    return "";
}

Picture render_view(const pc::MachineView& view, const ViewState& s) {
    Canvas c(kViewWidth, kViewHeight, kBackground);
    const ViewObjects o = read_objects(view);
    c.text(8, 4, "MACHINE VIEW", kTitle);
    c.text(120, 4,
           s.paused ? "PAUSED at a retrace: N steps one frame, Space resumes, F9 closes"
                    : "Space pauses at the next retrace, F9 closes; click a layer to open it",
           kDim);
    if (!o.published) c.text(8, 30, "the program published nothing about its memory", kDim);
    draw_layers(c, view, o, s);
    draw_palette(c, view);
    draw_blender(c, view, o);
    draw_video(c, view);
    draw_keys(c, o);
    draw_sound(c, o, view);
    draw_memory(c, view);

    const Hover h = hover_at(o, s, s.pointer_x, s.pointer_y);
    const std::string text = readout(view, o, h);
    // Puts the read-out under the panel it belongs to: the palette ends at 288 and the blender map
    // at 580.
    const int y = h.kind == Hover::Kind::palette ? 292 : h.kind == Hover::Kind::blender ? 584 : kLayersReadoutY;
    const int x = h.kind == Hover::Kind::layer ? 8 : kColumn2;
    // An empty text means that the pointer is over none of the panels, so nothing is marked.
    if (!text.empty()) {
        c.text(x, y, text, kText);
        int index = 0;
        // Finds the index that readout has just described, once more for each kind; the two must
        // be changed together.
        if (h.kind == Hover::Kind::palette) index = h.y * 16 + h.x;
        if (h.kind == Hover::Kind::layer) index = o.layers[size_t(h.list_index)].pixels[h.y * 320 + h.x];
        if (h.kind == Hover::Kind::blender) index = o.blender_map[h.y * 256 + h.x];
        // Characters are 8 pixels wide: ten of them from x = 676 put the swatch at 676 + 80 + 8 =
        // 764.
        const int sx = x + int(text.size()) * 8 + 8;
        c.fill(sx, y - 1, 20, 10, colour(view, index));
        c.frame(sx - 1, y - 2, 22, 12, kMark);
        const ViewRect p = palette_rect();
        // Marks the entry in the palette too, even when the pointer is over a layer or the blender
        // map. The 17 pixel frame starts one pixel outside the cell, so it runs around the 15
        // pixel colour without covering it.
        c.frame(p.x + index % 16 * 16 - 1, p.y + index / 16 * 16 - 1, 17, 17, kMark);
    }
    // The canvas ends with this function, so its picture is moved out instead of copied.
    return std::move(c.picture());
}

}  // namespace host
