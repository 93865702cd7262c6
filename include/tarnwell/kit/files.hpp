// Files on the virtual PC's drives, through its DOS services: names are DOS
// names ("C:\SAVES\SCORE.DAT", "score.dat" in the current folder), and no
// name reaches outside its drive's folder, whatever ".." or links it holds.
//
//   std::vector<uint8_t> save;
//   if (twl::read_file("SCORE.DAT", save) != twl::Status::ok || save.empty()) save = {0};
//   save[0]++;
//   twl::write_file("SCORE.DAT", save);   // the old file stays if this fails
//
//   twl::File log;
//   if (log.open("LOG.TXT", twl::File::Mode::append) == twl::Status::ok) log.write("frame\n");
//
// Every call returns a twl::Status (tarnwell/kit/status.hpp) and throws
// nothing; device errors fail the call without prompting anybody. Calls need
// the library bound to its machine (inside TWLrun, or a twl::Program), not
// TWLinit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <tarnwell/kit/status.hpp>

namespace twl {

// The whole file into `out` (replacing what it held), up to 256 MiB
// (Status::too_large past that). On failure `out` is empty.
Status read_file(std::string_view name, std::vector<uint8_t>& out);
// Writes `data` as the file `name`, replacing it safely: the bytes go to a
// new file beside it, which takes the name only once it is whole, so a
// failed write (a full disk) leaves the old file as it was. A read-only file
// is not replaced (Status::denied).
Status write_file(std::string_view name, std::span<const uint8_t> data);
Status write_file(std::string_view name, std::string_view text);
// Adds `data` at the end of the file, creating it when there is none.
Status append_file(std::string_view name, std::span<const uint8_t> data);
Status append_file(std::string_view name, std::string_view text);
// Whether a file (not a folder) of that name can be read.
bool file_exists(std::string_view name);
// Removes a file (not a folder, not a read-only file).
Status remove_file(std::string_view name);
// Renames or moves a file within its drive; Status::denied when `to` exists.
Status rename_file(std::string_view from, std::string_view to);

// A file read and written piece by piece. Closed when destroyed, which
// must be while its program runs (a File is no static); movable.
class File {
public:
    enum class Mode : uint8_t {
        read,    // an existing file, for reading
        write,   // a new file, or an existing one emptied, for writing
        append,  // writing at the end, the file created when there is none
        update,  // an existing file, for reading and writing from its start
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens (closing what this one had open first).
    Status open(std::string_view name, Mode mode);
    bool is_open() const { return handle_ != 0; }
    // Reads up to into.size() bytes; `got` tells how many, fewer only at the
    // end of the file (0 there).
    Status read(std::span<uint8_t> into, size_t& got);
    // Writes every byte, or reports Status::write_failed.
    Status write(std::span<const uint8_t> data);
    Status write(std::string_view text);
    // The position of the next read or write, from the start of the file.
    Status seek(uint32_t position);
    uint32_t position() const { return position_; }
    // The file's length in bytes.
    Status size(uint32_t& bytes);
    // Closes; Status::write_failed when the last bytes did not reach the disk.
    Status close();

private:
    uint16_t handle_ = 0;  // 0: not open (DOS handles of files start at 5)
    uint32_t position_ = 0;
};

}  // namespace twl
