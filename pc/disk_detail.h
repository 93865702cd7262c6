// Inner records of the disk model and its 8.3 name rules, shared by the
// files that implement pc::Disk.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/disk.h"

namespace pc {

struct Disk::Drive {
    bool exists = false;
    int number = 0;                  // 0 = A
    DriveConfig* cfg = nullptr;      // nullptr: a floppy drive without disk
    std::filesystem::path root;      // canonical; empty when the folder is missing
    int root_fd = -1;                // that folder, held open by the Disk from attach on
    std::vector<std::string> cwd;    // current directory, DOS names from the root
};

// One directory entry as DOS sees it.
struct Disk::Entry {
    std::string dos;                 // "NAME.EXT", "." or ".."
    std::filesystem::path host;      // full host path, below the drive's root
    uint8_t attr = 0;
    uint32_t size = 0;
    int64_t time = 0;                // last change, seconds since 1970 (UTC)
};

struct Disk::OpenFile {
    char buffer[BUFSIZ];             // the host stream's buffer
    std::FILE* f = nullptr;          // nullptr: a device (NUL, CON, ...), no host file
    int drive = 0;
    uint8_t mode = 0;                // 0 read, 1 write, 2 both
    uint32_t pos = 0;                // the DOS file pointer
    long at = -1;                    // where the host stream stands; -1 unknown
    bool wrote_last = false;         // the stream's last operation was a write
    // Puts the host stream at the file pointer when it is not there, or when
    // the direction changes (a C stream needs a seek between reads and writes).
    bool sync(bool writing) {
        if (at == long(pos) && wrote_last == writing) return true;
        wrote_last = writing;
        at = std::fseek(f, long(pos), SEEK_SET) == 0 ? long(pos) : -1;
        return at >= 0;
    }
    // Books a transfer of n of count bytes; a stream error that moved
    // nothing fails the call with `error`.
    DosResult moved(size_t n, size_t count, uint16_t error) {
        pos += uint32_t(n);
        at = long(pos);
        if (n < count && std::ferror(f)) {
            std::clearerr(f);
            at = -1;
            if (n == 0) return DosResult::fail(error);
        }
        return DosResult::ok(uint16_t(n));
    }
    // Closes the host file; false when data still buffered could not be
    // written (a full disk shows here).
    bool close() {
        bool written = !f || std::fclose(f) == 0;
        f = nullptr;
        return written;
    }
    ~OpenFile() { close(); }
};

// A path taken apart: the host folder it leads to and, when the caller
// wants the parent, the last component as given.
struct Disk::Resolved {
    int drive = 0;
    std::vector<std::string> dos_dir;  // DOS names of the folder from the root
    std::filesystem::path dir;         // that folder on the host
    std::string last;                  // last component (want_parent), as given
};

namespace disk_names {

// "NAME.EXT" in upper case if `s` is a valid 8.3 name (no wildcards), else nothing.
std::optional<std::string> normalize(std::string_view s);
// Whether a DOS name ("NAME.EXT") names a device: CON, NUL, PRN, AUX, CLOCK$, COM1
// to COM4 or LPT1 to LPT3, with any extension, in every folder.
bool is_device(std::string_view dos);
// The 11-character search template of a mask component ('?' for wildcards),
// "." and ".." included; nothing if the mask is not a valid 8.3 pattern.
std::optional<std::array<char, 11>> search_template(std::string_view mask);
// Whether a DOS name ("NAME.EXT", "." or "..") fits the template.
bool matches(const std::array<char, 11>& tmpl, std::string_view dos);
// Short names for a folder's host names (sorted, as listed): the name itself
// where it fits 8.3 and is still free, a mangled "NAME~N.EXT" otherwise.
std::vector<std::string> short_names(const std::vector<std::string>& host);

}  // namespace disk_names
}  // namespace pc
