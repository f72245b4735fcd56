// The browser front's reading of HTTP/1.1 requests: strict, bounded, and refusing every framing
// two readers could understand differently.
//
// Owns: `HttpRequest`, `parse_request_head`, `decode_chunk_size`, `percent_decode`.
// Guarantees: (1) a head has at most `kMaxHeadBytes` bytes and `kMaxHeaderLines` header lines;
// (2) a Content-Length is one run of decimal digits; given twice it must say the same length;
// together with Transfer-Encoding it is refused; the only transfer coding accepted is "chunked";
// (3) a header line folded over two lines, or without a colon, or with a blank before the colon,
// is refused; (4) a request without Content-Length or Transfer-Encoding has no body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;
inline constexpr std::size_t kMaxHeaderLines = 100;

enum class BodyFraming { None, Length, Chunked };

struct HttpRequest {
    std::string method;
    std::string path;   // percent-decoded, without the query
    std::string query;  // as sent, without "?"
    bool http10 = false;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    BodyFraming framing = BodyFraming::None;
    std::uint64_t length = 0;  // with BodyFraming::Length
    bool keep_alive = true;    // HTTP/1.1 without "Connection: close", or 1.0 with keep-alive
    bool expect_continue = false;
    std::string body;

    // The value of the first header called `lower_name`, or "".
    std::string header(std::string_view lower_name) const;
    bool has_header(std::string_view lower_name) const;
    // The percent-decoded value of the query parameter `name`, or "".
    std::string query_param(std::string_view name) const;
};

// Parses a request head: the request line and the header lines, each ended by CRLF (a bare LF
// is accepted), without the blank line that ends the head. Failure: the reason, for a 400.
std::expected<HttpRequest, std::string> parse_request_head(std::string_view head);

// The size of a chunk from its size line (hexadecimal digits, optionally followed by ";" and
// extensions), or nothing when the line is malformed or the size has more than 15 digits.
std::optional<std::uint64_t> decode_chunk_size(std::string_view line);

// "%XX" sequences decoded; with `plus_as_space`, "+" is a blank (query strings). A malformed
// sequence is kept as written.
std::string percent_decode(std::string_view text, bool plus_as_space);
