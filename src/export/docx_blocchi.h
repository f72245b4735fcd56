// The building blocks of every Word document: the header with the user's letterhead, the plain
// bold paragraph, the table cell, the signature block, the label–value line, the multi-line
// text, and the one-table document made of them.
//
// Owns: `add_intestazione_docx`, `add_paragrafo_docx`, `make_cella_docx`, `add_firme_docx`,
// `add_docx_campo`, `add_docx_testo_righe`, `make_tabella_docx`, `add_riga_dato_docx`,
// `add_riga_docx`, `add_vuota_docx`, `pack_documento_docx`, `render_tabella_docx` and
// `write_text_sections_docx`.
// Guarantees: (1) the blocks append to the end of the document and never fail; (2) fixed texts
// come from the dictionaries in the language given; (3) the print-header lock is held only while
// the letterhead is turned into paragraphs; a caller may hold the `Db` lock, never the other way
// round; (4) an absent text and an empty one are alike, except where a block says otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "docx/docx.h"
#include "export/documento.h"
#include "export/riga_totale.h"
#include "i18n/lingua.h"
#include "pdf/sezioni.h"

struct DatiProgetto;

// The header block: the letterhead when the print-header setting is on and not blank (its
// non-blank lines trimmed, centred at 9 pt, then an empty paragraph), the `ente` centred in bold
// 11 pt, "Oggetto: …" with the project's subject or else `oggetto_fallback`, "Committente: …",
// the CUP and CIG line, an empty paragraph, `titolo` centred in bold 14 pt, an empty paragraph.
DocxDocument& add_intestazione_docx(DocxDocument& doc, const IntestazioneDocumento& intestazione,
                                    std::string_view oggetto_fallback, std::string_view titolo,
                                    Lingua lingua);

// One left-justified paragraph holding `text` unchanged (line feeds stay as they are) as one
// bold 10 pt run.
DocxDocument& add_paragrafo_docx(DocxDocument& doc, std::string_view text);

// A table cell of one paragraph with one 9 pt run: `text` cut at every line feed, the pieces
// (untrimmed, empty ones included) separated by line breaks; bold and right-justified on request.
DocxCell make_cella_docx(std::string_view text, bool bold, bool right);

// A table of `grid`: the bold header row `intestazioni`, then the rows of `righe` (cells from
// `make_cella_docx`); `destra[i]` right-justifies column i, a missing flag is left.
DocxTable make_tabella_docx(std::vector<unsigned> grid,
                            const std::vector<std::string>& intestazioni,
                            const std::vector<bool>& destra,
                            const std::vector<std::vector<std::string>>& righe);

// Appends to `rows` a label/value row of two plain 9 pt cells: the text of `chiave` in `lingua`
// and `valore` as given.
void add_riga_dato_docx(std::vector<DocxRow>& rows, Lingua lingua, std::string_view chiave,
                        std::string_view valore);

// One paragraph of one run holding `text` at `size` half-points, justified by `jc`.
DocxDocument& add_riga_docx(DocxDocument& doc, std::string text, unsigned size, bool bold = false,
                            DocxJc jc = DocxJc::Left);

// An empty paragraph (no run).
DocxDocument& add_vuota_docx(DocxDocument& doc);

// The signature block: an empty paragraph, "Il RUP: …", the place-and-date line on the right,
// "Il Tecnico: …" on the right, an empty paragraph and the contractor's line; 9 pt, not bold.
DocxDocument& add_firme_docx(DocxDocument& doc, const IntestazioneDocumento& intestazione,
                             Lingua lingua);

// A right-justified paragraph of one run "label: value" (both as given): 10 pt, or bold 12 pt.
// Not appended: the caller places it.
DocxParagraph add_docx_campo(std::string_view label, std::string_view value, bool bold);

// One left-justified paragraph per line of `text`, each one run at `size` half-points. Lines end
// at line feeds (a carriage return just before one goes with it); a final line feed adds no line,
// the empty text none at all; an empty line gives a paragraph with an empty run.
DocxDocument& add_docx_testo_righe(DocxDocument& doc, std::string_view text, unsigned size);

// The document's bytes. Failure (Other): `documento` (the export's own words, such as
// "generazione docx: ") followed by the packing's cause.
Result<std::string> pack_documento_docx(const DocxDocument& doc, std::string_view documento);

// A whole document around one table: header, `sottotitolo` in bold 11 pt, the table (a bold
// header row, then `righe`; `allineati_destra[i]` right-justifies column i, a missing flag is
// left), the `extra` lines after an empty paragraph when there are any, the signature block.
// The document language is the header's. Failure (Other): "generazione documento: " and the
// packing's cause.
Result<std::string> render_tabella_docx(std::string_view titolo, std::string_view sottotitolo,
                                        const IntestazioneDocumento& intestazione,
                                        std::string_view oggetto_fallback,
                                        const std::vector<std::string>& intestazioni_colonne,
                                        const std::vector<unsigned>& larghezze,
                                        const std::vector<bool>& allineati_destra,
                                        const std::vector<std::vector<std::string>>& righe,
                                        const std::vector<RigaTotale>& extra);

// A prose document: the header block with `titolo`, then each section as an empty spacer, its
// heading as given in bold 10 pt unless it is blank, and one 9 pt paragraph per piece of its text
// cut at every line feed (empty pieces kept, so a final line feed ends with an empty paragraph
// and the empty text is one empty paragraph; carriage returns stay), then the signature block.
// The header and signatures speak the header's language; the title and sections are written as
// given. Failure (Other): "generazione documento: " and the packing's cause.
Result<std::string> write_text_sections_docx(const DatiProgetto& progetto, std::string_view titolo,
                                             const std::vector<SezioneTesto>& sezioni);
