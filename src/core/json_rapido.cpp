/*
 * Checks a text as UTF-8, then reads it in one forward pass by recursive descent, handing each
 * value to a SAX handler as soon as it is read, without building a tree. The reading methods share
 * one cursor, `at_`: on success each leaves it just past what it read, and its caller goes on from
 * there. A false from a method or from the handler travels straight up through the recursion and
 * ends the walk, with no message. Decoded strings and keys share one buffer, so each is handed
 * over before the next is read.
 */
#include "core/json_rapido.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace {

bool cifra(char c) {
    return c >= '0' && c <= '9';
}

// A recursive reader of the JSON grammar as the library reads it: a byte-order mark before the
// value, white space of blanks, tabs and line ends, numbers without leading zeros. Texts are
// copied a run at a time between the characters that need a decision, which is where the time
// of a document of long descriptions goes.
class Lettore {
  public:
    // Neither the text nor the handler is copied: both must outlive the reader.
    Lettore(std::string_view text, Json::json_sax_t& handler) : t_(text), h_(handler) {}

    // Takes exactly one value: for `1 2` the handler receives 1, then the leftover `2` makes the
    // answer false.
    bool documento() {
        if (t_.starts_with("\xEF\xBB\xBF")) at_ = 3;
        spazi();
        if (!valore(0)) return false;
        spazi();
        return at_ == t_.size();
    }

  private:
    bool fine() const { return at_ >= t_.size(); }

    void spazi() {
        while (!fine()) {
            const char c = t_[at_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++at_;
        }
    }

    // `depth` counts the containers open around the value, 0 at the top. Whatever starts no other
    // kind of value goes to `numero`, which refuses it unless it is a minus or a digit.
    bool valore(std::size_t depth) {
        if (fine()) return false;
        switch (t_[at_]) {
            case '{':
                return oggetto(depth + 1);
            case '[':
                return elenco(depth + 1);
            case '"':
                return testo() && h_.string(buffer_);
            case 't':
                return parola("true") && h_.boolean(true);
            case 'f':
                return parola("false") && h_.boolean(false);
            case 'n':
                return parola("null") && h_.null();
            default:
                return numero();
        }
    }

    bool oggetto(std::size_t depth) {
        // The bound is tested before the event, so a container too deep is never announced; it
        // also limits the recursion. The size -1 is the library's mark for a count not known in
        // advance.
        if (depth > kMaxJsonDepth || !h_.start_object(static_cast<std::size_t>(-1))) return false;
        ++at_;
        spazi();
        if (!fine() && t_[at_] == '}') {
            ++at_;
            return h_.end_object();
        }
        for (;;) {
            // A key is required on each turn, so `{"a":1,}` fails here at the brace; only the test
            // before the loop admits an empty object.
            if (fine() || t_[at_] != '"' || !testo() || !h_.key(buffer_)) return false;
            spazi();
            if (fine() || t_[at_] != ':') return false;
            ++at_;
            spazi();
            if (!valore(depth)) return false;
            spazi();
            if (fine()) return false;
            if (t_[at_] == '}') {
                ++at_;
                return h_.end_object();
            }
            if (t_[at_] != ',') return false;
            ++at_;
            spazi();
        }
    }

    bool elenco(std::size_t depth) {
        if (depth > kMaxJsonDepth || !h_.start_array(static_cast<std::size_t>(-1))) return false;
        ++at_;
        spazi();
        if (!fine() && t_[at_] == ']') {
            ++at_;
            return h_.end_array();
        }
        for (;;) {
            // In `[1,]` the bracket after the comma reaches `numero` through `valore` and is
            // refused.
            if (!valore(depth)) return false;
            spazi();
            if (fine()) return false;
            if (t_[at_] == ']') {
                ++at_;
                return h_.end_array();
            }
            if (t_[at_] != ',') return false;
            ++at_;
            spazi();
        }
    }

    bool parola(std::string_view word) {
        // `substr` shortens itself at the end of the text, so a cut word such as `tru` just
        // compares unequal.
        if (t_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // The string at `at_` (its opening quote), decoded into `buffer_`.
    bool testo() {
        ++at_;
        buffer_.clear();
        for (;;) {
            std::size_t run = at_;
            while (run < t_.size()) {
                // Without the unsigned cast, bytes from 0x80 up could be negative where `char` is
                // signed, and would pass for control characters.
                const auto c = static_cast<unsigned char>(t_[run]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++run;
            }
            buffer_.append(t_.data() + at_, run - at_);
            at_ = run;
            if (fine()) return false;
            const char c = t_[at_++];
            if (c == '"') return true;
            if (c != '\\' || fine()) return false;  // a control character, or a cut escape
            switch (t_[at_++]) {
                case '"':
                    buffer_ += '"';
                    break;
                case '\\':
                    buffer_ += '\\';
                    break;
                case '/':
                    buffer_ += '/';
                    break;
                case 'b':
                    buffer_ += '\b';
                    break;
                case 'f':
                    buffer_ += '\f';
                    break;
                case 'n':
                    buffer_ += '\n';
                    break;
                case 'r':
                    buffer_ += '\r';
                    break;
                case 't':
                    buffer_ += '\t';
                    break;
                case 'u':
                    if (!unicode()) return false;
                    break;
                default:
                    return false;
            }
        }
    }

    std::optional<char32_t> hex4() {
        // `from_chars` is given a fixed four-character range, so those characters must exist;
        // `at_` never passes the size, so the subtraction cannot wrap.
        if (t_.size() - at_ < 4) return std::nullopt;
        std::uint32_t value = 0;
        const char* first = t_.data() + at_;
        const auto done = std::from_chars(first, first + 4, value, 16);
        // On `12G4` the conversion succeeds but stops after two digits; only the pointer test
        // refuses it.
        if (done.ec != std::errc() || done.ptr != first + 4) return std::nullopt;
        at_ += 4;
        return static_cast<char32_t>(value);
    }

    // A \u escape: a surrogate pair makes one character, a lone surrogate is refused.
    bool unicode() {
        const std::optional<char32_t> high = hex4();
        if (!high || (*high >= 0xDC00 && *high <= 0xDFFF)) return false;
        char32_t code = *high;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (t_.substr(at_, 2) != "\\u") return false;
            at_ += 2;
            const std::optional<char32_t> low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        append_utf8(buffer_, code);
        return true;
    }

    // A whole number is signed when written with a minus, unsigned otherwise, as the library
    // gives it; one out of range, or any other number that does not convert exactly, is left to
    // the library.
    bool numero() {
        const std::size_t start = at_;
        if (t_[at_] == '-') ++at_;
        if (fine() || !cifra(t_[at_])) return false;
        // After a leading 0 no more digits are taken: `012` yields 0 and leaves `12`, which the
        // caller refuses.
        if (t_[at_] == '0')
            ++at_;
        else
            cifre();
        bool intero = true;
        if (!fine() && t_[at_] == '.') {
            intero = false;
            ++at_;
            if (fine() || !cifra(t_[at_])) return false;
            cifre();
        }
        if (!fine() && (t_[at_] == 'e' || t_[at_] == 'E')) {
            intero = false;
            ++at_;
            if (!fine() && (t_[at_] == '+' || t_[at_] == '-')) ++at_;
            if (fine() || !cifra(t_[at_])) return false;
            cifre();
        }
        const char* first = t_.data() + start;
        const char* last = t_.data() + at_;
        if (intero && *first == '-') {
            std::int64_t value = 0;
            const auto done = std::from_chars(first, last, value);
            return done.ec == std::errc() && done.ptr == last && h_.number_integer(value);
        }
        // 18446744073709551615 is the largest value taken here; one more is out of range and ends
        // the walk.
        if (intero) {
            std::uint64_t value = 0;
            const auto done = std::from_chars(first, last, value);
            return done.ec == std::errc() && done.ptr == last && h_.number_unsigned(value);
        }
        double value = 0;
        const auto done = std::from_chars(first, last, value);
        if (done.ec != std::errc() || done.ptr != last) return false;
        numero_.assign(first, last);
        return h_.number_float(value, numero_);
    }

    // Accepts an empty run, so callers test the first digit themselves; that is how `1.` and `1e`
    // are refused.
    void cifre() {
        while (!fine() && cifra(t_[at_])) ++at_;
    }

    std::string_view t_;
    Json::json_sax_t& h_;
    std::size_t at_ = 0;
    std::string buffer_, numero_;
};

}  // namespace

bool walk_json_rapido(std::string_view text, Json::json_sax_t& handler) {
    // Comes first because `testo` copies bytes from 0x80 up unchecked; a text refused here has
    // sent no events.
    if (!is_valid_utf8(text)) return false;
    return Lettore(text, handler).documento();
}
