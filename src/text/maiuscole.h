// Upper case by the Unicode rules, for the titles that documents print in capitals.
//
// Owns: `to_upper_unicode`.
// Guarantees: the full case mapping of the root locale, so one character may become several
// ("ß" gives "SS"); a byte that is not well-formed UTF-8 becomes U+FFFD; never fails.
#pragma once

#include <string>
#include <string_view>

std::string to_upper_unicode(std::string_view text);
