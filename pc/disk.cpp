// Drives, path resolution inside a drive's folder, the critical-error path
// and the file handle services.
#include "pc/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "pc/disk_detail.h"
#include "pc/machine.h"
#include "pc/open_beneath.h"

namespace fs = std::filesystem;

namespace pc {

namespace {

constexpr size_t kMaxPath = 128;  // bytes of a path that are looked at

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// The entry of a regular file or folder from its status.
Disk::Entry Disk::entry(std::string dos, fs::path host, const struct stat& st) {
    Entry e{std::move(dos), std::move(host), 0, 0, st.st_mtim.tv_sec};
    if (S_ISDIR(st.st_mode)) {
        e.attr = kAttrDirectory;
    } else {
        e.attr = kAttrArchive;
        e.size = uint32_t(std::min<uintmax_t>(uintmax_t(st.st_size), 0xFFFFFFFFu));
    }
    if ((st.st_mode & S_IWUSR) == 0) e.attr |= kAttrReadOnly;
    return e;
}

Disk::Disk(DiskConfig cfg) : cfg_(std::move(cfg)) {}
Disk::~Disk() { close_roots(); }

void Disk::close_roots() {
    for (Drive& d : drives_)
        if (d.root_fd >= 0) ::close(d.root_fd);
}

void Disk::attach(Machine& m) {
    m_ = &m;
    close_roots();
    drives_.assign(26, Drive{});
    for (int i = 0; i < 26; ++i) drives_[i].number = i;
    for (DriveConfig& c : cfg_.drives) {
        char letter = char(std::toupper(static_cast<unsigned char>(c.letter)));
        if (letter < 'A' || letter > 'Z') continue;
        Drive& d = drives_[letter - 'A'];
        d.exists = true;
        d.cfg = &c;
        std::error_code ec;
        fs::path root = fs::canonical(c.host_dir, ec);
        if (!ec && fs::is_directory(root, ec)) {
            d.root = root;
            d.root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    for (int i = 0; i < std::min(cfg_.floppy_drives, 2); ++i) drives_[i].exists = true;
    current_ = std::toupper(static_cast<unsigned char>(cfg_.current)) - 'A';
    if (!drive_by_number(current_)) {
        auto first = std::find_if(drives_.begin(), drives_.end(), [](const Drive& d) { return d.exists; });
        current_ = first == drives_.end() ? 0 : first->number;
    }
    files_.clear();
    files_.resize(kHandles);
}

DriveConfig* Disk::drive(char letter) {
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    if (letter < 'A' || letter > 'Z') return nullptr;
    return drives_.empty() ? nullptr : drives_[letter - 'A'].cfg;
}

Disk::Drive* Disk::drive_by_number(int number) {
    if (number < 0 || number >= int(drives_.size()) || !drives_[number].exists) return nullptr;
    return &drives_[number];
}

bool Disk::device_ready(Drive& d, bool writing) {
    for (int attempt = 0;; ++attempt) {
        uint16_t code;  // INT 24h error code: 0 write-protected, 2 not ready
        if (!d.cfg || d.cfg->not_ready || d.root.empty())
            code = 2;
        else if (writing && d.cfg->write_protected)
            code = 0;
        else
            return true;
        if (attempt == kCriticalRetries) return false;
        if (m_->dos().critical_error(uint8_t(d.number), code, writing) != kRetry) return false;
    }
}

// The entries of host folder `dir` as DOS sees them. The folder is opened
// inside the drive and each name looked at beside it without following it;
// a symbolic link is followed only through open_beneath, so one that leads
// out of the drive or nowhere never shows, nor does a device or a FIFO. A
// folder that cannot be opened inside the drive lists nothing.
std::vector<Disk::Entry> Disk::list(const Drive& d, const fs::path& dir, bool with_dots) {
    std::vector<Entry> out;
    int dir_fd = open_beneath(d.root_fd, d.root, dir, O_RDONLY | O_DIRECTORY, 0);
    if (dir_fd < 0) return out;
    DIR* listing = ::fdopendir(dir_fd);
    if (!listing) {
        ::close(dir_fd);
        return out;
    }
    struct stat st;
    if (with_dots && ::fstat(dir_fd, &st) == 0) {
        out.push_back({".", dir, kAttrDirectory, 0, st.st_mtim.tv_sec});
        out.push_back({"..", dir.parent_path(), kAttrDirectory, 0, st.st_mtim.tv_sec});
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(listing))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    std::sort(names.begin(), names.end());
    std::vector<std::string> shorts = disk_names::short_names(names);
    std::vector<Entry> found;
    for (size_t i = 0; i < names.size(); ++i) {
        fs::path p = dir / names[i];
        if (::fstatat(dir_fd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            int fd = open_beneath(d.root_fd, d.root, p, O_PATH, 0);
            bool known = fd >= 0 && ::fstat(fd, &st) == 0;
            if (fd >= 0) ::close(fd);
            if (!known) continue;
        }
        if (!(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) continue;
        found.push_back(entry(shorts[i], std::move(p), st));
        if (names[i][0] == '.') found.back().attr |= kAttrHidden;
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.dos < b.dos; });
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return out;
}

// The entry DOS calls `dos` (a normalized name) in a folder. A host entry
// spelt exactly so owns that name: names that fit 8.3 are given out before
// shortened ones, in host-name order, and the upper-case spelling sorts
// before every other spelling of the same name. Such an entry (files made
// through DOS are) is found with one look at it; anything else, symbolic
// links and names of devices included, is looked up in the folder's listing.
std::optional<Disk::Entry> Disk::find_entry(const Drive& d, const fs::path& dir, const std::string& dos) {
    fs::path p = dir / dos;
    if (!disk_names::is_device(dos)) {
        struct stat st;
        bool known;
        if (dir == d.root) {
            // In the drive's own folder one look at the name, not following
            // it, cannot lead anywhere else.
            known = d.root_fd >= 0 && ::fstatat(d.root_fd, dos.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        } else {
            int fd = open_beneath(d.root_fd, d.root, p, O_PATH | O_NOFOLLOW, 0);
            known = fd >= 0 && ::fstat(fd, &st) == 0;
            if (fd >= 0) ::close(fd);
        }
        if (known && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return entry(dos, std::move(p), st);
    }
    std::vector<Entry> entries = list(d, dir, false);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.dos == dos; });
    if (it == entries.end()) return std::nullopt;
    return std::move(*it);
}

// Takes `path` apart and walks its folders on the host. With `want_parent`
// the last component is left unresolved in `out.last`. Returns 0 or a DOS
// error; a drive that is not ready (or write-protected, when `writing`)
// takes the critical-error path first.
uint16_t Disk::resolve(const char* path, bool want_parent, bool writing, Resolved& out) {
    const char* end = static_cast<const char*>(std::memchr(path, 0, kMaxPath));
    if (!end) return kDosPathNotFound;
    std::string_view p(path, size_t(end - path));
    out.drive = current_;
    if (p.size() >= 2 && p[1] == ':') {
        char letter = char(std::toupper(static_cast<unsigned char>(p[0])));
        if (letter < 'A' || letter > 'Z') return kDosPathNotFound;
        out.drive = letter - 'A';
        p.remove_prefix(2);
    }
    Drive* d = drive_by_number(out.drive);
    if (!d) return kDosBadDrive;
    if (!device_ready(*d, writing)) return kDosFailOnCritical;

    std::vector<std::string> parts;
    if (p.empty() || !is_separator(p[0])) parts = d->cwd;
    else p.remove_prefix(1);
    std::vector<std::string_view> given;
    for (size_t start = 0; start <= p.size();) {
        size_t sep = std::min(p.find_first_of("\\/", start), p.size());
        given.push_back(p.substr(start, sep - start));
        start = sep + 1;
    }
    // An empty last component: the path ended at a folder (or was empty).
    std::string_view last = given.back();
    given.pop_back();
    if (!want_parent && !last.empty()) given.push_back(last);
    out.last = want_parent ? std::string(last) : std::string();
    for (std::string_view g : given) {
        if (g.empty()) return kDosPathNotFound;
        if (g == ".") continue;
        if (g == "..") {
            if (parts.empty()) return kDosPathNotFound;  // nothing lies above the root
            parts.pop_back();
            continue;
        }
        auto name = disk_names::normalize(g);
        if (!name) return kDosPathNotFound;
        parts.push_back(*name);
    }

    fs::path dir = d->root;
    for (const std::string& part : parts) {
        std::optional<Entry> e = find_entry(*d, dir, part);
        if (!e || !(e->attr & kAttrDirectory)) return kDosPathNotFound;
        dir = e->host;
    }
    out.dos_dir = std::move(parts);
    out.dir = std::move(dir);
    return 0;
}

Disk::OpenFile* Disk::file(uint16_t handle) {
    return handle < files_.size() ? files_[handle].get() : nullptr;
}

// Opens the file named by `r` (its last component) on a free handle. A
// device name opens the device; a name that is not listed can only be
// created as a new host file, never through whatever the folder may hold
// under that name (a hidden link, a device, a FIFO).
DosResult Disk::open_host(const Resolved& r, uint8_t mode, bool create) {
    auto slot = std::find_if(files_.begin() + kFirstFileHandle, files_.end(), [](const auto& f) { return !f; });
    if (slot == files_.end()) return DosResult::fail(kDosTooManyFiles);
    if (r.last == "." || r.last == "..") return DosResult::fail(kDosAccessDenied);
    auto name = disk_names::normalize(r.last);
    if (!name) return DosResult::fail(r.last.empty() ? kDosPathNotFound : kDosFileNotFound);
    std::unique_ptr<OpenFile> of(new OpenFile);  // default-initialised: the stream buffer needs no zeroing
    of->drive = r.drive;
    of->mode = mode;
    of->at = 0;
    if (!disk_names::is_device(*name)) {
        std::optional<Entry> found = find_entry(drives_[r.drive], r.dir, *name);
        int flags = (mode == 0 ? O_RDONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK;
        fs::path host;
        if (found) {
            if ((found->attr & kAttrDirectory) || ((found->attr & kAttrReadOnly) && mode != 0))
                return DosResult::fail(kDosAccessDenied);
            host = found->host;
            if (create) flags |= O_TRUNC;
        } else if (create) {
            host = r.dir / *name;  // new files get their DOS name, upper case
            flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
        } else {
            return DosResult::fail(kDosFileNotFound);
        }
        // What was listed may have changed since: only a regular file inside
        // the drive is taken.
        int fd = open_beneath(drives_[r.drive].root_fd, drives_[r.drive].root, host, flags, 0666);
        struct stat st;
        // (O_NONBLOCK, which kept a FIFO from holding up the open, changes
        // nothing for a regular file.)
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) return DosResult::fail(kDosAccessDenied);
        of->f = ::fdopen(fd, mode == 0 ? "rb" : "r+b");
        if (!of->f) {
            ::close(fd);
            return DosResult::fail(kDosAccessDenied);
        }
        std::setvbuf(of->f, of->buffer, _IOFBF, sizeof of->buffer);  // a buffer of our own: no size query of the file
    }
    *slot = std::move(of);
    return DosResult::ok(uint16_t(slot - files_.begin()));
}

DosResult Disk::create_file(const char* path) {
    m_->service_call();
    Resolved r;
    if (uint16_t err = resolve(path, true, true, r)) return DosResult::fail(err);
    return open_host(r, 2, true);
}

DosResult Disk::open_file(const char* path, uint8_t mode) {
    m_->service_call();
    mode &= 0x07;  // sharing and inheritance bits are not modelled
    if (mode > 2) return DosResult::fail(kDosInvalidAccess);
    Resolved r;
    if (uint16_t err = resolve(path, true, mode != 0, r)) return DosResult::fail(err);
    return open_host(r, mode, false);
}

// The handle is free afterwards even when the host could not write what
// was still buffered; that failure is reported.
DosResult Disk::close_file(uint16_t handle) {
    m_->service_call();
    if (handle < kFirstFileHandle) return DosResult::ok();
    if (!file(handle)) return DosResult::fail(kDosBadHandle);
    bool written = files_[handle]->close();
    files_[handle].reset();
    return written ? DosResult::ok() : DosResult::fail(kDosWriteFault);
}

// The open file behind `handle` if it may be read (or written) now.
DosResult Disk::usable_file(uint16_t handle, bool writing, OpenFile*& of) {
    of = file(handle);
    if (!of) return DosResult::fail(kDosBadHandle);
    if (of->mode == (writing ? 0 : 1)) return DosResult::fail(kDosAccessDenied);
    if (!of->f) return DosResult::ok();  // a device
    if (!device_ready(drives_[of->drive], writing)) return DosResult::fail(kDosFailOnCritical);
    if (!of->sync(writing)) return DosResult::fail(kDosAccessDenied);
    return DosResult::ok();
}

// Standard devices and the devices opened by name give nothing to read and
// take everything written (NUL discards it).
DosResult Disk::read_file(uint16_t handle, void* buffer, uint16_t count) {
    m_->service_call();
    if (handle < kFirstFileHandle) return DosResult::ok();
    OpenFile* of;
    if (DosResult bad = usable_file(handle, false, of); bad.carry) return bad;
    if (!of->f) return DosResult::ok();
    return of->moved(std::fread(buffer, 1, count, of->f), count, kDosAccessDenied);
}

DosResult Disk::write_file(uint16_t handle, const void* buffer, uint16_t count) {
    m_->service_call();
    if (handle < kFirstFileHandle) return DosResult::ok(count);
    OpenFile* of;
    if (DosResult bad = usable_file(handle, true, of); bad.carry) return bad;
    if (!of->f) return DosResult::ok(count);
    if (count == 0) {  // a write of nothing sets the file's end at the pointer
        bool cut = std::fflush(of->f) == 0 && ::ftruncate(::fileno(of->f), off_t(of->pos)) == 0;
        of->at = -1;
        return cut ? DosResult::ok() : DosResult::fail(kDosWriteFault);
    }
    return of->moved(std::fwrite(buffer, 1, count, of->f), count, kDosWriteFault);
}

DosResult Disk::move_file_pointer(uint16_t handle, uint8_t origin, int32_t offset) {
    m_->service_call();
    if (origin > 2) return DosResult::fail(kDosBadFunction);
    if (handle < kFirstFileHandle) return DosResult::ok();
    OpenFile* of = file(handle);
    if (!of) return DosResult::fail(kDosBadHandle);
    if (!of->f) return DosResult::ok();  // a device stays at 0
    int64_t base = 0;
    if (origin == 1) base = of->pos;
    if (origin == 2) {
        if (std::fseek(of->f, 0, SEEK_END) != 0) return DosResult::fail(kDosAccessDenied);
        base = std::ftell(of->f);
        of->at = long(base);
        of->wrote_last = false;
    }
    int64_t pos = base + offset;
    if (pos < 0 || pos > 0xFFFFFFFF) return DosResult::fail(kDosBadFunction);
    of->pos = uint32_t(pos);
    return DosResult::ok(uint16_t(pos), uint16_t(pos >> 16));
}

}  // namespace pc

namespace pc {

uint16_t Disk::existing_file(const Resolved& r, bool may_be_read_only, Entry& out) {
    auto name = disk_names::normalize(r.last);
    if (!name) return r.last.empty() ? kDosPathNotFound : kDosFileNotFound;
    if (disk_names::is_device(*name)) return kDosAccessDenied;
    std::optional<Entry> found = find_entry(drives_[r.drive], r.dir, *name);
    if (!found) return kDosFileNotFound;
    if ((found->attr & kAttrDirectory) || ((found->attr & kAttrReadOnly) && !may_be_read_only)) return kDosAccessDenied;
    out = std::move(*found);
    return 0;
}

// The folder a resolved path lies in, opened inside its drive; -1 when it
// cannot be.
int Disk::open_folder(const Resolved& r) {
    const Drive& d = drives_[r.drive];
    return open_beneath(d.root_fd, d.root, r.dir, O_RDONLY | O_DIRECTORY, 0);
}

DosResult Disk::delete_file(const char* path) {
    m_->service_call();
    Resolved r;
    if (uint16_t err = resolve(path, true, true, r)) return DosResult::fail(err);
    Entry e;
    if (uint16_t err = existing_file(r, false, e)) return DosResult::fail(err);
    int dir = open_folder(r);
    if (dir < 0) return DosResult::fail(kDosPathNotFound);
    // The name itself goes: a link is removed, never what it leads to.
    bool gone = ::unlinkat(dir, e.host.filename().c_str(), 0) == 0;
    ::close(dir);
    return gone ? DosResult::ok() : DosResult::fail(kDosAccessDenied);
}

DosResult Disk::rename_file(const char* from, const char* to) {
    m_->service_call();
    Resolved a, b;
    if (uint16_t err = resolve(from, true, true, a)) return DosResult::fail(err);
    if (uint16_t err = resolve(to, true, true, b)) return DosResult::fail(err);
    if (a.drive != b.drive) return DosResult::fail(kDosNotSameDevice);
    Entry e;
    if (uint16_t err = existing_file(a, true, e)) return DosResult::fail(err);
    auto name = disk_names::normalize(b.last);
    if (!name) return DosResult::fail(b.last.empty() ? kDosPathNotFound : kDosAccessDenied);
    if (disk_names::is_device(*name) || find_entry(drives_[b.drive], b.dir, *name))
        return DosResult::fail(kDosAccessDenied);
    int src = open_folder(a), dst = open_folder(b);
    bool moved = false;
    if (src >= 0 && dst >= 0) {
#ifdef RENAME_NOREPLACE
        // Whatever the folder holds under the new name by now stays.
        moved = ::renameat2(src, e.host.filename().c_str(), dst, name->c_str(), RENAME_NOREPLACE) == 0;
#else
        moved = ::renameat(src, e.host.filename().c_str(), dst, name->c_str()) == 0;
#endif
    }
    if (src >= 0) ::close(src);
    if (dst >= 0) ::close(dst);
    return moved ? DosResult::ok() : DosResult::fail(kDosAccessDenied);
}

}  // namespace pc
