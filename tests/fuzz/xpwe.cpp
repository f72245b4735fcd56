// An XPWE file, read as a bill and as a price list.
#include "fuzz_support.h"
#include "xpwe/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::come_file(data, size, "computo.xpwe");
    (void)read_xpwe(path, nullptr, LetturaXpwe::Computo);
    (void)read_xpwe(path, nullptr, LetturaXpwe::Elenco);
    return 0;
}
