#include "archivio/archive_reader.h"

#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <algorithm>
#include <variant>

#include "archivio/safety_copy.h"
#include "files/content_file.h"
#include "files/fd.h"

namespace {

constexpr std::size_t kPieceBytes = 4 << 20;
// A text or blob of at least this size is moved into the store whole rather than copied.
constexpr std::size_t kWholeBytes = 1 << 20;

// The tags of the store: a value's kind, and for the long ones that they stand apart.
enum Tag : char { kNull, kInteger, kReal, kText, kBlob, kWholeText, kWholeBlob };

template <class T>
void put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
T get(const std::string& in, std::size_t& at) {
    T v;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return v;
}

}  // namespace

int bind_stored_value(sqlite3_stmt* stmt, int index, const StoredValue& value) {
    switch (value.kind) {
        case StoredValue::kNull:
            return sqlite3_bind_null(stmt, index);
        case StoredValue::kInteger:
            return sqlite3_bind_int64(stmt, index, value.integer);
        case StoredValue::kReal:
            return sqlite3_bind_double(stmt, index, value.real);
        case StoredValue::kText:
            // An empty view may have no address, which SQLite would store as NULL.
            return sqlite3_bind_text64(stmt, index, value.bytes.empty() ? "" : value.bytes.data(),
                                       value.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
        case StoredValue::kBlob:
            if (value.bytes.empty()) return sqlite3_bind_zeroblob(stmt, index, 0);
            return sqlite3_bind_blob64(stmt, index, value.bytes.data(), value.bytes.size(),
                                       SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
}

std::string& SqlValueStore::room(std::size_t bytes) {
    if (pieces_.empty() || pieces_.back().size() + bytes > pieces_.back().capacity()) {
        // A value never spans two pieces, so each piece is read on its own.
        if (pieces_.empty() || !pieces_.back().empty()) pieces_.emplace_back();
        // Small archives stay small: the pieces grow from 64 KiB to their full size.
        const std::size_t size =
            std::min(kPieceBytes, std::size_t{1} << std::min<std::size_t>(16 + pieces_.size(), 22));
        pieces_.back().reserve(std::max(size, bytes));
    }
    return pieces_.back();
}

void SqlValueStore::append(SqlValue&& value) {
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                room(1) += kNull;
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                std::string& out = room(1 + sizeof v);
                out += std::is_same_v<T, double> ? kReal : kInteger;
                put(out, v);
            } else {
                std::string& bytes = [&]() -> std::string& {
                    if constexpr (std::is_same_v<T, std::string>)
                        return v;
                    else
                        return v.bytes;
                }();
                constexpr bool text = std::is_same_v<T, std::string>;
                if (bytes.size() >= kWholeBytes) {
                    std::string& out = room(1 + sizeof(std::uint64_t));
                    out += text ? kWholeText : kWholeBlob;
                    put(out, static_cast<std::uint64_t>(whole_.size()));
                    whole_.push_back(std::move(bytes));
                    return;
                }
                std::string& out = room(1 + sizeof(std::uint64_t) + bytes.size());
                out += text ? kText : kBlob;
                put(out, static_cast<std::uint64_t>(bytes.size()));
                out += bytes;
            }
        },
        value);
}

StoredValue SqlValueStore::Reader::next() {
    if (at_ == store_.pieces_[piece_].size()) {
        ++piece_;
        at_ = 0;
    }
    const std::string& in = store_.pieces_[piece_];
    const char tag = in[at_++];
    StoredValue out;
    switch (tag) {
        case kNull:
            break;
        case kInteger:
            out.kind = StoredValue::kInteger;
            out.integer = get<std::int64_t>(in, at_);
            break;
        case kReal:
            out.kind = StoredValue::kReal;
            out.real = get<double>(in, at_);
            break;
        case kWholeText:
        case kWholeBlob:
            out.kind = tag == kWholeText ? StoredValue::kText : StoredValue::kBlob;
            out.bytes = store_.whole_[static_cast<std::size_t>(get<std::uint64_t>(in, at_))];
            break;
        default: {
            out.kind = tag == kText ? StoredValue::kText : StoredValue::kBlob;
            const auto size = static_cast<std::size_t>(get<std::uint64_t>(in, at_));
            out.bytes = std::string_view(in.data() + at_, size);
            at_ += size;
        }
    }
    return out;
}

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

enum class Frame { Root, Tabelle, Rows, Row, Blob, Contenuti, Impostazioni, Skip };

struct Level {
    Frame kind;
    std::size_t table = kNone;             // Rows, Row: the entry of the table list
    std::string key;                       // objects: the member being read
    std::unordered_set<std::string> keys;  // objects read, other than rows: their members so far
    std::size_t index = 0;                 // Rows: the position of the next element
};

// A listed table's column positions by name.
using ColumnIndex = std::unordered_map<std::string, std::size_t>;

class ArchiveSax : public JsonStreamSax {
  public:
    ArchiveSax(ArchiveContents& out, std::vector<ColumnIndex> columns, std::string_view prefix)
        : out_(out), columns_(std::move(columns)), prefix_(prefix), faulty_(out.tables.size()) {
        for (const ArchiveTableRows& table : out_.tables)
            regole_.push_back(regole_colonne(table.name, table.shape));
        for (std::size_t t = 0; t < out_.tables.size(); ++t)
            if (out_.tables[t].name == "allegati") {
                allegati_ = t;
                const auto file = columns_[t].find("file");
                allegati_file_ = file == columns_[t].end() ? kNone : file->second;
            }
    }

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool v) override { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) override {
        number_ = std::to_string(v);
        return scalar(Json(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        number_ = std::to_string(v);
        return scalar(Json(v));
    }
    bool number_float(number_float_t v, const string_t& s) override {
        number_ = s;
        return scalar(Json(v));
    }
    bool string(string_t& v) override { return scalar(Json(std::move(v))); }
    bool binary(binary_t&) override { return true; }  // never produced by a JSON text
    // Only the texts that are kept or judged by their content: the format, a column's value,
    // the content names, the settings, anything inside a member's list or object.
    bool wants_text() override {
        if (levels_.empty()) return true;
        const Level& top = levels_.back();
        switch (top.kind) {
            case Frame::Root:
                return top.key == "format" || top.key == "version" || top.key == "creato_il";
            case Frame::Blob:
                return blob_ok_ && top.keys.size() == 1;
            case Frame::Row:
                return column_ != kNone;
            case Frame::Contenuti:
                return true;
            case Frame::Impostazioni:
                return !top.key.empty();
            default:
                return false;  // skipped, or refused whatever it says
        }
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;  // the reader's message is kept by `walk_json`
    }

    bool key(string_t& k) override {
        Level& top = levels_.back();
        // What nobody reads is passed over without its keys.
        if (top.kind == Frame::Skip) return true;
        if (top.kind == Frame::Blob) {
            if (!top.keys.empty() || k != "__b64__")
                blob_ok_ = false;
            else
                top.keys.insert(k);
            return true;
        }
        if (top.kind == Frame::Row) {
            const ColumnIndex& index = columns_[top.table];
            const auto found = index.find(k);
            if (found != index.end()) {
                if (present_[found->second]) return duplicate(k);
                column_ = found->second;
            } else {
                column_ = kNone;  // a member nobody reads: its name is not kept
            }
            return true;
        }
        if (top.kind == Frame::Impostazioni &&
            std::find(kRestoredSettings.begin(), kRestoredSettings.end(), k) ==
                kRestoredSettings.end()) {
            top.key.clear();  // a setting the restore does not take: nobody reads it
            return true;
        }
        if (!top.keys.insert(k).second) return duplicate(k);
        top.key = std::move(k);
        return true;
    }

    // Ends the walk: the first fault by the table list's order; without one, the rules over
    // whole tables mark what they refuse of the rows kept.
    void finish() {
        for (std::optional<AppError>& fault : faulty_)
            if (fault) {
                out_.row_fault = std::move(fault);
                return;
            }
        const GiudizioTraRighe giudizio = giudica_tra_righe(tra_righe_);
        out_.avvisi.insert(out_.avvisi.end(), giudizio.avvisi.begin(), giudizio.avvisi.end());
        const auto rifiutate = giudizio.rifiutate();
        const auto svuotati = giudizio.svuotati();
        for (std::size_t t = 0; t < out_.tables.size(); ++t) {
            ArchiveTableRows& table = out_.tables[t];
            for (const auto& [tabella, posto] : rifiutate)
                if (tabella == table.name) table.tolte.insert(posto);
            for (const auto& [dove, colonne] : svuotati) {
                if (dove.first != table.name) continue;
                for (const std::string& colonna : colonne)
                    if (const auto c = columns_[t].find(colonna); c != columns_[t].end())
                        table.svuotate[dove.second].push_back(c->second);
            }
        }
    }

    std::optional<std::string> duplicate_key;

  private:
    bool duplicate(const std::string& k) {
        duplicate_key = clip_for_message(k);
        return false;
    }

    void push(Frame kind, std::size_t table = kNone) {
        levels_.push_back(Level{kind, table, {}, {}, 0});
    }

    // Whether the rows of table `t` are still checked: a fault in an earlier table of the list
    // outranks any of its own.
    bool checking(std::size_t t) const { return t < first_faulty_; }
    bool keeping() const { return first_faulty_ == kNone; }

    void refuse(std::size_t t, AppError fault) {
        faulty_[t] = std::move(fault);
        if (t < first_faulty_) first_faulty_ = t;
    }

    // A value of a row of table `t` that is not an object, at `index`: the shared check words
    // the refusal.
    void refuse_row(std::size_t t, std::size_t index, const Json& value) {
        if (!checking(t)) return;
        Status fits =
            check_row_fits(out_.tables[t].shape, out_.tables[t].name, index, value, prefix_);
        if (!fits) refuse(t, std::move(fits).error());
    }

    bool open(bool object) {
        if (!levels_.empty() && levels_.back().kind == Frame::Row) {
            // A member's list or object is never built: only a BLOB's {"__b64__": …} is read,
            // anything else is its column's wrong type the moment it is met, and the whole of
            // it is passed over unread in a member that names no column.
            const std::size_t t = levels_.back().table;
            if (column_ != kNone && object && out_.tables[t].shape[column_].type == "BLOB") {
                blob_ok_ = true;
                push(Frame::Blob, t);
                return true;
            }
            if (column_ != kNone) member(object ? Json::object() : Json::array());
            push(Frame::Skip);
            return true;
        }
        if (!levels_.empty() && levels_.back().kind == Frame::Blob) {
            blob_ok_ = false;
            push(Frame::Skip);
            return true;
        }
        if (levels_.empty()) {
            out_.is_object = object;
            push(object ? Frame::Root : Frame::Skip);
            return true;
        }
        Level& parent = levels_.back();
        switch (parent.kind) {
            case Frame::Root:
                if (parent.key == "tabelle" && object) {
                    out_.has_tabelle = true;
                    push(Frame::Tabelle);
                    return true;
                }
                if (parent.key == "contenuti" && !object) {
                    out_.has_contenuti = true;
                    push(Frame::Contenuti);
                    return true;
                }
                if (parent.key == "impostazioni" && object) {
                    push(Frame::Impostazioni);
                    return true;
                }
                break;
            case Frame::Tabelle: {
                const std::size_t t = table_named(parent.key);
                if (t == kNone) break;
                out_.tables[t].listed = true;
                if (!object) {
                    push(Frame::Rows, t);
                    return true;
                }
                if (checking(t)) refuse(t, not_rows_fault(prefix_, out_.tables[t].name));
                break;
            }
            case Frame::Rows: {
                const std::size_t t = parent.table;
                const std::size_t index = parent.index++;
                ++out_.tables[t].count;
                if (object) {
                    push(Frame::Row, t);
                    levels_.back().index = index;
                    values_.resize(out_.tables[t].shape.size());
                    present_.assign(out_.tables[t].shape.size(), 0);
                    fault_column_ = kNone;
                    row_refused_ = false;
                    return true;
                }
                refuse_row(t, index, Json::array());
                break;
            }
            default:
                break;
        }
        push(Frame::Skip);
        return true;
    }

    bool close() {
        const Frame kind = levels_.back().kind;
        if (kind == Frame::Row) end_row();
        const bool blob = kind == Frame::Blob;
        const bool was_version =
            kind == Frame::Skip && levels_.size() == 2 && levels_[0].key == "version";
        levels_.pop_back();
        if (blob) {
            // The BLOB's object, judged once closed: {"__b64__": text} and nothing else.
            Json value = Json::object();
            if (blob_ok_ && blob_text_) value["__b64__"] = std::move(*blob_text_);
            blob_text_.reset();
            member(std::move(value));
        }
        if (was_version) {
            out_.version_one = false;
            out_.version_text = "…";
        }
        return true;
    }

    bool scalar(Json value) {
        if (levels_.empty()) return true;  // a document that is not an object
        Level& parent = levels_.back();
        switch (parent.kind) {
            case Frame::Root:
                if (parent.key == "format" && value.is_string())
                    out_.format = std::move(value.get_ref<std::string&>());
                else if (parent.key == "creato_il" && value.is_string())
                    out_.creato_il = std::move(value.get_ref<std::string&>());
                else if (parent.key == "version")
                    version(value);
                return true;
            case Frame::Blob:
                if (blob_ok_ && value.is_string() && !blob_text_)
                    blob_text_ = std::move(value.get_ref<std::string&>());
                else
                    blob_ok_ = false;
                return true;
            case Frame::Tabelle:
                if (const std::size_t t = table_named(parent.key); t != kNone) {
                    out_.tables[t].listed = true;
                    if (checking(t)) refuse(t, not_rows_fault(prefix_, out_.tables[t].name));
                }
                return true;
            case Frame::Rows: {
                const std::size_t index = parent.index++;
                ++out_.tables[parent.table].count;
                refuse_row(parent.table, index, value);
                return true;
            }
            case Frame::Row:
                member(std::move(value));
                return true;
            case Frame::Contenuti:
                if (value.is_string()) {
                    const std::string& name = value.get_ref<const std::string&>();
                    if (name.find('\0') == std::string::npos) {
                        out_.contenuti += name;
                        out_.contenuti += '\0';
                    }
                }
                return true;
            case Frame::Impostazioni:
                if (value.is_string() && !parent.key.empty())
                    out_.impostazioni[parent.key] = std::move(value.get_ref<std::string&>());
                return true;
            case Frame::Skip:
                return true;
        }
        return true;
    }

    // The value of the member being read in the current row.
    void member(Json value) {
        const std::size_t c = column_;
        if (c == kNone) return;  // no column of the table: dropped
        present_[c] = 1;
        const std::size_t t = levels_.back().table;
        if (t == allegati_ && c == allegati_file_ && value.is_string())
            out_.allegati_files.insert(value.get_ref<const std::string&>());
        if (checking(t) && c < fault_column_) {
            if (auto why = column_value_fault(out_.tables[t].shape[c], value)) {
                fault_column_ = c;
                fault_why_ = std::move(*why);
            }
        }
        if (!keeping()) return;
        // A value the commands refuse is never kept: the field is left empty (its column's
        // default), or the record goes.
        if (const RegolaCampo* regola = regole_[t][c]; regola && fault_column_ != c) {
            if (std::optional<CampoRifiutato> rifiutato =
                    campo_rifiutato(*regola, out_.tables[t].name, out_.tables[t].shape[c].name,
                                    levels_.back().index, value)) {
                out_.avvisi.push_back(std::move(rifiutato->avviso));
                if (rifiutato->record)
                    row_refused_ = true;
                else
                    present_[c] = 0;
                return;
            }
        }
        if (value.is_string())
            values_[c] = std::move(value.get_ref<std::string&>());
        else
            values_[c] = json_to_sql_value(value);
    }

    void end_row() {
        const Level& row = levels_.back();
        const std::size_t t = row.table;
        ArchiveTableRows& table = out_.tables[t];
        if (checking(t)) {
            // A column the row lacks, which the database would fill with a null it refuses,
            // is judged where it stands among the columns.
            for (std::size_t c = 0; c < fault_column_ && c < present_.size(); ++c)
                if (!present_[c] && table.shape[c].required) {
                    fault_column_ = c;
                    fault_why_ = "valore mancante, non ammesso";
                    break;
                }
            if (fault_column_ != kNone)
                refuse(t, column_fault(prefix_, table.name, table.shape[fault_column_].name,
                                       row.index, fault_why_));
        }
        if (!keeping()) return;
        if (!row_refused_ && !id_rifiutati_.empty())
            for (std::size_t c = 0; c < present_.size(); ++c) {
                const auto* link = std::get_if<std::string>(&values_[c]);
                if (present_[c] && link && !table.shape[c].references.empty() &&
                    id_rifiutati_.contains(*link)) {
                    row_refused_ = true;
                    out_.avvisi.push_back(avviso_record_dipendente(table.name, row.index));
                    break;
                }
            }
        if (row_refused_) {
            // Its id, so that the rows linking to it go too.
            if (const auto id = columns_[t].find("id");
                id != columns_[t].end() && present_[id->second])
                if (const auto* text = std::get_if<std::string>(&values_[id->second]))
                    id_rifiutati_.insert(*text);
            return;
        }
        const std::size_t at = table.present.size();
        // A table whose columns are not read (a look at the register alone) keeps no rows to judge.
        if (!table.shape.empty() && letta_tra_righe(table.name)) {
            const ColumnIndex& index = columns_[t];
            raccogli_riga(tra_righe_, table.name, row.index, at / table.present_bytes(),
                          [&](std::string_view colonna) -> const SqlValue* {
                              const auto c = index.find(std::string(colonna));
                              if (c == index.end() || !present_[c->second]) return nullptr;
                              return &values_[c->second];
                          });
        }
        table.present.append(table.present_bytes(), '\0');
        for (std::size_t c = 0; c < present_.size(); ++c)
            if (present_[c]) {
                table.present[at + c / 8] =
                    static_cast<char>(table.present[at + c / 8] | (1 << (c % 8)));
                table.values.append(std::move(values_[c]));
            }
    }

    std::size_t table_named(std::string_view name) const {
        for (std::size_t t = 0; t < out_.tables.size(); ++t)
            if (out_.tables[t].name == name) return t;
        return kNone;
    }

    // The archive's "version": only the integer 1 is the format this program reads; anything
    // else is kept as the file writes it, for the refusal.
    void version(const Json& v) {
        out_.version_one =
            v.is_number_integer() && v.get<std::int64_t>() == 1 && !v.is_number_float();
        if (out_.version_one) return;
        if (v.is_number())
            out_.version_text = clip_for_message(number_, 40);
        else if (v.is_string())
            out_.version_text = clip_for_message(v.get_ref<const std::string&>(), 40);
        else
            out_.version_text = write_json(v);
    }

    ArchiveContents& out_;
    std::vector<ColumnIndex> columns_;
    std::string_view prefix_;
    std::vector<Level> levels_;
    // The row being read: its values by column position, which of them it gave, and the
    // first column (in declaration order) whose value does not fit.
    std::vector<SqlValue> values_;
    std::vector<char> present_;
    std::size_t column_ = kNone;
    std::size_t fault_column_ = kNone;
    std::string fault_why_;
    bool blob_ok_ = false;                  // the BLOB's object read so far is {"__b64__": …}
    std::optional<std::string> blob_text_;  // its text
    std::string number_;                    // the last number as the file writes it
    // Faults by table, and the first table of the list that has one.
    std::vector<std::optional<AppError>> faulty_;
    std::size_t first_faulty_ = kNone;
    std::size_t allegati_ = kNone;
    std::size_t allegati_file_ = kNone;
    // The commands' field rules of each table's columns; whether the row being read is refused
    // whole; the ids of the rows refused so far.
    std::vector<std::vector<const RegolaCampo*>> regole_;
    bool row_refused_ = false;
    std::set<std::string> id_rifiutati_;
    // What the rules over whole tables read of the rows kept.
    RigheTraLoro tra_righe_;
};

// The archive's contents with the table list's shapes, ready to be filled, and each table's
// column positions by name.
std::pair<ArchiveContents, std::vector<ColumnIndex>> empty_contents(ArchiveShapes shapes) {
    ArchiveContents out;
    std::vector<ColumnIndex> columns;
    for (std::size_t t = 0; t < kSafetyCopyTables.size(); ++t) {
        ArchiveTableRows rows;
        rows.name = kSafetyCopyTables[t].name;
        if (t < shapes.size()) rows.shape = std::move(shapes[t]);
        ColumnIndex index;
        for (std::size_t c = 0; c < rows.shape.size(); ++c) index.emplace(rows.shape[c].name, c);
        out.tables.push_back(std::move(rows));
        columns.push_back(std::move(index));
    }
    return std::pair{std::move(out), std::move(columns)};
}

}  // namespace

Result<ArchiveShapes> archive_shapes(sqlite3* conn) {
    ArchiveShapes shapes;
    for (const SafetyCopyTable& table : kSafetyCopyTables)
        shapes.push_back(TRY(table_shape(conn, table.name)));
    return shapes;
}

Result<StreamedArchive> stream_archive_contents(ArchiveShapes shapes,
                                                const std::filesystem::path& path,
                                                std::uintmax_t limit, std::string_view prefix) {
    const auto unread = [](const std::string& cause) {
        return AppError::other("lettura della copia: " + cause);
    };
    Result<int> opened = open_content_file(path);
    if (!opened) return fail(unread(opened.error().cause));
    const Fd file(*opened);
    auto [out, columns] = empty_contents(std::move(shapes));
    ArchiveSax sax(out, std::move(columns), prefix);
    const JsonStreamWalk walked = walk_json_file(file.get(), limit, sax);
    if (sax.duplicate_key)
        return fail(
            AppError::other(std::string(prefix) + "duplicate field `" + *sax.duplicate_key + "`"));
    switch (walked.outcome) {
        case JsonStreamWalk::kComplete:
            break;
        case JsonStreamWalk::kTooLarge:
            return fail(unread(testo_oltre_limite(limit)));
        case JsonStreamWalk::kUnread:
            return fail(unread(walked.message));
        case JsonStreamWalk::kStopped:
        case JsonStreamWalk::kRefused:
            return fail(AppError::other(std::string(prefix) + walked.message));
    }
    sax.finish();
    return StreamedArchive{std::move(out), walked.bytes};
}
