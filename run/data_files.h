// Finding a program's data files: the folder that becomes drive C:.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace twl_run {

// The installed data folder of a program: `installed` relative to the
// program's folder, or when that is empty `../share/NAME/data`, NAME being
// the program file's name (PREFIX/share/game/data for PREFIX/bin/game).
std::filesystem::path installed_data_folder(const std::filesystem::path& program_path, const std::string& installed);

// Where data files are looked for, in order: `data` beside the program, the
// program's own folder, the installed data folder, the current directory.
std::vector<std::filesystem::path> data_search_path(const std::filesystem::path& program_path, const std::string& installed);

// Drive C: of a program that names no data files: `data` beside it, else its
// installed data folder, the first that exists; else the current directory.
std::filesystem::path default_data_folder(const std::filesystem::path& program_path, const std::string& installed);

struct DataChoice {
    std::filesystem::path folder;       // the first holding every file, else the one holding most
    std::vector<std::string> missing;   // files it lacks
};

// Picks the folder among `folders` (names matched without regard to case, as
// drive C: matches them); with none holding any file, the last folder.
DataChoice choose_data_folder(const std::vector<std::filesystem::path>& folders, const std::vector<std::string>& files);

// "NAME not found (looked in A, B)", one line per missing file.
std::vector<std::string> missing_messages(const DataChoice& choice, const std::vector<std::filesystem::path>& folders);

}  // namespace twl_run
