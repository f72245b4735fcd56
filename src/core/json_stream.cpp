#include "core/json_stream.h"

#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <optional>
#include <streambuf>
#include <vector>

#include "core/json_nesting.h"
#include "core/json_testi.h"

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// The characters of a number held while it is read; a longer one is read by its value alone.
constexpr std::size_t kKeptNumberChars = 4096;
// More significant digits than any number halfway between two doubles has (767): with a mark
// for the digits dropped after them, they round to the double the whole text rounds to.
constexpr std::size_t kSignificantDigits = 800;
constexpr std::int64_t kExponentCap = 1'000'000'000'000;

bool cifra(int c) {
    return c >= '0' && c <= '9';
}

// The bytes a UTF-8 sequence whose first byte is `lead` needs after it, and the range of the
// second (the shortest form only, no surrogates, nothing past U+10FFFF); 0 for a byte that
// cannot begin a sequence.
int sequence_length(unsigned char lead, unsigned char& lo, unsigned char& hi) {
    lo = 0x80;
    hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
        return 3;
    }
    return 0;
}

// A number the exact conversion leaves out of range, read as the library reads it: an integer
// past 64 bits as a double, a double that rounds to zero as zero. Nothing for one that
// overflows.
std::optional<double> as_library_double(const std::string& text) {
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double value = ::strtod_l(text.c_str(), &end, c_locale);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Where the reader's bytes come from: a text in memory, or a file read a piece at a time.
class Fonte {
  public:
    explicit Fonte(std::string_view text) : data_(text.data()), end_(text.size()) {}
    Fonte(int fd, std::uintmax_t limit) : fd_(fd), limit_(limit), piece_(kPieceBytes) {
        data_ = piece_.data();
    }

    // Makes a byte available at `at`; false at the end of the input or at a failure.
    bool fill() {
        if (at < end_) return true;
        if (fd_ < 0 || failed) return false;
        for (;;) {
            const ssize_t n = ::read(fd_, piece_.data(), piece_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed = true;
                error = errno;
                return false;
            }
            if (n == 0) return false;
            bytes += static_cast<std::uint64_t>(n);
            if (bytes > limit_) {
                failed = too_large = true;
                return false;
            }
            at = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
    }
    const char* data() const { return data_; }
    std::size_t end() const { return end_; }

    std::size_t at = 0;
    std::uint64_t bytes = 0;
    bool failed = false, too_large = false;
    int error = 0;

  private:
    int fd_ = -1;
    std::uintmax_t limit_ = 0;
    std::vector<char> piece_;
    const char* data_ = nullptr;
    std::size_t end_ = 0;
};

// The reader of the JSON grammar as the library reads it (a byte-order mark before the value,
// white space of blanks, tabs and line ends, numbers without leading zeros), over the text
// cleaned of the bytes that are not UTF-8, as it comes.
class Lettore {
  public:
    Lettore(Fonte& fonte, Json::json_sax_t& handler)
        : f_(fonte), h_(handler), stream_(dynamic_cast<JsonStreamSax*>(&handler)) {}

    bool documento() {
        if (peek() == 0xEF) {
            for (const unsigned char c : {0xEF, 0xBB, 0xBF})
                if (get() != c) return false;
        }
        spazi();
        if (!valore(0)) return false;
        spazi();
        return peek() < 0 && !f_.failed;
    }

    bool stopped = false;  // the handler ended the walk
    // The first characters of a number too long to keep that the library refuses as past the
    // largest double, when that is the fault met.
    std::optional<std::string> numero_troppo_grande;

  private:
    int peek() { return f_.fill() ? static_cast<unsigned char>(f_.data()[f_.at]) : -1; }
    int get() { return f_.fill() ? static_cast<unsigned char>(f_.data()[f_.at++]) : -1; }

    // The handler's answer, noting when it stops the walk.
    bool go(bool answer) {
        if (!answer) stopped = true;
        return answer;
    }

    void spazi() {
        for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) ++f_.at;
    }

    bool valore(std::size_t depth) {
        switch (peek()) {
            case '{':
                return oggetto(depth + 1);
            case '[':
                return elenco(depth + 1);
            case '"': {
                const bool keep = stream_ == nullptr || stream_->wants_text();
                if (!testo(keep)) return false;
                return go(h_.string(buffer_));
            }
            case 't':
                return parola("true") && go(h_.boolean(true));
            case 'f':
                return parola("false") && go(h_.boolean(false));
            case 'n':
                return parola("null") && go(h_.null());
            default:
                return numero();
        }
    }

    bool oggetto(std::size_t depth) {
        if (depth > kMaxJsonDepth) return false;
        if (!go(h_.start_object(static_cast<std::size_t>(-1)))) return false;
        ++f_.at;
        spazi();
        if (peek() == '}') {
            ++f_.at;
            return go(h_.end_object());
        }
        for (;;) {
            if (peek() != '"' || !testo(true) || !go(h_.key(buffer_))) return false;
            spazi();
            if (get() != ':') return false;
            spazi();
            if (!valore(depth)) return false;
            spazi();
            const int c = get();
            if (c == '}') return go(h_.end_object());
            if (c != ',') return false;
            spazi();
        }
    }

    bool elenco(std::size_t depth) {
        if (depth > kMaxJsonDepth) return false;
        if (!go(h_.start_array(static_cast<std::size_t>(-1)))) return false;
        ++f_.at;
        spazi();
        if (peek() == ']') {
            ++f_.at;
            return go(h_.end_array());
        }
        for (;;) {
            if (!valore(depth)) return false;
            spazi();
            const int c = get();
            if (c == ']') return go(h_.end_array());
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
    // only checked. Runs of plain ASCII are copied whole; a byte where UTF-8 decoding fails
    // becomes U+FFFD and the bytes after it are read again, as `sanitize_utf8` reads them.
    bool testo(bool keep) {
        ++f_.at;
        buffer_.clear();
        if (!keep) buffer_.shrink_to_fit();  // a long text kept before is not held on
        char pending[4];
        int held = 0, need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        for (;;) {
            if (!f_.fill()) return false;
            const char* p = f_.data();
            if (held == 0) {
                std::size_t run = f_.at;
                while (run < f_.end()) {
                    const auto c = static_cast<unsigned char>(p[run]);
                    if (c >= 0x80 || c == '"' || c == '\\' || c < 0x20) break;
                    ++run;
                }
                if (keep) buffer_.append(p + f_.at, run - f_.at);
                f_.at = run;
                if (run == f_.end()) continue;
            }
            const auto c = static_cast<unsigned char>(p[f_.at]);
            if (held > 0) {
                if (c >= lo && c <= hi) {
                    pending[held++] = static_cast<char>(c);
                    ++f_.at;
                    lo = 0x80;
                    hi = 0xBF;
                    if (--need == 0) {
                        if (keep) buffer_.append(pending, static_cast<std::size_t>(held));
                        held = 0;
                    }
                    continue;
                }
                // The sequence breaks: each byte held is one U+FFFD, and `c` starts afresh.
                if (keep)
                    for (int k = 0; k < held; ++k) buffer_ += kReplacement;
                held = 0;
                continue;
            }
            if (c >= 0x80) {
                ++f_.at;
                need = sequence_length(c, lo, hi);
                if (need == 0) {
                    if (keep) buffer_ += kReplacement;
                } else {
                    pending[0] = static_cast<char>(c);
                    held = 1;
                }
                continue;
            }
            ++f_.at;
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

    // One character of the number being read: kept in `numero_` while the text is short.
    void tieni(char c) {
        ++lunghezza_;
        if (numero_.size() < kKeptNumberChars) numero_ += c;
    }

    // Takes the digits at the reader, of the part `parte` of the number.
    enum class Parte { Intera, Frazione, Esponente };
    bool cifre(Parte parte) {
        if (!cifra(peek())) return false;
        while (cifra(peek())) {
            const char c = f_.data()[f_.at++];
            tieni(c);
            if (parte == Parte::Esponente) {
                // Saturated: an exponent that large puts any mantissa out of range or to zero.
                if (esponente_ < kExponentCap) esponente_ = esponente_ * 10 + (c - '0');
                continue;
            }
            if (parte == Parte::Intera) ++punto_;
            if (significative_.empty() && c == '0')
                ++zeri_;
            else if (significative_.size() < kSignificantDigits)
                significative_ += c;
            else if (c != '0')
                resto_ = true;
        }
        return true;
    }

    // The value of a number longer than `numero_` keeps, written short as its first significant
    // digits (a final 1 standing for any other digit that is not 0) and its exponent: rounded to
    // a double it gives the very value of the whole text.
    std::string numero_corto(bool negativo) const {
        std::string out = negativo ? "-0." : "0.";
        if (significative_.empty()) return out + "0";
        out += significative_;
        if (resto_) out += '1';
        return out + "e" +
               std::to_string(punto_ - zeri_ + (esponente_negativo_ ? -esponente_ : esponente_));
    }

    // A whole number is signed when written with a minus, unsigned otherwise, as the library
    // gives it; one past 64 bits becomes the library's double, handed on with its digits. A
    // number longer than `kKeptNumberChars` is never held whole: its value comes from its first
    // significant digits, and the handler is given only its first characters.
    bool numero() {
        numero_.clear();
        lunghezza_ = 0;
        significative_.clear();
        resto_ = esponente_negativo_ = false;
        zeri_ = punto_ = esponente_ = 0;
        const bool negativo = peek() == '-';
        if (negativo) tieni(static_cast<char>(get()));
        if (peek() == '0') {
            tieni(static_cast<char>(get()));
            ++punto_;
            ++zeri_;
        } else if (!cifre(Parte::Intera)) {
            return false;
        }
        bool intero = true;
        if (peek() == '.') {
            intero = false;
            tieni(static_cast<char>(get()));
            if (!cifre(Parte::Frazione)) return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            intero = false;
            tieni(static_cast<char>(get()));
            if (peek() == '+' || peek() == '-') {
                esponente_negativo_ = peek() == '-';
                tieni(static_cast<char>(get()));
            }
            if (!cifre(Parte::Esponente)) return false;
        }
        if (lunghezza_ > kKeptNumberChars) {
            const std::optional<double> value = as_library_double(numero_corto(negativo));
            if (!value) {
                numero_troppo_grande = numero_;
                return false;  // past the largest double: the library refuses it
            }
            return go(h_.number_float(*value, numero_));
        }
        const char* first = numero_.data();
        const char* last = first + numero_.size();
        if (intero && *first == '-') {
            std::int64_t value = 0;
            const auto done = std::from_chars(first, last, value);
            if (done.ec == std::errc() && done.ptr == last) return go(h_.number_integer(value));
        } else if (intero) {
            std::uint64_t value = 0;
            const auto done = std::from_chars(first, last, value);
            if (done.ec == std::errc() && done.ptr == last) return go(h_.number_unsigned(value));
        } else {
            double value = 0;
            const auto done = std::from_chars(first, last, value);
            if (done.ec == std::errc() && done.ptr == last)
                return go(h_.number_float(value, numero_));
        }
        const std::optional<double> value = as_library_double(numero_);
        if (!value) return false;  // past the largest double: the library refuses it
        return go(h_.number_float(*value, numero_));
    }

    Fonte& f_;
    Json::json_sax_t& h_;
    JsonStreamSax* stream_;
    std::string buffer_, numero_;
    // The number being read, as its value needs it: its length, its first significant digits
    // and whether a digit other than 0 follows them, the zeros before them, the digits before
    // the point, the exponent.
    std::size_t lunghezza_ = 0;
    std::string significative_;
    bool resto_ = false, esponente_negativo_ = false;
    std::int64_t zeri_ = 0, punto_ = 0, esponente_ = 0;
};

// A file read through `sanitize_utf8` a piece at a time, for the library's reader: a sequence
// cut between two pieces is kept for the next one.
class CleanFileBuf : public std::streambuf {
  public:
    explicit CleanFileBuf(int fd) : fd_(fd), raw_(kPieceBytes) {}

  protected:
    int_type underflow() override {
        while (gptr() == egptr()) {
            if (end_) return traits_type::eof();
            ssize_t n;
            do {
                n = ::read(fd_, raw_.data() + carried_, raw_.size() - carried_);
            } while (n < 0 && errno == EINTR);
            std::size_t size = carried_ + static_cast<std::size_t>(std::max<ssize_t>(n, 0));
            end_ = n <= 0;
            std::size_t keep = 0;
            if (!end_) {
                // A sequence begun within the last three bytes waits for the next piece.
                for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
                    const auto c = static_cast<unsigned char>(raw_[size - back]);
                    if (c < 0x80) break;
                    if (c >= 0xC0) {
                        unsigned char lo, hi;
                        const int need = sequence_length(c, lo, hi);
                        if (need >= static_cast<int>(back)) keep = back;
                        break;
                    }
                }
            }
            clean_ = sanitize_utf8(std::string_view(raw_.data(), size - keep));
            std::memmove(raw_.data(), raw_.data() + size - keep, keep);
            carried_ = keep;
            setg(clean_.data(), clean_.data(), clean_.data() + clean_.size());
        }
        return traits_type::to_int_type(*gptr());
    }

  private:
    int fd_;
    std::vector<char> raw_;
    std::size_t carried_ = 0;
    bool end_ = false;
    std::string clean_;
};

// Keeps only the library's message of a fault.
class FaultSax : public Json::json_sax_t {
  public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        message = json_library_message(e);
        return false;
    }
    std::string message;
};

// `walk_json`'s message for the text of `fd`, read again from its start: first the nesting
// bound over the whole text (brackets outside strings), then the library's own reading.
std::string fault_message(int fd, const std::optional<std::string>& numero_troppo_grande) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::strerror(errno);
    {
        std::vector<char> piece(kPieceBytes);
        NestingScan scan;
        for (;;) {
            const ssize_t n = ::read(fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (!scan_nesting(scan, {piece.data(), static_cast<std::size_t>(n)}, kMaxJsonDepth))
                return json_troppo_annidato();
        }
    }
    // A number past the largest double, quoted by its first characters only: the number is not
    // read whole once more to word it.
    if (numero_troppo_grande) return json_numero_troppo_grande(*numero_troppo_grande);
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::strerror(errno);
    CleanFileBuf buf(fd);
    std::istream in(&buf);
    FaultSax sax;
    try {
        Json::sax_parse(in, &sax, Json::input_format_t::json, true);
    } catch (const Json::exception& e) {
        return json_library_message(e);
    }
    return sax.message;
}

}  // namespace

bool walk_json_rapido(std::string_view text, Json::json_sax_t& handler) {
    Fonte fonte(text);
    return Lettore(fonte, handler).documento();
}

JsonStreamWalk walk_json_file(int fd, std::uintmax_t limit, JsonStreamSax& handler) {
    Fonte fonte(fd, limit);
    Lettore lettore(fonte, handler);
    JsonStreamWalk out;
    bool complete = false;
    try {
        complete = lettore.documento();
    } catch (const std::bad_alloc&) {
        throw;  // the caller's to word
    } catch (...) {
        lettore.stopped = true;  // whatever the handler threw: it stops the walk
    }
    out.bytes = fonte.bytes;
    if (complete) {
        out.outcome = JsonStreamWalk::kComplete;
    } else if (lettore.stopped) {
        out.outcome = JsonStreamWalk::kStopped;
    } else if (fonte.too_large) {
        out.outcome = JsonStreamWalk::kTooLarge;
    } else if (fonte.failed) {
        out.outcome = JsonStreamWalk::kUnread;
        out.message = AppError::io_errno(fonte.error).cause;
    } else {
        out.outcome = JsonStreamWalk::kRefused;
        out.message = fault_message(fd, lettore.numero_troppo_grande);
    }
    return out;
}
