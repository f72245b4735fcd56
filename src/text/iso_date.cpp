/*
 * Reads typed and stored dates and converts between calendar dates and day numbers. The strict
 * readers check a fixed layout and return year, month and day; `parse_data_iso` splits at the
 * hyphens, checks each piece and passes the numbers to `days_from_civil`. `format_data_iso` goes
 * the other way through `civil_from_days`. Both conversions count years from 1 March in eras of
 * 400 years, or 146097 days, and rely on `floor_div` for dates before the starting point.
 */
#include "text/iso_date.h"

#include "text/citazione.h"
#include "text/white_space.h"

namespace {

bool is_leap(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// An empty text would give 0 and a long one could overflow; the callers pass exactly four or two
// characters.
std::optional<int> digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int days_in_month(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` is used as an index, so it must already be within 1..12.
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

std::optional<IsoDate> parse_iso_date(std::string_view text) {
    // The length is tested first, which makes the two index reads and the fixed cuts below valid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = digits(text.substr(0, 4));
    auto month = digits(text.substr(5, 2));
    auto day = digits(text.substr(8, 2));
    // The order matters: the month's range is settled before `days_in_month` uses it as an index.
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
        *day > days_in_month(*year, *month))
        return std::nullopt;
    return IsoDate{*year, *month, *day};
}

std::optional<IsoDate> parse_iso_date_prefix(std::string_view text) {
    // A text shorter than ten bytes passes here and is refused by the length test of
    // `parse_iso_date`.
    if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return std::nullopt;
    return parse_iso_date(text.substr(0, 10));
}

namespace {

// One piece of a typed date: an optional "+" and one or more ASCII digits, within int64.
std::optional<std::int64_t> signed_decimal(std::string_view piece) {
    // Only one sign is taken off, so "++5" fails at the second "+".
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    return value;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Division in C++ truncates toward zero: -1 / 400 is 0 with a remainder, and this step makes
    // it -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

std::expected<std::int64_t, std::string> parse_data_iso(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    std::string_view pieces[3];
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = trimmed.find('-', start);
        const std::string_view piece = trimmed.substr(
            start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        // Tested before storing, so a fourth piece never lands past the array. "2024-1-2-" is
        // refused here for its empty fourth piece, while "2024--2" has three pieces and fails
        // later as "mese non valido".
        if (count == 3)
            return std::unexpected("data «" + cita(text) + "»: attesa nella forma AAAA-MM-GG");
        pieces[count++] = piece;
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    if (count != 3)
        return std::unexpected("data «" + cita(text) + "»: attesa nella forma AAAA-MM-GG");
    const auto year = signed_decimal(pieces[0]);
    if (!year) return std::unexpected(std::string("anno non valido"));
    const auto month = signed_decimal(pieces[1]);
    if (!month) return std::unexpected(std::string("mese non valido"));
    const auto day = signed_decimal(pieces[2]);
    if (!day) return std::unexpected(std::string("giorno non valido"));
    const std::string out_of_range = "data «" + cita(text) + "» fuori intervallo";
    // The range must be checked before the casts to `int` below, which could otherwise turn a huge
    // number into a plausible month or day.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::unexpected(out_of_range);

    const auto days = days_from_civil(*year, static_cast<int>(*month), static_cast<int>(*day));
    if (!days) return std::unexpected(out_of_range);
    return *days;
}

std::optional<std::int64_t> days_from_civil(std::int64_t year, int month, int day) {
    // Every step checked: a year near the 64-bit limit must be refused, not wrapped into some
    // other date.
    const std::int64_t y = year - (month < 3 ? 1 : 0);
    // Every era has the same number of days, so the remaining steps work on a year of the era from
    // 0 to 399.
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    // March is 0 and February 11, which puts the leap day at the end of the counted year.
    const std::int64_t mp = month < 3 ? month + 9 : month - 3;
    // The fraction gives the days before the month: 31 for April (mp 1), 61 for May (mp 2).
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    std::int64_t days = 0;
    std::int64_t seconds = 0;
    // 719468 is the distance from 0000-03-01 to 1970-01-01. For the latter, era 4 and doe 135080
    // give 584388 + 135080 - 719468 = 0. The seconds are computed only to check that they fit.
    if (__builtin_mul_overflow(era, std::int64_t{146097}, &days) ||
        __builtin_add_overflow(days, doe - 719468, &days) ||
        __builtin_mul_overflow(days, std::int64_t{86400}, &seconds))
        return std::nullopt;
    return days;
}

CivilDate civil_from_days(std::int64_t days) {
    // Shifted to eras starting on 0000-03-01 (day -719468) without ever adding to `days`
    // itself, so the largest and smallest day numbers cannot overflow.
    std::int64_t era = floor_div(days, 146097);
    // The day within its era, taken as a remainder: `era * 146097` can pass the 64-bit range.
    std::int64_t doe = days % 146097;
    // Makes the remainder match the floor division that gave `era`.
    if (doe < 0) doe += 146097;
    doe += 719468;
    era += doe / 146097;
    doe %= 146097;
    // Takes the leap days out before dividing by 365; the last term keeps day 146096, the era's
    // final leap day, in year 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilDate out;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = yoe + era * 400 + (out.month <= 2 ? 1 : 0);
    return out;
}

namespace {

std::string pad(std::int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    while (static_cast<int>(s.size()) < width) s.insert(0, 1, '0');
    // The sign is not counted in the width: year -5 gives "-0005".
    return v < 0 ? "-" + s : s;
}

}  // namespace

std::string format_data_iso(std::int64_t seconds) {
    // Second -1 falls on day -1, 1969-12-31; truncation would put it on day 0.
    const CivilDate d = civil_from_days(floor_div(seconds, 86400));
    return pad(d.year, 4) + "-" + pad(d.month, 2) + "-" + pad(d.day, 2);
}
