// Files on the drives: whole-file reads, safe replacement, appends and the
// stream type, on DOS services 3Ch-42h, 41h and 56h.
#include <tarnwell/kit/files.hpp>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/state.h"
#include "kit/dos_io.h"
#include "pc/disk.h"
#include "pc/disk_detail.h"
#include "pc/machine.h"

namespace twl {

namespace kit {

namespace {

// A transfer count must fit 16 bits, so longer data is split into pieces of this size.
constexpr uint16_t kChunk = 32768;  // bytes per DOS transfer

pc::Disk& disk() { return machine().disk(); }

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Writes every byte of `data` at the handle's position.
Status write_all(uint16_t handle, std::span<const uint8_t> data) {
    while (!data.empty()) {
        // The minimum is taken in size_t before narrowing, so a large size cannot wrap to a small
        // count. 70,000 bytes go out as 32,768, 32,768 and 4,464.
        const uint16_t n = uint16_t(std::min<size_t>(data.size(), kChunk));
        pc::DosResult r = disk().write_file(handle, data.data(), n);
        if (!r) return status_of(r, Status::write_failed);
        if (r.value < n) return Status::write_failed;  // the disk is full
        data = data.subspan(n);
    }
    return Status::ok;
}

// The part of a DOS name up to its last component: "C:\A\B.TXT" -> "C:\A\".
std::string folder_of(const std::string& name) {
    const size_t cut = name.find_last_of("\\/:");
    // A colon counts as a separator too, so "C:X.TXT" keeps its drive as "C:". With no separator
    // the result is empty, and a name built on it lies in the current folder.
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// A name in `folder` that no file has yet: `stem` and a number.
std::optional<std::string> unused_name(const std::string& folder, const char* stem) {
    // Three hex digits give the 4096 names 000 to FFF. The buffer holds an 8.3 name and its zero,
    // so the stem may have at most five characters.
    for (unsigned k = 0; k < 4096; ++k) {
        char leaf[13];
        std::snprintf(leaf, sizeof leaf, "%s%03X.TMP", stem, k);
        std::string name = folder + leaf;
        // Opening for reading is the test of whether a name is taken: success means it is, and the
        // handle is closed again before the next number is tried. Only "file not found" shows the
        // name to be free.
        pc::DosResult r = disk().open_file(name.c_str(), 0);
        if (r) {
            disk().close_file(r.value);
            continue;
        }
        if (r.value == pc::kDosFileNotFound) return name;
        return std::nullopt;  // the folder itself cannot be used
    }
    return std::nullopt;
}

// Creates and fills a file. On failure a partly written file may remain, and write_whole() deletes
// it.
Status write_new(const std::string& name, std::span<const uint8_t> data) {
    pc::DosResult f = disk().create_file(name.c_str());
    if (!f) return status_of(f, Status::write_failed);
    Status s = write_all(f.value, data);
    pc::DosResult closed = disk().close_file(f.value);
    // A failed close counts as a failed write, but an earlier error from write_all() is kept as
    // the more exact one.
    if (s == Status::ok && !closed) s = Status::write_failed;
    return s;
}

}  // namespace

// For failed calls only, where r.value holds the DOS error code. A code without a case of its own
// becomes `io`, so the caller decides whether it reads as a failed read, a failed write or a
// refusal.
Status status_of(const pc::DosResult& r, Status io) {
    switch (r.value) {
        case pc::kDosFileNotFound: return Status::not_found;
        case pc::kDosPathNotFound: return Status::no_path;
        case pc::kDosTooManyFiles: return Status::too_many_files;
        case pc::kDosAccessDenied:
        case pc::kDosInvalidAccess: return Status::denied;
        case pc::kDosBadDrive:
        case pc::kDosNotSameDevice: return Status::bad_drive;
        case pc::kDosFailOnCritical: return Status::device_error;
        case pc::kDosWriteFault: return Status::write_failed;
        default: return io;
    }
}

// A name the drives take: "[X:]" and parts between `\` or `/` that are each
// 8.3 names, "." or "..". DOS itself would refuse a longer part as a file it
// cannot find or create ("access denied"), which tells a caller nothing.
std::optional<std::string> dos_name(std::string_view name) {
    // The name reaches DOS through c_str(), so a zero byte inside it would cut it short and name a
    // different file.
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::string_view path = name.size() >= 2 && name[1] == ':' ? name.substr(2) : name;
    // Empty parts are let through, so a leading, doubled or trailing separator is no error:
    // "\A\\B" is checked as "", "A", "", "B". When no separator is left, end is the length and
    // start moves past it, which ends the loop.
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find_first_of("\\/", start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != "." && part != ".." && !pc::disk_names::normalize(part)) return std::nullopt;
        start = end + 1;
    }
    return std::string(name);
}

// Learns the size by moving the pointer to the end, goes back to the start and reads in chunks. It
// takes no guard itself, so callers must already be inside guarded(). On any failure `out` is left
// empty.
Status read_whole(std::string_view name, std::vector<uint8_t>& out) {
    out.clear();
    auto dos = dos_name(name);
    if (!dos) return Status::bad_name;
    pc::DosResult f = disk().open_file(dos->c_str(), 0);
    if (!f) return status_of(f);
    Status s = Status::ok;
    pc::DosResult end = disk().move_file_pointer(f.value, 2, 0);
    if (!end) s = status_of(end);
    // The position comes back in two 16-bit halves: extra 1 and value 0x86A0 make 100,000. After a
    // failed move the figure means nothing, and the steps below do not use it because they test s
    // first.
    const uint32_t size = uint32_t(end.extra) << 16 | end.value;
    if (s == Status::ok && size > kit::kMaxWholeFile) s = Status::too_large;
    if (s == Status::ok && !disk().move_file_pointer(f.value, 0, 0)) s = Status::read_failed;
    if (s == Status::ok) {
        out.resize(size);
        for (size_t at = 0; at < size;) {
            const uint16_t n = uint16_t(std::min<size_t>(size - at, kChunk));
            pc::DosResult r = disk().read_file(f.value, out.data() + at, n);
            if (!r) {
                s = status_of(r);
                break;
            }
            // Advances by what was really read, so `at` is also the true length when a short read
            // ends the loop.
            at += r.value;
            if (r.value < n) {  // the file shrank meanwhile: what it has
                out.resize(at);
                break;
            }
        }
    }
    // Reached on every path once the file is open, so no error above leaks the handle. The result
    // is ignored because nothing was written.
    disk().close_file(f.value);
    if (s != Status::ok) out.clear();
    return s;
}

// The new bytes go to a temporary file in the same folder. Only once it is
// whole does the old file step aside (renamed, not removed), the new one take
// its name and the old one go; should the last rename fail, the old file gets
// its name back. At no point is the name's old content lost.
Status write_whole(std::string_view name, std::span<const uint8_t> data) {
    auto dos = dos_name(name);
    if (!dos) return Status::bad_name;
    bool replacing = false;
    // The probe asks for write access, so a file that refuses it ends the call here, before a
    // temporary file exists. "File not found" is the one failure that goes on, as a new file.
    if (pc::DosResult old = disk().open_file(dos->c_str(), 1)) {
        disk().close_file(old.value);
        replacing = true;
    } else if (old.value != pc::kDosFileNotFound) {
        return status_of(old, Status::write_failed);
    }
    // Keeping the temporary files in the target's own folder means that each later step is a
    // rename within one folder, with no data copied between drives.
    const std::string folder = folder_of(*dos);
    auto temp = unused_name(folder, "~WR");
    if (!temp) return Status::no_path;
    // The old file has not been touched yet, so a full disk costs only the temporary file, which
    // is deleted here.
    if (Status s = write_new(*temp, data); s != Status::ok) {
        disk().delete_file(temp->c_str());
        return s;
    }
    std::optional<std::string> aside;
    if (replacing) {
        aside = unused_name(folder, "~OL");
        // DOS does not rename onto an existing name, so the old file must move away first. If no
        // spare name is found, a made-up "access denied" result takes the same clean-up path as a
        // failed rename and is reported as denied.
        pc::DosResult moved = aside ? disk().rename_file(dos->c_str(), aside->c_str()) : pc::DosResult::fail(pc::kDosAccessDenied);
        if (!moved) {
            disk().delete_file(temp->c_str());
            return status_of(moved, Status::write_failed);
        }
    }
    pc::DosResult placed = disk().rename_file(temp->c_str(), dos->c_str());
    if (!placed) {
        // Undo in this order: the old file gets its name back first, then the new bytes are
        // dropped.
        if (aside) disk().rename_file(aside->c_str(), dos->c_str());
        disk().delete_file(temp->c_str());
        return status_of(placed, Status::write_failed);
    }
    // The new file is already in place, so a failure to delete the old one does not turn the call
    // into an error.
    if (aside) disk().delete_file(aside->c_str());
    return Status::ok;
}

}  // namespace kit

using kit::disk;
using kit::dos_name;
using kit::status_of;

// The switch has no default, so a compiler that checks enum switches can point out a status added
// without a text. The last return is for values outside the enum.
const char* describe(Status status) {
    switch (status) {
        case Status::ok: return "done";
        case Status::not_found: return "no such file";
        case Status::no_path: return "no such folder";
        case Status::denied: return "access denied";
        case Status::bad_drive: return "no such drive";
        case Status::device_error: return "drive not ready or write-protected";
        case Status::too_many_files: return "too many open files";
        case Status::read_failed: return "read failed";
        case Status::write_failed: return "write failed";
        case Status::bad_name: return "not a file name";
        case Status::bad_format: return "not a file of that kind";
        case Status::unsupported: return "a kind of file not read";
        case Status::too_large: return "too large";
        case Status::no_room: return "nowhere to put it";
        case Status::bad_argument: return "bad argument";
        case Status::not_open: return "file not open";
        case Status::too_many_colours: return "more than 256 colours";
        case Status::no_program: return "no program running";
    }
    return "unknown status";
}

Status read_file(std::string_view name, std::vector<uint8_t>& out) {
    // Cleared here as well as in read_whole(), which does not run when no program is running.
    out.clear();
    return kit::guarded([&] { return kit::read_whole(name, out); });
}

Status write_file(std::string_view name, std::span<const uint8_t> data) {
    return kit::guarded([&] { return kit::write_whole(name, data); });
}

Status write_file(std::string_view name, std::string_view text) { return write_file(name, kit::bytes_of(text)); }

// Each File call enters guarded() by itself, and guards do not nest, so this function must not be
// wrapped in one. The first error wins; after a failed open, close() finds nothing open and
// returns ok.
Status append_file(std::string_view name, std::span<const uint8_t> data) {
    File f;
    Status s = f.open(name, File::Mode::append);
    if (s == Status::ok) s = f.write(data);
    Status closed = f.close();
    return s != Status::ok ? s : closed;
}

Status append_file(std::string_view name, std::string_view text) { return append_file(name, kit::bytes_of(text)); }

// The status is dropped, so false also covers a bad name, no running program and a file that
// cannot be opened for reading.
bool file_exists(std::string_view name) {
    bool found = false;
    kit::guarded([&] {
        auto dos = dos_name(name);
        if (!dos) return Status::bad_name;
        pc::DosResult f = disk().open_file(dos->c_str(), 0);
        if (f) disk().close_file(f.value);
        found = bool(f);
        return Status::ok;
    });
    return found;
}

Status remove_file(std::string_view name) {
    return kit::guarded([&] {
        auto dos = dos_name(name);
        if (!dos) return Status::bad_name;
        pc::DosResult r = disk().delete_file(dos->c_str());
        return r ? Status::ok : status_of(r);
    });
}

Status rename_file(std::string_view from, std::string_view to) {
    return kit::guarded([&] {
        auto a = dos_name(from), b = dos_name(to);
        if (!a || !b) return Status::bad_name;
        pc::DosResult r = disk().rename_file(a->c_str(), b->c_str());
        return r ? Status::ok : status_of(r);
    });
}

// A destructor cannot report a failed close; callers who need to know call close() themselves
// first.
File::~File() { close(); }

// The source is left with handle 0, as close() leaves it, so its destructor does not close the
// handle that has moved here.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), position_(std::exchange(other.position_, 0)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test, assigning a File to itself would close its own handle.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, 0);
        position_ = std::exchange(other.position_, 0);
    }
    return *this;
}

Status File::open(std::string_view name, Mode mode) {
    // Done outside guarded() because close() takes the guard itself. It also means that a failed
    // open leaves the File closed, not on its previous file.
    close();
    return kit::guarded([&] {
        auto dos = dos_name(name);
        if (!dos) return Status::bad_name;
        pc::DosResult r;
        switch (mode) {
            case Mode::read: r = disk().open_file(dos->c_str(), 0); break;
            case Mode::write: r = disk().create_file(dos->c_str()); break;
            case Mode::update: r = disk().open_file(dos->c_str(), 2); break;
            case Mode::append:
                // Opening is tried before creating, because creating would empty a file that
                // already exists.
                r = disk().open_file(dos->c_str(), 1);
                if (!r && r.value == pc::kDosFileNotFound) r = disk().create_file(dos->c_str());
                break;
        }
        if (!r) return status_of(r, Status::denied);
        handle_ = r.value;
        position_ = 0;
        if (mode == Mode::append) {
            pc::DosResult end = disk().move_file_pointer(handle_, 2, 0);
            if (!end) {
                // The handle is given back and cleared, so an append that cannot reach the end
                // leaves the File closed.
                disk().close_file(std::exchange(handle_, 0));
                return status_of(end);
            }
            position_ = uint32_t(end.extra) << 16 | end.value;
        }
        return Status::ok;
    });
}

// `got` counts the bytes delivered even when a later chunk fails. At the end of the file the call
// returns ok with `got` smaller than asked, possibly 0.
Status File::read(std::span<uint8_t> into, size_t& got) {
    got = 0;
    if (!is_open()) return Status::not_open;
    return kit::guarded([&] {
        while (got < into.size()) {
            const uint16_t n = uint16_t(std::min<size_t>(into.size() - got, kit::kChunk));
            pc::DosResult r = disk().read_file(handle_, into.data() + got, n);
            if (!r) return status_of(r);
            got += r.value;
            position_ += r.value;
            if (r.value < n) break;  // the end of the file
        }
        return Status::ok;
    });
}

Status File::write(std::span<const uint8_t> data) {
    if (!is_open()) return Status::not_open;
    return kit::guarded([&] {
        Status s = kit::write_all(handle_, data);
        // Where the pointer stands now, whatever part was written.
        pc::DosResult at = disk().move_file_pointer(handle_, 1, 0);
        if (at) position_ = uint32_t(at.extra) << 16 | at.value;
        return s;
    });
}

Status File::write(std::string_view text) { return write(kit::bytes_of(text)); }

Status File::seek(uint32_t position) {
    if (!is_open()) return Status::not_open;
    // The DOS move takes a signed 32-bit offset, so a larger position would turn negative.
    if (position > 0x7FFFFFFF) return Status::bad_argument;
    return kit::guarded([&] {
        pc::DosResult r = disk().move_file_pointer(handle_, 0, int32_t(position));
        if (!r) return status_of(r);
        position_ = position;
        return Status::ok;
    });
}

Status File::size(uint32_t& bytes) {
    bytes = 0;
    if (!is_open()) return Status::not_open;
    return kit::guarded([&] {
        pc::DosResult end = disk().move_file_pointer(handle_, 2, 0);
        if (!end) return status_of(end);
        bytes = uint32_t(end.extra) << 16 | end.value;
        // Measuring moved the real pointer to the end; position_ says where to put it back, which
        // is why read, write and seek keep it current.
        pc::DosResult back = disk().move_file_pointer(handle_, 0, int32_t(position_));
        return back ? Status::ok : status_of(back);
    });
}

// A file still open when no program is running any more is let go: there
// is no machine left to close it on.
Status File::close() {
    if (!is_open()) return Status::ok;
    // The handle is cleared before DOS is asked, so the File counts as closed whatever the answer,
    // and a second close() cannot close a handle that has since been given to another file.
    const uint16_t handle = std::exchange(handle_, 0);
    position_ = 0;
    return kit::guarded([&] { return disk().close_file(handle) ? Status::ok : Status::write_failed; });
}

}  // namespace twl
