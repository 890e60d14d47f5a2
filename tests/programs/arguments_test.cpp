/*
 * Checks how wildcard arguments become file names, against real files in a temporary folder. Each
 * test makes that folder the current one, fills it with small files and compares the list that
 * expand_arguments leaves behind with the names expected. The expand helper builds the argv-style
 * array the function works on and turns the result back into strings. The last test drives the
 * search beneath it directly, through first_match and next_match. The current folder belongs to
 * the whole process, so these tests must not run side by side in threads.
 */
#include "modlib/arguments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "helpers/test_files.h"

namespace {

class Arguments : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
    }
    // Leaves the temporary folder before folder_ is destroyed, which happens after TearDown.
    void TearDown() override { std::filesystem::current_path(previous_); }

    // The file gets one byte and is closed at the end of the statement. The folder in the name
    // must exist already: a failed open goes unnoticed here.
    static void touch(const std::string& name) { std::ofstream(name).put('x'); }

    // The list expand_arguments makes of the program name and the given arguments.
    static std::vector<std::string> expand(std::vector<std::string> arguments,
                                           unsigned attributes = MATCH_ORDINARY_FILES) {
        // Inserted before the pointers are taken, as the insertion moves the strings. From then on
        // arguments must not change, since list points into its text.
        arguments.insert(arguments.begin(), "program");
        std::vector<char*> list;
        for (std::string& argument : arguments) list.push_back(argument.data());
        // The closing null is not part of the count, as with argv.
        list.push_back(nullptr);
        int count = static_cast<int>(arguments.size());
        char** expanded = list.data();
        expand_arguments(count, expanded, attributes);
        EXPECT_EQ(expanded[0], list[0]);  // entry 0 stays the program's own
        EXPECT_EQ(expanded[count], nullptr);
        return {expanded + 1, expanded + count};
    }

    TempDir folder_;
    std::filesystem::path previous_;
};

// The pattern has to cover the whole name, so B.S3M.bak stays out. Two patterns that both match
// A.S3M give it twice: nothing is merged or sorted across arguments.
TEST_F(Arguments, MatchesAreSortedWithinTheirArgumentOnly) {
    for (const char* name : {"C.S3M", "A.S3M", "B.S3M.bak"}) touch(name);
    EXPECT_EQ(expand({"A.MOD", "*.S3M", "B.XM"}),
              (std::vector<std::string>{"A.MOD", "A.S3M", "C.S3M", "B.XM"}));
    EXPECT_EQ(expand({"?.S3M", "A*"}), (std::vector<std::string>{"A.S3M", "C.S3M", "A.S3M"}));
}

TEST_F(Arguments, PatternsKeepTheirDirectoryInFront) {
    std::filesystem::create_directories("mods/deep");
    for (const char* name : {"mods/b.mod", "mods/a.mod", "mods/deep/c.mod"}) touch(name);
    EXPECT_EQ(expand({"mods/*.mod"}), (std::vector<std::string>{"mods/a.mod", "mods/b.mod"}));
    const std::string absolute = (folder_.path() / "mods").string();
    EXPECT_EQ(expand({absolute + "/?.mod"}),
              (std::vector<std::string>{absolute + "/a.mod", absolute + "/b.mod"}));
    EXPECT_EQ(expand({"./mods/deep/*"}), (std::vector<std::string>{"./mods/deep/c.mod"}));
}

// A link to a plain file counts as one. Matching respects case, and capitals sort before small
// letters. The pipe stays out even when hidden files and directories are let in.
TEST_F(Arguments, OnlyOrdinaryVisibleFilesMatch) {
    touch("song.mod");
    touch(".hidden.mod");
    std::filesystem::create_directory("folder.mod");
    ASSERT_EQ(mkfifo("pipe.mod", 0600), 0);
    std::filesystem::create_symlink("song.mod", "link.mod");
    touch("LOUD.MOD");
    EXPECT_EQ(expand({"*.mod"}), (std::vector<std::string>{"link.mod", "song.mod"}));
    EXPECT_EQ(expand({"*"}), (std::vector<std::string>{"LOUD.MOD", "link.mod", "song.mod"}));
    EXPECT_EQ(expand({"*.mod"}, MATCH_HIDDEN | MATCH_DIRECTORY),
              (std::vector<std::string>{".hidden.mod", "folder.mod", "link.mod", "song.mod"}));
}

// Brackets are no wildcard: "[x].mod" stays as it is although x.mod exists.
TEST_F(Arguments, UnmatchedPatternsAndPlainNamesStayAsTyped) {
    touch("x.mod");
    EXPECT_EQ(
        expand({"*.xm", "missing.mod", "nowhere/*.mod", "x.mod", "[x].mod"}),
        (std::vector<std::string>{"*.xm", "missing.mod", "nowhere/*.mod", "x.mod", "[x].mod"}));
    EXPECT_EQ(expand({}), std::vector<std::string>{});
}

TEST_F(Arguments, SearchGivesEachMatchOnce) {
    for (const char* name : {"one.mod", "two.mod", "three.s3m"}) touch(name);
    std::vector<std::string> found;
    for (const char* match = first_match("*.mod", MATCH_ORDINARY_FILES); match != nullptr;
         match = next_match()) {
        // Copies the name before next_match goes on with the search.
        found.emplace_back(match);
    }
    // The order of the search is left open; the test asks for the set of names.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"one.mod", "two.mod"}));
    EXPECT_EQ(next_match(), nullptr);
    EXPECT_EQ(first_match("*.xm", MATCH_ORDINARY_FILES), nullptr);
}

}  // namespace
