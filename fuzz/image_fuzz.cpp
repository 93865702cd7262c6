// TWLloadimage on a picture file of the input's bytes (screen dump, BMP, PCX
// or anything else), into the screen of a fresh machine: a result code of
// 0..3, no byte outside the screen and the 768-byte palette buffer changed,
// and a picture that loaded saves and loads back the same in each of the
// three forms.
#include <algorithm>
#include <memory>

#include "fuzz/common.h"

using namespace twl_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempDir drive;
    drive.write("PICTURE.IMG", std::string_view(reinterpret_cast<const char*>(data), size));
    Session session(drive.path);
    static Snapshot before, loaded, now;  // kept between inputs: their storage is not made afresh
    before.take(0);
    // On the heap and exactly 768 bytes, so a write past it is caught.
    auto palette = std::make_unique<uint8_t[]>(768);
    std::fill_n(palette.get(), 768, 0xEE);
    const int16_t result = TWLloadimage(0, "PICTURE.IMG", palette.get());
    check(result >= 0 && result <= 3, "TWLloadimage gave " + std::to_string(result));
    loaded.take(0);
    // The file routines keep their own state (the byte read, the handler saved).
    loaded.expect_same(before, 0, {.kind = Allowed::pixels, .sets_state = true}, "TWLloadimage");
    if (result != 0) return 0;

    const std::vector<uint8_t> picture(loaded.layer(0).begin(), loaded.layer(0).begin() + kPixels);
    for (int16_t form = 0; form <= 2; ++form) {
        check(TWLsaveimage(0, "AGAIN.IMG", palette.get(), form) == 0, "TWLsaveimage failed in form " + std::to_string(form));
        TWLclearlayer(0);
        auto again = std::make_unique<uint8_t[]>(768);
        std::copy_n(palette.get(), 768, again.get());
        check(TWLloadimage(0, "AGAIN.IMG", again.get()) == 0, "a saved picture does not load in form " + std::to_string(form));
        now.take(0);
        check(std::equal(picture.begin(), picture.end(), now.layer(0).begin()),
              "a saved picture loads back different in form " + std::to_string(form));
        if (form == 0) continue;
        for (int i = 0; i < 768; ++i)
            if (again[size_t(i)] != (palette[size_t(i)] & 63))
                fail("a saved palette loads back different in form " + std::to_string(form));
    }
    return 0;
}
