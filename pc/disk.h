// DOS file and directory services on host folders: each drive letter is a
// host directory, and DOS paths can never leave their drive's folder.
//
// Paths: "[X:][\]NAME\NAME.EXT", `\` or `/` as separator, relative to the
// drive's current directory unless they start with a separator. Every
// component is an 8.3 name (at most 8 + 3 characters, no wildcards), matched
// case-insensitively; "." stays and ".." goes up, and ".." above the root
// fails (error 3). A host path can never be named: "/etc" is \ETC of the
// drive. Symbolic links whose target lies outside the drive's folder, and
// host entries that are neither files nor directories, do not exist for DOS.
// Every host operation resolves its path inside the drive's folder at the
// moment it runs (openat2 with RESOLVE_BENEATH, where the host has it), so
// what the folder holds by then decides, not what a listing showed: a
// create never goes through a link (a dangling one, one that was hidden),
// and only regular files are opened, never a device or FIFO.
//
// Device names: CON, NUL, PRN, AUX, CLOCK$, COM1-COM4 and LPT1-LPT3, with any
// extension and in any folder, open a device and never a host file: it
// gives nothing to read and takes every byte written (NUL discards them).
// A host file with such a name gets a short name like any other misfit.
//
// Host names that do not fit 8.3 (too long, a leading dot, several dots,
// characters DOS does not allow) get a mangled short name, the way later
// DOS versions show long names: up to six characters of the name, "~" and a
// number, and up to three characters of the extension (".profile" ->
// "PROFIL~1", "longname.jpeg" -> "LONGNA~1.JPE"). Names that fit take
// priority; the numbers go in the order of the host names, so the short form
// is stable while the folder does not change. New files are created on the
// host with their DOS name in upper case.
//
// Device errors: a drive configured not ready (a floppy drive without a
// disk, a folder that does not exist) or write-protected makes the call run
// the critical-error handler on INT 24h (Dos::critical_error). The call then
// fails with carry and kDosFailOnCritical, whatever the answer: Fail fails;
// Abort would end the program and Ignore would pretend success, both of
// which the machine does not do, so they fail as well; Retry checks the drive
// again, at most kCriticalRetries times, then fails.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/memory.h"

struct stat;

namespace pc {

class Machine;

// More DOS error codes of the file services.
inline constexpr uint16_t kDosInvalidAccess = 12;    // open mode other than 0, 1, 2
inline constexpr uint16_t kDosFailOnCritical = 83;   // a device error answered by INT 24h
inline constexpr uint16_t kDosNotSameDevice = 17;    // a rename from one drive to another

// Attribute bits of directory entries.
enum DosAttribute : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

struct DriveConfig {
    char letter = 'C';
    std::string host_dir = ".";    // the drive's root folder
    bool not_ready = false;        // every access is a device error ("drive not ready")
    bool write_protected = false;  // creating or writing is a device error
};

struct DiskConfig {
    std::vector<DriveConfig> drives{DriveConfig{}};
    char current = 'C';
    // Floppy drives A: and B: (those the list above does not configure),
    // with no disk in them: they exist, and every access is "not ready".
    int floppy_drives = 2;
    // DOS's LASTDRIVE: 0Eh reports the letters from A up to this one, or up
    // to the highest drive that exists if that is further.
    char last_drive = 'E';
};

// The 43-byte record find first/next fill in the disk transfer area.
struct FindRecord {
    static constexpr int kSize = 43;
    // Bytes 0..20 keep the search.
    static constexpr int kDrive = 0;       // byte: drive number + 1 (0: no search)
    static constexpr int kTemplate = 1;    // 11 bytes: the name template, '?' for wildcards
    static constexpr int kAsked = 12;      // byte: the attributes asked for
    static constexpr int kNextEntry = 13;  // word: the entry to look at next
    static constexpr int kDirectory = 15;  // word: the directory searched
    // The entry found.
    static constexpr int kAttribute = 21;  // byte
    static constexpr int kTime = 22;       // word: hours << 11 | minutes << 5 | seconds / 2
    static constexpr int kDate = 24;       // word: (year - 1980) << 9 | month << 5 | day
    static constexpr int kFileSize = 26;   // dword
    static constexpr int kName = 30;       // "NAME.EXT", zero-terminated, 13 bytes
};

class Disk {
public:
    static constexpr int kHandles = 20;         // open files, standard devices included
    static constexpr int kFirstFileHandle = 5;  // 0..4: standard input, output, error, AUX, PRN
    static constexpr int kCriticalRetries = 3;

    explicit Disk(DiskConfig cfg = {});
    ~Disk();
    void attach(Machine& m);

    const DiskConfig& config() const { return cfg_; }
    // A configured drive (not a floppy without disk), for changing its state
    // while the machine runs; nullptr if there is none with that letter.
    DriveConfig* drive(char letter);

    // Files. Every call is a service call. `path` is zero-terminated (only
    // its first 128 bytes are looked at); buffers are host pointers of at
    // least `count` bytes.
    DosResult create_file(const char* path);                              // 3Ch, CX = 20h: AX = handle; an existing file is emptied
    DosResult open_file(const char* path, uint8_t mode);                  // 3Dh, AL = mode 0 read, 1 write, 2 both: AX = handle
    DosResult close_file(uint16_t handle);                                // 3Eh
    DosResult read_file(uint16_t handle, void* buffer, uint16_t count);   // 3Fh: AX = bytes read, fewer at the end of the file
    DosResult write_file(uint16_t handle, const void* buffer, uint16_t count);  // 40h: AX = bytes written; 0 cuts the file at the pointer
    // 42h, AL = origin 0 start, 1 current, 2 end, CX:DX = offset: the new
    // position in DX:AX (value = low word, extra = high word). A position
    // before the start of the file fails (error 1) and leaves the pointer.
    DosResult move_file_pointer(uint16_t handle, uint8_t origin, int32_t offset);
    DosResult change_directory(const char* path);                         // 3Bh
    // 41h: removes a file; error 2 when there is none, 5 for a folder, a
    // read-only file or a device name.
    DosResult delete_file(const char* path);
    // 56h, DS:DX = old name, ES:DI = new name: renames (and so moves) a file
    // within its drive. Error 5 when the new name is taken (the old file
    // stays), 17 for another drive, 2 when the old file does not exist.
    DosResult rename_file(const char* from, const char* to);

    // Directories and drives. The find record is read from and written to
    // machine memory byte by byte as the processor addresses it: the offset
    // wraps within the segment and the address within 1 MiB.
    void set_transfer_area(FarAddr record);                               // 1Ah, DS:DX
    FarAddr transfer_area() const { return dta_; }                        // 2Fh
    // 4Eh, CX = attributes: ordinary files are always found, hidden, system
    // and directory entries only when asked for. Error 18 when nothing
    // matches, 3 for a bad path. The entry goes into the transfer area.
    DosResult find_first(const char* mask, uint16_t attributes);
    DosResult find_next();                                                // 4Fh: error 18 when nothing is left
    // 47h, DL = drive number + 1 (0: current drive): the current directory
    // without drive and leading backslash into a 64-byte buffer; error 15
    // for a drive that does not exist.
    DosResult current_directory(uint8_t drive, char* buffer64);
    DosResult select_drive(uint8_t drive);                                // 0Eh, DL (0 = A): AL = number of drive letters
    uint8_t current_drive();                                              // 19h: AL, 0 = A
    DosResult logical_drive_map(uint8_t drive);                           // 440Eh, BL = drive number + 1 (0: current): AL = 0; error 15

private:
    struct Drive;
    struct Entry;
    struct OpenFile;
    struct Resolved;

    void close_roots();
    Drive* drive_by_number(int number);
    bool device_ready(Drive& d, bool writing);
    uint16_t resolve(const char* path, bool want_parent, bool writing, Resolved& out);
    static Entry entry(std::string dos, std::filesystem::path host, const struct stat& st);
    std::vector<Entry> list(const Drive& d, const std::filesystem::path& dir, bool with_dots);
    std::optional<Entry> find_entry(const Drive& d, const std::filesystem::path& dir, const std::string& dos);
    OpenFile* file(uint16_t handle);
    DosResult usable_file(uint16_t handle, bool writing, OpenFile*& of);
    DosResult open_host(const Resolved& r, uint8_t mode, bool truncate);
    // The file a resolved path names, for deleting or renaming it: error 2
    // when there is none, 5 for a folder, a device or (unless `may_be_read_only`)
    // a read-only file.
    uint16_t existing_file(const Resolved& r, bool may_be_read_only, Entry& out);
    int open_folder(const Resolved& r);
    DosResult search(std::array<uint8_t, FindRecord::kSize>& rec);

    Machine* m_ = nullptr;
    DiskConfig cfg_;
    std::vector<Drive> drives_;                       // index = drive number
    std::vector<std::unique_ptr<OpenFile>> files_;    // index = handle
    std::vector<std::pair<int, std::filesystem::path>> searched_;  // directories of searches: drive, folder
    int current_ = 2;
    FarAddr dta_{Dos::kPsp, 0x80};
};

}  // namespace pc
