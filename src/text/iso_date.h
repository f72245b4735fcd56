// ISO calendar dates ("YYYY-MM-DD") as the program stores them in text columns.
//
// A date text is reformatted for display only when it is a valid ISO date; anything else the
// user typed is shown as it was stored, never rearranged into something that looks like a date.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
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

// A calendar date "AAAA-MM-GG" as the backend checks and computes with it: the number of days
// since 1 January 1970 (day 0) in the proleptic Gregorian calendar, earlier dates negative.
// Looser than `parse_iso_date` on purpose: white space at both ends is dropped, the three pieces
// between the hyphens may have any number of digits and an optional "+", and a day up to 31 is
// accepted in every month (2023-02-30 is 2 March 2023), so that the deadlines, the schedule and
// the price lists' validity all read a typed date the same way.
// Failures, a plain text for the caller to word: "data «TEXT»: attesa nella forma AAAA-MM-GG"
// (not three pieces), "anno non valido", "mese non valido", "giorno non valido" (the first piece
// that is not a signed 64-bit decimal), "data «TEXT» fuori intervallo" (month outside 1..12, day
// outside 1..31, or a year so far away that the day number or its count of seconds would not
// fit a signed 64-bit integer). TEXT is the text exactly as given, blanks included.
[[nodiscard]] std::expected<std::int64_t, std::string> parse_data_iso(std::string_view text);

// The two halves of the day-number arithmetic, in the proleptic Gregorian calendar with day 0 =
// 1970-01-01 and year 0 the year before 1.
//
// The day number of `day`/`month`/`year` (month 1..12, day 1..31, a day past the end of its
// month running into the next one), or none when that number, or its count of seconds, would
// not fit a signed 64-bit integer.
[[nodiscard]] std::optional<std::int64_t> days_from_civil(std::int64_t year, int month, int day);

// The calendar date of a day number; defined for every signed 64-bit value.
struct CivilDate {
    std::int64_t year = 0;
    int month = 1;
    int day = 1;
};
CivilDate civil_from_days(std::int64_t days);

// The number of days of `month` (1..12) in `year`: February has 29 when the year is divisible
// by 400, or by 4 but not by 100.
int days_in_month(std::int64_t year, int month);

// The UTC calendar date of `seconds` since the epoch, "YYYY-MM-DD" (days by floor division, so a
// negative instant gives the right earlier day; a year past 9999 gets more digits). A day number
// is written by passing it times 86400.
std::string format_data_iso(std::int64_t seconds);
