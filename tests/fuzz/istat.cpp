// A reply of ISTAT's index service.
#include "fuzz_support.h"
#include "istat/scarica_indici.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)leggi_risposta_istat(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
