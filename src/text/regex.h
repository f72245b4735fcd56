// Regular expressions over UTF-8 text, as the import formats use them.
//
// Owns: `Regex`, `compile_regex`, `regex_search`.
// Guarantees: (1) `\d`, `\s`, `\b` and `(?i)` follow Unicode (PCRE2 UTF + UCP); `.` matches
// anything but a line feed, `^` and `$` are the start and the very end of the searched text;
// (2) a subject that is not well-formed UTF-8 is searched, never refused (its broken bytes match
// nothing); (3) every search runs under a match limit: a search that would exceed it answers
// "no match", so a hostile text can never hold the program in backtracking.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RegexHandles;

// A compiled pattern with its own match buffers: compile once, search many times on one thread.
struct Regex {
    std::shared_ptr<RegexHandles> handles;
};

// One match: the byte range of the whole match and of each group (none when the group took no
// part in it), as offsets into the searched text.
struct RegexMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;  // index 0 = group 1

    // The text of group `n` (1-based) in `subject`, or none.
    std::optional<std::string_view> group(std::string_view subject, std::size_t n) const;
};

// Compiles `pattern`; a pattern error is the reason "espressione regolare: " + the engine's text
// and position, a fault of the program rather than of its input (a `Result` made from it carries
// it as an Other error).
std::expected<Regex, std::string> compile_regex(std::string_view pattern);

// The leftmost match in `subject`, or none when there is none or the match limit was reached.
std::optional<RegexMatch> regex_search(const Regex& regex, std::string_view subject);
