/*
 * Turns file contents and user-supplied names into stored names, display names and copy-out names,
 * and collects picture references from rich text. The functions share no state. Display and
 * copy-out names both start from the same cleaning step, while a stored name joins a digest of the
 * content with an extension taken from the source path. A separate check recomputes the digest to
 * tell whether a stored name belongs to given content.
 */
#include "backup/allegati_files.h"

#include <array>
#include <system_error>

#include "text/utf8.h"
#include "text/white_space.h"

namespace {

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_image_name_char(char c) {
    return is_ascii_alnum(c) || c == '.' || c == '_' || c == '-';
}

bool is_lower_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

constexpr std::size_t kDigestHexLength = 64;

constexpr std::string_view kDefaultName = "allegato";

// Leaves room for the extension a program may add and stays well below the 255 bytes a file
// system allows in one name.
constexpr std::size_t kMaxCopyNameBytes = 200;

}  // namespace

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    (void)std::filesystem::status(path, ec);
    // A missing path also sets `ec`, so the returned file type need not be looked at.
    return !ec;
}

std::string clean_allegato_name(std::string_view text) {
    const std::string kept = without_control_characters(text);
    // Trimming comes after the control characters are gone, so white space that stood behind one
    // is trimmed too. `name` is a view into `kept`, hence the copy in the return.
    const std::string_view name = trim_white_space(kept);
    return name.empty() ? std::string(kDefaultName) : std::string(name);
}

std::string allegato_name_from_path(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    // A path that ends in a separator leaves an empty last component, which becomes the default
    // name.
    return clean_allegato_name(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string allegato_copy_name(std::string_view nome) {
    std::string name = clean_allegato_name(nome);
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    if (name.size() > kMaxCopyNameBytes) {
        // `name[end]` is the first byte that would be dropped. If a two-byte character fills bytes
        // 199 and 200, byte 200 is a continuation, so `end` steps back to 199 and the whole
        // character goes.
        std::size_t end = kMaxCopyNameBytes;
        // Back to the first byte of a character: continuation bytes are 10xxxxxx.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
        // The cut may have left white space at the new end.
        name = std::string(trim_white_space(name));
    }
    if (name.empty() || name == "." || name == "..") return std::string(kDefaultName);
    return name;
}

std::string allegato_extension(std::string_view source_path) {
    const std::size_t slash = source_path.find_last_of("/\\");
    const std::string_view name =
        slash == std::string_view::npos ? source_path : source_path.substr(slash + 1);
    if (name == "..") return "";
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "";
    std::string ext;
    // Other characters are dropped without ending the extension: "x.P-D f" gives "pdf", and "x."
    // gives "".
    for (char c : name.substr(dot + 1))
        if (is_ascii_alnum(c)) ext += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return ext;
}

std::string allegato_file_name(std::string_view content, std::string_view source_path) {
    std::string name = sha256_hex(content);
    if (const std::string ext = allegato_extension(source_path); !ext.empty()) name += "." + ext;
    return name;
}

bool names_content(std::string_view stored_name, std::string_view content) {
    // The length and shape are tested first, so content is hashed only for a name that could
    // match.
    if (stored_name.size() < kDigestHexLength) return false;
    const std::string_view digest = stored_name.substr(0, kDigestHexLength);
    for (char c : digest)
        if (!is_lower_hex(c)) return false;
    const std::string_view rest = stored_name.substr(kDigestHexLength);
    if (!rest.empty() && (rest.size() < 2 || rest.front() != '.')) return false;
    return digest == sha256_hex(content);
}

void collect_image_refs_in_text(std::string_view text, std::set<std::string>& names) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(kImageRefScheme, from);
        if (at == std::string_view::npos) return;
        std::size_t end = at + kImageRefScheme.size();
        const std::size_t start = end;
        while (end < text.size() && is_image_name_char(text[end])) ++end;
        if (end > start) names.emplace(text.substr(start, end - start));
        from = end;
    }
}
