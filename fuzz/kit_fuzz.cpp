// The toolkit's loaders on a file of the input's bytes: load_picture (BMP,
// PCX, PNG or anything else) and convert_sound (WAV, Ogg Vorbis or anything
// else) report a status and never crash; a picture that loaded has the size
// it says, its colour indexes inside its buffer, and saves and loads back
// the same in each of the three formats.
#include <tarnwell/kit/pictures.hpp>
#include <tarnwell/kit/sounds.hpp>

#include "fuzz/common.h"

using namespace twl_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempDir drive;
    drive.write("INPUT.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
    Session session(drive.path);

    std::vector<uint8_t> sound;
    const twl::Status heard = twl::convert_sound("INPUT.DAT", 11025, sound);
    check(heard != twl::Status::ok || sound.size() < 64u * 1024 * 1024, "a sound of " + std::to_string(sound.size()) + " samples");

    twl::Picture picture;
    if (twl::load_picture("INPUT.DAT", picture) != twl::Status::ok) {
        check(picture.sprite.empty() && picture.width == 0, "a picture that did not load left pixels behind");
        return 0;
    }
    check(picture.width >= 1 && picture.height >= 1 && picture.sprite.size() == size_t(picture.width) * size_t(picture.height) + 4,
          "a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) + " in " +
              std::to_string(picture.sprite.size()) + " bytes");
    for (twl::PictureFormat format : {twl::PictureFormat::bmp, twl::PictureFormat::pcx, twl::PictureFormat::png}) {
        check(twl::save_picture("AGAIN.PIC", picture, format) == twl::Status::ok, "a loaded picture does not save");
        twl::Picture again;
        check(twl::load_picture("AGAIN.PIC", again) == twl::Status::ok, "a saved picture does not load");
        check(again.sprite == picture.sprite, "a saved picture loads back different");
        for (size_t i = 0; i < 768; ++i)
            if (again.palette[i] != (picture.palette[i] & 63)) fail("a saved palette loads back different");
    }
    return 0;
}
