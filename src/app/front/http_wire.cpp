/*
 * Turns the text of an HTTP request head, and of chunk-size lines, into checked values, without
 * reading any socket. `parse_request_head` cuts the request line first, then walks the header
 * lines once, noting length, transfer coding and connection options as they pass. Combinations are
 * judged only after the last header, because headers may come in any order. The working views
 * point into the caller's buffer, but whatever ends up in `HttpRequest` is copied, so the buffer
 * may go afterwards. The body is left empty here; `framing` and `length` say how to read it.
 */
#include "app/front/http_wire.h"

#include <algorithm>
#include <charconv>

namespace {

// Changes ASCII letters only, whatever the locale; bytes above 127 pass through untouched.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

// The view built from the literal leaves out its terminating NUL, so a NUL byte in a method or
// header name is not a token character.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The next line of `rest` without its CRLF (or LF), advancing `rest` past it.
std::string_view next_line(std::string_view& rest) {
    // Without a newline, `end` is npos: the whole remainder becomes the line and `rest` becomes
    // empty, which is what ends the callers' loops.
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when the comma-separated list `value` holds `token` (case-insensitive).
bool lists_token(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        std::size_t comma = value.find(',');
        // Only the list's side is lowered, so `token` must already be in lower case.
        if (lower_text(trim(value.substr(0, comma))) == token) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::string HttpRequest::header(std::string_view lower_name) const {
    // Names were lowered when stored, so a capital in `lower_name` never matches. An absent header
    // and an empty one both give ""; `has_header` tells them apart.
    for (const auto& [name, value] : headers)
        if (name == lower_name) return value;
    return {};
}

bool HttpRequest::has_header(std::string_view lower_name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return h.first == lower_name; });
}

std::string HttpRequest::query_param(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        std::size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        std::size_t eq = pair.find('=');
        // The pair is cut at "&" and "=" before decoding, so encoded separators stay inside the
        // value: with "a=1%262&b=3", asking for "a" gives "1&2". The first match wins, and a name
        // without "=" gives "".
        if (percent_decode(pair.substr(0, eq), true) == name)
            return eq == std::string_view::npos ? std::string()
                                                : percent_decode(pair.substr(eq + 1), true);
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return {};
}

std::string percent_decode(std::string_view text, bool plus_as_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must be present, so "100%" and "%4" stay as written. "%2F" gives 2 * 16 + 15
        // = 47, the slash. Decoding happens once: "%2541" becomes "%41", not "A".
        if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else if (c == '+' && plus_as_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::uint64_t> decode_chunk_size(std::string_view line) {
    // "1A;x=1" leaves "1A", which is 1 * 16 + 10 = 26. The line must come without its line ending,
    // since `trim` removes blanks and tabs but not a carriage return.
    std::string_view digits = trim(line.substr(0, line.find(';')));
    // Fifteen hexadecimal digits are 60 bits, so the sum below cannot overflow. Leading zeros
    // count towards the limit.
    if (digits.empty() || digits.size() > 15) return std::nullopt;
    std::uint64_t size = 0;
    for (char c : digits) {
        int v = hex_value(c);
        if (v < 0) return std::nullopt;
        size = size * 16 + static_cast<std::uint64_t>(v);
    }
    return size;
}

std::expected<HttpRequest, std::string> parse_request_head(std::string_view head) {
    if (head.size() > kMaxHeadBytes) return std::unexpected("intestazione troppo lunga");
    HttpRequest req;
    std::string_view rest = head;
    std::string_view line = next_line(rest);

    // METHOD SP request-target SP HTTP-version
    std::size_t first = line.find(' ');
    std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // Exactly two blanks are allowed. In "GET /a?x=1 HTTP/1.1" they stand at 3 and 10, so the
    // target is the 6 characters from 4.
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
        return std::unexpected("riga di richiesta non valida");
    std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, second - first - 1);
    std::string_view version = line.substr(second + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), is_token_char))
        return std::unexpected("metodo non valido");
    // Only targets that begin with a slash pass; "*" and full URLs are refused.
    if (target.empty() || target.front() != '/')
        return std::unexpected("indirizzo della richiesta non valido");
    if (version == "HTTP/1.0")
        req.http10 = true;
    else if (version != "HTTP/1.1")
        return std::unexpected("versione HTTP non gestita");
    req.method = std::string(method);
    std::size_t mark = target.find('?');
    // The query is split off before decoding, so an encoded "%3F" stays in the path. The query
    // remains encoded because `query_param` decodes it piece by piece.
    req.path = percent_decode(target.substr(0, mark), false);
    if (mark != std::string_view::npos) req.query = std::string(target.substr(mark + 1));

    std::optional<std::uint64_t> length;
    bool has_transfer_encoding = false;
    std::string connection;
    while (!rest.empty()) {
        line = next_line(rest);
        if (line.empty()) break;
        // Checked before the line is stored, so the line after the hundredth is what fails.
        if (req.headers.size() == kMaxHeaderLines) return std::unexpected("troppe intestazioni");
        if (line.front() == ' ' || line.front() == '\t')
            return std::unexpected("intestazione ripiegata su più righe");
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return std::unexpected("intestazione senza nome");
        std::string_view name = line.substr(0, colon);
        // A blank is not a token character, so this is also what refuses "Host : x".
        if (!std::all_of(name.begin(), name.end(), is_token_char))
            return std::unexpected("nome di intestazione non valido");
        std::string value(trim(line.substr(colon + 1)));
        std::string lname = lower_text(name);
        if (lname == "content-length") {
            std::uint64_t n = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // Nineteen digits always fit in 64 bits. Reading into an unsigned number accepts no
            // sign, and the `end` test refuses leftovers such as "5, 5" or "12abc".
            if (value.empty() || value.size() > 19 || ec != std::errc() ||
                end != value.data() + value.size())
                return std::unexpected("Content-Length non valido");
            if (length && *length != n) return std::unexpected("Content-Length discordanti");
            length = n;
        } else if (lname == "transfer-encoding") {
            // A second header is refused even when it repeats "chunked", and so is a list such as
            // "gzip, chunked".
            if (has_transfer_encoding || lower_text(value) != "chunked")
                return std::unexpected("Transfer-Encoding non gestito");
            has_transfer_encoding = true;
        } else if (lname == "connection") {
            // Several Connection headers are joined into one list: "Keep-Alive" then "close" gives
            // "keep-alive,close,", which `lists_token` searches as a whole.
            connection += lower_text(value) + ",";
        } else if (lname == "expect") {
            if (lower_text(value) != "100-continue") return std::unexpected("Expect non gestito");
            req.expect_continue = true;
        }
        // Moves both strings away, so the checks above must come first.
        req.headers.emplace_back(std::move(lname), std::move(value));
    }
    if (length && has_transfer_encoding)
        return std::unexpected("Content-Length insieme a Transfer-Encoding");
    if (has_transfer_encoding)
        req.framing = BodyFraming::Chunked;
    else if (length) {
        req.framing = BodyFraming::Length;
        req.length = *length;
    }
    req.keep_alive =
        req.http10 ? lists_token(connection, "keep-alive") : !lists_token(connection, "close");
    return req;
}
