#include "core/json_stream.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
// A number longer than this is left to the whole-text reader.
constexpr std::size_t kLongestNumber = 1024;

bool cifra(int c) {
    return c >= '0' && c <= '9';
}

// UTF-8 checked one byte at a time, so that a character cut between two pieces still counts:
// the shortest form only, no surrogates, nothing past U+10FFFF.
class Utf8Check {
  public:
    bool feed(unsigned char c) {
        if (need_ == 0) {
            if (c < 0x80) return true;
            lo_ = 0x80;
            hi_ = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                need_ = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                need_ = 2;
                if (c == 0xE0) lo_ = 0xA0;
                if (c == 0xED) hi_ = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                need_ = 3;
                if (c == 0xF0) lo_ = 0x90;
                if (c == 0xF4) hi_ = 0x8F;
            } else {
                return false;
            }
            return true;
        }
        if (c < lo_ || c > hi_) return false;
        --need_;
        lo_ = 0x80;
        hi_ = 0xBF;
        return true;
    }
    bool between_characters() const { return need_ == 0; }

  private:
    int need_ = 0;
    unsigned char lo_ = 0x80, hi_ = 0xBF;
};

// The reader of the JSON grammar as the library reads it (a byte-order mark before the value,
// white space of blanks, tabs and line ends, numbers without leading zeros), over the pieces of
// a file.
class Lettore {
  public:
    Lettore(int fd, std::uintmax_t limit, JsonStreamSax& handler)
        : fd_(fd), limit_(limit), h_(handler), piece_(kPieceBytes) {}

    bool documento() {
        if (peek() == 0xEF) {
            for (const unsigned char c : {0xEF, 0xBB, 0xBF})
                if (get() != c) return false;
        }
        spazi();
        if (!valore(0)) return false;
        spazi();
        return peek() < 0 && !failed_;
    }

    std::uint64_t bytes = 0;

  private:
    bool fill() {
        if (at_ < end_) return true;
        if (failed_) return false;
        for (;;) {
            const ssize_t n = ::read(fd_, piece_.data(), piece_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed_ = n < 0;
                return false;
            }
            bytes += static_cast<std::uint64_t>(n);
            if (bytes > limit_) {
                failed_ = true;
                return false;
            }
            at_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
    }
    int peek() { return fill() ? static_cast<unsigned char>(piece_[at_]) : -1; }
    int get() { return fill() ? static_cast<unsigned char>(piece_[at_++]) : -1; }

    void spazi() {
        for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) ++at_;
    }

    bool valore(std::size_t depth) {
        switch (peek()) {
            case '{':
                return oggetto(depth + 1);
            case '[':
                return elenco(depth + 1);
            case '"': {
                const bool keep = h_.wants_text();
                if (!testo(keep)) return false;
                return h_.string(buffer_);
            }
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
        if (depth > kMaxJsonDepth || !h_.start_object(static_cast<std::size_t>(-1))) return false;
        ++at_;
        spazi();
        if (peek() == '}') {
            ++at_;
            return h_.end_object();
        }
        for (;;) {
            if (peek() != '"' || !testo(true) || !h_.key(buffer_)) return false;
            spazi();
            if (get() != ':') return false;
            spazi();
            if (!valore(depth)) return false;
            spazi();
            const int c = get();
            if (c == '}') return h_.end_object();
            if (c != ',') return false;
            spazi();
        }
    }

    bool elenco(std::size_t depth) {
        if (depth > kMaxJsonDepth || !h_.start_array(static_cast<std::size_t>(-1))) return false;
        ++at_;
        spazi();
        if (peek() == ']') {
            ++at_;
            return h_.end_array();
        }
        for (;;) {
            if (!valore(depth)) return false;
            spazi();
            const int c = get();
            if (c == ']') return h_.end_array();
            if (c != ',') return false;
            spazi();
        }
    }

    bool parola(std::string_view word) {
        for (const char c : word)
            if (get() != c) return false;
        return true;
    }

    // The string at the reader (its opening quote), decoded into `buffer_` when `keep`, else
    // only checked. The text is copied a run at a time between the bytes that need a decision.
    bool testo(bool keep) {
        ++at_;
        buffer_.clear();
        if (!keep) buffer_.shrink_to_fit();  // a long text kept before is not held on
        Utf8Check utf8;
        for (;;) {
            if (!fill()) return false;
            std::size_t run = at_;
            while (run < end_) {
                const auto c = static_cast<unsigned char>(piece_[run]);
                if (c >= 0x80) {
                    if (!utf8.feed(c)) return false;
                } else if (c == '"' || c == '\\' || c < 0x20 || !utf8.between_characters()) {
                    break;
                }
                ++run;
            }
            if (keep) buffer_.append(piece_.data() + at_, run - at_);
            at_ = run;
            if (at_ == end_) continue;
            if (!utf8.between_characters()) return false;
            const int c = get();
            if (c == '"') return true;
            if (c != '\\') return false;  // a control character
            const int e = get();
            char plain = 0;
            switch (e) {
                case '"':
                    plain = '"';
                    break;
                case '\\':
                    plain = '\\';
                    break;
                case '/':
                    plain = '/';
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case 'u':
                    if (!unicode(keep)) return false;
                    continue;
                default:
                    return false;
            }
            if (keep) buffer_ += plain;
        }
    }

    std::optional<char32_t> hex4() {
        char digits[4];
        for (char& d : digits) {
            const int c = get();
            if (c < 0) return std::nullopt;
            d = static_cast<char>(c);
        }
        std::uint32_t value = 0;
        const auto done = std::from_chars(digits, digits + 4, value, 16);
        if (done.ec != std::errc() || done.ptr != digits + 4) return std::nullopt;
        return static_cast<char32_t>(value);
    }

    // A \u escape: a surrogate pair makes one character, a lone surrogate is refused.
    bool unicode(bool keep) {
        const std::optional<char32_t> high = hex4();
        if (!high || (*high >= 0xDC00 && *high <= 0xDFFF)) return false;
        char32_t code = *high;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (get() != '\\' || get() != 'u') return false;
            const std::optional<char32_t> low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        if (keep) append_utf8(buffer_, code);
        return true;
    }

    // Takes the digits at the reader into `numero_`.
    bool cifre() {
        if (!cifra(peek())) return false;
        while (cifra(peek())) {
            if (numero_.size() == kLongestNumber) return false;
            numero_ += static_cast<char>(piece_[at_++]);
        }
        return true;
    }

    // A whole number is signed when written with a minus, unsigned otherwise, as the library
    // gives it; one out of range, or any other number that does not convert exactly, is left to
    // the whole-text reader.
    bool numero() {
        numero_.clear();
        if (peek() == '-') numero_ += static_cast<char>(get());
        if (peek() == '0') {
            numero_ += static_cast<char>(get());
        } else if (!cifre()) {
            return false;
        }
        bool intero = true;
        if (peek() == '.') {
            intero = false;
            numero_ += static_cast<char>(get());
            if (!cifre()) return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            intero = false;
            numero_ += static_cast<char>(get());
            if (peek() == '+' || peek() == '-') numero_ += static_cast<char>(get());
            if (!cifre()) return false;
        }
        const char* first = numero_.data();
        const char* last = first + numero_.size();
        if (intero && *first == '-') {
            std::int64_t value = 0;
            const auto done = std::from_chars(first, last, value);
            return done.ec == std::errc() && done.ptr == last && h_.number_integer(value);
        }
        if (intero) {
            std::uint64_t value = 0;
            const auto done = std::from_chars(first, last, value);
            return done.ec == std::errc() && done.ptr == last && h_.number_unsigned(value);
        }
        double value = 0;
        const auto done = std::from_chars(first, last, value);
        if (done.ec != std::errc() || done.ptr != last) return false;
        return h_.number_float(value, numero_);
    }

    int fd_;
    std::uintmax_t limit_;
    JsonStreamSax& h_;
    std::vector<char> piece_;
    std::size_t at_ = 0, end_ = 0;
    bool failed_ = false;
    std::string buffer_, numero_;
};

}  // namespace

JsonStreamWalk walk_json_file(int fd, std::uintmax_t limit, JsonStreamSax& handler) {
    Lettore lettore(fd, limit, handler);
    bool complete = false;
    try {
        complete = lettore.documento();
    } catch (...) {
        complete = false;  // whatever the handler threw: the whole-text reading words it
    }
    return JsonStreamWalk{complete, lettore.bytes};
}
