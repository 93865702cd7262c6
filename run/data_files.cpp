/*
 * Picks the host folder that holds a program's data files. data_search_path lists the candidate
 * folders in order, choose_data_folder scores each by how many wanted names it holds, and
 * missing_messages words what the chosen one lacks. default_data_folder serves a program without
 * such a list and goes by existence alone. Nothing is kept between calls, and folders that cannot
 * be read count as holding nothing more.
 */
#include "run/data_files.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace twl_run {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The names of the regular files in a folder, in lower case; none when the
// folder cannot be read.
std::set<std::string> file_names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    // increment(ec) reports a failure where ++ would throw; the loop then ends with the names read
    // so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) names.insert(lower(it->path().filename().string()));
    return names;
}

}  // namespace

fs::path installed_data_folder(const fs::path& program_path, const std::string& installed) {
    // For /usr/bin/game and an empty `installed` this gives /usr/bin/../share/game/data,
    // normalised to /usr/share/game/data. An absolute `installed` replaces the program's folder
    // altogether.
    fs::path relative = installed.empty() ? fs::path("..") / "share" / program_path.filename() / "data" : fs::path(installed);
    return (program_path.parent_path() / relative).lexically_normal();
}

std::vector<fs::path> data_search_path(const fs::path& program_path, const std::string& installed) {
    fs::path dir = program_path.parent_path();
    std::vector<fs::path> folders;
    if (!dir.empty()) {
        folders.push_back(dir / "data");
        folders.push_back(dir);
        folders.push_back(installed_data_folder(program_path, installed));
    }
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    folders.push_back(ec ? fs::path(".") : here);
    return folders;
}

fs::path default_data_folder(const fs::path& program_path, const std::string& installed) {
    if (program_path.parent_path().empty()) return ".";
    std::error_code ec;
    for (const fs::path& folder : {program_path.parent_path() / "data", installed_data_folder(program_path, installed)})
        if (fs::is_directory(folder, ec)) return folder;
    return ".";
}

DataChoice choose_data_folder(const std::vector<fs::path>& folders, const std::vector<std::string>& files) {
    DataChoice best;
    size_t best_found = 0;
    for (const fs::path& folder : folders) {
        std::set<std::string> names = file_names(folder);
        std::vector<std::string> missing;
        for (const std::string& f : files)
            if (!names.count(lower(f))) missing.push_back(f);
        size_t found = files.size() - missing.size();
        // The first folder is taken even with nothing found; a later one must hold strictly more,
        // so ties go to the earlier: counts 1, 2, 2 pick the second.
        if (best.folder.empty() || found > best_found) {
            best = {folder, missing};
            best_found = found;
        }
        if (missing.empty()) break;
    }
    // Only the folder changes here: best.missing already names every file.
    if (best_found == 0 && !files.empty() && !folders.empty()) best.folder = folders.back();
    return best;
}

std::vector<std::string> missing_messages(const DataChoice& choice, const std::vector<fs::path>& folders) {
    std::string where;
    for (const fs::path& f : folders) where += (where.empty() ? "" : ", ") + f.string();
    std::vector<std::string> lines;
    for (const std::string& name : choice.missing) lines.push_back(name + " not found (looked in " + where + ")");
    return lines;
}

}  // namespace twl_run
