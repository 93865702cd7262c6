// A host folder of its own for one test, removed afterwards.
#pragma once
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

// Makes a folder named from the process id and a counter, and deletes it with its contents when
// the object is destroyed.
struct TempDir {
    TempDir() {
        static std::atomic<int> serial{0};
        path = std::filesystem::temp_directory_path() /
               ("twl_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        // Clears leftovers of an earlier process that had the same id.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // A copy's destructor would delete the folder still in use.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes a file under the folder, creating its folders.
    void write(const std::string& rel, const std::string& content) const {
        std::filesystem::create_directories((path / rel).parent_path());
        std::ofstream(path / rel, std::ios::binary) << content;
    }
    std::string read(const std::string& rel) const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path path;
};
