// Small jobs the window smoke test cannot do with shell tools alone:
//
//   smoke_helper colours FILE.png   prints "<width> <height> <distinct colours>"
//   smoke_helper close WINDOW-ID    asks the window to close, as a window
//                                   manager's close button does (WM_DELETE_WINDOW)
#include <X11/Xlib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The return value becomes the exit status: 1 when the header or the pixels cannot be read, with
// nothing on stdout.
int colours(const char* path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer from it: three bytes a pixel,
    // whatever the file stores.
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "cannot decode %s\n", path);
        return 1;
    }
    std::set<unsigned> seen;
    // Packs a pixel into one number, so 255, 128, 0 becomes 0xFF8000 and repeats fall together in
    // the set.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) seen.insert(unsigned(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    std::printf("%u %u %zu\n", img.width, img.height, seen.size());
    return 0;
}

int close_window(const char* id) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    // Base 0 takes the id in decimal or hex: "31" and "0x1f" name the same window.
    ev.xclient.window = Window(std::strtoul(id, nullptr, 0));
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With no event mask the server delivers to the client that created the window.
    XSendEvent(d, ev.xclient.window, False, NoEventMask, &ev);
    // Sends the queued request and waits for the server to handle it, not for the window to close.
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "colours") == 0) return colours(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) return close_window(argv[2]);
    std::fprintf(stderr, "usage: smoke_helper colours FILE.png | close WINDOW-ID\n");
    // 2 marks wrong usage, apart from 1 for a job that failed.
    return 2;
}
