#include "archivio/copies_folder.h"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "core/json.h"
#include "core/json_stream.h"
#include "files/content_file.h"
#include "files/fd.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".tmelarchivio";
constexpr std::size_t kAutomaticKept = 5;

AppError refusal(std::string text) {
    return AppError::other(std::move(text));
}

// The content files of the copies folder by name, as a copy's list names them.
using ContentFiles = std::unordered_map<std::string, fs::path>;

// The few members of an archive that the card and the pruning use, gathered while the text is
// walked; nothing else of it is kept.
struct Glance {
    bool is_object = false;
    std::optional<std::string> format;  // "format" when it is a string
    std::string creato_il, app_version;
    std::uint64_t progetti = 0, prezzari = 0;
    std::uint64_t bytes = 0;
    bool has_tabelle = false;  // "tabelle" is an object
};

// Walks an archive's events into a `Glance`, checking every object for a key given twice as the
// program's JSON reader does.
class GlanceSax : public JsonStreamSax {
  public:
    // `unlisted`, when given, holds names of content files: each one the list "contenuti"
    // names is taken out of it as it is read.
    GlanceSax(Glance& out, ContentFiles* unlisted)
        : out_(out), unlisted_(unlisted), want_contenuti_(unlisted != nullptr) {}

    std::optional<std::string> duplicate;

    bool wants_text() override {
        if (depth_ == 1) return key_is("format") || key_is("creato_il") || key_is("app_version");
        return depth_ == 2 && in_contenuti() && want_contenuti_;
    }
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& v) override {
        if (depth_ == 0) return true;
        if (depth_ == 1) {
            if (key_is("format"))
                out_.format = std::move(v);
            else if (key_is("creato_il"))
                out_.creato_il = std::move(v);
            else if (key_is("app_version"))
                out_.app_version = std::move(v);
        } else if (depth_ == 2 && in_contenuti() && want_contenuti_) {
            unlisted_->erase(v);
        }
        return value();
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        Level& top = levels_[depth_ - 1];
        // Only the objects that are read are checked for a key given twice: the archive itself
        // and its "tabelle"; what nobody reads is passed over without its keys.
        if (depth_ > 2 || (depth_ == 2 && !in_tabelle())) return true;
        const bool again = top.keys.size() < kLinearKeys
                               ? std::find(top.keys.begin(), top.keys.end(), k) != top.keys.end()
                               : many_keys(top).contains(k);
        if (again) {
            duplicate = clip_for_message(k);
            return false;
        }
        if (top.keys.size() < kLinearKeys)
            top.keys.push_back(k);
        else
            top.many.insert(k);
        top.key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;  // the reader's message is kept by `walk_json`
    }

  private:
    static constexpr std::size_t kLinearKeys = 16;
    struct Level {
        bool object = false;
        std::string key;
        std::vector<std::string> keys;
        std::unordered_set<std::string> many;
    };

    bool key_is(std::string_view name) const { return levels_[0].object && levels_[0].key == name; }
    bool in_contenuti() const { return !levels_[1].object && key_is("contenuti"); }
    bool in_tabelle() const { return levels_[1].object && key_is("tabelle"); }

    std::unordered_set<std::string>& many_keys(Level& level) {
        if (level.many.empty()) level.many.insert(level.keys.begin(), level.keys.end());
        return level.many;
    }

    // A value at the current level: an element of "tabelle"'s "projects" or "prezzari" counts.
    bool value() {
        if (depth_ == 3 && !levels_[2].object && in_tabelle()) {
            if (levels_[1].key == "projects") ++out_.progetti;
            if (levels_[1].key == "prezzari") ++out_.prezzari;
        }
        return true;
    }

    bool open(bool object) {
        value();
        if (depth_ == 0) out_.is_object = object;
        if (depth_ == 1 && object && key_is("tabelle")) out_.has_tabelle = true;
        if (levels_.size() == depth_) levels_.emplace_back();
        Level& level = levels_[depth_++];
        level.object = object;
        level.key.clear();
        level.keys.clear();
        level.many.clear();
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    Glance& out_;
    ContentFiles* unlisted_;
    bool want_contenuti_;
    std::vector<Level> levels_;  // reused from object to object
    std::size_t depth_ = 0;
};

// The glance of the archive at `path`, or the reader's refusal: walked from the disk a piece at
// a time, whatever it holds.
Result<Glance> glance_at(const fs::path& path, ContentFiles* unlisted) {
    Result<int> opened = open_content_file(path);
    if (!opened) return fail(refusal("lettura della copia: " + opened.error().cause));
    const Fd file(*opened);
    Glance glance;
    GlanceSax sax(glance, unlisted);
    const JsonStreamWalk walked = walk_json_file(file.get(), kMaxProjectBackupBytes, sax);
    if (sax.duplicate)
        return fail(refusal("la copia non è leggibile: duplicate field `" + *sax.duplicate + "`"));
    switch (walked.outcome) {
        case JsonStreamWalk::kComplete:
            break;
        case JsonStreamWalk::kTooLarge:
            return fail(
                refusal("lettura della copia: " + testo_oltre_limite(kMaxProjectBackupBytes)));
        case JsonStreamWalk::kUnread:
            return fail(refusal("lettura della copia: " + walked.message));
        case JsonStreamWalk::kStopped:
        case JsonStreamWalk::kRefused:
            return fail(refusal("la copia non è leggibile: " + walked.message));
    }
    glance.bytes = walked.bytes;
    return glance;
}

}  // namespace

Result<fs::path> copies_dir(const fs::path& documents_dir, const fs::path& data_dir) {
    const fs::path dir = copies_dir_location(documents_dir, data_dir);
    if (dir.empty())
        return fail(refusal("cartella dei documenti: cartella dell'utente non determinabile"));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(refusal("cartella delle copie: " + ec.message()));
    return dir;
}

std::vector<fs::path> list_safety_copies(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.size() > kExtension.size() && name.ends_with(kExtension) && is_valid_utf8(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    std::vector<fs::path> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(folder / name);
    return paths;
}

bool is_automatic_copy_name(const fs::path& path) {
    return path.filename().string().starts_with("archivio-");
}

void append_json(std::string& out, const SafetyCopyCard& c) {
    JsonObjectWriter w(out);
    w.text("file", c.file)
        .text("nome", c.nome)
        .text("creatoIl", c.creato_il)
        .text("appVersion", c.app_version)
        .integer("progetti", static_cast<std::int64_t>(c.progetti))
        .integer("prezzariPropri", static_cast<std::int64_t>(c.prezzari_propri))
        .integer("byte", static_cast<std::int64_t>(c.byte));
}

Result<SafetyCopyCard> read_safety_copy_card(const fs::path& path) {
    const Glance archive = TRY(glance_at(path, nullptr));
    if (!archive.is_object || archive.format != "tarvomelin-archivio")
        return fail(refusal("questo file non è una copia di sicurezza di Tarvomelin"));
    SafetyCopyCard card;
    card.file = sanitize_utf8(path.string());
    card.nome = sanitize_utf8(path.filename().string());
    card.creato_il = archive.creato_il;
    card.app_version = archive.app_version;
    card.progetti = archive.progetti;
    card.prezzari_propri = archive.prezzari;
    card.byte = archive.bytes;
    return card;
}

std::vector<SafetyCopyCard> list_safety_copy_cards(const fs::path& folder) {
    std::vector<SafetyCopyCard> cards;
    for (const fs::path& path : list_safety_copies(folder))
        if (Result<SafetyCopyCard> card = read_safety_copy_card(path)) cards.push_back(*card);
    // Newest first by the moment each copy was made (a UTC time "YYYY-MM-DDTHH:MM:SSZ", which
    // sorts as text), whatever its name: the copy a restore left behind
    // ("prima-del-ripristino.…") among the automatic ones ("archivio-…") where it belongs. A
    // copy that says no time, or something else than a time, goes last; equal times keep the
    // names' order.
    const auto ha_tempo = [](const std::string& t) {
        const auto cifra = [&](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
        return t.size() >= 10 && cifra(0) && cifra(1) && cifra(2) && cifra(3) && t[4] == '-' &&
               cifra(5) && cifra(6) && t[7] == '-' && cifra(8) && cifra(9);
    };
    std::stable_sort(cards.begin(), cards.end(),
                     [&](const SafetyCopyCard& a, const SafetyCopyCard& b) {
                         const bool ta = ha_tempo(a.creato_il), tb = ha_tempo(b.creato_il);
                         if (ta != tb) return ta;
                         return ta && a.creato_il > b.creato_il;
                     });
    return cards;
}

bool is_whole_copy(const fs::path& path) {
    const Result<Glance> archive = glance_at(path, nullptr);
    return archive && archive->is_object && archive->format == "tarvomelin-archivio" &&
           archive->has_tabelle;
}

void prune_safety_copies(const fs::path& folder) {
    // Beyond the five newest automatic copies, the newest one that was written whole stays
    // as long as none of the five is whole: however many broken copies came after it, it is the
    // one a restore can still use.
    std::size_t automatic = 0;
    bool whole_kept = false;
    for (const fs::path& path : list_safety_copies(folder)) {
        if (!is_automatic_copy_name(path)) continue;
        const bool whole = !whole_kept && is_whole_copy(path);
        whole_kept = whole_kept || whole;
        if (++automatic <= kAutomaticKept || whole) continue;
        (void)remove_file_at(path);
    }
    // The content files first: no more names are kept than files lie in the folder, and each
    // copy takes out of them the ones it lists as it is read.
    const fs::path contenuti = folder / "contenuti";
    ContentFiles unlisted;
    std::error_code ec;
    // Never through a link: the files it leads to (the data folder's own, perhaps) are no copy's.
    if (fs::is_symlink(fs::symlink_status(contenuti, ec))) return;
    fs::directory_iterator it(contenuti, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        unlisted.emplace(sanitize_utf8(it->path().filename().string()), it->path());
    }
    for (const fs::path& path : list_safety_copies(folder)) {
        if (unlisted.empty()) return;
        (void)glance_at(path, &unlisted);
    }
    for (const auto& [name, path] : unlisted) (void)remove_file_at(path);
}
