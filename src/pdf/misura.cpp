/*
 * Measures, wraps and shortens text for the page. Symbols are replaced before measuring, since a
 * replacement can change the width. `wrap_text_pdf` and `shorten_text_pdf` take their limit from
 * `usable` and leave cuts inside a text to `fitting_prefix`, which never splits a character.
 */
#include "pdf/misura.h"

#include "pdf/testo.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

// Rounding in the sums of advances must not push out a line that fits exactly.
constexpr double kTolleranza = 1e-9;

// A NaN fails the comparison too, so like a negative width it counts as 0.
double usable(double width_mm) {
    return width_mm >= 0 ? width_mm + kTolleranza : kTolleranza;
}

// The byte length of the longest start of `text` (already replaced) whose width stays within
// `limit`, with `extra` millimetres after it; at least one character when `one` is set.
std::size_t fitting_prefix(const PdfLayer& layer, std::string_view text, double size, PdfFont font,
                           double limit, double extra, bool one) {
    double w = extra;
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Char c = decode_utf8_at(text, i);
        const std::size_t len = c.length == 0 ? 1 : c.length;
        w += pdf_writer_text_width(layer, text.substr(i, len), size, font);
        // `one` exempts the first character alone, which gives the wrap at least one character a
        // cut; without it the answer may be 0.
        if (w > limit && !(one && i == 0)) break;
        i += len;
    }
    return i;
}

}  // namespace

double text_width_pdf(const PdfLayer& layer, std::string_view text, double size, PdfFont font) {
    return pdf_writer_text_width(layer, replace_pdf_symbols(text), size, font);
}

std::vector<std::string> wrap_text_pdf(const PdfLayer& layer, std::string_view text, double size,
                                       PdfFont font, double width_mm) {
    const double limit = usable(width_mm);
    const double blank = pdf_writer_text_width(layer, " ", size, font);
    std::vector<std::string> lines;
    std::string current;
    double current_w = 0;
    for (std::string_view raw : split_white_space(text)) {
        std::string word = replace_pdf_symbols(raw);
        double w = pdf_writer_text_width(layer, word, size, font);
        if (!current.empty()) {
            // With a limit of 10 and a blank of 1, words of 4, 4 and 3 give 4 + 1 + 4 = 9 on one
            // line, and the third would make 13, so it starts the next.
            if (current_w + blank + w <= limit) {
                current += ' ';
                current += word;
                current_w += blank + w;
                continue;
            }
            lines.push_back(std::move(current));
            current.clear();
        }
        // A long word starts on its own line, and its last piece stays in `current` so that later
        // words can join it. With a limit of 10, eight characters of 3 each are cut 3, 3 and 2.
        while (w > limit) {
            const std::size_t cut = fitting_prefix(layer, word, size, font, limit, 0, true);
            // A lone character wider than the limit stays whole; erasing it would leave an empty
            // word and lose it from the lines.
            if (cut >= word.size()) break;
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
            w = pdf_writer_text_width(layer, word, size, font);
        }
        current = std::move(word);
        current_w = w;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    if (lines.empty()) lines.emplace_back();
    return lines;
}

std::string shorten_text_pdf(const PdfLayer& layer, std::string_view text, double size,
                             PdfFont font, double width_mm) {
    std::string line = replace_pdf_symbols(text);
    const double limit = usable(width_mm);
    if (pdf_writer_text_width(layer, line, size, font) <= limit) return line;
    static constexpr std::string_view kPuntini = "\u2026";
    const double dots = pdf_writer_text_width(layer, kPuntini, size, font);
    // The room of the "…" is set aside first: with a limit of 10, dots of 2 and characters of 3,
    // two characters stay (8) and a third would make 11.
    line.resize(fitting_prefix(layer, line, size, font, limit, dots, false));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += kPuntini;
    return line;
}
