// TWLloadbmap on a file of the input's bytes: 0 when the file holds the whole
// map, then every entry is the file's and the map draws and saves as read;
// 3 for a shorter file; 1 without a map. Drawing through it stays in the layer.
#include "fuzz/common.h"

using namespace twl_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempFolder drive;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    drive.write("BLEND.MAP", file);
    Session session(drive.path());
    four_patterned_layers();
    check(TWLloadbmap("BLEND.MAP") == 1, "TWLloadbmap without a map did not give 1");
    check(TWLinitbmap() == 0, "TWLinitbmap failed");
    const int16_t result = TWLloadbmap("BLEND.MAP");
    check(result == (size >= 65536 ? 0 : 3), "TWLloadbmap gave " + std::to_string(result) + " for " +
                                                  std::to_string(size) + " bytes");
    if (result != 0) return 0;
    for (int i = 0; i < 65536; ++i)
        check(TWLgetbmap(int16_t(i >> 8), int16_t(i & 255)) == uint8_t(data[i]), "map entry not as in the file");

    // Drawing through the map: layer 1 gets entry (colour, pixel) of layer 0's pixels.
    TWLcopylayer(0, 1);
    const Snapshot before(4);
    const int16_t colour = size > 65536 ? data[65536] : 7;
    TWLbboxf(1, -5, -5, 400, 300, colour);
    const Snapshot drawn(4);
    drawn.expect_same(before, 1, {Allowed::pixels}, "TWLbboxf");
    for (int o = 0; o < kPixels; ++o)
        check(drawn.layer(1)[size_t(o)] == data[size_t(colour & 255) << 8 | drawn.layer(0)[size_t(o)]],
              "TWLbboxf did not draw the map's entry");

    check(TWLsavebmap("AGAIN.MAP") == 0, "TWLsavebmap failed");
    check(drive.read("AGAIN.MAP") == file.substr(0, 65536), "the saved map is not the one read");
    return 0;
}
