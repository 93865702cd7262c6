// Directory search through the disk transfer area, current directories and
// the drive queries.
#include <algorithm>
#include <cctype>
#include <chrono>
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

// A file time on the system clock. A library without the conversion (the
// browser build's) goes through the two clocks' present moments.
std::chrono::system_clock::time_point to_system_time(fs::file_time_type t) {
#if defined(_LIBCPP_VERSION)
    return std::chrono::system_clock::now() +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(t - fs::file_time_type::clock::now());
#else
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(t));
#endif
}

// DOS time and date words of a host time, in local time, kept to 1980..2107.
std::pair<uint16_t, uint16_t> dos_time(fs::file_time_type t) {
    auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(to_system_time(t));
    std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
    // A failed conversion or a year before 1980 gives midnight on 1 January 1980, date word 33
    // (month 1 << 5, day 1).
    if (!localtime_r(&tt, &tm) || tm.tm_year < 80) return {0, 1 << 5 | 1};
    if (tm.tm_year > 207) return {23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31};
    // Seconds are stored in steps of two and years count from 1980. 15 March 2024, 10:30:20 gives
    // time 10 << 11 | 30 << 5 | 10 = 53CAh and date 44 << 9 | 3 << 5 | 15 = 586Fh.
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
    if (uint16_t err = resolve(mask, true, false, r)) return {true, err};
    auto tmpl = disk_names::search_template(r.last);
    if (!tmpl) return {true, kDosPathNotFound};
    std::pair<int, fs::path> dir{r.drive, r.dir};
    // A folder searched before keeps its place in searched_, so repeated searches do not lengthen
    // the list. The record carries this index in place of the host path.
    auto it = std::find(searched_.begin(), searched_.end(), dir);
    if (it == searched_.end()) it = searched_.insert(searched_.end(), dir);
    uint16_t id = uint16_t(it - searched_.begin());

    uint8_t* rec = m_->memory().span(dta_.seg, dta_.off, FindRecord::kSize);
    std::memset(rec, 0, FindRecord::kSize);
    // Byte 0 holds the drive plus one, so a zeroed record names no drive. Bytes 1-11 hold the
    // template, 12 the attributes, 13-14 the index of the next entry to look at (left 0 here) and
    // 15-16 the folder's index.
    rec[0] = uint8_t(r.drive + 1);
    std::memcpy(rec + 1, tmpl->data(), 11);
    rec[12] = uint8_t(attributes);
    put16(rec + 15, id);
    return search(rec);
}

DosResult Disk::find_next() {
    m_->service_call();
    return search(m_->memory().span(dta_.seg, dta_.off, FindRecord::kSize));
}

// Goes on with the search kept in `rec` and writes the next entry found.
DosResult Disk::search(uint8_t* rec) {
    uint16_t id = uint16_t(rec[15] | rec[16] << 8);
    Drive* d = rec[0] ? drive_by_number(rec[0] - 1) : nullptr;
    // The record lies in the program's memory and may have been changed, so drive and folder index
    // must agree before use. A mismatch ends the search like an exhausted one.
    if (!d || id >= searched_.size() || searched_[id].first != d->number) return {true, kDosNoMoreFiles};
    if (!device_ready(*d, false)) return {true, kDosFailOnCritical};
    std::array<char, 11> tmpl;
    std::memcpy(tmpl.data(), rec + 1, 11);
    uint8_t asked = rec[12];
    const fs::path& dir = searched_[id].second;
    // The folder is listed afresh on each call, and the stored position counts entries of that
    // listing, including those that did not match.
    std::vector<Entry> entries = list(*d, dir, dir != d->root, true);
    for (size_t i = uint16_t(rec[13] | rec[14] << 8); i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (asked == kAttrVolume || !allowed(e.attr, asked) || !disk_names::matches(tmpl, e.dos)) continue;
        put16(rec + 13, uint16_t(i + 1));
        rec[FindRecord::kAttribute] = e.attr;
        auto [time, date] = dos_time(e.time);
        put16(rec + FindRecord::kTime, time);
        put16(rec + FindRecord::kDate, date);
        put16(rec + FindRecord::kFileSize, uint16_t(e.size));
        put16(rec + FindRecord::kFileSize + 2, uint16_t(e.size >> 16));
        // A full 8.3 name takes 12 characters, so clearing 13 bytes leaves a terminating zero and
        // wipes the rest of a longer earlier name.
        std::memset(rec + FindRecord::kName, 0, 13);
        std::memcpy(rec + FindRecord::kName, e.dos.data(), std::min<size_t>(e.dos.size(), 12));
        return {};
    }
    // Leaves the position at the end of the listing, capped to what the word can hold, so a
    // further call does not go through the same entries again.
    put16(rec + 13, uint16_t(std::min<size_t>(entries.size(), 0xFFFF)));
    return {true, kDosNoMoreFiles};
}

DosResult Disk::change_directory(const char* path) {
    m_->service_call();
    Resolved r;
    if (uint16_t err = resolve(path, false, false, r)) return {true, err};
    size_t length = 0;
    for (const std::string& part : r.dos_dir) length += part.size() + 1;
    if (length > 64) return {true, kDosPathNotFound};  // the current directory holds 63 characters
    drives_[r.drive].cwd = std::move(r.dos_dir);
    return {};
}

DosResult Disk::current_directory(uint8_t drive, char* buffer64) {
    m_->service_call();
    Drive* d = drive_by_number(drive == 0 ? current_ : drive - 1);
    if (!d) return {true, kDosBadDrive};
    std::string path;
    // No drive letter or leading backslash is added, and the root gives an empty string.
    // change_directory refuses paths over 63 characters, which leaves room for the final zero.
    for (const std::string& part : d->cwd) path += (path.empty() ? "" : "\\") + part;
    std::memcpy(buffer64, path.c_str(), path.size() + 1);
    return {};
}

DosResult Disk::select_drive(uint8_t drive) {
    m_->service_call();
    // Here 0 is A, while current_directory takes 0 as the current drive. An unknown drive changes
    // nothing, yet the call succeeds.
    if (drive_by_number(drive)) current_ = drive;
    // With last_drive E the count is 5; an existing drive G (number 6) raises it to 7.
    int letters = std::toupper(static_cast<unsigned char>(cfg_.last_drive)) - 'A' + 1;
    for (const Drive& d : drives_)
        if (d.exists) letters = std::max(letters, d.number + 1);
    return {false, uint16_t(std::clamp(letters, 1, 26))};
}

uint8_t Disk::current_drive() {
    m_->service_call();
    return uint8_t(current_);
}

DosResult Disk::logical_drive_map(uint8_t drive) {
    m_->service_call();
    if (!drive_by_number(drive == 0 ? current_ : drive - 1)) return {true, kDosBadDrive};
    return {};  // AL = 0: one letter for the device
}

}  // namespace pc
