// Price lists read from the text of a PDF with one of three layout templates.
//
// Owns: `PdfTemplate`, `deserialize_pdf_template`, `LetturaPdf`, `parse_prezzario_pdf`, the
// three templates (`parse_pdf_tabellare`, `parse_pdf_descrittivo`, `parse_pdf_cratere`) and
// their helpers `parse_importo_pdf`, `riga_da_saltare`, `pulisci_testo_pdf`, and
// `CodiciNonLetti`.
// Guarantees: (1) a template never fails on its text: lines that fit no rule are ignored, items
// without a usable price or description come out with `valid` false (and, but for a
// "tabellare" item with an empty description, their `error`); (2) each template walks the text
// line by line, with its patterns compiled once per parse; (3) the lines that start with a code
// but opened no item are counted and the first of them kept, so that what a template could not
// read is never lost without a word; (4) only "tabellare" reads a labour share and an introduction,
// only "tabellare" and "cratere" set `capitolo`; no item has a `tol`.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/json.h"
#include "db/records_prezzari.h"
#include "foglio/anteprima_import.h"
#include "import_pdf/testo_pdf.h"

enum class PdfTemplate { Tabellare, Descrittivo, Cratere };

// The argument form: the text "tabellare", "descrittivo" or "cratere", or a map whose only key
// is one of them. Anything else: Other("unknown variant `X`, expected one of `tabellare`,
// `descrittivo`, `cratere`") or Other("invalid type: TYPE, expected one of ...").
Result<PdfTemplate> deserialize_pdf_template(const Json& value);

// The lines that start with a code (`codice_in_testa`) but opened no item of their own: how many,
// and the first `kEsempiSegnale` of them as printed (blanks made one, long lines cut), so that
// the user can find them in the file.
struct CodiciNonLetti {
    std::size_t conteggio = 0;
    std::vector<std::string> esempi;
    void conta(std::string_view riga);
};

// What a template read from a PDF: its items, valid or not, in text order, the code lines it
// could not read, and what else it read but cannot vouch for.
struct LetturaPdf {
    std::vector<VoceImportata> voci;
    // "tabellare" only: the lines, from 1, that open a row with a code, items and headings
    // alike, in order (none where pages were read as columns).
    std::vector<std::size_t> righe_codice;
    // The line of the text, from 1, that each page's own lines start on.
    std::vector<std::size_t> prime_righe;
    CodiciNonLetti non_letti;
    std::vector<SegnaleImport> segnali;
};

// The PDF at `path` read with `layout`. Failures are those of `extract_pdf_text` (the bounded
// read, "lettura PDF: ...").
Result<LetturaPdf> parse_prezzario_pdf(const std::filesystem::path& path, PdfTemplate layout);

// The three templates over an extracted text; `non_letti`, when given, receives the code lines
// of `LetturaPdf`. They fail only if a built-in pattern does not compile, which is a fault of
// the program.
// "tabellare": a row starts on a line whose code (letters in any case and digits, split by ".",
// "/", "-" or "_", after a row number or not) stands left of the open row's text, or on a
// chapter's number before a title in capitals; it takes the lines below up to the next code.
// Its unit and price are those that end a line past a column gap, of such lines the one whose
// price stands furthest right, else the first unit and price anywhere (a text that fills its
// column may end in the unit one blank after it: a unit the list prints in its column at least
// three times is taken as the unit); the rest of its lines, joined by one blank (none after a
// hyphen glued to its word), is its text. Of the amounts after the price, the table's header names
// the labour (a safety cost may stand between) and, when it names two prices by year, the later
// one is the price; an amount it names as another share of the price than the labour ("di cui
// sicurezza (€)") is never the price, though printed before it (a header wrapped over lines, its
// cells at the top, the middle or the foot of their row, is read with its lines' pieces joined
// column by column, and the price and the labour are the figures of the first priced row that
// their words stand over, a word over the first figure that ends past its start (a figure of
// three characters or more ending at the word's first one ends before it), however few blanks
// part the header's cells);
// without a header, a lone amount or the only one marked "%" is the labour; but where the header
// names the price and no labour, or a safety column ("Oneri sicurezza %", "di cui oneri
// sicurezza", "OS") and no labour's place, no figure is the labour. A price is printed with its
// thousands parted by points, by one blank or not at all, a currency before or after it
// ("1.826,34", "€ 1 826,34", "1826,34 €"); where the header names a column right of the price's,
// an amount ending past halfway between the first priced row's price and that column's figure is
// that column's, and a row that prints no other has no price (invalid, never that figure).
// The labour figure is a share, or an amount made the share of the price
// (`quota_mdo_da_importo`) when it is marked in currency, or, unmarked, when the table's header
// says so or some figure of the list passes 100. A line printed at the same place at the top or
// the foot of more than one page (running heads; in lower case only under them, page after
// page), a line there with the page's number in a cell of its own ("Pagina 3 di 40"), page
// numbers and the running heads of `riga_da_saltare` are skipped, as are the lines not in
// capitals under a chapter's number and title (its notes). A page's first line in lower case
// goes on with the row above wherever the page prints it. A line without a code stands
// apart from the row above, as a label of the rows below it or a title in capitals, when it
// starts left of the text in a list that prints its texts right of the codes, or when it has a
// label's shape (a capital first, no closing stop, no price), a code follows it, and the row
// above ended with its price at its foot or had room for its first word. Lines that open a
// sentence under an item with its price, or under a heading in capitals, where the line above
// had room for their first word, are held with the lines below them until a code comes: when
// that code names a level no row named, under another than the row above ("1.01.1.b", an
// article's text, "1.01.2.a"), they are the text of that level's items; in a list where no code
// heads another, they are a row of their own, read as a sheet's row without a code is (the end of
// the item above when its text stops mid-sentence, else the heading of the items below, up to the
// next heading of its kind); else they go on with the row above (when they end announcing the
// rows below, ":", that is counted). The rows are then
// read as a hierarchical list (`ComposizioneVoci`), the labels and titles as rows without a code,
// the chapter levels those its headings write in capitals.
//
// Besides, a page printed in two columns of rows is read one column after the other
// (`pagine_in_colonne`); a code-shaped number that starts a line of the codes' column, one blank
// before a text left of the column where the rows' texts start (unless that text starts with a
// capital and holds a word: a code's title), or alone when it has one or two parts ("1.200"),
// goes on with the open row ("1.8 m" under "da m 1.4 a m"); a lone number in the page's margins is
// its page's number when the pages number on by one, else, inside a page, the end of a text; a unit
// printed on a line of its own with the price, at the row's foot, is the unit; a lower-case letter
// and one or two digits in the codes' column past a gap ("a1") is a variant under the last code
// (that code's head when it is an item with its price), its code the article's and its own
// ("1.01.3.a1"). A code wrapped inside its cell is read whole: in a list whose rows' texts go on
// in a column of their own, its first piece at the page's left with the row's text after it, the
// others under it where it starts ("NP-" over "001", "E16CA" over "M.001." over "001", "01.A01"
// over ".001"), each with a digit or in capitals, no wider than the cell, alone or before the
// text's next line at the text's column (or a blank past a piece that reaches it), and not a
// code with separators that starts as the code so far does ("NP-003" under "NP-002"; where the
// list spaces its rows further apart than a cell's lines, such a piece a cell's line below the
// piece above is the code's: "01.A" over "01.0" over "01"), while the
// piece above ends or the piece starts with a separator or the piece above fills the cell, on
// past a page's break under the repeated header (a line with a piece with a digit is never the
// header's, though the page before started with it too),
// the pieces joined making a code with separators; a code that cannot wrap and runs into the
// text's cell may touch the text's first word ("01.A01.003Tubo": a capital and lower-case letters
// to the word's end after a digit, past its last separator): it is read apart from that word,
// and counted; a word of a code that reaches the page's texts' column (where most lines right of
// the codes start) one blank before the rest of its line is counted as well, its text's first
// word glued to it in a way no rule tells apart ("01.A01.0012 strati") (a number leading a
// text's line, "305/2011",
// "9/10", stands right of the codes and stays text); else its first line filled to one blank
// before the text, the rest under it where the code starts, with a digit or in capitals, alone or
// past a gap before the text. A word of letters and digits without separators
// ("E01001a") is a code when the list starts a few rows so, and such a list whose codes do not
// nest is read as a sheet of rows is (titles in capitals name the chapter, a text under a title
// heads the coded rows below it, a variant written whole under its article takes its text). A
// text's last word one blank before the price is the unit when the list prints that unit in its
// column, when it is a known unit of two letters or more (or two joined by "/" or "x") in a list
// that prints units in a column, or a known one where that column starts (the list's, or its
// page's where a few units on the page stand elsewhere) or a few characters left of it (a line
// that fills its cell sets the unit at its page's grid). A unit of two joined ("mqx2mm") that its
// narrow cell wraps goes on with the word of letters or digits ending the line under the price's
// ("mqx" over "2mm", "mqx2m" over "m"), where the two make a unit's shape. The lines under a
// running head that repeat atop each page (a table's header wrapped over up to three lines), the
// lines atop a later page under nothing else whose every word the first page's header prints at
// about its place (a header's lines however many, interleaved when its cells stand at the middle
// of their row), and a first or last line ending with the page's number and count ("… - Pagina 2 di
// 9"), are no text. A page that prints two lists side by side which no gap parts (a price followed
// on a few lines by a code that opens a row) cannot be read: Other("lettura PDF: elenco stampato su
// due colonne affiancate ..."), nothing read. A list that prints each code at the middle of its
// row's lines (cells centred vertically: most rows with a code below end mid-sentence, full, and
// the code's text goes on with them) cannot be told apart and is refused: Other("lettura PDF:
// elenco con le celle centrate in verticale ..."). A list of 20 priced lines or more (lines
// ending in a price past a gap, after a unit, or alone) whose valid items are fewer than nine in
// ten of them is refused, nothing read: Other("lettura PDF: lette come voci valide N delle M
// righe con un prezzo, ...; la prima riga con un prezzo non letta è a pagina P: ..."), P the
// first page where the rows with a price so far are more than one behind the priced lines.
// `segnali`, when given, receives what the
// reading cannot vouch for, each with its count and first examples: "pdfColonne" (the pages read
// as two columns), "pdfNumeriInTesta" (lines read as a text going on though they begin with a
// code-shaped number), "pdfNumeriNelTesto" (lone numbers kept in a text), "pdfUnitaDalTesto"
// (units read from a text's last word), "pdfVarianti" (variants coded under their article),
// "pdfAnnuncioInCoda" (items ending with a text of lines of their own that announces the rows
// below, kept with them where no code tells otherwise), "pdfUnitaAssente" (items with a price and
// no unit where most items print one), "pdfCodiciIncollati" (codes read apart from a text's first
// word printed glued to them; the examples are their lines as printed), "pdfRipetutaNelleVoci"
// (lines left out as repeated at their place on every page though they stand under the table's
// header at the rows' texts' column, where a label of the items below stands), and the signs of
// the check of every composed text against the codes (`ControlloComposizione`), as a sheet's
// reading gives them, with each text held as a row of its own and kept with the item above held
// as that item's end (`RigaStruttura::a_parte`).
// `posti`, when given, holds where each line of `text` stands on its page
// (`extract_pdf_text_posti`): where the steps from line to line (those of at least 0.7 of a
// line's height: a header's cells set at the middle of their row interleave their lines) show a
// cell's spacing and, often, one more than an eighth larger between rows, a line spaced as the
// cell's own lines goes on with the row above, whatever its words (a number alone too), and a
// line with the rows' room under an item with its price is a row of its own: a title in capitals
// names the chapter (the text under it heads the items below, as before the first code of a list
// whose codes do not nest), any other text is held as the lines that open a sentence are.
// Each item keeps where it is printed (`VoceImportata::posto`: its code's line and page) unless
// pages were read as columns; `righe_codice`, when given, receives the lines of every row with a
// code (`LetturaPdf::righe_codice`).
Result<std::vector<VoceImportata>> parse_pdf_tabellare(
    std::string_view text, CodiciNonLetti* non_letti = nullptr,
    std::vector<SegnaleImport>* segnali = nullptr,
    const std::vector<std::optional<PostoRiga>>* posti = nullptr,
    std::vector<std::size_t>* righe_codice = nullptr);
Result<std::vector<VoceImportata>> parse_pdf_descrittivo(std::string_view text,
                                                         CodiciNonLetti* non_letti = nullptr);
Result<std::vector<VoceImportata>> parse_pdf_cratere(std::string_view text,
                                                     CodiciNonLetti* non_letti = nullptr);

// An Italian amount: every "." and blank dropped, "," read as the decimal point. A text that is no
// number gives 0; a value beyond 10^15 in absolute value is given as it is (too many digits as
// infinity), and `parse_prezzario_pdf` makes a price beyond the limit its row's error.
double parse_importo_pdf(std::string_view text);

// Page numbers, blank lines and the running heads and feet of the price lists the templates
// know: true when the trimmed line is empty, all ASCII digits, or begins with "Sezione ",
// "PA-POMPEI", "PREZZARIO", "PARCO ARCHEOLOGICO", "Via Plinio", "Email:", "PEC:" or "Tel:".
bool riga_da_saltare(std::string_view line);

// Runs of white space become one blank, the ends are trimmed, then every trailing ":", "." and
// blank goes ("Scavo eseguito con: " gives "Scavo eseguito con").
std::string pulisci_testo_pdf(std::string_view text);
