// The DOS file and directory services, and the library routines on top of
// them, called in any order with paths, handles, buffers and transfer areas
// from the input, on drive folders made afresh for each input that hold what
// a hostile folder can: links inside and outside the drive, a dangling link,
// a link to a folder outside, a FIFO, long and odd host names, files dated
// before 1980 and after 2262. Afterwards nothing outside the drive folders
// has changed, the FIFO received nothing, and no DOS device name became a
// host file; found entries carry dates kept to 1980..2107, and a drive
// number that names no drive changes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/state.h"
#include "fuzz/common.h"

namespace fs = std::filesystem;
using namespace twl_fuzz;

namespace {

// The folders of one input: c/ and d/ are drives C: and D:, outside/ is
// what no DOS call may touch.
struct Folders {
    TempDir root;
    fs::path c = root.path / "c", d = root.path / "d", outside = root.path / "outside";
    std::unique_ptr<HeldFifo> pipe;  // c/PIPE, held open so that nothing waits on it

    Folders() {
        root.write("c/README.TXT", "hello");
        root.write("c/GAMES/SAVE.DAT", "saved game");
        fs::create_directories(c / "GAMES" / "DEEP");
        root.write("c/longfilename.jpeg", "long");
        root.write("c/.profile", "dot");
        root.write("c/mixed.Txt", "mixed");
        root.write("d/OTHER.TXT", "other drive");
        root.write("outside/VICTIM.TXT", "victim");
        fs::create_symlink("GAMES/SAVE.DAT", c / "INLINK.TXT");
        fs::create_directory_symlink("GAMES", c / "DIRLINK");
        fs::create_symlink("../outside/VICTIM.TXT", c / "EVIL.TXT");
        fs::create_symlink("../outside/NEW.TXT", c / "DANGLE.TXT");
        fs::create_directory_symlink("../outside", c / "OUTDIR");
        fs::create_symlink(outside / "VICTIM.TXT", c / "GAMES" / "ABS.TXT");
        root.write("c/OLD.TXT", "old");
        root.write("c/FUTURE.TXT", "future");
        set_time(c / "OLD.TXT", 86400);             // 1970-01-02
        set_time(c / "FUTURE.TXT", 10413792000);    // 2300-01-01
        pipe = std::make_unique<HeldFifo>(c / "PIPE");
    }

    static void set_time(const fs::path& p, time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        check(utimensat(AT_FDCWD, p.c_str(), times, 0) == 0, "cannot date " + p.string());
    }

    void expect_untouched() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(outside)) names.push_back(e.path().filename());
        check(names == std::vector<std::string>{"VICTIM.TXT"}, "a file appeared outside the drive folder");
        check(root.read("outside/VICTIM.TXT") == "victim", "the file outside the drive folder changed");
        names.clear();
        for (const fs::directory_entry& e : fs::directory_iterator(root.path)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        check(names == std::vector<std::string>{"c", "d", "outside"}, "a file appeared beside the drive folders");
        check(!pipe->written(), "data was written into the FIFO");
        for (const fs::path& drive : {c, d}) {
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(drive)) {
                std::string stem = e.path().stem();
                std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char ch) { return std::toupper(ch); });
                static const char* const kDevices[] = {"CON",  "NUL",  "PRN",  "AUX",  "COM1", "COM2",
                                                       "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
                for (const char* dev : kDevices)
                    check(stem != dev, "the device name " + std::string(dev) + " became the host file " + e.path().string());
            }
        }
    }
};

// A path as a caller hands it over: zero-terminated when shorter than 128
// bytes, else 128 bytes with no terminator at all (only those are looked at).
std::unique_ptr<char[]> path_from(Reader& in) {
    std::string_view s = in.text();
    const size_t n = s.size() < 128 ? s.size() + 1 : 128;
    auto p = std::make_unique<char[]>(n);
    std::copy_n(s.begin(), std::min(s.size(), n), p.get());
    if (s.size() < 128) p[s.size()] = 0;
    return p;
}

// A zero-terminated name for the library routines.
std::string name_from(Reader& in) { return std::string(in.text()); }

// A found entry in the transfer area (read as the processor addresses it)
// dated past either end of what DOS dates hold shows the end.
void expect_kept_date(const pc::DosResult& found) {
    if (found.carry) return;
    pc::Machine& m = twl::machine();
    const pc::FarAddr dta = m.disk().transfer_area();
    auto byte = [&](int i) { return m.memory().read8(dta.seg, uint16_t(dta.off + i)); };
    std::string name;
    for (int i = pc::FindRecord::kName; i < pc::FindRecord::kSize && byte(i) != 0; ++i) name += char(byte(i));
    const uint16_t date = uint16_t(byte(pc::FindRecord::kDate) | byte(pc::FindRecord::kDate + 1) << 8);
    if (name == "OLD.TXT") check(date == (1 << 5 | 1), "a file of 1970 is not dated 1980-01-01");
    if (name == "FUTURE.TXT") check(date == (127 << 9 | 12 << 5 | 31), "a file of 2300 is not dated 2107-12-31");
}

void run(Reader& in) {
    pc::Disk& disk = twl::machine().disk();
    std::vector<uint8_t> palette(768, 21);
    for (int ops = 0; ops < 48 && !in.empty(); ++ops) {
        const uint8_t op = in.u8();
        switch (op % 20) {
            case 0: disk.create_file(path_from(in).get()); break;
            case 1: {
                const uint8_t mode = in.u8() % 4;
                disk.open_file(path_from(in).get(), mode);
                break;
            }
            case 2: disk.close_file(in.u8() % 24); break;
            case 3: {
                const uint16_t handle = in.u8() % 24, count = in.u16();
                std::vector<uint8_t> buf(count);
                pc::DosResult r = disk.read_file(handle, buf.data(), count);
                check(r.carry || r.value <= count, "a read gave more bytes than asked for");
                break;
            }
            case 4: {
                const uint16_t handle = in.u8() % 24;
                std::string_view bytes = in.text();
                std::vector<uint8_t> buf(bytes.begin(), bytes.end());
                pc::DosResult r = disk.write_file(handle, buf.data(), uint16_t(buf.size()));
                check(r.carry || r.value <= buf.size(), "a write took more bytes than given");
                break;
            }
            case 5: {
                const uint16_t handle = in.u8() % 24;
                const uint8_t origin = in.u8() % 4;
                disk.move_file_pointer(handle, origin, int32_t(in.u16() | uint32_t(in.u16()) << 16));
                break;
            }
            case 6: disk.change_directory(path_from(in).get()); break;
            case 7: {
                const uint16_t seg = in.u16(), off = in.u16();
                disk.set_transfer_area({seg, off});
                break;
            }
            case 8: {
                const uint16_t attributes = in.u16();
                expect_kept_date(disk.find_first(path_from(in).get(), attributes));
                break;
            }
            case 9: expect_kept_date(disk.find_next()); break;
            case 10: {
                auto buf = std::make_unique<char[]>(64);
                disk.current_directory(in.u8(), buf.get());
                check(std::find(buf.get(), buf.get() + 64, 0) != buf.get() + 64, "a current directory without its zero");
                break;
            }
            case 11: disk.select_drive(in.u8()); break;
            case 12: check(disk.current_drive() < 26, "current drive past Z:"); break;
            case 13: disk.logical_drive_map(in.u8()); break;
            case 14: {
                const int16_t attribute = in.i16();
                const std::string mask = name_from(in);
                auto name = std::make_unique<char[]>(13);
                TWLdir(mask.c_str(), attribute, name.get());
                check(std::find(name.get(), name.get() + 13, 0) != name.get() + 13, "TWLdir wrote a name without its zero");
                break;
            }
            case 15: {
                auto path = std::make_unique<char[]>(64);
                TWLpath(path.get());
                break;
            }
            case 16: {
                const int16_t drive = in.i16(), was = TWLdrive();
                TWLsetdrive(drive);
                const int16_t drives = TWLnumdrives(), letter = TWLdrive();
                if (drive < 0 || drive > 25) check(letter == was, "TWLsetdrive(" + std::to_string(drive) + ") changed the drive");
                check(drives >= 0 && drives <= 26, "TWLnumdrives gave " + std::to_string(drives));
                check(letter >= 'A' && letter <= 'Z', "TWLdrive gave " + std::to_string(letter));
                break;
            }
            case 17: {
                const int16_t format = in.i16();
                const int16_t r = TWLsaveimage(0, name_from(in).c_str(), palette.data(), format);
                check(r >= 0 && r <= 2, "TWLsaveimage gave " + std::to_string(r));
                break;
            }
            case 18: {
                const int16_t r = TWLsavebmap(name_from(in).c_str());
                check(r >= 0 && r <= 3, "TWLsavebmap gave " + std::to_string(r));
                break;
            }
            case 19: {
                const std::string name = name_from(in);
                const int16_t r = (op & 0x80) ? TWLloadimage(0, name.c_str(), palette.data()) : TWLloadbmap(name.c_str());
                check(r >= 0 && r <= 3, "a load gave " + std::to_string(r));
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Folders folders;
    {
        Session session(folders.c, folders.d);
        check(TWLinitbmap() == 0, "no blender map");
        Reader in(data, size);
        run(in);
    }
    folders.expect_untouched();
    return 0;
}
