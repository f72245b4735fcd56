// The modules of the program stand in one order, bottom up, and nothing includes upward: a
// module may include its own files and those of the modules on the layers below it, never one
// on its own layer or above. A new folder under src/ fails here until it is given its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "db_test_support.h"
#include "file_test_support.h"

namespace {

namespace fs = std::filesystem;

// The layers, bottom up. The document data and number texts of export/ (what a document is made
// of, not how it is built) stand below the PDF engine and the subsystems' computations, which
// use them; the rest of export/ builds the documents from those computations.
const std::vector<std::vector<std::string>> kStrati = {
    {"text"},
    {"core"},
    {"importi"},
    {"db", "i18n", "net"},
    {"files", "formula", "docx", "xlsx"},
    {"update", "export:dati"},
    {"ipc", "pdf", "foglio", "xpwe", "analisi_csv", "scadenze", "istat", "confronto", "riparto"},
    {"import_pdf", "conti", "crono"},
    {"revisione"},
    {"export"},
    {"backup"},
    {"archivio"},
    {"commands"},
    {"ipc:tabella"},
    {"app"},
};

// The files of ipc/ that are the command table and its dispatch: above every command body they
// name, below the fronts that call them.
const std::vector<std::string> kTabellaIpc = {"command_table", "dispatch"};

// The files of export/ that are its document data, by name without extension.
const std::vector<std::string> kDatiExport = {"documento", "numeri", "figura", "riga_totale",
                                              "bianco"};

// The module of a file named by its path under src/ ("conti/ribasso.h"); none for a file
// directly in src/.
std::optional<std::string> modulo_di(const std::string& relativo) {
    const auto barra = relativo.find('/');
    if (barra == std::string::npos) return std::nullopt;
    const std::string cartella = relativo.substr(0, barra);
    if (cartella == "ipc" && relativo.find('/', barra + 1) == std::string::npos &&
        std::find(kTabellaIpc.begin(), kTabellaIpc.end(), fs::path(relativo).stem().string()) !=
            kTabellaIpc.end())
        return "ipc:tabella";
    if (cartella == "export") {
        const std::string nome = fs::path(relativo).stem().string();
        if (relativo.find('/', barra + 1) == std::string::npos &&
            std::find(kDatiExport.begin(), kDatiExport.end(), nome) != kDatiExport.end())
            return "export:dati";
    }
    return cartella;
}

std::optional<std::size_t> strato_di(const std::string& modulo) {
    for (std::size_t i = 0; i < kStrati.size(); ++i)
        if (std::find(kStrati[i].begin(), kStrati[i].end(), modulo) != kStrati[i].end()) return i;
    return std::nullopt;
}

// Every include of a file of `sorgenti` that stands on the layer of the including module or
// above it ("a.cpp -> b.h"), and every folder without a layer ("x/: nessuno strato"). Only
// includes in quotes naming a file that exists under `sorgenti` count.
std::vector<std::string> inclusioni_fuori_ordine(const fs::path& sorgenti) {
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> fuori;
    for (const auto& voce : fs::directory_iterator(sorgenti))
        if (voce.is_directory() && !strato_di(voce.path().filename().string()))
            fuori.push_back(voce.path().filename().string() + "/: nessuno strato");
    for (const auto& voce : fs::recursive_directory_iterator(sorgenti)) {
        const std::string estensione = voce.path().extension().string();
        if (!voce.is_regular_file() || (estensione != ".cpp" && estensione != ".h")) continue;
        const std::string relativo = voce.path().lexically_relative(sorgenti).generic_string();
        const std::optional<std::string> modulo = modulo_di(relativo);
        if (!modulo || !strato_di(*modulo)) continue;
        std::ifstream in(voce.path());
        std::string riga;
        std::smatch trovato;
        while (std::getline(in, riga)) {
            if (riga.find("include") == std::string::npos ||
                !std::regex_search(riga, trovato, kInclude))
                continue;
            const std::string incluso = trovato[1].str();
            if (!fs::is_regular_file(sorgenti / incluso)) continue;
            const std::optional<std::string> altro = modulo_di(incluso);
            if (!altro || *altro == *modulo) continue;
            const std::optional<std::size_t> suo = strato_di(*altro);
            if (!suo || *suo >= *strato_di(*modulo)) fuori.push_back(relativo + " -> " + incluso);
        }
    }
    std::sort(fuori.begin(), fuori.end());
    return fuori;
}

std::string elenco_fuori_ordine(const std::vector<std::string>& righe) {
    std::string out;
    for (const std::string& r : righe) out += r + "\n";
    return out;
}

TEST(OrdineModuli, NoModuleIncludesOneOnItsLayerOrAbove) {
    const std::vector<std::string> fuori =
        inclusioni_fuori_ordine(fs::path(TARVOMELIN_SOURCE_DIR) / "src");
    EXPECT_TRUE(fuori.empty()) << elenco_fuori_ordine(fuori);
}

TEST(OrdineModuli, TheCheckFindsAnIncludeUpwardAndAFolderWithoutALayer) {
    dbtest::TempDir dir;
    const auto scrivi = [&](const std::string& nome, const std::string& testo) {
        filetest::write_file(dir / nome, testo);
    };
    scrivi("text/utf8.h", "#pragma once\n");
    scrivi("core/app_error.h", "#pragma once\n#include \"text/utf8.h\"\n");
    // Upward, sideways on one layer, and the document data of export/ below its builders.
    scrivi("text/base64.h", "#pragma once\n  #  include \"core/app_error.h\"\n");
    scrivi("db/db.h", "#pragma once\n#include \"i18n/i18n.h\"\n#include <vector>\n");
    scrivi("i18n/i18n.h", "#pragma once\n// #include \"db/db.h\"\n");
    scrivi("export/documento.h", "#pragma once\n#include \"db/db.h\"\n");
    scrivi("export/sal_pdf.cpp",
           "#include \"export/documento.h\"\n#include \"conti/dati_sal.h\"\n");
    scrivi("conti/dati_sal.h", "#pragma once\n#include \"export/documento.h\"\n");
    scrivi("conti/ribasso.cpp", "#include \"export/sal_pdf.h\"\n#include \"assente/x.h\"\n");
    scrivi("export/sal_pdf.h", "#pragma once\n");
    scrivi("nuova/modulo.h", "#pragma once\n");
    EXPECT_EQ(elenco_fuori_ordine(inclusioni_fuori_ordine(dir.path())),
              "conti/ribasso.cpp -> export/sal_pdf.h\n"
              "db/db.h -> i18n/i18n.h\n"
              "nuova/: nessuno strato\n"
              "text/base64.h -> core/app_error.h\n");
}

}  // namespace
