// What a run killed while it wrote files leaves behind: the program's own temporary files in
// the folders it writes are removed, and nothing else, however close its name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archivio/temporanei.h"
#include "db_test_support.h"
#include "file_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(Temporanei, OnlyTheProgramsOwnStaleTemporaryFilesGo) {
    dbtest::TempDir dir;
    const fs::path data = dir / "data";
    const fs::path docs = dir / "docs";
    const fs::path copies = docs / "Tarvomelin" / "Copie di sicurezza";
    const auto started = std::chrono::system_clock::now();
    const auto before = fs::file_time_type::clock::now() - std::chrono::hours(1);

    const std::vector<fs::path> stale = {
        data / "images" / ".foto.png.tmp-0a1b2c3d",
        data / "allegati" / ".allegato-grande-1.pdf.tmp-deadbeef",
        data / ".tarvomelin.sqlite.tmp-00000000",
        data / "tarvomelin.sqlite.seed-4242.tmp",
        copies / ".prima-del-ripristino.tmelarchivio.in-corso",
        copies / ".archivio-2026-01-01-0000.tmelarchivio.tmp-12345678",
        copies / ".archivio-2026-01-01-0000.tmelarchivio.righe-in-corso",
        copies / "contenuti" / ".f.png.tmp-ffffffff",
    };
    const std::vector<fs::path> kept = {
        data / "images" / "foto.png.tmp-0a1b2c3d",    // not hidden
        data / "images" / ".foto.png.tmp-0A1B2C3D",   // not our digits
        data / "images" / ".foto.png.tmp-0a1b2c3",    // seven of them
        data / "images" / ".foto.png.tmp-0a1b2c3d0",  // nine of them
        data / "images" / ".tmp-0a1b2c3d",            // no name before
        data / "allegati" / ".mio.in-corso",          // a name close to ours
        data / "webview" / ".x.tmp-0a1b2c3d",         // a folder the sweep does not read
        docs / ".relazione.docx.tmp-0a1b2c3d",        // the user's own Documents
        data / "tarvomelin.sqlite.seed-abc.tmp",
    };
    for (const fs::path& p : stale) filetest::write_file(p, "x");
    for (const fs::path& p : kept) filetest::write_file(p, "x");
    for (const fs::path& p : stale) fs::last_write_time(p, before);
    for (const fs::path& p : kept) fs::last_write_time(p, before);
    // Written since the start (a command writing it now), a folder and a link of our names.
    const fs::path fresh = data / "images" / ".nuova.png.tmp-01234567";
    filetest::write_file(fresh, "x");
    fs::last_write_time(fresh, fs::file_time_type::clock::now() + std::chrono::minutes(1));
    const fs::path folder = data / "allegati" / ".cartella.tmp-01234567";
    fs::create_directories(folder / "dentro");
    const fs::path link = data / "images" / ".link.png.tmp-01234567";
    fs::create_symlink(data / "images" / "foto.png.tmp-0a1b2c3d", link);

    EXPECT_EQ(remove_stale_temporaries(data, docs, started), stale.size());
    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(folder / "dentro"));
    EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
