/*
 * Names each folder by process id and a per-process serial, and moves whole files in and out of it
 * in binary mode.
 */
#include "temp_dir.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace twl_testing {

TempDir::TempDir() {
    static std::atomic<unsigned> serial{0};
    path = fs::temp_directory_path() / ("twl_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    // A process id can come round again, so leftovers under the same name go first.
    fs::remove_all(path);
    fs::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, ec);
}

void TempDir::write(const std::string& rel, std::string_view content) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary).write(content.data(), std::streamsize(content.size()));
}

std::string TempDir::read(const std::string& rel) const {
    std::ifstream in(path / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace twl_testing
