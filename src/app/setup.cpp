#include "app/setup.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "archivio/restore_copy.h"
#include "archivio/temporanei.h"
#include "conti/pagamenti.h"
#include "db/app_meta.h"
#include "db/connection.h"
#include "db/db.h"
#include "db/index_upkeep.h"
#include "db/transaction.h"
#include "export/print_header.h"
#include "files/cartella_unica.h"
#include "i18n/lingua.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseFile = "tarvomelin.sqlite";
constexpr const char* kImagesFolder = "images";

// Flushes a file's bytes to the disk, so that the rename never publishes a file whose content
// is still only in the page cache.
bool sync_file(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Moves `from` to `to` unless `to` exists. RENAME_NOREPLACE makes the test and the move one
// step; on a file system that lacks it, a hard link does the same, and only where neither works
// the test and a plain rename follow each other.
bool move_without_replacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    std::error_code ec;
    if (fs::exists(to, ec) || ec) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool copy_seed_database(const fs::path& seed, const fs::path& database) {
    std::error_code ec;
    if (fs::exists(database, ec) || ec) return false;  // an unreadable place is not "no file"
    if (!fs::is_regular_file(seed, ec) || ec) return false;
    fs::path temp = database;
    temp += ".seed-" + std::to_string(::getpid()) + ".tmp";
    bool ok = fs::copy_file(seed, temp, fs::copy_options::overwrite_existing, ec) && !ec &&
              sync_file(temp) && move_without_replacing(temp, database);
    if (!ok) fs::remove(temp, ec);
    return ok;
}

Status setup_app(App& app) {
    // 1. The data folder, with all missing parents.
    const fs::path& data_dir = app.paths.data_dir;
    if (data_dir.empty()) return fail(AppError::other("cartella dati non determinabile"));
    // Never on a network or shared disk, where the database's log would lose the accounts:
    // judged before anything is made there.
    TRY(su_disco_locale(data_dir, data_dir));
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (ec) return fail(AppError::io_errno(ec.value()));

    // 1b. The folder's lock, before the database is opened or anything removed: a second program
    // on the same folder stops here, having touched nothing.
    if (!app.blocco_cartella) {
        std::optional<BloccoCartella> blocco = TRY(blocca_cartella_dati(data_dir));
        if (!blocco) return fail(AppError::other(std::string(kGiaAperto)));
        app.blocco_cartella = std::move(blocco);
    }

    // 2. The images folder; a failure shows only when a picture is saved.
    fs::create_directories(data_dir / kImagesFolder, ec);

    // 3. The seed, on the first start only. The database's name may lead out of the folder.
    const fs::path database = data_dir / kDatabaseFile;
    TRY(su_disco_locale(data_dir, database));
    copy_seed_database(app.paths.resource_dir / "seed" / "tarvomelin.seed.sqlite", database);

    // 4.-12. Open, tune, register the functions, schema, migrations, upkeeps, personal list.
    db::Connection conn = TRY(db::open_and_prepare_database(database));
    // From here on every command first checks that the name still leads to this file.
    if (app.blocco_cartella) annota_database(*app.blocco_cartella, database);

    // 12b. A restore stopped before its commit takes back the files it put in the data folders.
    concludi_ripristino_interrotto(conn.get(), data_dir / kImagesFolder, data_dir / "allegati");

    // 12c. Issued payment certificates the ledger lacks (a file from before it) record what they
    // paid, from their statements, frozen since. A failure leaves the file as it was and says so:
    // the next start tries again.
    const auto annota = [&]() -> Status {
        db::Transaction tx = TRY(db::Transaction::begin(conn.get()));
        TRY(annota_pagamenti_mancanti(conn.get()));
        return tx.commit();
    };
    if (Status annotati = annota(); !annotati)
        std::fprintf(stderr, "registro dei pagamenti non completato: %s\n",
                     format_app_error(annotati.error()).c_str());

    // 13. The print header, before any document can be written.
    load_print_header(conn.get());

    // 14. From here on the connection is shared, and every access takes the lock.
    if (!app.db) {
        app.db = std::make_unique<Db>();
        app.db->connection = std::move(conn);
        // The log's checkpoints from here on run beside the commands, not inside them.
        app.db->checkpoints = WalCheckpointer::start(app.db->connection.get());
    }
    Db& db = *app.db;

    // 15. The menu in the stored interface language; no row or any error gives Italian.
    std::string ui_lang;
    std::vector<fs::path> written_into;
    {
        DbLock lock(db);
        if (auto stored = db::get_meta(lock.conn(), db::meta_key::kUiLang); stored && *stored)
            ui_lang = std::move(**stored);
        // The user's folders written into lately, for step 17; without them only the program's
        // own folders are swept.
        if (auto recent = recent_write_folders(lock.conn(), app.started_at))
            written_into = std::move(*recent);
    }
    if (app.install_menu) TRY(app.install_menu(parse_lingua(ui_lang)));
    // A second program on the folder speaks it too, without opening the database.
    if (app.blocco_cartella)
        annota_lingua(*app.blocco_cartella,
                      ui_lang.empty() ? std::nullopt : std::optional(parse_lingua(ui_lang)));

    // 16. The index upkeep on the pool, which is joined before the Db is destroyed.
    if (!app.pool || !app.pool->submit([&db] { db::run_index_upkeep(db); }))
        return fail(AppError::other("impossibile avviare la manutenzione degli indici"));

    // 17. What an earlier run left half-written (killed while it wrote a file) goes, on the
    // pool beside the first commands: it needs no database and waits for nothing.
    (void)app.pool->submit([paths = app.paths, started = app.started_at,
                            written_into = std::move(written_into)] {
        (void)remove_stale_temporaries(paths.data_dir, paths.documents_dir, started, written_into);
    });
    return {};
}
