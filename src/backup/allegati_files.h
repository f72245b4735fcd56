// How attached files and pictures are named in the data folder, and how texts refer to pictures.
//
// Owns: `path_exists`, `clean_allegato_name`, `allegato_name_from_path`, `allegato_copy_name`,
// the content-addressed names of attachments and pictures, and the scan of "tmel-img://"
// picture references.
// Guarantees: (1) a stored name is made from the content alone (the lower-case hexadecimal
// SHA-256 digest, 64 digits) plus an extension of ASCII letters and digits, so equal content
// under one extension is one file, and a name never holds a path separator or ".."; (2) the
// reference scan finds exactly the names of the pattern "tmel-img://([A-Za-z0-9._-]+)", left to
// right, without overlap, each the longest run of name characters after the scheme.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "text/digest.h"

// True when the path's metadata can be read (links followed): a file or a folder exists there.
// False on any failure (missing, no access, bad name).
bool path_exists(const std::filesystem::path& path);

// The display name of an attachment as the user typed it: without control characters, trimmed
// of Unicode white space, "allegato" when nothing is left. "/" and "\" stay: a typed name such
// as "Contratto Rep. n. 1234 del 28/07/2025" is a name, not a path.
std::string clean_allegato_name(std::string_view text);

// The display name of a file attached from `path`: its last component ("/" and "\" both
// separate components), cleaned as `clean_allegato_name`.
std::string allegato_name_from_path(std::string_view path);

// The file name under which the attachment named `nome` is copied out: the cleaned name with
// every "/" and "\" turned into "_", kept within 200 bytes (cut between two characters, the
// file system refuses names above 255), and "allegato" for a name that is "." or "..".
std::string allegato_copy_name(std::string_view nome);

// The extension a stored attachment keeps from its source path: the text after the last "." of
// the path's final component ("/" and "\" both separate components), reduced to its ASCII
// letters and digits, lower-cased. A name without a dot, one whose only dot is its first
// character, and ".." give "".
std::string allegato_extension(std::string_view source_path);

// The stored name of an attachment: the digest of `content`, then "." and the extension of
// `source_path` when it has one ("a3…9f.pdf", or the bare 64 digits).
std::string allegato_file_name(std::string_view content, std::string_view source_path);

// True when `stored_name` is a content-addressed name of `content`: its first 64 characters
// are the digest of `content`, followed by nothing or by "." and a non-empty extension.
bool names_content(std::string_view stored_name, std::string_view content);

// The scheme that precedes a stored picture's name inside a rich text.
inline constexpr std::string_view kImageRefScheme = "tmel-img://";

// Adds to `names` the picture name of every reference in `text`.
void collect_image_refs_in_text(std::string_view text, std::set<std::string>& names);
