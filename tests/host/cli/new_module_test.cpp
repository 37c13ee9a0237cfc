// velk new-module: writes a project into a new or empty folder, and refuses
// in one line, writing nothing, a folder that holds anything or a name that
// is no C identifier or would clash with CMake's, CTest's or the kit's own
// targets. (The install test builds what it writes.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator yields entries in no set order. Both tests compare the whole
// list, so an extra file fails them just as a missing one does.
std::vector<std::string> names_in(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VelkNewModule, WritesTheProjectOfEachLanguage) {
    ScratchDirectory scratch;
    // The folder as given, the options; the folder, name, source and
    // language written.
    struct Case {
        // Kept apart from `folder` because a path may be given with a trailing slash: the
        // filename() of "walkpp/" is empty, while that of "walkpp" gives the name the README check
        // needs.
        std::string given;
        std::vector<std::string> options;
        std::string folder, name, source, language;
    } cases[] = {
        {"walk", {"--language", "c"}, "walk", "walk", "walk.c", "LANGUAGE C"},
        {"walkpp/", {}, "walkpp", "walkpp", "walkpp.cpp", "LANGUAGE CXX"},
        {"deep/er",
         {"--name", "_probe2", "--language", "c++"},
         "deep/er",
         "_probe2",
         "_probe2.cpp",
         "LANGUAGE CXX"},
    };
    // Only this folder exists beforehand. The command has to make walkpp itself, and for deep/er
    // the parent as well.
    fs::create_directory(scratch.file("walk"));  // an empty folder will do
    for (const Case &each : cases) {
        std::vector<std::string> args = {"new-module", scratch.file(each.given)};
        args.insert(args.end(), each.options.begin(), each.options.end());
        VelkRun run = run_velk(args);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        fs::path folder = scratch.file(each.folder);
        // The expected list is in byte order, where capitals come before '_' and small letters, so
        // the source file stands last. A new case whose name starts with a capital could need
        // another order.
        EXPECT_EQ(names_in(folder),
                  (std::vector<std::string>{"CMakeLists.txt", "README.md", each.source}));
        std::string cmake = read_text_file((folder / "CMakeLists.txt").string());
        // For the first case this looks for "velk_add_module(walk SOURCES walk.c UNMETERED
        // LANGUAGE C)". The closing bracket matters: without it "LANGUAGE C" would also match
        // "LANGUAGE CXX".
        EXPECT_NE(cmake.find("velk_add_module(" + each.name + " SOURCES " + each.source +
                             " UNMETERED " + each.language + ")"),
                  std::string::npos)
            << cmake;
        std::string solver = read_text_file((folder / each.source).string());
        EXPECT_NE(solver.find(each.name + ": WalkSAT."), std::string::npos);
        // This holds for the whole source, so the written solver can have no '@' at all, not even
        // in a comment.
        EXPECT_EQ(solver.find('@'), std::string::npos) << "a marker left unfilled";
        std::string readme = read_text_file((folder / "README.md").string());
        // The path starts with the folder's last part, not with the module's name: deep/er with
        // the name _probe2 gives "er/build/_probe2.so".
        EXPECT_NE(readme.find("velk check-module " + fs::path(each.folder).filename().string() +
                              "/build/" + each.name + ".so"),
                  std::string::npos)
            << readme;
    }
}

TEST(VelkNewModule, RefusesAFolderInUseOrANameUnfitForTheProject) {
    ScratchDirectory scratch;
    std::string used = scratch.file("used");
    fs::create_directory(used);
    scratch.write("used/notes.txt", "mine\n");
    std::string file = scratch.write("plain", "a file\n");
    struct Case {
        // Cases without --name are judged by the folder's last part, which is how my-walk and test
        // come to be refused.
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{used}, "exists and is not an empty folder"},
        {{file}, "exists and is not an empty folder"},
        {{scratch.file("fresh"), "--name", "9lives"}, "'9lives' is not a C identifier"},
        {{scratch.file("fresh"), "--name", "a-b"}, "'a-b' is not a C identifier"},
        {{scratch.file("fresh"), "--name", ""}, "'' is not a C identifier"},
        {{scratch.file("my-walk")}, "'my-walk' is not a C identifier"},
        {{scratch.file("test")}, "'test' is one of CMake's own targets"},
        {{scratch.file("fresh"), "--name", "Nightly"}, "'Nightly' is one of CTest's own targets"},
        {{scratch.file("fresh"), "--name", "velk_kit_metered"}, "starts with velk_"},
        {{scratch.file("fresh"), "--language", "rust"}, "--language"},
    };
    for (const Case &each : cases) {
        std::vector<std::string> args = {"new-module"};
        args.insert(args.end(), each.args.begin(), each.args.end());
        VelkRun run = run_velk(args);
        EXPECT_EQ(run.exit_status, 1) << each.said;
        EXPECT_NE(run.err.find(each.said), std::string::npos) << run.err;
        // One newline in all of standard error means the refusal is a single, finished line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Checked after all the cases, since several share the folder "fresh": a refusal that still
    // created it shows up here, though not which case did it.
    EXPECT_EQ(names_in(used), std::vector<std::string>{"notes.txt"});
    EXPECT_FALSE(fs::exists(scratch.file("fresh")));
    EXPECT_FALSE(fs::exists(scratch.file("my-walk")));
    EXPECT_FALSE(fs::exists(scratch.file("test")));
}

}  // namespace
}  // namespace velk::testing
