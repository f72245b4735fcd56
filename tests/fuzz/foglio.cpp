// A price list as the user picks it, in the format its name says (csv, xlsx, xls, xlsb, ods):
// previewed, its columns guessed, and analysed with the guess, as the import's first three steps
// do. A fuzzer is built for one format (FUZZ_NOME); the replay of the seeds takes every format
// from one build of this file.
#include "fuzz_support.h"

namespace {

int leggi_foglio(const std::uint8_t* data, std::size_t size, const char* nome) {
    fuzz::Avviato& p = fuzz::avviato();
    const std::string path = fuzz::come_file(data, size, nome).string();
    (void)p.call("import_preview", Json{{"path", path}});
    const Answer guess = p.call("import_guess_mapping", Json{{"path", path}});
    if (guess.ok) {
        Json mapping = Json::parse(guess.body, nullptr, false);
        if (!mapping.is_discarded())
            (void)p.call("import_analyze", Json{{"path", path}, {"mapping", mapping}});
    }
    return 0;
}

}  // namespace

#ifdef FUZZ_NOME
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return leggi_foglio(data, size, "listino." FUZZ_NOME);
}
#else
#define FOGLIO(formato)                                                                 \
    extern "C" int fuzz_entrata_##formato(const std::uint8_t* data, std::size_t size) { \
        return leggi_foglio(data, size, "listino." #formato);                           \
    }
FOGLIO(csv)
FOGLIO(xlsx)
FOGLIO(xls)
FOGLIO(xlsb)
FOGLIO(ods)
#endif
