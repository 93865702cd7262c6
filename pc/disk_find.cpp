// Directory search through the disk transfer area, current directories and
// the drive queries.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "pc/disk_detail.h"
#include "pc/machine.h"

namespace fs = std::filesystem;

namespace pc {

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr std::pair<uint16_t, uint16_t> kLatest{23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31};

// DOS time and date words of a host time (seconds since 1970), in local
// time, kept to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
std::pair<uint16_t, uint16_t> dos_time(int64_t seconds) {
    std::time_t tt = std::time_t(seconds);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return seconds < 0 ? std::pair<uint16_t, uint16_t>{0, 1 << 5 | 1} : kLatest;
    if (tm.tm_year < 80) return {0, 1 << 5 | 1};
    if (tm.tm_year > 207) return kLatest;
    return {uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2),
            uint16_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday)};
}

// Entries a search with these attributes may return: ordinary files always,
// hidden, system and directory entries only when asked for.
bool allowed(uint8_t attr, uint8_t asked) {
    return (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~asked) == 0;
}

}  // namespace

void Disk::set_transfer_area(FarAddr record) {
    m_->service_call();
    dta_ = record;
}

DosResult Disk::find_first(const char* mask, uint16_t attributes) {
    m_->service_call();
    Resolved r;
    if (uint16_t err = resolve(mask, true, false, r)) return DosResult::fail(err);
    auto tmpl = disk_names::search_template(r.last);
    if (!tmpl) return DosResult::fail(kDosPathNotFound);
    std::pair<int, fs::path> dir{r.drive, r.dir};
    auto it = std::find(searched_.begin(), searched_.end(), dir);
    if (it == searched_.end()) it = searched_.insert(searched_.end(), dir);

    std::array<uint8_t, FindRecord::kSize> rec{};
    rec[FindRecord::kDrive] = uint8_t(r.drive + 1);
    std::memcpy(&rec[FindRecord::kTemplate], tmpl->data(), 11);
    rec[FindRecord::kAsked] = uint8_t(attributes);
    put16(&rec[FindRecord::kDirectory], uint16_t(it - searched_.begin()));
    return search(rec);
}

DosResult Disk::find_next() {
    m_->service_call();
    std::array<uint8_t, FindRecord::kSize> rec;
    m_->memory().read_bytes(dta_, rec.data(), rec.size());
    return search(rec);
}

// Goes on with the search kept in `rec`, finds the next entry and writes the
// record back into the transfer area.
DosResult Disk::search(std::array<uint8_t, FindRecord::kSize>& rec) {
    auto written = [&](DosResult result) {
        m_->memory().write_bytes(dta_, rec.data(), rec.size());
        return result;
    };
    uint16_t id = get16(&rec[FindRecord::kDirectory]);
    Drive* d = rec[FindRecord::kDrive] ? drive_by_number(rec[FindRecord::kDrive] - 1) : nullptr;
    if (!d || id >= searched_.size() || searched_[id].first != d->number) return written(DosResult::fail(kDosNoMoreFiles));
    if (!device_ready(*d, false)) return written(DosResult::fail(kDosFailOnCritical));
    DosResult result = DosResult::fail(kDosNoMoreFiles);
    std::array<char, 11> tmpl;
    std::memcpy(tmpl.data(), &rec[FindRecord::kTemplate], 11);
    uint8_t asked = rec[FindRecord::kAsked];
    const fs::path& dir = searched_[id].second;
    std::vector<Entry> entries = list(*d, dir, dir != d->root);
    size_t i = get16(&rec[FindRecord::kNextEntry]);
    for (; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (asked == kAttrVolume || !allowed(e.attr, asked) || !disk_names::matches(tmpl, e.dos)) continue;
        rec[FindRecord::kAttribute] = e.attr;
        auto [time, date] = dos_time(e.time);
        put16(&rec[FindRecord::kTime], time);
        put16(&rec[FindRecord::kDate], date);
        put16(&rec[FindRecord::kFileSize], uint16_t(e.size));
        put16(&rec[FindRecord::kFileSize + 2], uint16_t(e.size >> 16));
        std::memset(&rec[FindRecord::kName], 0, 13);
        std::memcpy(&rec[FindRecord::kName], e.dos.data(), std::min<size_t>(e.dos.size(), 12));
        result = DosResult::ok();
        ++i;
        break;
    }
    put16(&rec[FindRecord::kNextEntry], uint16_t(std::min<size_t>(i, 0xFFFF)));
    return written(result);
}

DosResult Disk::change_directory(const char* path) {
    m_->service_call();
    Resolved r;
    if (uint16_t err = resolve(path, false, false, r)) return DosResult::fail(err);
    size_t length = 0;
    for (const std::string& part : r.dos_dir) length += part.size() + 1;
    if (length > 64) return DosResult::fail(kDosPathNotFound);  // the current directory holds 63 characters
    drives_[r.drive].cwd = std::move(r.dos_dir);
    return DosResult::ok();
}

DosResult Disk::current_directory(uint8_t drive, char* buffer64) {
    m_->service_call();
    Drive* d = drive_by_number(drive == 0 ? current_ : drive - 1);
    if (!d) return DosResult::fail(kDosBadDrive);
    std::string path;
    for (const std::string& part : d->cwd) path += (path.empty() ? "" : "\\") + part;
    std::memcpy(buffer64, path.c_str(), path.size() + 1);
    return DosResult::ok();
}

DosResult Disk::select_drive(uint8_t drive) {
    m_->service_call();
    if (drive_by_number(drive)) current_ = drive;
    int letters = std::toupper(static_cast<unsigned char>(cfg_.last_drive)) - 'A' + 1;
    for (const Drive& d : drives_)
        if (d.exists) letters = std::max(letters, d.number + 1);
    return DosResult::ok(uint16_t(std::clamp(letters, 1, 26)));
}

uint8_t Disk::current_drive() {
    m_->service_call();
    return uint8_t(current_);
}

DosResult Disk::logical_drive_map(uint8_t drive) {
    m_->service_call();
    if (!drive_by_number(drive == 0 ? current_ : drive - 1)) return DosResult::fail(kDosBadDrive);
    return DosResult::ok();  // AL = 0: one letter for the device
}

}  // namespace pc
