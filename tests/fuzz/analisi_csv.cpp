// A CSV file of price analyses.
#include "analisi_csv/analisi_csv.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)parse_analisi_csv_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
