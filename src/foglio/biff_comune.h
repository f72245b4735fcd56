// What the two binary workbook formats (XLS's BIFF8 and XLSB's BIFF12) share: little-endian
// fields, the compact RK numbers and the cell error codes.
//
// Owns: `le16`, `le32`, `le64_double`, `numero_rk`, `testo_errore_biff`, `motivo_riempie`,
// `GrassettoInTestaBiff`.
// Guarantees: the readers take the bytes they are given and never read past them; callers
// check the length first.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2))
                                                         << 16;
}

inline double le64_double(std::string_view b, std::size_t at) {
    const std::uint64_t bits =
        static_cast<std::uint64_t>(le32(b, at)) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// An RK number: a 30-bit integer or the top 30 bits of a double, optionally divided by 100.
double numero_rk(std::uint32_t rk);

// The text of a cell error code ("#N/A" for 0x2A); "#N/A" for a code the formats do not define.
std::string testo_errore_biff(std::uint8_t code);

// Whether a cell style's fill pattern, numbered alike in both formats, fills the background: not
// none (0), nor the light grey of 12.5% (0x11), which the Office formats list as every
// workbook's second fill by rule: it reads as no fill in XLSX, and so in every format, so that
// one workbook saved in each reads alike.
constexpr bool motivo_riempie(std::uint32_t motivo) {
    return motivo != 0 && motivo != 0x11;
}

// Whether a rich text is bold where its first words are, as both formats say it: runs, each the
// character (counted in UTF-16 units) from which a font applies, in increasing order; the font
// at the first character that is not white space decides. Before the first run the cell's own
// font applies, which its style says: the runs then mark nothing.
class GrassettoInTestaBiff {
  public:
    explicit GrassettoInTestaBiff(std::string_view testo);
    void run(std::uint32_t carattere, std::uint32_t font) {
        if (primo_ && carattere <= *primo_) font_ = font;
    }
    // `grassetti`: whether each font of the workbook is bold; a font it lacks is plain.
    bool grassetto(const std::vector<bool>& grassetti) const {
        return font_ && *font_ < grassetti.size() && grassetti[*font_];
    }

  private:
    std::optional<std::size_t> primo_;  // none: the text is all white space
    std::optional<std::uint32_t> font_;
};
