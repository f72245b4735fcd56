// ISO calendar dates ("YYYY-MM-DD") as the program stores them in text columns.
//
// A date text is reformatted for display only when it is a valid ISO date; anything else the
// user typed is shown as it was stored, never rearranged into something that looks like a date.
#pragma once

#include <optional>
#include <string_view>

struct IsoDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The date when `text` is exactly ten bytes "YYYY-MM-DD" naming a real day of the Gregorian
// calendar (years 0001 to 9999); nothing otherwise.
std::optional<IsoDate> parse_iso_date(std::string_view text);

// The date part of a stored date or timestamp: the whole text when it is a date, or its first ten
// bytes when "T" or a blank follows them ("2024-03-05T10:00:00Z"); nothing otherwise.
std::optional<IsoDate> parse_iso_date_prefix(std::string_view text);
