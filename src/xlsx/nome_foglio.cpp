/*
 * Turns free text into a worksheet name that differs, once case is folded, from the names already
 * used. The text first loses its forbidden characters, is cut to length and stripped of outer
 * apostrophes, and gives way to `riserva` if that leaves it blank. The result is then compared in
 * folded form with `usati`, and numbered suffixes are tried until one is free.
 */
#include "xlsx/nome_foglio.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "text/utf8.h"
#include "text/white_space.h"
#include "xlsx/xlsx.h"

namespace {

constexpr std::size_t kMaxCaratteri = 31;

// The first `n` characters of a valid UTF-8 text.
std::string_view primi_caratteri(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < n; ++count) {
        const std::size_t len = decode_utf8_at(text, at).length;
        // A reported length of 0 still moves one byte on, so the loop always ends.
        at += len == 0 ? 1 : len;
    }
    return text.substr(0, at);
}

std::string_view senza_apostrofi(std::string_view text) {
    while (!text.empty() && text.front() == '\'') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\'') text.remove_suffix(1);
    return text;
}

// The full case folding of `text`; a text ICU cannot convert is compared as it is.
std::u16string piega(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strFromUTF8(nullptr, 0, &len, text.data(), static_cast<int32_t>(text.size()), &status);
    std::u16string utf16(static_cast<std::size_t>(len), u'\0');
    // The sizing call above ends in a buffer overflow status, and ICU does nothing when handed a
    // failed status.
    status = U_ZERO_ERROR;
    u_strFromUTF8(utf16.data(), len, nullptr, text.data(), static_cast<int32_t>(text.size()),
                  &status);
    if (U_FAILURE(status)) return std::u16string(text.begin(), text.end());
    // Folding can lengthen a text (ß gives ss); three times is ICU's own bound.
    std::u16string folded(utf16.size() * 3 + 1, u'\0');
    status = U_ZERO_ERROR;
    const int32_t out = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()),
                                      utf16.data(), len, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return utf16;
    folded.resize(static_cast<std::size_t>(out));
    return folded;
}

}  // namespace

std::string nome_foglio_xlsx(std::string_view testo, std::string_view riserva,
                             const std::vector<std::string>& usati) {
    std::string pulito;
    for (char c : testo_xlsx(testo))
        if (std::string_view("[]:*?/\\").find(c) == std::string_view::npos) pulito += c;
    // Cutting comes before stripping, because the cut itself can leave an apostrophe as the last
    // character.
    std::string base(senza_apostrofi(primi_caratteri(pulito, kMaxCaratteri)));
    if (trim_white_space(base).empty()) base = std::string(riserva);

    std::vector<std::u16string> piegati;
    piegati.reserve(usati.size());
    for (const std::string& u : usati) piegati.push_back(piega(u));
    const auto libero = [&](const std::string& nome) {
        return std::find(piegati.begin(), piegati.end(), piega(nome)) == piegati.end();
    };
    std::string nome = base;
    for (int k = 2; !libero(nome); ++k) {
        const std::string suffisso = " (" + std::to_string(k) + ")";
        // Each try starts again from `base`, so suffixes never pile up. With 31 characters, " (2)"
        // keeps 27 of them and " (10)" keeps 26.
        nome = std::string(primi_caratteri(base, kMaxCaratteri - suffisso.size())) + suffisso;
    }
    return nome;
}
