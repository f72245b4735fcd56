/*
 * Decodes the number and error codes the binary workbook readers share, and finds the character
 * whose font decides whether a rich text opens in bold.
 */
#include "foglio/biff_comune.h"

#include "text/utf8.h"
#include "text/white_space.h"

GrassettoInTestaBiff::GrassettoInTestaBiff(std::string_view testo) {
    std::size_t unita = 0;
    for (std::size_t at = 0; at < testo.size();) {
        const Utf8Char c = decode_utf8_at(testo, at);
        // An undecodable byte (length 0) also stops the search, which could not advance past it.
        // Two leading spaces give `primo_` 2.
        if (c.length == 0 || !is_white_space(c.code_point)) {
            primo_ = unita;
            return;
        }
        ++unita;  // every white space character is one UTF-16 unit
        at += c.length;
    }
}

double numero_rk(std::uint32_t rk) {
    double x;
    // Bit 1 marks an integer, whose sign the signed shift keeps; bit 0 divides by 100. So 495,
    // which is 123 × 4 + 3, gives 1.23.
    if (rk & 0x2) {
        x = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&x, &bits, sizeof x);
    }
    return (rk & 0x1) ? x / 100 : x;
}

std::string testo_errore_biff(std::uint8_t code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        case 0x2A:
            return "#N/A";
        case 0x2B:
            return "#DATA!";
        default:
            return "#N/A";
    }
}
