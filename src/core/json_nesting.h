#pragma once
// The nesting of arrays and objects in a JSON text read in pieces, for the depth bound that is
// checked before any parser builds anything. Brackets inside strings do not count; the text
// need not be valid JSON (the parser judges it). A piece may end anywhere, even inside a string
// or just after a backslash: the scan carries its state to the next piece.
#include <cstddef>
#include <string_view>

struct NestingScan {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    bool escaped = false;
};

// Feeds `piece` to `scan`, stopping as soon as the deepest nesting passes `limit`. Returns
// whether it stayed within `limit`.
inline bool scan_nesting(NestingScan& scan, std::string_view piece, std::size_t limit) {
    for (char c : piece) {
        if (scan.in_string) {
            if (scan.escaped)
                scan.escaped = false;
            else if (c == '\\')
                scan.escaped = true;
            else if (c == '"')
                scan.in_string = false;
            continue;
        }
        switch (c) {
            case '"':
                scan.in_string = true;
                break;
            case '[':
            case '{':
                if (++scan.depth > scan.deepest) scan.deepest = scan.depth;
                if (scan.deepest > limit) return false;
                break;
            case ']':
            case '}':
                if (scan.depth > 0) --scan.depth;
                break;
            default:
                break;
        }
    }
    return true;
}
