/*
 * Parses version text by peeling off the build data, then the pre-release, and reading what is
 * left as three numbers. Malformed text gives an empty optional. The comparison relies on what
 * parsing enforces, above all the absence of leading zeros in numeric identifiers, so a Semver
 * filled in by hand must keep the same rules.
 */
#include "update/semver.h"

#include <charconv>

namespace {

// Empty text is not a number, so callers need no separate test for it.
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric part: digits only, no leading zero unless it is "0", and no overflow.
std::optional<std::uint64_t> numeric_part(std::string_view text) {
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars reports overflow instead of wrapping, so 18446744073709551616, one above the
    // 64-bit maximum, is refused.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits on '.', keeping empty pieces so that "1..2" is refused.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        // For the last piece `dot` is npos and the count is huge; substr cuts it at the end of the
        // text. Empty text gives one empty piece.
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// The flag separates the two uses: "1.0.0-01" is refused, while "1.0.0+01" is accepted. "0a"
// passes in both, not being numeric.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
    for (std::string_view id : split_dots(text)) {
        if (id.empty()) return false;
        for (char c : id)
            if (!is_identifier_char(c)) return false;
        if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0')
            return false;
    }
    return true;
}

}  // namespace

std::optional<Semver> parse_semver(std::string_view text) {
    Semver version;
    // Build data goes first because it may contain '-': in "1.0.0+a-b" the dash does not start a
    // pre-release.
    if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        std::string_view build = text.substr(plus + 1);
        if (!valid_identifiers(build, false)) return std::nullopt;
        version.build = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first dash separates, so "1.0.0-rc-1" has the single identifier "rc-1".
    if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        std::string_view pre = text.substr(dash + 1);
        if (!valid_identifiers(pre, true)) return std::nullopt;
        for (std::string_view id : split_dots(pre)) version.pre_release.emplace_back(id);
        text = text.substr(0, dash);
    }
    std::vector<std::string_view> core = split_dots(text);
    if (core.size() != 3) return std::nullopt;
    auto major = numeric_part(core[0]);
    auto minor = numeric_part(core[1]);
    auto patch = numeric_part(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::strong_ordering compare_semver(const Semver& a, const Semver& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // true orders above false, so the side with no pre-release is the greater; two releases come
    // out equal.
    if (a.pre_release.empty() || b.pre_release.empty())
        return a.pre_release.empty() <=> b.pre_release.empty();
    std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& x = a.pre_release[i];
        const std::string& y = b.pre_release[i];
        bool x_num = all_digits(x);
        bool y_num = all_digits(y);
        if (x_num && y_num) {
            // Equal-length digit strings without leading zeros compare as numbers.
            if (auto c = x.size() <=> y.size(); c != 0) return c;
            // With the lengths already equal, text order is numeric order. "9" against "10" was
            // settled by length, and no conversion means that long numbers cannot overflow.
            if (auto c = x.compare(y) <=> 0; c != 0) return c;
        } else if (x_num != y_num) {
            return x_num ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x.compare(y) <=> 0; c != 0) {
            return c;
        }
    }
    // All shared identifiers are equal here, so "alpha" comes before "alpha.1".
    return a.pre_release.size() <=> b.pre_release.size();
}
