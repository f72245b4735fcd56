// Workbooks read as their sheets show them: numbers as their format writes them, chapters told
// by how they are printed, formulas whose value the file does not hold named. Each list is
// written at test time, imported with the proposal unchanged and read back from the database.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>
#include <vector>

#include "cartelle_test_support.h"
#include "command_test_support.h"
#include "foglio/foglio.h"
#include "foglio/intestazione_doppia.h"
#include "foglio/stili_cartella.h"

namespace {

using cmdtest::Backend;

// One stored item's fields, read from SQLite in the order they were stored.
struct Salvata {
    std::string codice, descrizione, capitolo;
    double prezzo = 0;
};

std::vector<Salvata> importa(Backend& b, const std::string& path, Json* proposta = nullptr) {
    const Json m = b.ok_json("import_guess_mapping", Json{{"path", path}}.dump());
    if (proposta) *proposta = m;
    const Json p = b.ok_json(
        "import_commit", Json{{"path", path}, {"mapping", m}, {"meta", {{"nome", path}}}}.dump());
    const std::string id = p.value("id", std::string());
    std::vector<Salvata> out;
    const long long n =
        b.query_int("SELECT count(*) FROM voci_prezzo WHERE prezzario_id='" + id + "'");
    for (long long i = 0; i < n; ++i) {
        const std::string w = "FROM voci_prezzo WHERE prezzario_id='" + id +
                              "' ORDER BY rowid LIMIT 1 OFFSET " + std::to_string(i);
        out.push_back(
            {b.query_text("SELECT coalesce(codice,'') " + w).value_or(""),
             b.query_text("SELECT descrizione " + w).value_or(""),
             b.query_text("SELECT coalesce(capitolo,'') " + w).value_or(""),
             std::stod(b.query_text("SELECT printf('%.4f', prezzo) " + w).value_or("0"))});
    }
    return out;
}

std::string codice_di(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "%d.%02d", 1 + i / 20, i % 20 + 1);
    return b;
}

std::string ods_cella_testo(const std::string& t) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + t +
           "</text:p></table:table-cell>";
}

std::string ods_cella_numero(double v, const std::string& mostrato) {
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(v) +
           "\"><text:p>" + mostrato + "</text:p></table:table-cell>";
}

}  // namespace

// A number's text as its sheet shows it where the format fixes the decimals, its shortest form
// otherwise; a format that shows no plain number fixes none.
TEST(FogliComeStampati, NumbersReadAsTheirFormatShowsThem) {
    struct Caso {
        CellaFoglio cella;
        std::string testo;
    };
    const std::vector<Caso> casi = {
        {NumeroCella(1.1, 2), "1.10"},    {NumeroCella(1.1), "1.1"},
        {NumeroCella(2, 2), "2.00"},      {NumeroCella(1.125, 2), "1.125"},
        {NumeroCella(-0.5, 3), "-0.500"}, {NumeroCella(12, 0), "12"},
        {FormulaSenzaValore{}, ""},
    };
    for (const Caso& c : casi) EXPECT_EQ(testo_cella(c.cella), c.testo);
    const std::vector<std::pair<std::string, int>> formati = {
        {"0.00", 2},
        {"#,##0.00", 2},
        {"0.0##", 1},
        {"#,##0.000 \"€\"", 3},
        {"[$€-410] #,##0.00", 2},
        {"_-* #,##0.00\\ \"€\"_-;\\-* #", 2},
        {"General", -1},
        {"0.00%", -1},
        {"dd/mm/yyyy", -1},
        {"0.00E+00", -1},
        {"@", -1},
        {"#,##0", -1},
        {"# ?/?", -1},
        {"0", -1},
    };
    for (const auto& [codice, decimali] : formati)
        EXPECT_EQ(decimali_formato(codice), decimali) << codice;
    EXPECT_EQ(decimali_formato_incorporato(2), 2);
    EXPECT_EQ(decimali_formato_incorporato(10), -1);  // "0.00%"
    const std::vector<std::tuple<double, std::string, int>> mostrati = {
        {1.1, "1,10", 2},      {1.1, "1.10", 2}, {12, "12,00 €", 2}, {1234, "1.234", -1},
        {1234, "1.234,00", 2}, {0.5, "0,50", 2}, {1.1, "1,1", -1},   {1.125, "1,13", -1},
        {1000, "1 000", -1},   {12, "12", -1},
    };
    for (const auto& [valore, testo, decimali] : mostrati)
        EXPECT_EQ(decimali_mostrati(valore, testo), decimali) << valore << " " << testo;
}

// Codes kept as numbers and shown by the format "0.00" keep the zero they are printed with
// ("1.10", never "1.1"), in XLSX and ODS alike; a price keeps its value.
TEST(FogliComeStampati, CodesShownThroughANumberFormatKeepTheirZeros) {
    Backend b;
    const std::string xlsx = (b.dir / "codici_numeri.xlsx").string();
    const int n = 40;
    {
        lxw_workbook* wb = workbook_new(xlsx.c_str());
        lxw_format* due = workbook_add_format(wb);
        format_set_num_format(due, "0.00");
        lxw_format* euro = workbook_add_format(wb);
        format_set_num_format(euro, "#,##0.00 \"€\"");
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Elenco");
        const char* h[] = {"Codice", "Descrizione", "U.M.", "Prezzo", "% Manodopera"};
        for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 0, c, h[c], nullptr);
        for (int i = 0; i < n; ++i) {
            worksheet_write_number(ws, i + 1, 0, std::stod(codice_di(i)), due);
            worksheet_write_string(ws, i + 1, 1,
                                   ("Lavorazione numero " + std::to_string(i)).c_str(), nullptr);
            worksheet_write_string(ws, i + 1, 2, "m", nullptr);
            worksheet_write_number(ws, i + 1, 3, 10.5 + i, euro);
            worksheet_write_number(ws, i + 1, 4, 20 + i % 7, nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    const std::string ods = (b.dir / "codici_numeri.ods").string();
    {
        std::string righe = "<table:table table:name=\"Elenco\"><table:table-row>";
        for (const char* h : {"Codice", "Descrizione", "U.M.", "Prezzo", "% Manodopera"})
            righe += ods_cella_testo(h);
        righe += "</table:table-row>";
        for (int i = 0; i < n; ++i) {
            std::string codice = codice_di(i);
            std::string mostrato = codice;
            mostrato[mostrato.find('.')] = ',';
            char prezzo[32];
            std::snprintf(prezzo, sizeof prezzo, "%.2f €", 10.5 + i);
            righe += "<table:table-row>" + ods_cella_numero(std::stod(codice), mostrato) +
                     ods_cella_testo("Lavorazione numero " + std::to_string(i)) +
                     ods_cella_testo("m") + ods_cella_numero(10.5 + i, prezzo) +
                     ods_cella_numero(20 + i % 7, std::to_string(20 + i % 7)) +
                     "</table:table-row>";
        }
        cartelletest::scrivi_zip(ods, cartelletest::parti_ods(righe + "</table:table>"));
    }
    // The same workbook as LibreOffice saves it in the legacy format.
    const std::filesystem::path lo = b.dir / "lo";
    docxtest::run_command("HOME='" + lo.string() + "' soffice -env:UserInstallation=file://" +
                          lo.string() + "/profile --headless --convert-to xls --outdir '" +
                          lo.string() + "' '" + xlsx + "' 2>&1");
    const std::string xls = (lo / "codici_numeri.xls").string();
    ASSERT_TRUE(std::filesystem::exists(xls));
    for (const std::string& file : {xlsx, ods, xls}) {
        SCOPED_TRACE(file);
        const std::vector<Salvata> voci = importa(b, file);
        ASSERT_EQ(voci.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(voci[i].codice, codice_di(i));
            EXPECT_EQ(voci[i].descrizione, "Lavorazione numero " + std::to_string(i));
            EXPECT_DOUBLE_EQ(voci[i].prezzo, 10.5 + i);
        }
        EXPECT_EQ(voci[9].codice, "1.10");
        EXPECT_EQ(voci[19].codice, "1.20");
    }
}

// Chapter titles in mixed case told only by how the sheet prints them (bold, a filled background,
// a cell merged across the columns) head the items below them, never end the item above.
TEST(FogliComeStampati, ChapterRowsMarkedByBoldFillOrMergeAreChapters) {
    Backend b;
    const std::string xlsx = (b.dir / "capitoli_evidenziati.xlsx").string();
    const std::vector<std::string> titoli = {"Scavi e rinterri", "Demolizioni e rimozioni",
                                             "Opere in cemento armato"};
    const int per_capitolo = 15;
    {
        lxw_workbook* wb = workbook_new(xlsx.c_str());
        lxw_format* grassetto = workbook_add_format(wb);
        format_set_bold(grassetto);
        lxw_format* pieno = workbook_add_format(wb);
        format_set_pattern(pieno, LXW_PATTERN_SOLID);
        format_set_bg_color(pieno, 0xDDEEFF);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Elenco");
        const char* h[] = {"Codice", "Descrizione", "U.M.", "Prezzo", "% Manodopera"};
        for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 0, c, h[c], grassetto);
        lxw_row_t r = 1;
        for (std::size_t k = 0; k < titoli.size(); ++k) {
            if (k == 0) worksheet_write_string(ws, r, 1, titoli[k].c_str(), grassetto);
            if (k == 1) worksheet_write_string(ws, r, 0, titoli[k].c_str(), pieno);
            if (k == 2) worksheet_merge_range(ws, r, 0, r, 4, titoli[k].c_str(), nullptr);
            ++r;
            for (int i = 0; i < per_capitolo; ++i, ++r) {
                const std::string codice =
                    "A." + std::to_string(k + 1) + "." + std::to_string(i + 1);
                worksheet_write_string(ws, r, 0, codice.c_str(), nullptr);
                worksheet_write_string(
                    ws, r, 1, ("Lavorazione " + std::to_string(i) + " del capitolo").c_str(),
                    nullptr);
                worksheet_write_string(ws, r, 2, "m", nullptr);
                worksheet_write_number(ws, r, 3, 5.25 + i, nullptr);
                worksheet_write_number(ws, r, 4, 30, nullptr);
            }
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    const std::vector<Salvata> voci = importa(b, xlsx);
    ASSERT_EQ(voci.size(), titoli.size() * per_capitolo);
    for (std::size_t k = 0; k < titoli.size(); ++k)
        for (int i = 0; i < per_capitolo; ++i) {
            const Salvata& v = voci[k * per_capitolo + i];
            EXPECT_EQ(v.codice, "A." + std::to_string(k + 1) + "." + std::to_string(i + 1));
            EXPECT_EQ(v.descrizione, "Lavorazione " + std::to_string(i) + " del capitolo");
            EXPECT_EQ(v.capitolo, titoli[k]);
            EXPECT_DOUBLE_EQ(v.prezzo, 5.25 + i);
        }
}

// Prices written as formulas by a program that never computed them (no value, or an empty one,
// as openpyxl writes them): the analysis names them, each such item says why it is refused, and
// no other column is offered as the price.
TEST(FogliComeStampati, FormulasWithoutAValueAreNamed) {
    Backend b;
    const int n = 30;
    std::string xml = "<sheetData><row r=\"1\">";
    const auto testo = [](const std::string& ref, const std::string& t) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
    };
    const char* h[] = {"Codice", "Descrizione", "U.M.", "Costo", "Prezzo"};
    for (int c = 0; c < 5; ++c)
        xml += testo(std::string(1, static_cast<char>('A' + c)) + "1", h[c]);
    xml += "</row>";
    std::string ods = "<table:table table:name=\"Elenco\"><table:table-row>";
    for (const char* t : h) ods += ods_cella_testo(t);
    ods += "</table:table-row>";
    for (int i = 0; i < n; ++i) {
        const std::string r = std::to_string(i + 2);
        const std::string codice = "B." + std::to_string(i + 1);
        xml += "<row r=\"" + r + "\">" + testo("A" + r, codice) +
               testo("B" + r, "Fornitura numero " + std::to_string(i)) + testo("C" + r, "kg") +
               "<c r=\"D" + r + "\"><v>" + std::to_string(10 + i) + "</v></c><c r=\"E" + r +
               "\"><f>D" + r + "*1.265</f>" + (i % 2 == 0 ? "" : "<v></v>") + "</c></row>";
        ods += "<table:table-row>" + ods_cella_testo(codice) +
               ods_cella_testo("Fornitura numero " + std::to_string(i)) + ods_cella_testo("kg") +
               ods_cella_numero(10 + i, std::to_string(10 + i)) +
               "<table:table-cell table:formula=\"of:=[.D" + r + "]*1.265\"/></table:table-row>";
    }
    xml += "</sheetData>";
    const std::string file_xlsx = (b.dir / "formule.xlsx").string();
    cartelletest::scrivi_zip(file_xlsx, cartelletest::parti_xlsx({"Elenco"}, {xml}));
    const std::string file_ods = (b.dir / "formule.ods").string();
    cartelletest::scrivi_zip(file_ods, cartelletest::parti_ods(ods + "</table:table>"));
    for (const std::string& file : {file_xlsx, file_ods}) {
        SCOPED_TRACE(file);
        const Json m = b.ok_json("import_guess_mapping", Json{{"path", file}}.dump());
        EXPECT_EQ(m["colPrezzo"], 4) << m.dump();
        const Json a = b.ok_json("import_analyze", Json{{"path", file}, {"mapping", m}}.dump());
        EXPECT_EQ(a["valid"], 0);
        Json formule;
        for (const Json& s : a["segnali"]) {
            EXPECT_NE(s["chiave"], "altraColonnaPrezzo") << a["segnali"].dump();
            if (s["chiave"] == "formuleSenzaValore") formule = s;
        }
        EXPECT_EQ(formule, (Json{{"chiave", "formuleSenzaValore"},
                                 {"conteggio", n},
                                 {"esempi", {"B.1", "B.2", "B.3", "B.4", "B.5"}}}))
            << a["segnali"].dump();
        ASSERT_FALSE(a["nonValide"].empty());
        EXPECT_EQ(a["nonValide"][0]["errore"], "prezzo: formula senza valore");
    }
}

// A header over two rows of merged cells: each column reads its upper text, then its lower; the
// later year's price is proposed over the earlier (named as the other), the labour is the share
// named so under "Incidenze %", and every item is stored with them.
TEST(FogliComeStampati, HeaderOverTwoRowsOfMergedCellsReadsUpperThenLower) {
    Backend b;
    const std::string xlsx = (b.dir / "intestazione_doppia.xlsx").string();
    const int n = 30;
    {
        lxw_workbook* wb = workbook_new(xlsx.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Elenco");
        worksheet_merge_range(ws, 0, 0, 1, 0, "Codice", nullptr);
        worksheet_merge_range(ws, 0, 1, 1, 1, "Descrizione", nullptr);
        worksheet_merge_range(ws, 0, 2, 1, 2, "U.M.", nullptr);
        worksheet_merge_range(ws, 0, 3, 0, 4, "Prezzo unitario (€)", nullptr);
        worksheet_merge_range(ws, 0, 5, 0, 6, "Incidenze %", nullptr);
        worksheet_write_number(ws, 1, 3, 2024, nullptr);
        worksheet_write_number(ws, 1, 4, 2025, nullptr);
        worksheet_write_string(ws, 1, 5, "Manodopera", nullptr);
        worksheet_write_string(ws, 1, 6, "Sicurezza", nullptr);
        for (int i = 0; i < n; ++i) {
            const lxw_row_t r = static_cast<lxw_row_t>(i + 2);
            worksheet_write_string(ws, r, 0, ("C.01." + std::to_string(i + 1)).c_str(), nullptr);
            worksheet_write_string(ws, r, 1, ("Posa in opera numero " + std::to_string(i)).c_str(),
                                   nullptr);
            worksheet_write_string(ws, r, 2, "m²", nullptr);
            worksheet_write_number(ws, r, 3, 20 + i, nullptr);
            worksheet_write_number(ws, r, 4, 21.5 + i, nullptr);
            worksheet_write_number(ws, r, 5, 40 + i % 9, nullptr);
            worksheet_write_number(ws, r, 6, 2, nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    Json m;
    const std::vector<Salvata> voci = importa(b, xlsx, &m);
    EXPECT_EQ(m["headerRows"], 2) << m.dump();
    EXPECT_EQ(m["colPrezzo"], 4) << m.dump();
    EXPECT_EQ(m["colMdo"], 5) << m.dump();
    EXPECT_EQ(m["altraColonnaPrezzo"],
              (Json{{"colonna", 3}, {"intestazione", "Prezzo unitario (€) 2024"}}));
    ASSERT_EQ(voci.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(voci[i].codice, "C.01." + std::to_string(i + 1));
        EXPECT_EQ(voci[i].descrizione, "Posa in opera numero " + std::to_string(i));
        EXPECT_DOUBLE_EQ(voci[i].prezzo, 21.5 + i);
        EXPECT_EQ(b.query_text("SELECT printf('%.2f', incidenza_mdo) FROM voci_prezzo WHERE "
                               "codice='C.01." +
                               std::to_string(i + 1) + "'"),
                  std::to_string(40 + i % 9) + ".00");
    }
    // A title above a header of one row, and a first row of items, are no lower rows.
    const auto righe = [](std::vector<std::string> testi) {
        RigaFoglio r;
        for (const std::string& t : testi) r.push_back(t.empty() ? CellaFoglio{} : CellaFoglio{t});
        return r;
    };
    EXPECT_FALSE(intestazione_su_due_righe(righe({"ELENCO PREZZI 2025", "", ""}),
                                           righe({"Codice", "Descrizione", "Prezzo"})));
    EXPECT_FALSE(intestazione_su_due_righe(righe({"Codice", "Descrizione", "Prezzo", ""}),
                                           righe({"A.1", "Scavo", "12,50", ""})));
}
