// The price-list catalogue as downloaded.
#include "db/catalogo_prezzari.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)parse_catalogo(std::string_view(reinterpret_cast<const char*>(data), size));
    // Zero whatever the parse gave: to libFuzzer a refused catalogue is an ordinary input.
    return 0;
}
