/*
 * Checks how a dropped file, sent as a data URL with a name, is turned into a file in a temporary
 * folder of the program. Some tests go through the "save_temp_import" command and look at the disk
 * afterwards, others call the name and size helpers directly. The tests of the command first build
 * a TempRoot, which must exist before the call because the command's folder is expected under
 * TMPDIR. Refusals are checked twice: by their message, and by the folder that must have stayed
 * empty.
 */
#include "commands/allegati_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "command_test_support.h"
#include "file_test_support.h"
#include "files/content_file.h"
#include "files/import_temporaneo.h"
#include "foglio/foglio.h"
#include "text/base64.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;

// The temporary folder of this process pointed at a folder of the test, put back afterwards.
struct TempRoot {
    // Declared first because `root` is built from its `dir`, and members are initialised in the
    // order of declaration.
    Backend b;
    fs::path root = b.dir / "tmp";
    // Empty when TMPDIR was not set at all, which the destructor must tell apart from a value that
    // was set to nothing.
    std::optional<std::string> before;
    TempRoot() {
        // Copied into a string at once: the pointer from getenv may no longer be valid after the
        // setenv below.
        if (const char* v = std::getenv("TMPDIR")) before = v;
        fs::create_directories(root);
        ::setenv("TMPDIR", root.c_str(), 1);
    }
    ~TempRoot() {
        if (before)
            ::setenv("TMPDIR", before->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    fs::path folder() const { return root / "tarvomelin-import"; }
    Answer save(const std::string& data_url, const std::string& filename) {
        return b.call("save_temp_import",
                      Json{{"dataUrl", data_url}, {"filename", filename}}.dump());
    }
};

TEST(SaveTempImport, WritesTheDroppedFileIntoTheUsersOwnFolder) {
    TempRoot t;
    // A folder of ours left open to others is closed before the file goes in.
    fs::create_directory(t.folder());
    fs::permissions(t.folder(), fs::perms::all);
    // The length is given because the text holds a zero byte: counted as a C string it would end
    // after 12 bytes, and the last two would never be tested.
    const std::string bytes("PK\x03\x04 binary \x00\xFF", 14);
    const Answer a = t.save("data:application/vnd.ms-excel;base64," + base64_encode(bytes),
                            "C:\\Dati\\listino 2025.xlsx");
    ASSERT_TRUE(a.ok) << a.body;
    const fs::path written = t.folder() / "listino 2025.xlsx";
    EXPECT_EQ(Json::parse(a.body), written.string());
    EXPECT_EQ(read_file(written), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(t.folder().c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The same name again replaces the file; a text without a comma is all Base64.
    const Answer again = t.save(base64_encode("nuovo"), "/home/u/listino 2025.xlsx");
    ASSERT_TRUE(again.ok) << again.body;
    EXPECT_EQ(read_file(written), "nuovo");
    // One entry after two saves: the second left neither a numbered copy nor a partial file beside
    // the first.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.folder()), fs::directory_iterator()), 1);
}

TEST(SaveTempImport, NamesThatLeaveNothingUsableBecomePrezzario) {
    const struct {
        const char* given;
        const char* name;
    } cases[] = {
        {"", "prezzario"},
        {".", "prezzario"},
        {"..", "prezzario"},
        {"a/..", "prezzario"},
        {"C:\\Dati\\", "prezzario"},
        {"\x01\x1F\x7F", "prezzario"},
        {"li\tst\x7Fino\xC2\x85.csv", "listino.csv"},  // controls out, U+0085 included
        {" spazi .csv ", " spazi .csv "},              // not trimmed
        {"caff\xC3\xA8.ods", "caff\xC3\xA8.ods"},
    };
    for (const auto& c : cases) EXPECT_EQ(nome_file_import(c.given), c.name) << c.given;

    TempRoot t;
    // The same rule through the command: ".." joined to the folder as it stands would name its
    // parent.
    const Answer a = t.save("data:text/csv;base64," + base64_encode("x"), "..");
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(Json::parse(a.body), (t.folder() / "prezzario").string());
}

TEST(SaveTempImport, DataUrlBytesAreBoundedBeforeDecoding) {
    constexpr std::uintmax_t mib = 1024 * 1024;
    const std::string one_mib(mib, 'x');
    // Exactly at the limit is still accepted. With padding, this text and the one for a byte more
    // are both 1398104 characters long (349526 groups of four), so only the final "=" signs tell
    // them apart.
    const auto read = bytes_data_url("data:text/csv;base64," + base64_encode(one_mib), mib);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, one_mib);
    // One byte over: refused by its size alone, also when the text would not even decode.
    const auto over = bytes_data_url("data:;base64," + base64_encode(one_mib + "y"), mib);
    ASSERT_FALSE(over);
    EXPECT_EQ(format_app_error(over.error()), "errore I/O: il file supera i 1 MiB");
    // Without a comma the whole text is taken as Base64; its 2 MiB of characters would stand for
    // 1.5 MiB. The Io kind shows that the size was judged before the invalid characters.
    const auto bad_over = bytes_data_url(std::string(2 * mib, '?'), mib);
    ASSERT_FALSE(bad_over);
    EXPECT_EQ(bad_over.error().kind, ErrorKind::Io);
    // The limit of the command is the imports' own.
    EXPECT_EQ(testo_oltre_limite(kLimiteFileFoglio), "il file supera i 256 MiB");
}

TEST(SaveTempImport, RefusesBadBase64AndAFolderNotItsOwn) {
    TempRoot t;
    const std::string bad = t.b.error(
        "save_temp_import", R"({"dataUrl":"data:text/csv;base64,QUJD?","filename":"a.csv"})");
    // Only the start is compared, since the rest is the decoder's own detail; rfind from position
    // 0 is a "starts with".
    EXPECT_EQ(bad.rfind("errore: base64 non valido: ", 0), 0u) << bad;
    EXPECT_EQ(t.b.error("save_temp_import", R"({"dataUrl":"QUJD"})"),
              "invalid args `filename` for command `save_temp_import`: command save_temp_import "
              "missing required key filename");

    // A link planted in place of the folder is not followed.
    const fs::path elsewhere = t.b.dir / "elsewhere";
    fs::create_directories(elsewhere);
    // Throws if the name is already taken, so it also relies on the two refused calls above not
    // having created the folder.
    fs::create_directory_symlink(elsewhere, t.folder());
    const std::string link = t.b.error(
        "save_temp_import", Json{{"dataUrl", base64_encode("x")}, {"filename", "a.csv"}}.dump());
    EXPECT_EQ(link.rfind("errore I/O: cartella temporanea: ", 0), 0u) << link;
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // A folder of another user is not used either.
    fs::remove(t.folder());
    fs::create_directory(t.folder());
    // Only root can give a folder away, so for other users this last case is skipped.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(t.folder().c_str(), 65534, 65534), 0);
        const std::string other =
            t.b.error("save_temp_import",
                      Json{{"dataUrl", base64_encode("x")}, {"filename", "a.csv"}}.dump());
        EXPECT_EQ(other, "errore I/O: cartella temporanea: " + t.folder().string() +
                             " appartiene a un altro utente");
        EXPECT_TRUE(fs::is_empty(t.folder()));
    }
}

}  // namespace
