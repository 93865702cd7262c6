// Drives, path resolution inside a drive's folder, the critical-error path
// and the file handle services.
#include "pc/disk.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pc/disk_detail.h"
#include "pc/machine.h"

namespace fs = std::filesystem;

namespace pc {

namespace {

constexpr size_t kMaxPath = 128;  // bytes of a path that are looked at

bool inside(const fs::path& root, const fs::path& p) {
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return r == root.end();
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

Disk::Disk(DiskConfig cfg) : cfg_(std::move(cfg)) {}
Disk::~Disk() = default;

void Disk::attach(Machine& m) {
    m_ = &m;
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
        if (!ec && fs::is_directory(root, ec)) d.root = root;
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

std::vector<Disk::Entry> Disk::list(const Drive& d, const fs::path& dir, bool with_dots, bool with_details) {
    std::vector<Entry> out;
    std::error_code ec;
    if (with_dots) {
        auto t = fs::last_write_time(dir, ec);
        out.push_back({".", dir, kAttrDirectory, 0, t});
        out.push_back({"..", dir.parent_path(), kAttrDirectory, 0, t});
    }
    // The entry type read with the names tells symbolic links apart without
    // a call per entry.
    std::vector<std::pair<std::string, bool>> listed;  // name, a symbolic link
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code link_ec;
        listed.emplace_back(it->path().filename().string(), it->is_symlink(link_ec));
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> names;
    for (auto& l : listed) names.push_back(l.first);
    std::vector<std::string> shorts = disk_names::short_names(names);
    std::vector<Entry> found;
    for (size_t i = 0; i < names.size(); ++i) {
        fs::path p = dir / names[i];
        if (listed[i].second) {
            fs::path target = fs::canonical(p, ec);
            if (ec || !inside(d.root, target)) continue;
        }
        fs::file_status s = fs::status(p, ec);
        if (ec || !(fs::is_directory(s) || fs::is_regular_file(s))) continue;
        Entry e{shorts[i], p, 0, 0, {}};
        if (with_details) e.time = fs::last_write_time(p, ec);
        if (fs::is_directory(s)) {
            e.attr = kAttrDirectory;
        } else {
            e.attr = kAttrArchive;
            if (with_details) e.size = uint32_t(std::min<uintmax_t>(fs::file_size(p, ec), 0xFFFFFFFFu));
        }
        if ((s.permissions() & fs::perms::owner_write) == fs::perms::none) e.attr |= kAttrReadOnly;
        if (names[i][0] == '.') e.attr |= kAttrHidden;
        found.push_back(std::move(e));
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.dos < b.dos; });
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return out;
}

// The entry DOS calls `dos` (a normalized name) in a folder. A host entry
// spelt exactly so owns that name: names that fit 8.3 are given out before
// shortened ones, in host-name order, and the upper-case spelling sorts
// before every other spelling of the same name. Such an entry (files made
// through DOS are) is found with one look at it; anything else, symbolic
// links included, is looked up in the folder's listing.
std::optional<Disk::Entry> Disk::find_entry(const Drive& d, const fs::path& dir, const std::string& dos) {
    std::error_code ec;
    fs::path p = dir / dos;
    const fs::file_status s = fs::symlink_status(p, ec);
    if (!ec && (fs::is_regular_file(s) || fs::is_directory(s))) {
        Entry e{dos, std::move(p), fs::is_directory(s) ? uint8_t(kAttrDirectory) : uint8_t(kAttrArchive), 0, {}};
        if ((s.permissions() & fs::perms::owner_write) == fs::perms::none) e.attr |= kAttrReadOnly;
        return e;
    }
    std::vector<Entry> entries = list(d, dir, false, false);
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

// Opens the file named by `r` (its last component) on a free handle.
DosResult Disk::open_host(const Resolved& r, uint8_t mode, bool create) {
    auto slot = std::find_if(files_.begin() + kFirstFileHandle, files_.end(), [](const auto& f) { return !f; });
    if (slot == files_.end()) return {true, kDosTooManyFiles};
    if (r.last == "." || r.last == "..") return {true, kDosAccessDenied};
    auto name = disk_names::normalize(r.last);
    if (!name) return {true, r.last.empty() ? kDosPathNotFound : kDosFileNotFound};
    std::optional<Entry> found = find_entry(drives_[r.drive], r.dir, *name);
    fs::path host;
    if (found) {
        if ((found->attr & kAttrDirectory) || ((found->attr & kAttrReadOnly) && mode != 0)) return {true, kDosAccessDenied};
        host = found->host;
    } else if (create) {
        host = r.dir / *name;  // new files get their DOS name, upper case
    } else {
        return {true, kDosFileNotFound};
    }
    std::FILE* f = std::fopen(host.c_str(), create ? "w+b" : mode == 0 ? "rb" : "r+b");
    if (!f) return {true, kDosAccessDenied};
    auto of = std::make_unique<OpenFile>();
    std::setvbuf(f, of->buffer, _IOFBF, sizeof of->buffer);  // a buffer of our own: no size query of the file
    of->f = f;
    of->host = host;
    of->drive = r.drive;
    of->mode = mode;
    of->at = 0;
    *slot = std::move(of);
    return {false, uint16_t(slot - files_.begin())};
}

DosResult Disk::create_file(const char* path) {
    m_->service_call();
    Resolved r;
    if (uint16_t err = resolve(path, true, true, r)) return {true, err};
    return open_host(r, 2, true);
}

DosResult Disk::open_file(const char* path, uint8_t mode) {
    m_->service_call();
    mode &= 0x07;  // sharing and inheritance bits are not modelled
    if (mode > 2) return {true, kDosInvalidAccess};
    Resolved r;
    if (uint16_t err = resolve(path, true, mode != 0, r)) return {true, err};
    return open_host(r, mode, false);
}

DosResult Disk::close_file(uint16_t handle) {
    m_->service_call();
    if (handle < kFirstFileHandle) return {};
    if (!file(handle)) return {true, kDosBadHandle};
    files_[handle].reset();
    return {};
}

// The open file behind `handle` if it may be read (or written) now.
DosResult Disk::usable_file(uint16_t handle, bool writing, OpenFile*& of) {
    of = file(handle);
    if (!of) return {true, kDosBadHandle};
    if (of->mode == (writing ? 0 : 1)) return {true, kDosAccessDenied};
    if (!device_ready(drives_[of->drive], writing)) return {true, kDosFailOnCritical};
    if (!of->sync(writing)) return {true, kDosAccessDenied};
    return {};
}

DosResult Disk::read_file(uint16_t handle, void* buffer, uint16_t count) {
    m_->service_call();
    if (handle < kFirstFileHandle) return {};  // standard devices have nothing to read
    OpenFile* of;
    if (DosResult bad = usable_file(handle, false, of); bad.carry) return bad;
    return of->moved(std::fread(buffer, 1, count, of->f), count);
}

DosResult Disk::write_file(uint16_t handle, const void* buffer, uint16_t count) {
    m_->service_call();
    if (handle < kFirstFileHandle) return {false, count};  // standard devices take everything
    OpenFile* of;
    if (DosResult bad = usable_file(handle, true, of); bad.carry) return bad;
    if (count == 0) {  // a write of nothing sets the file's end at the pointer
        std::error_code ec;
        std::fflush(of->f);
        fs::resize_file(of->host, of->pos, ec);
        of->at = -1;
        return ec ? DosResult{true, kDosAccessDenied} : DosResult{};
    }
    return of->moved(std::fwrite(buffer, 1, count, of->f), count);
}

DosResult Disk::move_file_pointer(uint16_t handle, uint8_t origin, int32_t offset) {
    m_->service_call();
    if (origin > 2) return {true, kDosBadFunction};
    if (handle < kFirstFileHandle) return {};
    OpenFile* of = file(handle);
    if (!of) return {true, kDosBadHandle};
    int64_t base = 0;
    if (origin == 1) base = of->pos;
    if (origin == 2) {
        if (std::fseek(of->f, 0, SEEK_END) != 0) return {true, kDosAccessDenied};
        base = std::ftell(of->f);
        of->at = long(base);
        of->wrote_last = false;
    }
    int64_t pos = base + offset;
    if (pos < 0 || pos > 0xFFFFFFFF) return {true, kDosBadFunction};
    of->pos = uint32_t(pos);
    return {false, uint16_t(pos), uint16_t(pos >> 16)};
}

}  // namespace pc
