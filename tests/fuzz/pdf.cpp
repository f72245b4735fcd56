// A printed price list in PDF, read with each of the three templates; with the first, its first
// page drawn and boxed as the wizard shows it.
#include "fuzz_support.h"
#include "import_pdf/pagina_letta.h"
#include "import_pdf/prezzario_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::come_file(data, size, "listino.pdf");
    for (PdfTemplate layout :
         {PdfTemplate::Tabellare, PdfTemplate::Descrittivo, PdfTemplate::Cratere}) {
        const Result<LetturaPdf> lettura = parse_prezzario_pdf(path, layout);
        if (!lettura || layout != PdfTemplate::Tabellare) continue;
        if (const Result<PaginaStampata> pagina = pagina_stampata(path, 1))
            (void)caselle_lette(*pagina, lettura->prime_righe.front(), lettura->voci,
                                lettura->righe_codice);
    }
    return 0;
}
