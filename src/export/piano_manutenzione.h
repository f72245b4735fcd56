// The maintenance plan gathered for its documents, and the plan's own two documents: the Word
// document (header, legal basis, introduction, one numbered block per sheet, the programme of
// checks and works, signatures) and the PDF/A of titled text sections.
//
// Owns: `PianoManutenzione`, `blocchi_premessa`,
// `schede_manutenzione_testi`, `load_piano_manutenzione`, `ha_programma`,
// `build_piano_manutenzione_docx`, `sezioni_piano_manutenzione`,
// `export_piano_manutenzione_docx` and `write_piano_manutenzione_pdf`.
// Guarantees: (1) texts decide what is printed only after trimming, while what is printed is the
// text as stored; (2) the files are written whole or the target is left as it was; (3) neither
// document is entered in the register of issued documents; (4) the exports only read the
// database, on the caller's locked connection, and the pictures of the introduction from the
// image store; (5) both documents print the introduction from the one conversion
// `blocchi_premessa`, through the renderers the technical report prints its blocks with: its
// headings, lists, tables and pictures as written.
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
#include "export/relazione_blocchi.h"
#include "pdf/sezioni.h"

// A project's plan as its documents print it.
struct PianoManutenzione {
    std::string nome;                             // the project's name: the fallback subject line
    std::string premessa;                         // the stored introduction HTML, "" when none
    std::vector<SchedaManutenzioneTesti> schede;  // by position
    IntestazioneDocumento intestazione;
};

// The introduction `premessa` as both documents print it: a text without "<" is a paragraph a
// line (none when blank); otherwise the blocks of `html_to_rel_blocks` (none when they are only
// empty paragraphs), each picture with the
// Base64 of its file in the image store `immagini` (a "tmel-img://" reference) or of its data
// URL, and no data when neither can be read (the writers then print their marker in its place).
std::vector<RelBlock> blocchi_premessa(std::string_view premessa,
                                       const std::filesystem::path& immagini);

// The texts of `schede`, in their order; the texts are moved, not copied.
std::vector<SchedaManutenzioneTesti> schede_manutenzione_testi(
    std::vector<SchedaManutenzione>&& schede);

// The plan of `project_id`. Failure: NotFound "progetto <id>" or the Db error.
Result<PianoManutenzione> load_piano_manutenzione(sqlite3* conn, std::string_view project_id);

// True when the sheet belongs in the maintenance programme: its checks or its works are not
// blank.
bool ha_programma(const SchedaManutenzioneTesti& scheda);

// The Word document's bytes, in the header's language, with the introduction `premessa` (from
// `blocchi_premessa`). Failure (Other): "generazione piano di manutenzione: " and the packing's
// cause.
Result<std::string> build_piano_manutenzione_docx(const PianoManutenzione& piano,
                                                  const std::vector<RelBlock>& premessa);

// The PDF's sections after the introduction: one per sheet titled with its element, its five
// label lines always printed.
std::vector<SezioneTesto> sezioni_piano_manutenzione(const PianoManutenzione& piano);

// The two exports of the plan of `project_id` to `out_path`, reading the introduction's
// pictures from the image store `immagini`.
Status export_piano_manutenzione_docx(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path,
                                      const std::filesystem::path& immagini);
Status write_piano_manutenzione_pdf(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path,
                                    const std::filesystem::path& immagini);
