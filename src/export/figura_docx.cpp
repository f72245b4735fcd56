/*
 * Places one picture in a Word document as a paragraph of its own, sized from a percentage of the
 * text width, or a notice when the bytes cannot be re-encoded as PNG.
 */
#include "export/figura_docx.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "docx/immagine_png.h"
#include "i18n/i18n.h"

namespace {

// A text width: 170 mm in EMU.
constexpr double kLarghezzaTestoEmu = 170.0 * 36000;
constexpr std::uint32_t kLarghezzaPredefinitaEmu = 3060000;  // 85 mm
constexpr unsigned kCorpoAvviso = 18;                        // 9 pt

}  // namespace

DocxDocument& add_figura_docx(DocxDocument& doc, const Figura& figura, Lingua lingua) {
    Result<ImmaginePng> png = reencode_png_docx(figura.bytes);
    if (!png)
        return append_paragraph(
            doc, docx_paragraph(docx_run(std::string(translate(lingua, "stampa.img.nonSupportata")),
                                         kCorpoAvviso)));

    std::uint32_t cx = kLarghezzaPredefinitaEmu;
    if (figura.pct > 0) {
        // 50 % gives 0.5 × 6,120,000 = 3,060,000 EMU, the same as the default width; anything
        // above 100 counts as 100.
        const double emu = std::min(figura.pct, 100.0) / 100 * kLarghezzaTestoEmu;
        cx = static_cast<std::uint32_t>(
            std::clamp(emu, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    }
    // The product needs 64 bits: 3,060,000 × 2000 pixels already exceeds 32. A 1200 × 800 picture
    // at that width becomes 2,040,000 high. A zero pixel width would divide by zero, so the
    // picture is made square instead.
    std::uint64_t cy =
        png->width == 0 ? cx : static_cast<std::uint64_t>(cx) * png->height / png->width;
    // Capped before the narrowing cast below, which would otherwise wrap the height of a very tall
    // picture. The lower bound of 1 there covers a very flat one, whose division gives 0.
    cy = std::min<std::uint64_t>(cy, std::numeric_limits<std::uint32_t>::max());
    DocxRun run;
    run.picture = DocxPicture{std::move(png->png), std::max<std::uint32_t>(cx, 1),
                              std::max<std::uint32_t>(static_cast<std::uint32_t>(cy), 1)};
    const DocxJc jc = figura.align == "right"  ? DocxJc::Right
                      : figura.align == "left" ? DocxJc::Left
                                               : DocxJc::Center;
    return append_paragraph(doc, docx_paragraph(std::move(run), jc));
}
