// A price list as the user picks it, in the format its name says (FUZZ_NOME: csv, xlsx, xls,
// xlsb, ods): previewed, its columns guessed, and analysed with the guess, as the import's
// first three steps do.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Avviato& p = fuzz::avviato();
    const std::string path = fuzz::come_file(data, size, "listino." FUZZ_NOME).string();
    (void)p.call("import_preview", Json{{"path", path}});
    const Answer guess = p.call("import_guess_mapping", Json{{"path", path}});
    if (guess.ok) {
        Json mapping = Json::parse(guess.body, nullptr, false);
        if (!mapping.is_discarded())
            (void)p.call("import_analyze", Json{{"path", path}, {"mapping", mapping}});
    }
    return 0;
}
