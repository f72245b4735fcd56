// A signed envelope (".p7m"), DER or Base64, as a verification reads it.
#include "export/busta_firmata.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)forma_busta_firmata(bytes.substr(0, 64));
    (void)contenuto_busta_firmata(bytes);
    return 0;
}
