// A price-list package of the catalogue as downloaded (a ZIP holding "prezzario.json").
#include "foglio/pacchetto_prezzario.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)read_pacchetto_prezzario(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
