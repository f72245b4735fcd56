// The list of the documents of a detailed design, item by item: present in the project, still to
// be produced by the program, or to be attached from outside; and its Word and PDF/A documents.
//
// Owns: `ELABORATI_ART22`, `VoceElencoElaborati`, `compute_elenco_elaborati`,
// `translate_elenco_elaborati`, `build_elenco_elaborati_docx` and the two exports.
// Guarantees: (1) the list always holds the 16 items in table order, whatever the data; (2) every
// query runs on the caller's locked connection with the project id bound, and any failing one
// (count or titles) is the request's database error, never a silent 0 that would print a document
// as missing; (3) an unknown project id gives the list of an empty project; (4) report titles
// are never translated; (5) files are written whole or not at all, and only a written file is
// entered in the register of issued documents.
#pragma once

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"
#include "i18n/lingua.h"

struct ElaboratoArt22 {
    const char* lettera;
    const char* chiave;
    bool producibile;  // the program itself can produce the document
};

inline constexpr std::array<ElaboratoArt22, 16> ELABORATI_ART22{{
    {"a", "elab22.a", true},
    {"b", "elab22.b", true},
    {"c", "elab22.c", false},
    {"d", "elab22.d", false},
    {"e", "elab22.e", true},
    {"f", "elab22.f", false},
    {"g", "elab22.g", true},
    {"h", "elab22.h", true},
    {"i", "elab22.i", true},
    {"l", "elab22.l", true},
    {"m", "elab22.m", true},
    {"n", "elab22.n", false},
    {"o", "elab22.o", false},
    {"p", "elab22.p", true},
    {"p-bis", "elab22.pbis", false},
    {"p-ter", "elab22.pter", false},
}};

// One item of the list: keys (or the joined report titles in `nota`) as computed, texts of a
// language once translated.
struct VoceElencoElaborati {
    std::string lettera;
    std::string chiave;
    std::string stato;
    std::string nota;
};

// The 16 items of the project as keys. Failure: the Db error of any of the queries.
Result<std::vector<VoceElencoElaborati>> compute_elenco_elaborati(sqlite3* conn,
                                                                  std::string_view project_id);

// The same items with name, state and note keys turned into texts of `lingua`.
Result<std::vector<VoceElencoElaborati>> translate_elenco_elaborati(sqlite3* conn,
                                                                    std::string_view project_id,
                                                                    Lingua lingua);

// The Word document's bytes. Failure (Other): "generazione elenco elaborati: " and the cause.
Result<std::string> build_elenco_elaborati_docx(const DatiProgetto& dati,
                                                const std::vector<VoceElencoElaborati>& voci);

// Load, build, write at `out_path` and register as "Elenco degli elaborati". Failures: the
// loader's (NotFound "progetto <id>", Db), the list's, the Io error of the write and those of
// `render_tabella_pdf`; nothing is registered then.
Status export_elenco_elaborati_docx(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path);
Status export_elenco_elaborati_pdf(sqlite3* conn, std::string_view project_id,
                                   const std::filesystem::path& out_path);
