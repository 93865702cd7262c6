// TWLloadbmap on a file of the input's bytes: 0 when the file holds the whole
// map, then every entry is the file's and the map draws and saves as read;
// 3 for a shorter file; 1 without a map. Drawing through it stays in the layer.
#include <cstring>

#include "core/state.h"
#include "fuzz/common.h"

using namespace twl_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempDir drive;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    drive.write("BLEND.MAP", file);
    Session session(drive.path);
    check(TWLloadbmap("BLEND.MAP") == 1, "TWLloadbmap without a map did not give 1");
    check(TWLinitbmap() == 0, "TWLinitbmap failed");
    const int16_t result = TWLloadbmap("BLEND.MAP");
    check(result == (size >= 65536 ? 0 : 3), "TWLloadbmap gave " + std::to_string(result) + " for " +
                                                  std::to_string(size) + " bytes");
    if (result != 0) return 0;
    const uint8_t* map = session.machine.memory().at(twl::state().bmap_seg, 0);
    check(std::memcmp(map, data, 65536) == 0, "the map is not the file's");
    for (int i = 0; i < 65536; i += 257)
        check(TWLgetbmap(int16_t(i >> 8), int16_t(i & 255)) == uint8_t(data[i]), "TWLgetbmap is not the file's entry");

    // Drawing through the map on the screen: each pixel p becomes entry (colour, p).
    uint8_t* screen = session.machine.memory().at(pc::kVgaSeg, 0);
    for (int o = 0; o < kPixels; ++o) screen[o] = uint8_t(o * 13 + o / 320);
    static Snapshot before, drawn;  // kept between inputs: their storage is not made afresh
    before.take(0);
    const int16_t colour = size > 65536 ? data[65536] : 7;
    TWLbboxf(0, -5, -5, 400, 300, colour);
    drawn.take(0);
    drawn.expect_same(before, 0, {Allowed::pixels}, "TWLbboxf");
    for (int o = 0; o < kPixels; ++o)
        if (drawn.layer(0)[size_t(o)] != data[size_t(colour & 255) << 8 | before.layer(0)[size_t(o)]])
            fail("TWLbboxf did not draw the map's entry at offset " + std::to_string(o));

    check(TWLsavebmap("AGAIN.MAP") == 0, "TWLsavebmap failed");
    check(drive.read("AGAIN.MAP") == file.substr(0, 65536), "the saved map is not the one read");
    return 0;
}
