/*
 * Opens output files in two steps: the name is opened without truncation, then regular_only
 * inspects the descriptor itself and empties it, so check and truncation concern the same file.
 * The descriptor moves on through output_stream to close_output, and a step that fails on the way
 * closes it. output_problem and names_a_file_inside judge names without opening anything.
 */
#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "pc/open_beneath.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// O_TRUNC is left out because the kind of file is unknown until regular_only has looked.
// O_NONBLOCK makes opening a FIFO that has no reader fail at once.
constexpr int kFlags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A descriptor just opened: kept only when it is a regular file, which is
// then emptied and made blocking again (a FIFO's reader, a device's
// contents are never touched).
int regular_only(int fd) {
    if (fd < 0) return -1;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (::ftruncate(fd, 0) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // close may overwrite errno, so the cause is kept across it.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace

int open_output(const std::string& path) { return regular_only(::open(path.c_str(), kFlags, 0666)); }

int open_output_in(const std::string& dir, const std::string& name) {
    if (!names_a_file_inside(name)) {
        errno = EXDEV;
        return -1;
    }
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    if (ec) {
        errno = ENOENT;
        return -1;
    }
    const int dir_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return -1;
    const int fd = pc::open_beneath(dir_fd, root, root / name, kFlags, 0666);
    const int err = errno;
    ::close(dir_fd);
    errno = err;
    return regular_only(fd);
}

std::FILE* output_stream(int fd) {
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

bool close_output(std::FILE* f) {
    if (!f) return false;
    const bool ok = !std::ferror(f);
    // fclose stands first so the stream is closed even after an earlier error; it also flushes, so
    // a late write failure shows in its result.
    return std::fclose(f) == 0 && ok;
}

std::string output_problem(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) return ::access(path.c_str(), W_OK) == 0 ? "" : "it cannot be written";
        return S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    }
    if (errno != ENOENT && errno != ENOTDIR) return std::string("it cannot be used: ") + std::strerror(errno);
    const fs::path parent = fs::path(path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "its folder " + folder + " does not exist";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "its folder " + folder + " cannot be written";
    return "";
}

bool names_a_file_inside(const std::string& name) {
    const fs::path p(name);
    if (name.empty() || p.has_root_path()) return false;
    // Normalising is purely textual: a/../b.txt becomes b.txt and passes, a/../../b.txt becomes
    // ../b.txt and fails, and a/ fails for having no file name.
    const fs::path normal = p.lexically_normal();
    if (normal.empty() || !normal.has_filename() || normal == ".") return false;
    return *normal.begin() != "..";
}

}  // namespace host
