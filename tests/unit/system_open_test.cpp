#include "files/system_open.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "db_test_support.h"
#include "file_test_support.h"

namespace {

namespace fs = std::filesystem;
using filetest::read_file;

// With the test switch nothing is launched: what would go to the system is one line of the log,
// after the same checks as without it.
TEST(SystemOpen, TheTestSwitchLogsInsteadOfLaunching) {
    dbtest::TempDir dir;
    const fs::path log = dir / "open.log";
    const fs::path file = dir / "a b.pdf";
    std::ofstream(file) << "x";
    ::setenv("TARVOMELIN_TEST_OPEN_LOG", log.c_str(), 1);

    EXPECT_TRUE(open_path(file));
    EXPECT_TRUE(reveal_path(dir.path()));
    EXPECT_TRUE(open_external_url("https://example.org/a?b=1"));
    EXPECT_TRUE(open_with_system("file://" + dir.path().string() + "/a%20b.pdf"));
    EXPECT_FALSE(open_external_url("file:///etc/passwd"));
    EXPECT_FALSE(open_path(dir / "manca.pdf"));
    EXPECT_FALSE(open_path("relativo.pdf"));
    ::unsetenv("TARVOMELIN_TEST_OPEN_LOG");

    EXPECT_EQ(read_file(log), file.string() + "\n" + dir.path().string() + "\n" +
                                  "https://example.org/a?b=1\n" + file.string() + "\n");
}

}  // namespace
