/*
 * Reads a JSON backup as a stream of events and passes table rows, file contents and other root
 * members to the visitor as they are met, without building the whole document in memory. Two
 * stacks guide it: `levels_` tells where the reader stands outside a row, and `build_` holds the
 * open containers of the row being assembled. While `build_` is not empty, events go into the row;
 * otherwise the kind of the top level decides. A callback's error or a repeated key is kept in
 * `failure` and stops the reading.
 */
#include "backup/backup_walk.h"

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// For {"tables":{"t":[{"a":1}]}} the levels go Root, Tables, Rows, and the inner object is then
// built as a row without a level of its own. Skip covers containers whose contents are read but
// not reported; repeated keys are still refused there.
enum class Frame { Root, Tables, Rows, Files, Skip };

struct Level {
    Frame kind;
    bool object = true;
    std::string name;                      // Rows: the table; Files: the group
    std::string key;                       // objects: the member being read
    std::unordered_set<std::string> keys;  // objects: the members read so far
    std::size_t index = 0;                 // Rows: the index of the next row
};

// These members are not passed to `visitor_.member` even when they have the wrong type: a "tables"
// that is an array is skipped, and `has_tables` is not set.
bool is_special_member(std::string_view key) {
    return key == "tables" || key == "images" || key == "allegati_files";
}

// The events of the reader, turned into the visitor's calls. Outside a row only the levels are
// kept; inside one, the row is built as a small document and handed over when it closes.
class BackupSax : public Json::json_sax_t {
  public:
    explicit BackupSax(const BackupVisitor& visitor) : visitor_(visitor) {}

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool v) override { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v)); }
    bool string(string_t& v) override {
        // File contents are moved straight to the visitor without being wrapped in a `Json`.
        // Values of other types in a file group fall through to `scalar`, which ignores them.
        if (!building() && !levels_.empty() && levels_.back().kind == Frame::Files) {
            if (!visitor_.file) return true;
            Level& files = levels_.back();
            return check(visitor_.file(files.name, files.key, std::move(v)));
        }
        return scalar(Json(std::move(v)));
    }
    bool binary(binary_t&) override { return true; }  // never produced by a JSON text
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (building()) {
            if (build_.back()->contains(k)) return duplicate(k);
            build_key_ = std::move(k);
            return true;
        }
        Level& top = levels_.back();
        // `insert` copies the key, so `k` can still be moved on the next line.
        if (!top.keys.insert(k).second) return duplicate(k);
        top.key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;  // the reader's message is kept by `walk_json`
    }

    // Set by `check` and `duplicate`. It stays empty on a plain syntax error, which is how
    // `walk_backup` tells the two apart.
    std::optional<AppError> failure;
    BackupWalk walk;

  private:
    bool building() const { return !build_.empty(); }

    bool check(Status status) {
        if (status) return true;
        failure = std::move(status).error();
        return false;
    }

    bool duplicate(const std::string& k) {
        failure =
            AppError::other("backup non valido: duplicate field `" + clip_for_message(k) + "`");
        return false;
    }

    // Adds `value` to the container being built and answers where it now lives. Only the
    // innermost open container ever grows, so the addresses of the outer ones stay valid.
    Json* add(Json value) {
        Json& top = *build_.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        // `key` has already refused a repeated name, so this inserts. The pending key is used up
        // as soon as a nested container opens, so one `build_key_` serves every depth.
        return &top.emplace(std::move(build_key_), std::move(value)).first.value();
    }

    void push(Frame kind, bool object, std::string name = {}) {
        levels_.push_back(Level{kind, object, std::move(name), {}, {}, 0});
    }

    bool open(bool object) {
        Json empty = object ? Json::object() : Json::array();
        if (building()) {
            build_.push_back(add(std::move(empty)));
            return true;
        }
        // An array at the root still gets a level, so that its closing event has one to pop.
        if (levels_.empty()) {
            walk.root_is_object = object;
            push(object ? Frame::Root : Frame::Skip, object);
            return true;
        }
        // `push` may reallocate `levels_` and leave `parent` dangling. The key is copied into the
        // argument first, and `parent` is not used after a push.
        Level& parent = levels_.back();
        switch (parent.kind) {
            case Frame::Root:
                if (parent.key == "tables" && object) {
                    walk.has_tables = true;
                    push(Frame::Tables, true);
                    return true;
                }
                if ((parent.key == "images" || parent.key == "allegati_files") && object) {
                    push(Frame::Files, true, parent.key);
                    return true;
                }
                // For a container, the visitor receives only an empty object or array that shows
                // the type; what it holds is skipped.
                if (!is_special_member(parent.key) && visitor_.member &&
                    !check(visitor_.member(parent.key, empty)))
                    return false;
                break;
            case Frame::Tables:
                if (!object) {
                    push(Frame::Rows, false, parent.key);
                    return true;
                }
                // A table given as an object is reported once with `kNotRows` in place of an
                // index, and its contents are skipped.
                if (visitor_.row && !check(visitor_.row(parent.key, kNotRows, empty))) return false;
                break;
            case Frame::Rows:
                if (visitor_.row) {
                    row_ = std::move(empty);
                    // `row_` is a member and stays put, so this pointer holds until the row
                    // closes.
                    build_.push_back(&row_);
                    return true;
                }
                ++parent.index;
                break;
            case Frame::Files:
            case Frame::Skip:
                break;
        }
        push(Frame::Skip, object);
        return true;
    }

    bool close() {
        if (building()) {
            build_.pop_back();
            if (building()) return true;
            // Building a row pushes no level, so the top is still the Rows level that opened it.
            // The index moves on here for containers and in `scalar` for plain values: in [{}, 5,
            // {}] the visitor gets 0, 1 and 2.
            Level& rows = levels_.back();
            Json row = std::move(row_);
            row_ = Json();
            return check(visitor_.row(rows.name, rows.index++, row));
        }
        levels_.pop_back();
        return true;
    }

    bool scalar(Json value) {
        if (building()) {
            add(std::move(value));
            return true;
        }
        if (levels_.empty()) return true;  // a root that is not an object
        Level& parent = levels_.back();
        switch (parent.kind) {
            case Frame::Root:
                if (!is_special_member(parent.key) && visitor_.member)
                    return check(visitor_.member(parent.key, value));
                return true;
            case Frame::Tables:
                if (visitor_.row) return check(visitor_.row(parent.key, kNotRows, value));
                return true;
            case Frame::Rows: {
                const std::size_t index = parent.index++;
                if (visitor_.row) return check(visitor_.row(parent.name, index, value));
                return true;
            }
            case Frame::Files:
            case Frame::Skip:
                return true;
        }
        return true;
    }

    const BackupVisitor& visitor_;
    std::vector<Level> levels_;
    Json row_;
    // The open containers of the current row, outermost first, all within `row_`; empty means no
    // row is being built.
    std::vector<Json*> build_;
    std::string build_key_;
};

}  // namespace

// The visitor is called while the text is still being read, so an error found late does not take
// back the rows and files already handed over. The caller must be ready to undo them.
Result<BackupWalk> walk_backup(std::string_view content, const BackupVisitor& visitor) {
    BackupSax sax(visitor);
    auto walked = walk_json(content, sax);
    // An error from a callback or a repeated key takes precedence over the reader's own message.
    if (sax.failure) return fail(std::move(*sax.failure));
    if (!walked) return fail(AppError::other("backup non valido: " + walked.error()));
    return sax.walk;
}
