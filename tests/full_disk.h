// A disk that is full after a given file size: while a FullDisk lives, host
// writes that would make a file larger fail (EFBIG, as ENOSPC on a full
// disk), the signal the kernel would send for them ignored.
#pragma once
#include <sys/resource.h>

#include <csignal>

struct FullDisk {
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};
