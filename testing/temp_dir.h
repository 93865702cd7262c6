// A host folder of its own under the system's temporary folder, removed with
// all it holds when the value goes: a drive for a test, a fuzz input or a
// benchmark.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace twl_testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes a file under the folder, creating its folders.
    void write(const std::string& rel, std::string_view content) const;
    // A file's bytes, "" when it cannot be read.
    std::string read(const std::string& rel) const;

    std::filesystem::path path;
};

}  // namespace twl_testing
