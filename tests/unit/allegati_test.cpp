/*
 * Exercises the commands for attachments and pictures from end to end: a call goes in, and the
 * answer, the database rows and the files on disk are compared with what is expected. Content is
 * stored under the SHA-256 of its bytes plus an extension, so equal content shares one file, and
 * much of what follows checks when that file is written, reused or removed. Each test builds its
 * own AllegatiFixture, whose folders and environment it works in. Opening an attachment is
 * observed through a log file, where the path of each opened copy appears.
 */
#include "commands/allegati.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "backup/content_folders.h"
#include "command_test_support.h"
#include "env_test_support.h"
#include "file_test_support.h"
#include "text/base64.h"
#include "text/digest.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;
using filetest::write_file;

// A file of `size` bytes that takes no space on the disk.
void sparse_file(const fs::path& path, std::uintmax_t size) {
    // The file must exist before it can be resized; growing it from empty leaves a hole that reads
    // as zeros.
    write_file(path, "");
    fs::resize_file(path, size);
}

// A missing folder counts as empty, because iterating it would throw and some tests look before
// anything has been stored. Only direct entries are counted, subfolders included.
std::size_t files_in(const fs::path& dir) {
    if (!fs::exists(dir)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A back end with two projects, a folder of source files, and the opener's log in place of the
// user's programs (the temporary folder points inside the test too).
struct AllegatiFixture {
    // The order of these members matters: the paths are built from `b.dir`, and the two
    // environment values from the paths, so each must come after what it reads.
    Backend b;
    fs::path src = b.dir / "src";
    fs::path tmp = b.dir / "tmp";
    fs::path log = b.dir / "open.log";
    envtest::ScopedEnv tmpdir{"TMPDIR", tmp.string()};
    envtest::ScopedEnv open_log{"TARVOMELIN_TEST_OPEN_LOG", log.string()};
    AllegatiFixture() {
        fs::create_directories(tmp);
        // Both projects have to be in the database before any test adds to them, since an
        // attachment to an unknown project is refused.
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t'),"
            "('q','Q','t','t')");
    }
    fs::path store() const { return b.dir / "data" / "allegati"; }
    fs::path images() const { return b.dir / "data" / "images"; }
    Json add(const std::string& project, const fs::path& path) {
        return b.ok_json("add_allegato",
                         Json{{"projectId", project}, {"srcPath", path.string()}}.dump());
    }
    std::string add_error(const fs::path& path) {
        return b.error("add_allegato", Json{{"projectId", "p"}, {"srcPath", path.string()}}.dump());
    }
    // Gives the stored name, or the error behind "ERR ", so that one string comparison covers both
    // outcomes and a refusal can't pass for a name.
    std::string save_image(const std::string& data_url) {
        const Answer a = b.call("save_image", Json{{"dataUrl", data_url}}.dump());
        return a.ok ? Json::parse(a.body).get<std::string>() : "ERR " + a.body;
    }
    std::string read_image(const std::string& name) {
        const Answer a = b.call("read_image", Json{{"name", name}}.dump());
        return a.ok ? Json::parse(a.body).get<std::string>() : "ERR " + a.body;
    }
};

// The suffix is what follows the last dot, in lower case and without characters such as "-":
// "foto.jp-g" gives ".jpg". A dot at the very start begins no extension, so ".profilo" has none.
// The display name keeps its spelling and loses only the folders.
TEST(Allegati, StoredNamesFollowTheSourcesExtension) {
    AllegatiFixture f;
    const std::string digest = sha256_hex("contenuto");
    const struct {
        const char* source;
        const char* stored_suffix;
        const char* nome;
    } cases[] = {
        {"Offerta.PDF", ".pdf", "Offerta.PDF"}, {"rilievo.tar.gz", ".gz", "rilievo.tar.gz"},
        {"relazione", "", "relazione"},         {".profilo", "", ".profilo"},
        {"foto.jp-g", ".jpg", "foto.jp-g"},     {"C:\\Documenti\\foto 1.jpg", ".jpg", "foto 1.jpg"},
    };
    for (const auto& c : cases) {
        // On Linux a backslash is an ordinary character, so the "C:\\Documenti\\" case creates a
        // single file with that whole name directly in the source folder.
        const fs::path path = f.src / c.source;
        write_file(path, "contenuto");
        const Json a = f.add("p", path);
        EXPECT_EQ(a["file"], digest + c.stored_suffix) << c.source;
        EXPECT_EQ(a["nome"], c.nome) << c.source;
    }
    // Equal content under three extensions ("pdf", "gz", "jpg") and none: four stored files.
    EXPECT_EQ(files_in(f.store()), 4u);
}

TEST(Allegati, RecordPositionsAndTheSharedFileLifecycle) {
    AllegatiFixture f;
    const fs::path path = f.src / "verbale.pdf";
    write_file(path, "%PDF-1.7 verbale");
    const Json first = f.add("p", path);
    // The whole record is compared, so an added or missing field fails too. The id and the time
    // are taken from the answer because they change with each run; the size is the 16 bytes of the
    // text above.
    EXPECT_EQ(first.dump(), Json({{"id", first["id"]},
                                  {"projectId", "p"},
                                  {"nome", "verbale.pdf"},
                                  {"file", sha256_hex("%PDF-1.7 verbale") + ".pdf"},
                                  {"dimensione", 16},
                                  {"categoria", ""},
                                  {"note", ""},
                                  {"voce", ""},
                                  {"posizione", 0},
                                  {"createdAt", first["createdAt"]}})
                                .dump());
    EXPECT_EQ(first["createdAt"].get<std::string>().size(), 20u);  // 2026-12-14T01:02:03Z
    const Json second = f.add("p", path);
    const Json other = f.add("q", path);
    // Positions start at 0 and are counted within a project: the second attachment of "p" gets 1,
    // while the first of "q" gets 0 although it is the third added.
    EXPECT_EQ(second["posizione"], 1);
    EXPECT_EQ(other["posizione"], 0);
    EXPECT_EQ(second["file"], first["file"]);
    EXPECT_EQ(files_in(f.store()), 1u);
    EXPECT_EQ(f.b.ok_json("list_allegati", R"({"projectId":"p"})").size(), 2u);

    const fs::path stored = f.store() / first["file"].get<std::string>();
    // Only the row goes: the first attachment and the one of "q" still refer to the same stored
    // file.
    f.b.ok("delete_allegato", Json{{"id", second["id"]}}.dump());
    EXPECT_TRUE(fs::exists(stored));
    // The position of the last one is taken again by the next.
    const Json third = f.add("p", path);
    EXPECT_EQ(third["posizione"], 1);
    // Deleting an id that doesn't exist succeeds and changes nothing.
    f.b.ok("delete_allegato", R"({"id":"nessuno"})");
    // Even with no row left in "p" the file must stay, because the row of "q" still needs it.
    // Sharing goes across projects, so a check limited to one project would destroy another's
    // attachment.
    for (const Json* a : {&first, &third}) {
        f.b.ok("delete_allegato", Json{{"id", (*a)["id"]}}.dump());
        EXPECT_TRUE(fs::exists(stored));
    }
    f.b.ok("delete_allegato", Json{{"id", other["id"]}}.dump());
    EXPECT_FALSE(fs::exists(stored));
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM allegati"), 0);
}

TEST(Allegati, SourcesThatCannotBeAttachedWriteNothing) {
    AllegatiFixture f;
    const fs::path limit = f.src / "limite.bin";
    const fs::path over = f.src / "enorme.bin";
    // One file exactly at the limit and one a byte over it, to pin down on which side the limit
    // itself falls.
    sparse_file(limit, kMaxContentFileBytes);
    sparse_file(over, kMaxContentFileBytes + 1);
    // The limit is inclusive: 200 * 1024 * 1024 = 209715200 bytes are accepted.
    EXPECT_EQ(f.add("p", limit)["dimensione"], 209715200);
    fs::create_directories(f.src / "cartella");

    EXPECT_EQ(f.add_error(over),
              "errore: il file supera i 200 MB: conviene tenerlo fuori dal progetto e allegare "
              "solo un riferimento");
    EXPECT_EQ(f.add_error(f.src / "cartella"),
              "errore: si possono allegare solo file, non cartelle");
    // Only the start is compared, as the reason after it comes from the failed read.
    EXPECT_EQ(f.add_error(f.src / "manca.pdf").rfind("errore: il file non è leggibile: ", 0), 0u);
    EXPECT_EQ(f.b.error("add_allegato", R"({"projectId":"p","srcPath":"src/limite.bin"})"),
              "errore: percorso non assoluto: src/limite.bin");
    // An unknown project is refused before the content is stored.
    EXPECT_EQ(f.b.error("add_allegato", Json{{"projectId", "x"}, {"srcPath", limit}}.dump()),
              "risorsa non trovata: progetto x");
    // The one row and the one file belong to the attachment of exactly the limit's size, accepted
    // at the start.
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM allegati"), 1);
    EXPECT_EQ(files_in(f.store()), 1u);
}

TEST(Allegati, AStoredFileCutShortIsWrittenAgain) {
    AllegatiFixture f;
    const fs::path path = f.src / "perizia.pdf";
    write_file(path, "perizia completa");
    // The name is worked out from the complete content, so the short file sits exactly where the
    // add will look for its own.
    const fs::path stored = f.store() / (sha256_hex("perizia completa") + ".pdf");
    write_file(stored, "perizia");  // what a crash in the middle of a write would leave
    f.add("p", path);
    // A file with the right name is not enough to skip the write: here it held 7 of the 16 bytes,
    // and every attachment sharing it would have been cut short.
    EXPECT_EQ(read_file(stored), "perizia completa");
}

TEST(Allegati, UpdateCleansTheNameAndStoresTheRest) {
    AllegatiFixture f;
    write_file(f.src / "a.pdf", "a");
    const std::string id = f.add("p", f.src / "a.pdf")["id"];
    // A typed name is a name, not a path: its "/" and "\\" stay.
    const struct {
        // A name of blanks becomes "allegato"; blanks at the ends are trimmed, and control
        // characters are dropped also from the middle, as with the \x01 after "del".
        const char* nome;
        const char* stored;
    } cases[] = {{"  ", "allegato"},
                 {"cartella/verbale.pdf", "cartella/verbale.pdf"},
                 {" \tx.pdf ", "x.pdf"},
                 {"Contratto Rep. n. 1234 del 28/07/2025", "Contratto Rep. n. 1234 del 28/07/2025"},
                 {"Perizia\\2 del\x01 3/5\n", "Perizia\\2 del 3/5"}};
    for (const auto& c : cases) {
        f.b.ok("update_allegato",
               Json{{"id", id}, {"nome", c.nome}, {"categoria", "Perizia"}, {"note", "n"}}.dump());
        EXPECT_EQ(f.b.query_text("SELECT nome FROM allegati"), c.stored) << c.nome;
    }
    // The calls above leave "voce" out, so it is optional; this one gives it. The empty category
    // must replace the "Perizia" stored before, not be taken as "unchanged".
    f.b.ok("update_allegato",
           Json{{"id", id}, {"nome", "v"}, {"categoria", ""}, {"note", ""}, {"voce", "c"}}.dump());
    const Json a = f.b.ok_json("list_allegati", R"({"projectId":"p"})")[0];
    EXPECT_EQ(a["voce"], "c");
    EXPECT_EQ(a["categoria"], "");
    // An unknown id is no error for an update, as for a delete; opening and exporting do refuse
    // it.
    f.b.ok("update_allegato", R"({"id":"nessuno","nome":"x","categoria":"","note":""})");
}

TEST(Allegati, OpenAndExportRefuseWhatTheyCannotFind) {
    AllegatiFixture f;
    write_file(f.src / "a.pdf", "a");
    const Json a = f.add("p", f.src / "a.pdf");
    const std::string id = a["id"];
    const std::string out = (f.b.dir / "copia.pdf").string();
    const auto open = [&](const std::string& which) {
        return f.b.error("open_allegato", Json{{"id", which}}.dump());
    };
    const auto save = [&](const std::string& which) {
        return f.b.error("export_allegato", Json{{"id", which}, {"outPath", out}}.dump());
    };
    EXPECT_EQ(open("nessuno"), "errore: allegato non trovato");
    EXPECT_EQ(save("nessuno"), "errore: allegato non trovato");
    EXPECT_NE(f.b.error("export_allegato", Json{{"id", id}, {"outPath", "copia.pdf"}}.dump())
                  .find("percorso non assoluto"),
              std::string::npos);

    // Hostile stored names: never opened, copied or removed.
    write_file(f.b.dir / "data" / "segreto", "segreto");
    for (const char* hostile : {"../segreto", "a/b", "..\\segreto", ".."}) {
        // No WHERE is needed, as the table holds a single row here. Writing to the database
        // directly gets in names that an add would not produce.
        f.b.exec("UPDATE allegati SET file='" + std::string(hostile) + "'");
        EXPECT_EQ(open(id), "errore: riferimento allegato non valido") << hostile;
        EXPECT_EQ(save(id), "errore: riferimento allegato non valido") << hostile;
    }
    // A delete must succeed even when the stored name is invalid, or the user could never get rid
    // of such a row.
    f.b.ok("delete_allegato", Json{{"id", id}}.dump());
    EXPECT_TRUE(fs::exists(f.b.dir / "data" / "segreto"));
    EXPECT_FALSE(fs::exists(out));

    // A stored file removed by hand.
    const Json b = f.add("p", f.src / "a.pdf");
    fs::remove(f.store() / b["file"].get<std::string>());
    const std::string gone =
        "errore: il file dell'allegato non è più nell'archivio dell'applicazione";
    EXPECT_EQ(open(b["id"]), gone);
    EXPECT_EQ(save(b["id"]), gone);
    // A file that is already gone must not stop its row from being deleted.
    f.b.ok("delete_allegato", Json{{"id", b["id"]}}.dump());
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM allegati"), 0);
    // The log is created by the first opening, so its absence shows that none of the refused calls
    // reached the opener.
    EXPECT_FALSE(fs::exists(f.log));
}

TEST(Allegati, OpeningCopiesIntoOneFolderPerAttachmentAndExportWritesTheBytes) {
    AllegatiFixture f;
    write_file(f.src / "uno" / "verbale.pdf", "primo verbale");
    write_file(f.src / "due" / "verbale.pdf", "secondo verbale");
    const std::string one = f.add("p", f.src / "uno" / "verbale.pdf")["id"];
    const std::string two = f.add("p", f.src / "due" / "verbale.pdf")["id"];
    f.b.ok("open_allegato", Json{{"id", one}}.dump());
    f.b.ok("open_allegato", Json{{"id", two}}.dump());
    const fs::path copies = f.tmp / "tarvomelin-allegati";
    // The id in the path keeps apart two attachments with the same name: in one common folder the
    // second "verbale.pdf" would overwrite the first, perhaps while it is open.
    const fs::path first = copies / one / "verbale.pdf";
    const fs::path second = copies / two / "verbale.pdf";
    // One path per line, in the order of opening: what is opened is the copy, not the stored file,
    // so changes made in another program don't reach the archive.
    EXPECT_EQ(read_file(f.log), first.string() + "\n" + second.string() + "\n");
    EXPECT_EQ(read_file(first), "primo verbale");
    EXPECT_EQ(read_file(second), "secondo verbale");
    // The folder is closed to other users, as it holds readable copies of the user's documents.
    EXPECT_EQ(fs::status(copies).permissions() & fs::perms::all, fs::perms::owner_all);

    // A display name that is no file name still gives a copy inside the attachment's folder:
    // its separators become "_", and ".." the default name.
    const struct {
        const char* nome;
        const char* copia;
    } names[] = {{"..", "allegato"},
                 {"Contratto Rep. n. 1234 del 28/07/2025", "Contratto Rep. n. 1234 del 28_07_2025"},
                 {"..\\..\\fuori", ".._.._fuori"}};
    for (const auto& n : names) {
        f.b.ok("update_allegato",
               Json{{"id", one}, {"nome", n.nome}, {"categoria", ""}, {"note", ""}}.dump());
        // A copy is named after the current display name, so each rename followed by an opening
        // adds a file and leaves the earlier ones in place.
        f.b.ok("open_allegato", Json{{"id", one}}.dump());
        EXPECT_EQ(read_file(copies / one / n.copia), "primo verbale") << n.nome;
    }
    EXPECT_EQ(files_in(copies / one), 4u);  // verbale.pdf and the three above

    const fs::path out = f.b.dir / "uscita" / "copia.pdf";
    fs::create_directories(out.parent_path());
    // An older file at the destination is replaced by the export.
    write_file(out, "vecchio");
    f.b.ok("export_allegato", Json{{"id", two}, {"outPath", out.string()}}.dump());
    EXPECT_EQ(read_file(out), "secondo verbale");

    // The copies' folder planted as a link by someone else is not used.
    fs::remove_all(copies);
    fs::create_directory_symlink(f.b.dir / "src", copies);
    const std::string refused = f.b.error("open_allegato", Json{{"id", one}}.dump());
    EXPECT_EQ(refused.rfind("errore: cartella temporanea: ", 0), 0u) << refused;
}

// The extension comes from the media type in the header, and the media type given back from the
// extension alone. So anything other than PNG and WebP here ends as ".jpg": a GIF is stored as
// ".jpg" and read back as "image/jpeg".
TEST(Immagini, NamesExtensionsAndOneFilePerPicture) {
    AllegatiFixture f;
    const std::string png = base64_encode("\x89PNG fake");
    const std::string name = f.save_image("data:image/png;base64," + png);
    EXPECT_EQ(name, sha256_hex("\x89PNG fake") + ".png");
    EXPECT_EQ(f.save_image("data:image/png;base64," + png), name);
    EXPECT_EQ(files_in(f.images()), 1u);
    const struct {
        const char* header;
        const char* ext;
        const char* media;
    } cases[] = {{"data:image/webp;base64,", ".webp", "image/webp"},
                 {"data:image/jpeg;base64,", ".jpg", "image/jpeg"},
                 {"data:image/gif;base64,", ".jpg", "image/jpeg"}};
    for (const auto& c : cases) {
        const std::string bytes = std::string("picture ") + c.header;
        // The bytes include the header, so each case has a digest of its own. The line break after
        // the Base64 must be tolerated.
        const std::string saved = f.save_image(c.header + base64_encode(bytes) + "\n");
        EXPECT_EQ(saved, sha256_hex(bytes) + c.ext) << c.header;
        EXPECT_EQ(f.read_image(saved),
                  std::string("data:") + c.media + ";base64," + base64_encode(bytes));
    }
    write_file(f.images() / "x.PNG", "x");
    // The extension is compared with its case: "PNG" isn't "png", so the picture falls back to
    // JPEG.
    EXPECT_EQ(f.read_image("x.PNG"), "data:image/jpeg;base64," + base64_encode("x"));
}

TEST(Immagini, RefusalsOfSaveAndRead) {
    AllegatiFixture f;
    // Without a comma there is no header to take the extension from, so it is refused, whereas
    // "save_temp_import" takes such a text as plain Base64.
    EXPECT_EQ(f.save_image("data:image/png;base64"), "ERR errore: data URL immagine non valido");
    // A space inside the text is refused, and so is missing padding: "YQ" would have to be "YQ==".
    for (const char* bad : {"data:image/png;base64,iVBO RK5C", "data:image/png;base64,YQ"})
        EXPECT_EQ(f.save_image(bad).rfind("ERR errore: base64 non valido: ", 0), 0u) << bad;
    EXPECT_EQ(files_in(f.images()), 0u);

    // This file does exist where "../fuori.png" leads, so the refusal below comes from the name
    // and not from a failed read.
    write_file(f.b.dir / "data" / "fuori.png", "x");
    // Two dots are refused anywhere in the name, even in "a..b.png", which would stay inside the
    // folder.
    for (const char* bad : {"", "a/b.png", "a\\b.png", "../fuori.png", "a..b.png"})
        EXPECT_EQ(f.read_image(bad), "ERR errore: nome immagine non valido") << bad;
    EXPECT_EQ(f.read_image("manca.png").rfind("ERR errore: lettura immagine: ", 0), 0u);
    // A folder can carry a valid picture name; reading it must give an error and not an empty
    // picture.
    fs::create_directories(f.images() / "cartella.png");
    EXPECT_EQ(f.read_image("cartella.png").rfind("ERR errore: lettura immagine: ", 0), 0u);
}

}  // namespace
