#include "text/campi_csv.h"

std::vector<std::string> split_campi(std::string_view line, char separatore) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;  // the next character is read normally
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separatore) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}
