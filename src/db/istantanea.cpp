#include "db/istantanea.h"

#include <string_view>
#include <utility>

#include "db/connection.h"
#include "db/db.h"

namespace db {

namespace {

// Begins the read that the view keeps: the first statement that reads takes the snapshot. The
// schema's version is read from the file's header alone, whatever the size of the schema.
constexpr const char* kInizia = "BEGIN; PRAGMA schema_version";

}  // namespace

std::filesystem::path file_del_database(const DbLock& lock) {
    const char* file = sqlite3_db_filename(lock.conn(), "main");
    return file == nullptr ? std::filesystem::path() : std::filesystem::path(file);
}

std::optional<Connection> RiservaIstantanee::prendi() {
    const std::lock_guard lock(mutex_);
    if (libere_.empty()) return std::nullopt;
    Connection conn = std::move(libere_.back());
    libere_.pop_back();
    return conn;
}

void RiservaIstantanee::rendi(Connection conn) {
    const std::lock_guard lock(mutex_);
    if (libere_.size() < kMassimo) libere_.push_back(std::move(conn));
}

Istantanea::Istantanea(Istantanea&& other) noexcept
    : conn_(std::move(other.conn_)), riserva_(std::exchange(other.riserva_, nullptr)) {}

Istantanea& Istantanea::operator=(Istantanea&& other) noexcept {
    if (this != &other) {
        chiudi();
        conn_ = std::move(other.conn_);
        riserva_ = std::exchange(other.riserva_, nullptr);
    }
    return *this;
}

Istantanea::~Istantanea() {
    chiudi();
}

void Istantanea::chiudi() {
    if (!conn_) return;
    // The read ends here either way; only a connection whose read ended cleanly waits for another.
    if (riserva_ != nullptr && sqlite3_get_autocommit(conn_.get()) == 0 &&
        exec(conn_.get(), "ROLLBACK").has_value())
        riserva_->rendi(std::move(conn_));
    conn_ = Connection();
}

Result<std::optional<Connection>> apri_lettura(const std::filesystem::path& file) {
    if (file.empty()) return std::nullopt;
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection conn(raw);  // owns the handle even when the open failed
    if (rc != SQLITE_OK) return fail(last_error(raw));
    sqlite3_extended_result_codes(raw, 1);
    // The shared connection's tuning for reads: the file mapped, the same patience.
    TRY(exec(raw, "PRAGMA busy_timeout = 5000; PRAGMA mmap_size = 268435456"));
    Statement mode = TRY(Statement::prepare(raw, "PRAGMA journal_mode"));
    if (!TRY(mode.step())) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (text == nullptr || std::string_view(text) != "wal") return std::nullopt;
    mode = Statement();
    TRY(register_sql_functions(raw));
    return std::optional<Connection>(std::move(conn));
}

Result<std::optional<Istantanea>> apri_istantanea(const std::filesystem::path& file,
                                                  RiservaIstantanee* riserva) {
    if (file.empty()) return std::nullopt;
    if (riserva != nullptr)
        if (std::optional<Connection> pronta = riserva->prendi())
            if (exec(pronta->get(), kInizia).has_value())
                return Istantanea(std::move(*pronta), riserva);
    std::optional<Connection> conn = TRY(apri_lettura(file));
    if (!conn) return std::nullopt;
    // Read through the page cache, not mapped: the mapping is dropped at the start of every
    // read after a write, and unmapping it stops every thread of the process meanwhile, which
    // costs a snapshot more than the copies it saves.
    TRY(exec(conn->get(), "PRAGMA mmap_size = 0"));
    // The read begins at the first statement that reads, and lasts until the view ends.
    TRY(exec(conn->get(), kInizia));
    return Istantanea(std::move(*conn), riserva);
}

}  // namespace db
