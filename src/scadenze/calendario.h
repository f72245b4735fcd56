// The calendar that deadlines, price-list validity and the schedule count with.
//
// Owns: the one date rule (`giorno_usabile`), the one reader of a date text under that rule
// (`leggi_giorno`) and the calendar-month shift `add_months`.
// Guarantees: (1) a day is usable when its year is 0 to 9999, what a ten-character ISO date can
// hold; every caller treats an unusable day as a missing date; (2) nothing here overflows: a sum
// that would leave the 64-bit range, or a result outside the usable years, is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// 0000-01-01 and 9999-12-31 as day numbers (days since 1970-01-01).
inline constexpr std::int64_t kPrimoGiornoUsabile = -719528;
inline constexpr std::int64_t kUltimoGiornoUsabile = 2932896;

// True when `giorno` falls in the years 0 to 9999.
bool giorno_usabile(std::int64_t giorno);

// The usable day of `testo` as `parse_data_iso` reads it (blanks around it dropped, "2024-6-5"
// accepted), or none when it is not a date or falls outside the usable years.
std::optional<std::int64_t> leggi_giorno(std::string_view testo);

// `giorno` plus `offset` days when the sum is a usable day; none otherwise (overflow included).
std::optional<std::int64_t> sposta_giorni(std::int64_t giorno, std::int64_t offset);

// The same day of the month `mesi` calendar months after `giorno` (before it when negative),
// clamped to the end of the target month (2024-01-31 + 1 is 2024-02-29). A day before year 0 is
// returned unchanged. None when the month count overflows or the result leaves the usable years.
std::optional<std::int64_t> add_months(std::int64_t giorno, std::int64_t mesi);
