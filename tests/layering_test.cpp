// The tree's layering, read from the sources themselves: the platform includes nothing of the
// game, the game's folders include the platform and each other but never the scene's content
// or the mains, and content/ never reaches into app/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace rw {
namespace {

namespace fs = std::filesystem;

// The folders the files of `folder` include, by the first part of each quoted include.
std::set<std::string> IncludedFolders(const fs::path& folder, std::vector<std::string>& where) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include \"", 0) != 0) continue;
            const std::string target = line.substr(10, line.find('"', 10) - 10);
            const auto slash = target.find('/');
            if (slash == std::string::npos) continue;
            const std::string top = target.substr(0, slash);
            if (found.insert(top).second)
                where.push_back(entry.path().lexically_relative(ROLLWAY_SOURCE_DIR).string() +
                                " includes " + target);
        }
    }
    return found;
}

TEST(Layering, EachFolderIncludesOnlyWhatItMay) {
    const std::set<std::string> game = {"run",  "track", "pickups", "scoring",  "ui",
                                        "shop", "ads",   "effects", "devtools", "replay"};
    std::set<std::string> gameAndPlatform = game;
    gameAndPlatform.insert("platform");
    std::set<std::string> content = gameAndPlatform;
    content.insert("content");
    struct Case {
        std::string folder;
        std::set<std::string> allowed;
    };
    std::vector<Case> cases = {{"platform", {"platform"}}, {"content", content}};
    for (const std::string& folder : game) cases.push_back({folder, gameAndPlatform});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<std::string> where;
        for (const std::string& top :
             IncludedFolders(fs::path(ROLLWAY_SOURCE_DIR) / c.folder, where))
            EXPECT_TRUE(c.allowed.count(top)) << top << " is out of reach; first seen where\n"
                                              << ::testing::PrintToString(where);
    }
}

// The platform's backends are reached only through the contract: the two mains choose one, the
// backends may build on each other, and nothing else (the host loop included) names one.
TEST(Layering, OnlyTheMainsChooseABackend) {
    const fs::path root = ROLLWAY_SOURCE_DIR;
    const std::set<std::string> mains = {"app/Game.cpp", "app/Window.cpp", "app/web/WebMain.cpp"};
    std::vector<std::string> strays;
    for (const char* folder : {"app", "content", "platform", "run", "track", "pickups", "scoring",
                               "ui", "shop", "ads", "effects", "devtools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string file = entry.path().lexically_relative(root).generic_string();
            if (mains.count(file) || file.rfind("platform/backend/", 0) == 0) continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("#include \"platform/backend/", 0) == 0)
                    strays.push_back(file + ": " + line);
        }
    }
    EXPECT_TRUE(strays.empty()) << ::testing::PrintToString(strays);
}

}  // namespace
}  // namespace rw
