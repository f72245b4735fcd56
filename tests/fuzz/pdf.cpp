// A printed price list in PDF, read with each of the three templates.
#include "fuzz_support.h"
#include "import_pdf/prezzario_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::come_file(data, size, "listino.pdf");
    for (PdfTemplate layout :
         {PdfTemplate::Tabellare, PdfTemplate::Descrittivo, PdfTemplate::Cratere})
        (void)parse_prezzario_pdf(path, layout);
    return 0;
}
