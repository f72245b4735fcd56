/*
 * Gathers the visited fields by moving them out; the index test is needed because fields from
 * `keep` onwards are still visited, with no text.
 */
#include "text/campi_csv.h"

#include <limits>
#include <utility>

std::vector<std::string> campi_fino_a(std::string_view line, char separatore, std::size_t keep) {
    std::vector<std::string> fields;
    visit_campi(line, separatore, keep, [&](std::size_t i, std::string& field) {
        if (i < keep) fields.push_back(std::move(field));
    });
    return fields;
}

std::vector<std::string> split_campi(std::string_view line, char separatore) {
    return campi_fino_a(line, separatore, std::numeric_limits<std::size_t>::max());
}
