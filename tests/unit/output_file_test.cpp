#include "files/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string read_back(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folder holds exactly `names`: no temporary file is ever left behind.
void expect_only(const fs::path& folder, std::set<std::string> names) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename());
    EXPECT_EQ(found, names);
}

constexpr Durability kDurabilities[] = {Durability::kFull, Durability::kRegenerable};

TEST(OutputFile, CreatesReplacesAndEmpties) {
    for (const Durability durability : kDurabilities) {
        dbtest::TempDir dir;
        const fs::path file = dir / "computo.docx";
        // New file, a shorter content over a longer one (no old tail), an empty content.
        for (const std::string& bytes :
             {std::string(5000, 'a'), std::string("nuovo"), std::string()}) {
            ASSERT_TRUE(write_output_file(file, bytes, durability)) << bytes.size();
            EXPECT_EQ(read_back(file), bytes);
            expect_only(dir.path(), {"computo.docx"});
        }
        // Bytes of every value, NUL included, go through unchanged.
        std::string all;
        for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
        ASSERT_TRUE(write_output_file(file, all, durability));
        EXPECT_EQ(read_back(file), all);
    }
}

TEST(OutputFile, KeepsThePermissionsOfTheFileItReplaces) {
    dbtest::TempDir dir;
    const fs::path file = dir / "backup.tmelproj";
    { std::ofstream(file) << "vecchio"; }
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(write_output_file(file, "nuovo"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(OutputFile, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
    dbtest::TempDir dir;
    fs::create_directories(dir / "cartella");
    { std::ofstream(dir / "vecchio.xlsx") << "contenuto precedente"; }

    // A folder that does not exist: nothing is created, not even the folder.
    auto missing = write_output_file(dir / "manca" / "file.docx", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::Io);
    EXPECT_FALSE(fs::exists(dir / "manca"));

    // A folder as the target: refused, the folder untouched.
    auto folder = write_output_file(dir / "cartella", "x");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, ErrorKind::Io);
    EXPECT_TRUE(fs::is_directory(dir / "cartella"));
    expect_only(dir.path(), {"cartella", "vecchio.xlsx"});

    // A read-only file (only meaningful where permissions bind: not for root).
    if (::geteuid() != 0) {
        ::chmod((dir / "vecchio.xlsx").c_str(), 0444);
        auto readonly = write_output_file(dir / "vecchio.xlsx", "nuovo");
        ASSERT_FALSE(readonly);
        EXPECT_EQ(readonly.error().kind, ErrorKind::Io);
        EXPECT_EQ(read_back(dir / "vecchio.xlsx"), "contenuto precedente");
        expect_only(dir.path(), {"cartella", "vecchio.xlsx"});
    }
}

// A staged file waits hidden beside its target, which keeps its old bytes until the publish;
// one dropped unpublished, or whose filling fails, leaves nothing behind.
TEST(OutputFile, AStagedFileReplacesTheTargetOnlyWhenPublished) {
    dbtest::TempDir dir;
    const fs::path file = dir / "foto.png";
    { std::ofstream(file) << "vecchia"; }
    const auto fill_with = [](std::string bytes) {
        return [bytes](const OutputSink& sink) { return sink(bytes); };
    };
    {
        Result<StagedOutputFile> dropped = stage_output_file(file, fill_with("scartata"));
        ASSERT_TRUE(dropped);
        EXPECT_EQ(read_back(file), "vecchia");
    }
    expect_only(dir.path(), {"foto.png"});
    auto failed = stage_output_file(file, [](const OutputSink& sink) -> Status {
        TRY(sink("mezza"));
        return fail(AppError::io("disco pieno"));
    });
    ASSERT_FALSE(failed);
    expect_only(dir.path(), {"foto.png"});

    Result<StagedOutputFile> staged = stage_output_file(file, fill_with("nuova"));
    ASSERT_TRUE(staged);
    StagedOutputFile moved = std::move(*staged);
    EXPECT_EQ(read_back(file), "vecchia");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    ASSERT_TRUE(moved.publish());
    EXPECT_EQ(read_back(file), "nuova");
    expect_only(dir.path(), {"foto.png"});
}

TEST(OutputFile, ARegenerableDocumentStagedWhereThereWasNoneReplacesOneThatAppearedWhole) {
    // Staged with no file at the target, its bytes not yet synced; a file put there meanwhile is
    // replaced only after they are, and by the whole new content.
    dbtest::TempDir dir;
    const fs::path file = dir / "libretto.pdf";
    const std::string bytes(70000, 'p');
    Result<StagedOutputFile> staged = stage_output_file(
        file, [&](const OutputSink& sink) { return sink(bytes); }, Durability::kRegenerable);
    ASSERT_TRUE(staged);
    { std::ofstream(file) << "aperto da un altro"; }
    ASSERT_TRUE(staged->publish());
    EXPECT_EQ(read_back(file), bytes);
    expect_only(dir.path(), {"libretto.pdf"});
}

TEST(OutputFile, AWriteThatFailsHalfWayKeepsTheOldFileWhole) {
    for (const Durability durability : kDurabilities) {
        // A file-size limit makes the write fail after the first bytes, as a full disk would.
        dbtest::TempDir dir;
        const fs::path file = dir / "backup.tmelproj";
        { std::ofstream(file) << "contenuto precedente"; }
        struct rlimit old_limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_limit;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        auto result = write_output_file(file, std::string(100000, 'x'), durability);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ErrorKind::Io);
        EXPECT_EQ(read_back(file), "contenuto precedente");
        expect_only(dir.path(), {"backup.tmelproj"});
    }
}

}  // namespace
