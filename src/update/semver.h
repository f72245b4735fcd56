// Semantic versions: the form the update server must use and the order between two versions.
//
// Guarantees: (1) only the strict form MAJOR.MINOR.PATCH, with an optional pre-release after
// "-" and optional build data after "+", is accepted: no "v" prefix, no leading zeros in numeric
// parts, no empty identifiers, no blanks; (2) the order is the semantic-version precedence:
// build data never counts, and a pre-release comes before its release.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Semver {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // the dot-separated identifiers after "-"
    std::string build;                     // after "+", kept only to be shown
};

// The version written in `text`, or none when the text is not in the strict form.
std::optional<Semver> parse_semver(std::string_view text);

// Precedence: numbers first, then a version without pre-release above one with it, then the
// pre-release identifiers in turn (numeric ones by value and below alphanumeric ones, which
// compare as ASCII text; a shorter list of equal identifiers comes first).
std::strong_ordering compare_semver(const Semver& a, const Semver& b);
