// Nothing lost whatever the archive holds or the user chooses: every copy the program answers
// for restores, no file the user chose lands on the program's own, one program per data folder,
// and no temporary file left where the program wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "archivio/copies_folder.h"
#include "archivio/restore_copy.h"
#include "archivio/safety_copy.h"
#include "archivio/temporanei.h"
#include "backup/content_folders.h"
#include "backup/table_rows.h"
#include "command_test_support.h"
#include "env_test_support.h"
#include "file_test_support.h"
#include "files/cartella_unica.h"
#include "files/cartelle_protette.h"
#include "ipc/rifiuti.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;
using filetest::write_file;

fs::path copies_of(const Backend& b) {
    return b.app.paths.documents_dir / "Tarvomelin" / "Copie di sicurezza";
}

// The names of the entries of `dir` that end in `ending`.
std::vector<std::string> names_ending(const fs::path& dir, std::string_view ending) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().ends_with(ending)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void set_mtime_seconds_ago(const fs::path& path, int seconds) {
    const auto when = std::chrono::system_clock::now() - std::chrono::seconds(seconds);
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000},
                               {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

constexpr const char* kProgetto = R"(
    INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
    INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Computo');
    INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario)
        VALUES ('r','c','Scavo',2,12.5);
)";

// An older file may hold a quantity no command takes any more: every copy the program answers
// for refuses it naming the row, the protective copy of a restore keeps it, and a good copy
// restores over it.
TEST(CopieCartella, AValueTheRestoreRefusesStopsEveryCopy) {
    Backend b;
    b.exec(kProgetto);
    const Json buona = b.ok_json("copia_sicurezza_ora");
    b.exec("UPDATE righe_computo SET qty = 1e16 WHERE id = 'r'");
    const std::vector<std::string> before = names_ending(copies_of(b), ".tmelarchivio");

    const std::string expected =
        "errore: la copia non si potrebbe ripristinare: tabella righe_computo, colonna qty, riga "
        "1: numero fuori dai limiti";
    EXPECT_EQ(b.error("copia_sicurezza_ora"), expected);
    // Due again once the newest automatic copy is a day old: it fails the same, never silently.
    set_mtime_seconds_ago(buona["file"].get<std::string>(), 2 * 86'400);
    EXPECT_EQ(b.error("copia_sicurezza_se_serve"), expected);
    const fs::path altrove = b.dir / "altrove";
    EXPECT_EQ(b.error("copia_sicurezza_in", Json{{"cartella", altrove}}.dump()), expected);
    EXPECT_EQ(names_ending(copies_of(b), ".tmelarchivio"), before);
    EXPECT_EQ(names_ending(altrove, ".tmelarchivio"), std::vector<std::string>{});
    EXPECT_EQ(names_ending(copies_of(b), ".righe-in-corso"), std::vector<std::string>{});

    // The good copy restores over the bad value; the state it replaced is kept as it was, and
    // its own restore says which row.
    const Json restored =
        b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", buona["file"]}}.dump());
    EXPECT_EQ(restored["progetti"], 1);
    EXPECT_EQ(b.query_text("SELECT qty FROM righe_computo WHERE id='r'"), "2.0");
    const fs::path protettiva = filetest::protective_copy(copies_of(b));
    EXPECT_NE(read_file(protettiva).find("1e+16"), std::string::npos);
    EXPECT_EQ(b.error("ripristina_copia_sicurezza", Json{{"percorso", protettiva}}.dump()),
              "errore: la copia non è leggibile: tabella righe_computo, colonna qty, riga 1: "
              "numero fuori dai limiti");

    // With the value mended every copy goes through again.
    const Json ora = b.ok_json("copia_sicurezza_ora");
    EXPECT_EQ(ora["progetti"], 1);
}

// The copy's check and the restore's are one rule: a stored value is refused exactly when the
// value the copy writes for it would be refused on the way back.
TEST(CopieCartella, TheCopyJudgesAValueAsItsRestoreWill) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<SqlValue> values = {
        std::monostate{},
        std::int64_t{5},
        std::int64_t{1'000'000'000'000'000},
        std::int64_t{1'000'000'000'000'001},
        std::numeric_limits<std::int64_t>::min(),
        2.5,
        1e15,
        -1e16,
        inf,
        std::nan(""),
        std::string("testo"),
        std::string("a\0b", 3),
        std::string("12"),
        SqlBlob{"xy"},
        SqlBlob{""},
    };
    std::vector<ColumnShape> columns;
    for (const char* type : {"TEXT", "INTEGER", "REAL", "BLOB", "", "NUMERIC"})
        for (bool nullable : {true, false}) columns.push_back({"c", type, nullable, "", false});
    for (const ColumnShape& column : columns) {
        for (const SqlValue& value : values) {
            std::string written;
            append_sql_value_json(written, value);
            const auto read_back = parse_json(written);
            ASSERT_TRUE(read_back) << written;
            EXPECT_EQ(stored_value_fault(column, value), column_value_fault(column, *read_back))
                << "column " << column.type << (column.nullable ? "" : " NOT NULL") << ", value "
                << written;
        }
    }
}

// Five broken automatic copies after a whole one: pruning keeps the whole one, the only one a
// restore can use.
TEST(CopieCartella, PruningKeepsTheNewestWholeCopy) {
    dbtest::TempDir dir;
    const fs::path folder = dir.path() / "copie";
    const std::string whole = R"({"format":"tarvomelin-archivio","tabelle":{},"version":1})";
    const std::string cut = R"({"format":"tarvomelin-archivio","tabelle":{"projects":[{"id")";
    for (int day = 1; day <= 7; ++day)
        write_file(folder / ("archivio-2026-12-0" + std::to_string(day) + "-1000.tmelarchivio"),
                   day <= 2 ? whole : cut);
    prune_safety_copies(folder);
    EXPECT_EQ(
        names_ending(folder, ".tmelarchivio"),
        std::vector<std::string>(
            {"archivio-2026-12-02-1000.tmelarchivio", "archivio-2026-12-03-1000.tmelarchivio",
             "archivio-2026-12-04-1000.tmelarchivio", "archivio-2026-12-05-1000.tmelarchivio",
             "archivio-2026-12-06-1000.tmelarchivio", "archivio-2026-12-07-1000.tmelarchivio"}));
    // Once a newer copy is whole, the older whole one goes like any other beyond five.
    write_file(folder / "archivio-2026-12-08-1000.tmelarchivio", whole);
    prune_safety_copies(folder);
    EXPECT_EQ(names_ending(folder, ".tmelarchivio").front(),
              "archivio-2026-12-04-1000.tmelarchivio");
}

// Every command that writes a file the user chose refuses the program's own folders, however
// the path is spelled, and leaves what lies there untouched.
TEST(CopieCartella, NoFileTheUserChoseLandsOnTheProgramsOwn) {
    Backend b;
    b.exec(kProgetto);
    const fs::path data = b.app.paths.data_dir;
    const fs::path copies = copies_of(b);
    write_file(data / "allegati" / "mio.pdf", "allegato");
    write_file(copies / "contenuti" / "c.pdf", "contenuto");
    fs::create_directories(b.app.paths.documents_dir);
    fs::create_directory_symlink(data, b.app.paths.documents_dir / "scorciatoia");
    const std::string database = read_file(data / "tarvomelin.sqlite");

    struct Case {
        fs::path target;
        const char* chiave;
    };
    const std::vector<Case> refused = {
        {data / "tarvomelin.sqlite", "file.err.cartellaDati"},
        {data / "tarvomelin.sqlite-wal", "file.err.cartellaDati"},
        {data / "tarvomelin.sqlite-shm", "file.err.cartellaDati"},
        {data / "allegati" / "mio.pdf", "file.err.cartellaDati"},
        {data / "images" / "nuova.png", "file.err.cartellaDati"},
        {b.app.paths.documents_dir / ".." / "data" / "tarvomelin.sqlite", "file.err.cartellaDati"},
        {b.app.paths.documents_dir / "scorciatoia" / "tarvomelin.sqlite", "file.err.cartellaDati"},
        {copies / "progetto.tmelproj", "file.err.cartellaCopie"},
        {copies / "contenuti" / "c.pdf", "file.err.cartellaCopie"},
    };
    for (const Case& c : refused) {
        const Answer a =
            b.call("export_project_backup", Json{{"projectId", "p"}, {"outPath", c.target}}.dump());
        EXPECT_FALSE(a.ok) << c.target;
        EXPECT_EQ(a.chiave, c.chiave) << c.target << ": " << a.body;
        const fs::path folder =
            std::string_view(c.chiave) == "file.err.cartellaDati" ? data : copies;
        EXPECT_EQ(a.argomenti, std::vector<std::string>{folder.string()}) << c.target;
        EXPECT_EQ(a.body, "errore: non si può scrivere in «" + folder.string() + "»: " +
                              (folder == data ? "è la cartella dei dati di Tarvomelin (archivio, "
                                                "foto e allegati); scegli un'altra cartella"
                                              : "è la cartella delle copie di sicurezza di "
                                                "Tarvomelin; scegli un'altra cartella"));
    }
    EXPECT_EQ(read_file(data / "tarvomelin.sqlite"), database);
    EXPECT_EQ(read_file(data / "allegati" / "mio.pdf"), "allegato");
    EXPECT_EQ(read_file(copies / "contenuti" / "c.pdf"), "contenuto");
    EXPECT_FALSE(fs::exists(data / "images" / "nuova.png"));

    // A copy into one of them is refused the same; beside them everything goes on.
    EXPECT_NE(b.error("copia_sicurezza_in", Json{{"cartella", data / "copie"}}.dump())
                  .find("è la cartella dei dati di Tarvomelin"),
              std::string::npos);
    EXPECT_NE(b.error("copia_sicurezza_in", Json{{"cartella", copies}}.dump())
                  .find("è la cartella delle copie di sicurezza"),
              std::string::npos);
    b.ok("export_project_backup",
         Json{{"projectId", "p"}, {"outPath", b.app.paths.documents_dir / "p.tmelproj"}}.dump());
    b.ok("export_computo_xpwe", Json{{"computoId", "c"}, {"outPath", b.dir / "c.xpwe"}}.dump());
}

// The folders written into are noted before the writing; the start-up sweep of them removes
// only the program's own temporary files older than the start.
TEST(CopieCartella, TheSweepCoversTheFoldersWrittenInto) {
    Backend b;
    b.exec(kProgetto);
    const fs::path consegne = b.dir / "consegne";
    fs::create_directories(consegne);
    b.ok("export_project_backup",
         Json{{"projectId", "p"}, {"outPath", consegne / "p.tmelproj"}}.dump());
    const auto now = std::chrono::system_clock::now();
    std::vector<fs::path> noted;
    {
        DbLock lock(*b.app.db);
        noted = recent_write_folders(lock.conn(), now).value();
    }
    EXPECT_EQ(noted, std::vector<fs::path>{consegne});
    // A copy into a chosen folder notes the folder and its contents beside it.
    b.ok("copia_sicurezza_in", Json{{"cartella", b.dir / "altrove"}}.dump());
    {
        DbLock lock(*b.app.db);
        EXPECT_EQ(
            recent_write_folders(lock.conn(), now + std::chrono::seconds(1)).value(),
            (std::vector<fs::path>{b.dir / "altrove", b.dir / "altrove" / "contenuti", consegne}));
    }

    // What a run killed while it wrote a PDF left, beside the user's own files.
    write_file(consegne / ".computo.pdf.tmp-0123abcd", "metà");
    set_mtime_seconds_ago(consegne / ".computo.pdf.tmp-0123abcd", 60);
    write_file(consegne / ".appunti.tmp-01234567x", "dell'utente");
    set_mtime_seconds_ago(consegne / ".appunti.tmp-01234567x", 60);
    write_file(consegne / ".in-corso.pdf.tmp-89abcdef", "ancora scritto");  // after the start
    EXPECT_EQ(remove_stale_temporaries(b.app.paths.data_dir, b.app.paths.documents_dir,
                                       now - std::chrono::seconds(5), noted),
              1u);
    EXPECT_FALSE(fs::exists(consegne / ".computo.pdf.tmp-0123abcd"));
    EXPECT_TRUE(fs::exists(consegne / ".appunti.tmp-01234567x"));
    EXPECT_TRUE(fs::exists(consegne / ".in-corso.pdf.tmp-89abcdef"));
    EXPECT_TRUE(fs::exists(consegne / "p.tmelproj"));

    // A month later the folder is forgotten.
    DbLock lock(*b.app.db);
    EXPECT_EQ(
        recent_write_folders(lock.conn(), now + kWriteFolderKept + std::chrono::hours(1)).value(),
        std::vector<fs::path>{});
}

// One program per data folder: a second one on the same folder is refused before it opens the
// database, and its call brings the first one's window forward.
TEST(CopieCartella, OneProgramPerDataFolder) {
    Backend b;
    const fs::path data = b.app.paths.data_dir;
    auto second = blocca_cartella_dati(data);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);

    App other;
    other.paths = b.app.paths;
    const Status refused = setup_app(other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(format_app_error(refused.error()),
              "errore: Tarvomelin è già aperto su questa cartella");
    EXPECT_FALSE(other.db);

    EXPECT_FALSE(chiedi_primo_piano(data));  // nobody listens yet
    std::atomic<int> calls{0};
    {
        const auto richiamo = RichiamoFinestra::avvia(data, [&calls] { ++calls; });
        ASSERT_TRUE(richiamo);
        EXPECT_TRUE(chiedi_primo_piano(data));
        EXPECT_EQ(calls.load(), 1);
    }
    EXPECT_FALSE(fs::exists(data / "tarvomelin.finestra"));

    // Another folder is free, and the lock goes with its holder.
    dbtest::TempDir dir;
    {
        auto lock = blocca_cartella_dati(dir.path() / "altra");
        ASSERT_TRUE(lock && *lock);
        auto again = blocca_cartella_dati(dir.path() / "altra");
        ASSERT_TRUE(again);
        EXPECT_FALSE(*again);
    }
    auto free = blocca_cartella_dati(dir.path() / "altra");
    ASSERT_TRUE(free);
    EXPECT_TRUE(*free);
}

// The data folder moved, replaced or its database replaced while the program runs (as a sync or
// backup tool restores a folder): the next command notices, writes and copies nothing, says so
// with its dictionary key, and goes on refusing; no second program starts on the folder the first
// still holds, wherever it went, while the name, once it leads to another folder, is free.
TEST(CopieCartella, AFolderMovedUnderTheProgramStopsItsWrites) {
    struct Caso {
        const char* nome;
        const char* tenuta;     // where the folder the program holds is afterwards
        bool cartella_al_nome;  // whether a folder stands at the old name afterwards
        std::function<void(const fs::path& data, const fs::path& tenuta)> cambia;
    };
    const std::vector<Caso> casi = {
        {"renamed", "spostata", false,
         [](const fs::path& data, const fs::path& tenuta) { fs::rename(data, tenuta); }},
        {"replaced by a restored copy", "vecchia", true,
         [](const fs::path& data, const fs::path& tenuta) {
             fs::rename(data, tenuta);
             fs::copy(tenuta, data, fs::copy_options::recursive);
         }},
        {"database replaced", "data", true,
         [](const fs::path& data, const fs::path&) {
             fs::copy_file(data / "tarvomelin.sqlite", data / "nuovo.tmp");
             fs::rename(data / "nuovo.tmp", data / "tarvomelin.sqlite");
         }},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Backend b;
        b.exec(kProgetto);
        const fs::path data = b.app.paths.data_dir;
        const fs::path tenuta = b.dir / caso.tenuta;
        write_file(b.dir / "nota.txt", "nota");
        const std::string allega =
            Json{{"projectId", "p"}, {"srcPath", (b.dir / "nota.txt").string()}}.dump();
        b.ok("add_allegato", allega);
        const auto allegati_prima = names_ending(data / "allegati", "");
        caso.cambia(data, tenuta);
        const bool nome_libero = tenuta != data;

        for (const auto& [comando, args] :
             {std::pair<std::string, std::string>{"add_allegato", allega},
              {"copia_sicurezza_in", Json{{"cartella", b.dir / "copia"}}.dump()},
              {"list_projects", "{}"}}) {
            const Answer a = b.call(comando, args);
            EXPECT_FALSE(a.ok) << comando;
            EXPECT_EQ(a.chiave, "avvio.cartellaSpostata") << comando << ": " << a.body;
            EXPECT_EQ(a.argomenti, std::vector<std::string>{data.string()}) << comando;
            EXPECT_TRUE(a.body.starts_with("errore: La cartella dei dati «" + data.string() +
                                           "» è stata spostata o sostituita"))
                << a.body;
        }
        EXPECT_FALSE(fs::exists(b.dir / "copia"));
        EXPECT_EQ(names_ending(tenuta / "allegati", ""), allegati_prima);
        // No attachment sent to a new folder at the old name, nor into the one put there.
        EXPECT_EQ(fs::exists(data), caso.cartella_al_nome);
        if (caso.cartella_al_nome) {
            EXPECT_EQ(names_ending(data / "allegati", ""), allegati_prima);
        }

        // The folder held stays held under its new name; the old name, leading elsewhere now,
        // takes a program of its own.
        App seconda;
        seconda.paths = b.app.paths;
        seconda.paths.data_dir = tenuta;
        const Status rifiutata = setup_app(seconda);
        ASSERT_FALSE(rifiutata);
        EXPECT_EQ(format_app_error(rifiutata.error()),
                  "errore: Tarvomelin è già aperto su questa cartella");
        if (nome_libero) {
            auto libera = blocca_cartella_dati(data);
            ASSERT_TRUE(libera);
            EXPECT_TRUE(*libera);
        }
    }
}

// A safety copy writes only inside the folder it was given: a "contenuti" there that links
// elsewhere (here into the data folder) is refused before anything is written through it, and
// the pruning of a copies folder never removes what such a link leads to.
TEST(CopieCartella, ACopyNeverWritesThroughALink) {
    Backend b;
    b.exec(kProgetto);
    const fs::path data = b.app.paths.data_dir;
    write_file(b.dir / "nota.txt", "nota");
    b.ok("add_allegato",
         Json{{"projectId", "p"}, {"srcPath", (b.dir / "nota.txt").string()}}.dump());
    write_file(data / "allegati" / "estraneo.bin", "di nessuna copia");
    const auto allegati = names_ending(data / "allegati", "");
    const fs::path copia = b.dir / "copia";
    fs::create_directories(copia);
    fs::create_directory_symlink(data / "allegati", copia / "contenuti");

    const std::string rifiuto = b.error("copia_sicurezza_in", Json{{"cartella", copia}}.dump());
    EXPECT_NE(rifiuto.find("«" + (copia / "contenuti").string() +
                           "» è un collegamento a un'altra cartella"),
              std::string::npos)
        << rifiuto;
    EXPECT_EQ(names_ending(copia, ".tmelarchivio"), std::vector<std::string>{});
    prune_safety_copies(copia);
    EXPECT_EQ(names_ending(data / "allegati", ""), allegati);
}

// The second program says so in the language of the one that holds the folder, read from the
// lock file without the database; the system's language when none is kept, else Italian.
TEST(CopieCartella, TheSecondProgramSpeaksTheFirstOnesLanguage) {
    Backend b;
    const fs::path data = b.app.paths.data_dir;
    envtest::ScopedEnv lc_all("LC_ALL", "");
    envtest::ScopedEnv lc_messages("LC_MESSAGES", "");
    envtest::ScopedEnv lang("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(testo_gia_aperto(data), "Tarvomelin est déjà ouvert sur ce dossier");
    b.ok("imposta_lingua_ui", R"({"lingua":"de"})");
    EXPECT_EQ(testo_gia_aperto(data), "Tarvomelin ist für diesen Ordner bereits geöffnet");
    b.ok("imposta_lingua_ui", R"({"lingua":"sl"})");
    EXPECT_EQ(testo_gia_aperto(data), "Tarvomelin je za to mapo že odprt");

    // The next start of the first program leaves it again, also when none is kept any more.
    b.exec("DELETE FROM app_meta WHERE key = 'ui_lang'");
    {
        App next;
        next.paths = b.app.paths;
        next.blocco_cartella = std::move(b.app.blocco_cartella);
        ASSERT_TRUE(setup_app(next));
        b.app.blocco_cartella = std::move(next.blocco_cartella);
    }
    EXPECT_EQ(testo_gia_aperto(data), "Tarvomelin est déjà ouvert sur ce dossier");
    envtest::ScopedEnv other("LC_MESSAGES", "C.UTF-8");
    EXPECT_EQ(testo_gia_aperto(data), kGiaAperto);

    const std::vector<std::pair<const char*, std::optional<Lingua>>> locales = {
        {"de_DE.UTF-8", Lingua::De}, {"sl_SI", Lingua::Sl},         {"en", Lingua::En},
        {"fr@euro", Lingua::Fr},     {"it_CH.UTF-8", Lingua::It},   {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},   {"pt_BR.UTF-8", std::nullopt}, {"", std::nullopt}};
    for (const auto& [locale, lingua] : locales)
        EXPECT_EQ(lingua_del_locale(locale), lingua) << locale;
}

// The folder itself is locked: deleting or replacing the lock file while the first program runs
// lets no second one in. A lock file that cannot serve stops the start naming it and its folder.
TEST(CopieCartella, TheFolderStaysLockedWhateverBecomesOfTheLockFile) {
    Backend b;
    const fs::path data = b.app.paths.data_dir;
    fs::remove(data / "tarvomelin.lock");
    auto second = blocca_cartella_dati(data);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    EXPECT_FALSE(fs::exists(data / "tarvomelin.lock"));  // refused before touching anything
    write_file(data / "tarvomelin.lock", "");
    second = blocca_cartella_dati(data);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);

    envtest::ScopedEnv lc_all("LC_ALL", "");
    envtest::ScopedEnv lc_messages("LC_MESSAGES", "");
    envtest::ScopedEnv lang("LANG", "it_IT.UTF-8");
    const struct {
        const char* cartella;
        std::function<void(const fs::path&)> metti;
        std::string motivo;
    } cases[] = {
        {"link", [&](const fs::path& at) { fs::create_symlink(b.dir / "altro", at); },
         "al suo posto c'è un collegamento simbolico"},
        {"cartella", [](const fs::path& at) { fs::create_directory(at); },
         "al suo posto c'è una cartella"},
        {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "non è un file regolare"},
    };
    for (const auto& c : cases) {
        const fs::path folder = b.dir / c.cartella;
        fs::create_directories(folder);
        c.metti(folder / "tarvomelin.lock");
        const auto refused = blocca_cartella_dati(folder);
        ASSERT_FALSE(refused) << c.cartella;
        EXPECT_EQ(refused.error().cause, "Tarvomelin non può usare il file di blocco «" +
                                             (folder / "tarvomelin.lock").string() +
                                             "» della cartella dei dati «" + folder.string() +
                                             "»: " + c.motivo +
                                             ". Rimuovilo o rinominalo e riavvia Tarvomelin.");
        // Nothing was followed: the link still leads nowhere.
        EXPECT_FALSE(fs::exists(b.dir / "altro"));
        // Once the entry is gone, the folder starts.
        fs::remove(folder / "tarvomelin.lock");
        const auto free = blocca_cartella_dati(folder);
        ASSERT_TRUE(free) << c.cartella;
        EXPECT_TRUE(*free);
    }
    // A file the program may not open (only where permissions bind: not for root).
    if (::geteuid() != 0) {
        const fs::path folder = b.dir / "chiuso";
        write_file(folder / "tarvomelin.lock", "");
        fs::permissions(folder / "tarvomelin.lock", fs::perms::none);
        const auto refused = blocca_cartella_dati(folder);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().cause.find("«" + (folder / "tarvomelin.lock").string() +
                                             "» della cartella dei dati «" + folder.string()),
                  std::string::npos);
    }
}

// An export writes only to a regular file: a pipe or a socket in the chosen place is refused,
// named, and left as it was.
TEST(CopieCartella, AnExportWritesOnlyToAFile) {
    Backend b;
    b.exec(kProgetto);
    const fs::path folder = b.dir / "consegne";
    fs::create_directories(folder);
    const fs::path fifo = folder / "tubo.tmelproj";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socket_path = folder / "presa.tmelproj";
    const int presa = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un indirizzo{};
    indirizzo.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.string().size(), sizeof indirizzo.sun_path);
    std::strcpy(indirizzo.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(presa, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo), 0);

    for (const fs::path& target : {fifo, socket_path}) {
        EXPECT_EQ(
            b.error("export_project_backup", Json{{"projectId", "p"}, {"outPath", target}}.dump()),
            "errore I/O: non è un file regolare, non lo sostituisco: «" + target.string() + "»");
        EXPECT_EQ(
            b.error("export_computo_xpwe", Json{{"computoId", "c"}, {"outPath", target}}.dump()),
            "errore I/O: non è un file regolare, non lo sostituisco: «" + target.string() + "»");
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(socket_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ::close(presa);
    EXPECT_EQ(names_ending(folder, ""),
              (std::vector<std::string>{"presa.tmelproj", "tubo.tmelproj"}));  // nothing else
    // A link is replaced by the file, never followed.
    fs::create_symlink(b.dir / "altrove.tmelproj", folder / "link.tmelproj");
    b.ok("export_project_backup",
         Json{{"projectId", "p"}, {"outPath", folder / "link.tmelproj"}}.dump());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "link.tmelproj")));
    EXPECT_FALSE(fs::exists(b.dir / "altrove.tmelproj"));
}

// The project of `kProgetto` with one attachment, "doc.pdf", in place; the attachments' folder.
fs::path progetto_con_allegato(Backend& b) {
    b.exec(kProgetto);
    const fs::path allegati = b.app.paths.data_dir / "allegati";
    write_file(allegati / "doc.pdf", "allegato");
    b.exec(
        "INSERT INTO allegati (id, project_id, nome, file, created_at) "
        "VALUES ('a','p','Contratto','doc.pdf','t')");
    return allegati;
}

// The answer of a command of `app`, waited for.
Answer chiama(App& app, std::string_view nome, const Json& args) {
    std::promise<Answer> risposta;
    dispatch_command(app, nome, args, [&](Answer a) { risposta.set_value(std::move(a)); });
    return risposta.get_future().get();
}

// An attachment deleted while a copy reads the files its snapshot names waits for the copy: the
// copy holds it, and a restore of the copy brings it back.
TEST(CopieCartella, ACopyHoldsTheFilesOfItsMoment) {
    Backend b;
    const fs::path allegati = progetto_con_allegato(b);

    std::promise<void> letto;
    std::promise<void> riprendi;
    std::shared_future<void> via = riprendi.get_future().share();
    std::atomic<bool> in_pausa{true};
    pausa_copia_prima_dei_file([&] {
        if (!in_pausa.exchange(false)) return;  // the first copy only
        letto.set_value();
        via.wait();
    });
    auto copia = std::async(std::launch::async, [&] { return b.call("copia_sicurezza_ora"); });
    letto.get_future().wait();
    // The deletion does not wait for the copy: its file is set aside until the copy ends.
    b.ok("delete_allegato", R"({"id":"a"})");
    EXPECT_FALSE(fs::exists(allegati / "doc.pdf"));
    EXPECT_EQ(read_file(content_file_held(allegati / "doc.pdf")), "allegato");
    riprendi.set_value();
    const Answer fatta = copia.get();
    pausa_copia_prima_dei_file(nullptr);
    ASSERT_TRUE(fatta.ok) << fatta.body;
    const Json copy = Json::parse(fatta.body);
    EXPECT_EQ(copy["contenuti"], 1);
    EXPECT_EQ(copy["mancanti"], 0);
    EXPECT_FALSE(fs::exists(content_file_held(allegati / "doc.pdf")));
    EXPECT_FALSE(fs::exists(allegati / "doc.pdf"));

    // With no copy reading, a deletion is at once.
    write_file(allegati / "altro.pdf", "altro");
    b.exec(
        "INSERT INTO allegati (id, project_id, nome, file, created_at) "
        "VALUES ('b','p','Altro','altro.pdf','t')");
    b.ok("delete_allegato", R"({"id":"b"})");
    EXPECT_EQ(names_ending(allegati, ""), std::vector<std::string>{});

    const Json restored =
        b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", copy["file"]}}.dump());
    EXPECT_EQ(restored["mancanti"], 0);
    EXPECT_EQ(b.query_text("SELECT file FROM allegati WHERE id='a'"), "doc.pdf");
    EXPECT_EQ(read_file(allegati / "doc.pdf"), "allegato");
}

// The child of the next test: a restore of the given copy, killed once its files are in place
// and before its commit.
TEST(CopieCartella, DISABLED_RipristinoUcciso) {
    const char* data = std::getenv("TARVOMELIN_TEST_UCCISO_DATI");
    const char* docs = std::getenv("TARVOMELIN_TEST_UCCISO_DOCUMENTI");
    const char* copia = std::getenv("TARVOMELIN_TEST_UCCISO_COPIA");
    if (!data || !docs || !copia) GTEST_SKIP();
    App app;
    app.paths.data_dir = data;
    app.paths.documents_dir = docs;
    ASSERT_TRUE(setup_app(app));
    app.pool = std::make_unique<TaskPool>(2);
    pausa_ripristino_prima_del_commit([] { ::kill(::getpid(), SIGKILL); });
    const Answer a = chiama(app, "ripristina_copia_sicurezza", Json{{"percorso", copia}});
    FAIL() << "the restore ended: " << a.body;
}

// A restore killed after it put its files in place and before its commit leaves, once the
// program starts again, no file that no record names.
TEST(CopieCartella, ARestoreKilledMidWayLeavesNoFileNoRecordNames) {
    Backend b;
    const fs::path allegati = progetto_con_allegato(b);
    const std::string copia = b.ok_json("copia_sicurezza_ora")["file"].get<std::string>();
    b.ok("delete_allegato", R"({"id":"a"})");
    ASSERT_FALSE(fs::exists(allegati / "doc.pdf"));
    // The folder is let go, for the other program.
    b.app.pool.reset();
    b.app.db.reset();
    b.app.blocco_cartella.reset();

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=CopieCartella.DISABLED_RipristinoUcciso",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env = {
        "TARVOMELIN_TEST_UCCISO_DATI=" + b.app.paths.data_dir.string(),
        "TARVOMELIN_TEST_UCCISO_DOCUMENTI=" + b.app.paths.documents_dir.string(),
        "TARVOMELIN_TEST_UCCISO_COPIA=" + copia};
    // The child runs its one test whole: a shard's settings, inherited, would leave it out.
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("GTEST_")) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Killed with the file in place and no record naming it.
    EXPECT_EQ(read_file(allegati / "doc.pdf"), "allegato");

    App next;
    next.paths = b.app.paths;
    ASSERT_TRUE(setup_app(next));
    next.pool = std::make_unique<TaskPool>(2);
    EXPECT_FALSE(fs::exists(allegati / "doc.pdf"));
    EXPECT_EQ(names_ending(allegati, ""), std::vector<std::string>{});
    {
        DbLock lock(*next.db);
        EXPECT_EQ(dbtest::query_int(lock.conn(), "SELECT COUNT(*) FROM allegati"), 0);
    }
    // The same restore, not stopped, keeps its file.
    const Answer a = chiama(next, "ripristina_copia_sicurezza", Json{{"percorso", copia}});
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(read_file(allegati / "doc.pdf"), "allegato");
    next.pool.reset();
    next.db.reset();
    next.blocco_cartella.reset();
    App third;
    third.paths = b.app.paths;
    ASSERT_TRUE(setup_app(third));
    EXPECT_EQ(read_file(allegati / "doc.pdf"), "allegato");
}

}  // namespace

// A copy or a restore that runs while the data folder is replaced under it (as a sync tool
// restoring the folder does) stops before it writes: no archive of the old folder's rows, no
// restored rows in the database set aside, no restored file in the folder now at the name; the
// refusal is the one every command gives then.
TEST(CopieCartella, ACopyOrARestoreStopsWhenTheFolderIsReplacedMeanwhile) {
    const auto sostituisci = [](const fs::path& data, const fs::path& tenuta) {
        fs::rename(data, tenuta);
        fs::copy(tenuta, data, fs::copy_options::recursive);
    };
    const auto rifiutata = [](const Answer& a, const fs::path& data) {
        EXPECT_FALSE(a.ok) << a.body;
        EXPECT_EQ(a.chiave, "avvio.cartellaSpostata") << a.body;
        EXPECT_EQ(a.argomenti, std::vector<std::string>{data.string()});
    };
    {
        SCOPED_TRACE("copy");
        Backend b;
        progetto_con_allegato(b);
        const fs::path data = b.app.paths.data_dir;
        const fs::path copie = fs::path(b.ok_json("cartella_copie_sicurezza").get<std::string>());
        const auto prima = names_ending(copie, ".tmelarchivio");
        pausa_copia_prima_dei_file([&] { sostituisci(data, b.dir / "vecchia"); });
        const Answer a = b.call("copia_sicurezza_ora");
        pausa_copia_prima_dei_file(nullptr);
        rifiutata(a, data);
        EXPECT_EQ(names_ending(copie, ".tmelarchivio"), prima);
    }
    {
        SCOPED_TRACE("restore");
        Backend b;
        const fs::path allegati = progetto_con_allegato(b);
        const fs::path data = b.app.paths.data_dir;
        const std::string copia = b.ok_json("copia_sicurezza_ora")["file"].get<std::string>();
        b.ok("delete_allegato", R"({"id":"a"})");
        ASSERT_FALSE(fs::exists(allegati / "doc.pdf"));
        const fs::path tenuta = b.dir / "vecchia";
        pausa_ripristino_prima_del_commit([&] { sostituisci(data, tenuta); });
        const Answer a = chiama(b.app, "ripristina_copia_sicurezza", Json{{"percorso", copia}});
        pausa_ripristino_prima_del_commit(nullptr);
        rifiutata(a, data);
        // Neither the database set aside nor the folder at the name took the restore.
        EXPECT_FALSE(fs::exists(allegati / "doc.pdf"));
        DbLock lock(*b.app.db);
        EXPECT_EQ(dbtest::query_int(lock.conn(), "SELECT COUNT(*) FROM allegati"), 0);
        auto nuova = db::open_connection((data / "tarvomelin.sqlite").string());
        ASSERT_TRUE(nuova);
        EXPECT_EQ(dbtest::query_int(nuova->get(), "SELECT COUNT(*) FROM allegati"), 0);
    }
}

// A content folder of the data folder replaced by a link to a folder elsewhere: no command
// writes through it (an attachment, a project backup, a safety copy), each says why in Italian,
// and nothing appears where the link leads.
TEST(CopieCartella, NoWriterFollowsALinkOutOfTheDataFolder) {
    Backend b;
    b.exec(kProgetto);
    const fs::path data = b.app.paths.data_dir;
    write_file(b.dir / "nota.txt", "nota");
    b.ok("add_allegato",
         Json{{"projectId", "p"}, {"srcPath", (b.dir / "nota.txt").string()}}.dump());
    const fs::path fuori = b.dir / "fuori";
    fs::create_directories(fuori);
    fs::rename(data / "allegati", b.dir / "allegati-veri");
    fs::create_directory_symlink(fuori, data / "allegati");
    const std::string perche = "cartella allegati: «" + (data / "allegati").string() +
                               "» è un collegamento a un'altra posizione: Tarvomelin tiene foto "
                               "e allegati solo dentro la sua cartella dei dati";
    for (const auto& [comando, args] : std::vector<std::pair<std::string, Json>>{
             {"add_allegato", {{"projectId", "p"}, {"srcPath", (b.dir / "nota.txt").string()}}},
             {"export_project_backup",
              {{"projectId", "p"}, {"outPath", (b.dir / "p.tmelproj").string()}}},
             {"copia_sicurezza_ora", Json::object()}}) {
        const std::string rifiuto = b.error(comando, args.dump());
        EXPECT_NE(rifiuto.find(perche), std::string::npos) << comando << ": " << rifiuto;
    }
    EXPECT_TRUE(fs::is_empty(fuori));
    EXPECT_FALSE(fs::exists(b.dir / "p.tmelproj"));
}
