/*
 * Opens relative to `dir`, and works out links in user space only when the kernel answers EXDEV,
 * its error for a path that leaves the folder. Builds without openat2 walk the path part by part
 * instead. Either way `dir` stays open, and the descriptor returned is close-on-exec and the
 * caller's to close.
 */
#include "pc/open_beneath.h"

#include <fcntl.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define TWL_HAVE_OPENAT2 1
#endif

#include <algorithm>
#include <cerrno>
#include <vector>

namespace fs = std::filesystem;

namespace pc {

namespace {

#if TWL_HAVE_OPENAT2
bool inside(const fs::path& root, const fs::path& p) {
    // Whole path parts are compared, so for root /a/b the path /a/bc is outside, while /a/b itself
    // counts as inside.
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return r == root.end();
}

int open_under(int dir, const fs::path& rel, int flags, mode_t mode, uint64_t resolve) {
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC);
    // openat2 fails with EINVAL when a mode is given without a flag that creates a file.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = resolve;
    return int(::syscall(SYS_openat2, dir, rel.empty() ? "." : rel.c_str(), &how, sizeof how));
}
#else
// Without openat2 (the browser build's file system): the path is walked a
// folder at a time from `dir` and no link is followed at all.
int open_under(int dir, const fs::path& rel, int flags, mode_t mode) {
    std::vector<fs::path> parts(rel.begin(), rel.end());
    if (parts.empty()) parts.push_back(".");
    // A duplicate, so the walk can close each folder it leaves without closing the caller's `dir`.
    int at = ::dup(dir);
    for (size_t i = 0; at >= 0 && i + 1 < parts.size(); ++i) {
        if (parts[i] == "..") {
            ::close(at);
            return -1;
        }
        int next = ::openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    // For a/b/c the loop opens a and b only, so a ".." in last place has to be caught here.
    if (at < 0 || parts.back() == "..") {
        if (at >= 0) ::close(at);
        return -1;
    }
    int fd = ::openat(at, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    ::close(at);
    return fd;
}
#endif

}  // namespace

int open_beneath(int dir, const fs::path& root, const fs::path& host, int flags, mode_t mode) {
    if (dir < 0) return -1;
#if TWL_HAVE_OPENAT2
    int fd = open_under(dir, host.lexically_relative(root), flags, mode, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    if (fd < 0 && errno == EXDEV) {
        std::error_code ec;
        // canonical fails on a missing path, and a file about to be created may not exist yet, so
        // only its parent is resolved.
        fs::path real = (flags & O_CREAT) ? fs::canonical(host.parent_path(), ec) / host.filename() : fs::canonical(host, ec);
        if (!ec && inside(root, real))
            fd = open_under(dir, real.lexically_relative(root), flags, mode, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS);
    }
#else
    int fd = open_under(dir, host.lexically_relative(root), flags, mode);
#endif
    return fd;
}

}  // namespace pc
