// HTTP(S) downloads for the updater, with size limits.
//
// Guarantees: (1) only http and https are spoken, and a redirect may lead only to https;
// (2) a body larger than the limit stops the transfer and fails, whatever the server announced;
// (3) an answer other than 2xx fails with its status; (4) a failure to reach the server is worded
// as such ("server degli aggiornamenti non raggiungibile"), so the user can tell a missing
// network from a bad answer; (5) every curl handle is released on every path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/app_error.h"

// Called once per block received: its length, and the length the server announced (if any).
using DownloadProgress =
    std::function<void(std::uint64_t block, std::optional<std::uint64_t> total)>;

// The body of `url` as text, at most `max_bytes` long.
Result<std::string> http_fetch_text(const std::string& url, std::uint64_t max_bytes);

// Writes the body of `url` to `file` (created or truncated), at most `max_bytes` long. On
// failure the partial file is left for the caller to remove with its folder.
Status http_download_file(const std::string& url, const std::filesystem::path& file,
                          std::uint64_t max_bytes, const DownloadProgress& progress);

// True for "http://" addresses whose host is the loopback interface (127.0.0.1, localhost, [::1]).
bool is_loopback_http(std::string_view url);
