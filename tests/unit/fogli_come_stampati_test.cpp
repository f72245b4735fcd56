// Workbooks read as their sheets show them: numbers as their format writes them, chapters told
// by how they are printed, formulas whose value the file does not hold named. Each list is
// written at test time, imported with the proposal unchanged and read back from the database.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <future>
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

// A sheet of an XLSB written record by record as Excel writes it: rows, texts as shared
// strings, numbers, each cell with its style; merged ranges after the cells.
struct FoglioXlsb {
    std::string celle, unioni;
    std::uint32_t n_unioni = 0;
    std::vector<std::u16string> sst;
    void riga(std::uint32_t r) {
        using namespace cartelletest;
        celle += record(0, u32(r) + u32(0) + u16le(300) + std::string(3, '\0') + u32(0));
    }
    void testo(std::uint32_t col, const std::string& t, std::uint32_t stile = 0) {
        using namespace cartelletest;
        sst.emplace_back(t.begin(), t.end());
        celle += record(7, cell(col, stile) + u32(static_cast<std::uint32_t>(sst.size() - 1)));
    }
    void numero(std::uint32_t col, double x, std::uint32_t stile = 0) {
        using namespace cartelletest;
        celle += record(5, cell(col, stile) + f64(x));
    }
    void unisci(std::uint32_t r, std::uint32_t prima, std::uint32_t ultima,
                std::uint32_t ultima_riga = 0) {
        using namespace cartelletest;
        unioni += record(176, u32(r) + u32(std::max(r, ultima_riga)) + u32(prima) + u32(ultima));
        ++n_unioni;
    }
    // The workbook of this one sheet "Elenco" with the styles part `stili`.
    void scrivi(const std::filesystem::path& path, const std::string& stili) const {
        using namespace cartelletest;
        Parti parts = parti_xlsb({u"Elenco"}, {celle}, sst);
        con_stili_xlsb(parts, stili);
        if (!unioni.empty())
            dopo_dati_xlsb(parts, "xl/worksheets/sheet1.bin",
                           record(177, u32(n_unioni)) + unioni + record(178));
        scrivi_zip(path, parts);
    }
};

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
    // The same list in XLSB as Excel writes it: the codes shown through a format of the
    // workbook's own, "0.00", the prices through the built-in "#,##0.00" (4).
    const std::string xlsb = (b.dir / "codici_numeri.xlsb").string();
    {
        FoglioXlsb f;
        f.riga(0);
        const char* h[] = {"Codice", "Descrizione", "U.M.", "Prezzo", "% Manodopera"};
        for (std::uint32_t c = 0; c < 5; ++c) f.testo(c, h[c]);
        for (int i = 0; i < n; ++i) {
            f.riga(static_cast<std::uint32_t>(i + 1));
            f.numero(0, std::stod(codice_di(i)), 1);
            f.testo(1, "Lavorazione numero " + std::to_string(i));
            f.testo(2, "m");
            f.numero(3, 10.5 + i, 2);
            f.numero(4, 20 + i % 7);
        }
        using cartelletest::xf_xlsb;
        f.scrivi(xlsb, cartelletest::stili_xlsb(
                           {{164, u"0.00"}}, {false}, {0, 0x11},
                           {xf_xlsb(0, 0, 0), xf_xlsb(164, 0, 0), xf_xlsb(4, 0, 0)}));
    }
    // The same workbook as LibreOffice saves it in the legacy format and in its own.
    const std::vector<std::filesystem::path> lo =
        cartelletest::converti_csv(b.dir, xlsx, {"xls", "ods"});
    for (const auto& file : lo) ASSERT_TRUE(std::filesystem::exists(file)) << file;
    for (const std::string& file : {xlsx, ods, lo[0].string(), lo[1].string(), xlsb}) {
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
// a cell merged across the columns) head the items below them, never end the item above: in
// XLSX, in XLS and ODS as LibreOffice saves the workbook, and in XLSB as Excel writes it (which
// LibreOffice reading it and saving it again in ODS shows written as meant).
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
    // The styles: 0 plain, 1 bold, 2 filled; the second fill is the light grey of every workbook.
    const std::string xlsb = (b.dir / "capitoli_xlsb.xlsb").string();
    {
        FoglioXlsb f;
        f.riga(0);
        const char* h[] = {"Codice", "Descrizione", "U.M.", "Prezzo", "% Manodopera"};
        for (std::uint32_t c = 0; c < 5; ++c) f.testo(c, h[c], 1);
        std::uint32_t r = 1;
        for (std::size_t k = 0; k < titoli.size(); ++k) {
            f.riga(r);
            if (k == 0) f.testo(1, titoli[k], 1);
            if (k == 1) f.testo(0, titoli[k], 2);
            if (k == 2) {
                f.testo(0, titoli[k]);
                f.unisci(r, 0, 4);
            }
            ++r;
            for (int i = 0; i < per_capitolo; ++i, ++r) {
                f.riga(r);
                f.testo(0, "A." + std::to_string(k + 1) + "." + std::to_string(i + 1));
                f.testo(1, "Lavorazione " + std::to_string(i) + " del capitolo");
                f.testo(2, "m");
                f.numero(3, 5.25 + i);
                f.numero(4, 30);
            }
        }
        using cartelletest::xf_xlsb;
        f.scrivi(xlsb,
                 cartelletest::stili_xlsb({}, {false, true}, {0, 0x11, 1},
                                          {xf_xlsb(0, 0, 0), xf_xlsb(0, 1, 0), xf_xlsb(0, 0, 2)}));
    }
    const dbtest::TempDir da_xlsb(b.dir.path());
    auto xlsb_in_ods = std::async(std::launch::async, [&] {
        return cartelletest::converti_csv(da_xlsb, xlsb, {"ods"}).at(0);
    });
    std::vector<std::filesystem::path> files =
        cartelletest::converti_csv(b.dir, xlsx, {"xls", "ods"});
    files.insert(files.begin(), xlsx);
    files.push_back(xlsb);
    files.push_back(xlsb_in_ods.get());
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(std::filesystem::exists(file));
        const std::vector<Salvata> voci = importa(b, file.string());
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
}

// Which rows stand out, as the readers hand them over: a text in bold, on a filled background or
// over merged columns; never a number in bold, a text merged down one column only, the light
// grey every workbook lists as its second fill, or a style that sets bold back to normal. An ODS
// cell takes what its style does not say from the named style it derives from, and a cell
// without a style its row's or column's default one.
TEST(FogliComeStampati, RowsStandOutAsTheirStylesSayInEveryFormat) {
    using namespace cartelletest;
    dbtest::TempDir dir;
    // Styles: 0 plain, 1 bold, 2 filled, 3 the light grey.
    const std::vector<bool> attese = {true, true, true, false, false, false, false};
    {
        FoglioXlsb f;
        f.riga(0);
        f.testo(0, "Titolo grassetto", 1);
        f.riga(1);
        f.testo(1, "Titolo pieno", 2);
        f.riga(2);
        f.testo(0, "Titolo unito");
        f.unisci(2, 0, 2);
        f.riga(3);
        f.testo(0, "Grigio", 3);
        f.riga(4);
        f.testo(0, "Unito in verticale");
        f.unisci(4, 0, 0, 5);
        f.riga(5);
        f.numero(0, 12, 1);
        f.riga(6);
        f.testo(0, "Semplice");
        f.scrivi(dir / "stili.xlsb", stili_xlsb({}, {false, true}, {0, 0x11, 1},
                                                {xf_xlsb(0, 0, 0), xf_xlsb(0, 1, 0),
                                                 xf_xlsb(0, 0, 2), xf_xlsb(0, 0, 1)}));
    }
    {
        // Fonts 0-3 plain, index 4 defined by no record, 5 bold; styles as above, each with its
        // own fill pattern (in the top six bits of the second border word).
        const auto label = [](std::uint16_t r, std::uint16_t c, std::uint16_t xf,
                              const std::string& t) {
            return biff(0x0204, u16le(r) + u16le(c) + u16le(xf) +
                                    u16le(static_cast<std::uint16_t>(t.size())) + '\0' + t);
        };
        const auto xf = [](std::uint16_t font, std::uint32_t motivo) {
            return biff(0x00E0, u16le(font) + u16le(0) + u16le(0) + std::string(4, '\0') + u32(0) +
                                    u32(motivo << 26) + u16le(0));
        };
        const auto font = [](std::uint16_t peso) {
            return biff(0x0031, u16le(200) + u16le(0) + u16le(0x7FFF) + u16le(peso) +
                                    std::string(6, '\0') + '\x05' + '\0' + "Arial");
        };
        const auto unione = [](std::uint16_t r0, std::uint16_t r1, std::uint16_t c0,
                               std::uint16_t c1) {
            return biff(0x00E5, u16le(1) + u16le(r0) + u16le(r1) + u16le(c0) + u16le(c1));
        };
        std::string foglio = biff_bof(0x0010) + label(0, 0, 1, "Titolo grassetto") +
                             label(1, 1, 2, "Titolo pieno") + label(2, 0, 0, "Titolo unito") +
                             label(3, 0, 3, "Grigio") + label(4, 0, 0, "Unito in verticale") +
                             biff(0x0203, u16le(5) + u16le(0) + u16le(1) + f64(12)) +
                             label(6, 0, 0, "Semplice") + unione(2, 2, 0, 2) + unione(4, 5, 0, 0) +
                             biff(0x000A);
        const auto globali = [&](std::uint32_t offset) {
            return biff_bof(0x0005) + font(400) + font(400) + font(400) + font(400) + font(700) +
                   xf(0, 0) + xf(5, 0) + xf(0, 1) + xf(0, 0x11) +
                   biff(0x0085, u32(offset) + '\0' + '\0' + '\x06' + '\0' + "Elenco") +
                   biff(0x000A);
        };
        const auto inizio = static_cast<std::uint32_t>(globali(0).size());
        scrivi_xls(dir / "stili.xls", globali(inizio) + foglio);
    }
    {
        // Named styles: "Titolo" bold, "Evidenza" filled; the automatic ones derive from them.
        const std::string ns =
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
            "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
        const auto stile = [](const std::string& nome, const std::string& genitore,
                              const std::string& proprieta) {
            return "<style:style style:name=\"" + nome + "\" style:family=\"table-cell\"" +
                   (genitore.empty() ? "" : " style:parent-style-name=\"" + genitore + "\"") + ">" +
                   proprieta + "</style:style>";
        };
        const std::string grassetto = "<style:text-properties fo:font-weight=\"bold\"/>";
        const std::string normale = "<style:text-properties fo:font-weight=\"normal\"/>";
        const auto sfondo = [](const std::string& c) {
            return "<style:table-cell-properties fo:background-color=\"" + c + "\"/>";
        };
        const std::string styles = "<?xml version=\"1.0\"?><office:document-styles " + ns +
                                   "><office:styles>" + stile("Default", "", "") +
                                   stile("Titolo", "Default", grassetto) +
                                   stile("Evidenza", "Default", sfondo("#ddeeff")) +
                                   "</office:styles></office:document-styles>";
        const auto cella = [](const std::string& attributi, const std::string& t) {
            return "<table:table-cell" + attributi + " office:value-type=\"string\"><text:p>" + t +
                   "</text:p></table:table-cell>";
        };
        const auto riga = [](const std::string& celle, const std::string& attributi = "") {
            return "<table:table-row" + attributi + ">" + celle + "</table:table-row>";
        };
        const auto con_stile = [](const std::string& s) {
            return " table:style-name=\"" + s + "\"";
        };
        const std::string content =
            "<?xml version=\"1.0\"?><office:document-content " + ns + "><office:automatic-styles>" +
            stile("ce1", "Titolo", "") + stile("ce2", "Default", sfondo("transparent")) +
            stile("ce3", "Titolo", normale) + stile("ce4", "Evidenza", "") +
            "</office:automatic-styles><office:body><office:spreadsheet>"
            "<table:table table:name=\"Elenco\">"
            "<table:table-column table:default-cell-style-name=\"ce2\"/>"
            "<table:table-column table:default-cell-style-name=\"ce4\"/>" +
            riga(cella(con_stile("ce1"), "Titolo grassetto")) +
            riga(cella("", "") + cella("", "Titolo pieno")) +
            riga(cella(" table:number-columns-spanned=\"3\"", "Titolo unito")) +
            riga(cella(con_stile("ce3"), "Grigio")) +
            riga(cella(" table:number-rows-spanned=\"2\"", "Unito in verticale")) +
            riga(
                "<table:table-cell table:style-name=\"Titolo\" office:value-type=\"float\" "
                "office:value=\"12\"><text:p>12</text:p></table:table-cell>") +
            riga(cella("", "Semplice") + cella(con_stile("ce2"), "fine"),
                 " table:default-cell-style-name=\"Titolo\"") +
            "</table:table></office:spreadsheet></office:body></office:document-content>";
        scrivi_zip(dir / "stili.ods",
                   {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                    {"styles.xml", styles},
                    {"content.xml", content}});
    }
    // The ODS's last row takes its row's default style, bold: it stands out.
    const std::vector<std::pair<std::string, std::vector<bool>>> casi = {
        {"stili.xlsb", attese},
        {"stili.xls", attese},
        {"stili.ods", {true, true, true, false, false, false, true}},
    };
    for (const auto& [file, righe] : casi) {
        SCOPED_TRACE(file);
        std::vector<bool> lette;
        ASSERT_TRUE(visit_foglio_rows(dir / file, std::nullopt, {},
                                      [&](RigaFoglio& r) { lette.push_back(r.evidenziata); }));
        EXPECT_EQ(lette, righe);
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
