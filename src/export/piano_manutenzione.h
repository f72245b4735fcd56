// The maintenance plan gathered for its documents, and the plan's own two documents: the Word
// document (header, legal basis, introduction, one numbered block per sheet, the programme of
// checks and works, signatures) and the PDF/A of titled text sections.
//
// Owns: `PianoManutenzione`, `schede_manutenzione_testi`,
// `load_piano_manutenzione`, `ha_programma`, `build_piano_manutenzione_docx`,
// `sezioni_piano_manutenzione`, `export_piano_manutenzione_docx` and
// `write_piano_manutenzione_pdf`.
// Guarantees: (1) texts decide what is printed only after trimming, while what is printed is the
// text as stored; (2) the files are written whole or the target is left as it was; (3) neither
// document is entered in the register of issued documents; (4) the exports only read the
// database, on the caller's locked connection.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/manutenzione.h"
#include "db/records_vari.h"
#include "export/documento.h"
#include "pdf/sezioni.h"

// A project's plan as its documents print it.
struct PianoManutenzione {
    std::string nome;                             // the project's name: the fallback subject line
    std::string premessa;                         // the stored introduction HTML, "" when none
    std::vector<SchedaManutenzioneTesti> schede;  // by position
    IntestazioneDocumento intestazione;
};

// The texts of `schede`, in their order; the texts are moved, not copied.
std::vector<SchedaManutenzioneTesti> schede_manutenzione_testi(
    std::vector<SchedaManutenzione>&& schede);

// The plan of `project_id`. Failure: NotFound "progetto <id>" or the Db error.
Result<PianoManutenzione> load_piano_manutenzione(sqlite3* conn, std::string_view project_id);

// True when the sheet belongs in the maintenance programme: its checks or its works are not
// blank.
bool ha_programma(const SchedaManutenzioneTesti& scheda);

// The Word document's bytes, in the header's language. Failure (Other): "generazione piano di
// manutenzione: " and the packing's cause.
Result<std::string> build_piano_manutenzione_docx(const PianoManutenzione& piano);

// The PDF's sections: the introduction as plain text when it is not blank, then one section per
// sheet titled with its element, its five label lines always printed.
std::vector<SezioneTesto> sezioni_piano_manutenzione(const PianoManutenzione& piano);

// The two exports of the plan of `project_id` to `out_path`.
Status export_piano_manutenzione_docx(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path);
Status write_piano_manutenzione_pdf(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path);
