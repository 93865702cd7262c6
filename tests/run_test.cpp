// TWLrun's choice of the folder that becomes drive C:.
#include <gtest/gtest.h>

#include <fstream>

#include "run/data_files.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DataFiles, FirstFolderHoldingEveryFileElseTheOneHoldingMost) {
    TempDir tmp;
    const fs::path a = tmp.path / "a", b = tmp.path / "b", c = tmp.path / "c", none = tmp.path / "none";
    for (const fs::path& p : {a, b, c}) fs::create_directories(p);
    std::ofstream(a / "one.dat");
    std::ofstream(b / "ONE.DAT");  // matched without regard to case
    std::ofstream(b / "two.dat");
    std::ofstream(c / "one.dat");
    std::ofstream(c / "two.dat");
    struct Case {
        std::vector<fs::path> folders;
        std::vector<std::string> files;
        fs::path folder;
        std::vector<std::string> missing;
    } cases[] = {
        {{a, b, c}, {"one.dat", "two.dat"}, b, {}},             // b is the first with both
        {{c, b}, {"one.dat", "two.dat"}, c, {}},
        {{none, a, b}, {"one.dat", "two.dat"}, b, {}},          // a folder that does not exist is passed over
        {{a, b}, {"one.dat", "two.dat", "three.dat"}, b, {"three.dat"}},  // most files
        {{b, c}, {"two.dat", "three.dat"}, b, {"three.dat"}},   // a tie goes to the earlier
        {{a, none}, {"three.dat"}, none, {"three.dat"}},        // none anywhere: the last folder
        {{a, b}, {}, a, {}},
    };
    for (const Case& t : cases) {
        twl_run::DataChoice got = twl_run::choose_data_folder(t.folders, t.files);
        EXPECT_EQ(got.folder, t.folder) << t.folders.size() << " folders, " << t.files.size() << " files";
        EXPECT_EQ(got.missing, t.missing) << got.folder;
    }
}

TEST(DataFiles, SearchOrderAndMessages) {
    std::vector<fs::path> path = twl_run::data_search_path("/opt/game/bin/game", "../share/game/data");
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[0], "/opt/game/bin/data");
    EXPECT_EQ(path[1], "/opt/game/bin");
    EXPECT_EQ(path[2], "/opt/game/share/game/data");
    EXPECT_EQ(path[3], fs::current_path());
    EXPECT_EQ(twl_run::data_search_path("/opt/game/bin/game", "").size(), 3u);

    twl_run::DataChoice choice{"/x", {"a.bmp", "b.fnt"}};
    EXPECT_EQ(twl_run::missing_messages(choice, {"/x", "/y"}),
              (std::vector<std::string>{"a.bmp not found (looked in /x, /y)", "b.fnt not found (looked in /x, /y)"}));
}

}  // namespace
