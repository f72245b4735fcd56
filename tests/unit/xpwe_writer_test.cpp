/*
 * Checks write_xpwe from two sides: the exact text it produces, compared with a stored file, and
 * what parse_xpwe_xml recovers from that text. Both rest on the bill built by campione, with linea
 * as shorthand for its measurement lines, and each of the two tests gets its own copy that it may
 * alter. A change to that bill therefore means a new scritto.xpwe and new expectations in the
 * round trip. The other tests cover an empty and a very long bill, and the two text helpers by
 * themselves.
 */
#include "xpwe/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "file_test_support.h"
#include "xpwe/import_computo.h"
#include "xpwe/reader.h"

namespace {

using filetest::read_file;

// The flag negativo is independent of the sign of the factors: parti 2 with the flag and parti -2
// without it both count as -2, while parti -2 with the flag counts as +2.
XpweMisura linea(std::optional<std::string> descrizione, std::optional<double> parti,
                 std::optional<double> lung = {}, std::optional<double> larg = {},
                 std::optional<double> hpeso = {}, bool negativo = false) {
    XpweMisura m;
    m.descrizione = std::move(descrizione);
    m.parti = parti;
    m.lung = lung;
    m.larg = larg;
    m.hpeso = hpeso;
    m.negativo = negativo;
    return m;
}

// A bill that walks every case of the writer: codes, signs, rounding, units, entities,
// chapters differing by a trailing blank, line numbering, stored quantities.
XpweExport campione() {
    XpweExport x;
    x.titolo = "Computo \"A\" & <B>";
    x.comune = "";
    x.oggetto = "Scuola dell'infanzia";
    x.committente = "Comune di Udine";
    RigaXpwe r1;
    r1.descrizione = "Scavo & <rinterro> \"a mano\" l'altro\x01\x0B fine\tok";
    // Eleven characters, long enough for the round trip to see the unit cut to seven, "metriqu".
    r1.um = "metriquadri";
    r1.capitolo = "Scavi";
    r1.qty = 12.5;
    r1.prezzo_unitario = 0.1;
    r1.incidenza_mdo = 0.015625;
    // In order these are worth -2, -2, 2, 0, 3, 0 and 1.5 * -2 * 0.25 * 4 = -3. They add up to -2,
    // which deliberately disagrees with the 12.5 in qty, so a test can tell a stored quantity from
    // a recalculated one.
    r1.misure = {
        linea({}, 2, {}, {}, {}, true),  linea({}, -2),      linea({}, -2, {}, {}, {}, true),
        linea("solo descrizione", {}),   linea("  ", {}, 3), linea({}, {}),
        linea("tutte", 1.5, -2, 0.25, 4)};
    RigaXpwe r2;
    r2.descrizione = "Seconda";
    // A code made of blanks counts as no code: the row is named after its position and becomes
    // V0002.
    r2.codice = "   ";
    r2.um = "m²";
    r2.capitolo = "Scavi ";
    r2.qty = 7;
    r2.prezzo_unitario = 1.234567;
    r2.incidenza_mdo = 99.75;
    r2.misure = {linea({}, {}, 3)};
    RigaXpwe r3;
    r3.descrizione = "Terza";
    r3.codice = "B.02";
    r3.capitolo = "   ";
    r3.qty = 1;
    // This price and the 1e15 below matter only to the comparison with the stored file; the round
    // trip replaces both with ordinary numbers.
    r3.prezzo_unitario = std::nan("");
    // The copy keeps the code B.02, the quantity 1 and the absence of measurements, so two
    // different rows share one code.
    RigaXpwe r4 = r3;
    r4.descrizione = "Quarta";
    r4.capitolo = "Scavi";
    r4.prezzo_unitario = 1e15;
    x.righe = {r1, r2, r3, r4};
    return x;
}

TEST(XpweWriter, WritesTheExpectedFile) {
    const std::string written = write_xpwe(campione());
    const std::string expected =
        read_file(TARVOMELIN_SOURCE_DIR "/tests/fixtures/xpwe/scritto.xpwe");
    EXPECT_EQ(written, expected) << written;
}

TEST(XpweWriter, EmptyBillAndLongNumbers) {
    XpweExport x;
    x.titolo = "Vuoto";
    const std::string empty = write_xpwe(x);
    // With no rows both lists are still written, each as an opening and a closing tag with nothing
    // between them.
    EXPECT_NE(empty.find("</PweDGDatiGenerali></PweDGProgetto>\n</PweDatiGenerali>\n"
                         "<PweMisurazioni>\n<PweElencoPrezzi>\n</PweElencoPrezzi>\n"
                         "<PweVociComputo>\n</PweVociComputo>\n"),
              std::string::npos);
    // Default rows have no code, so each is numbered from 1 with at least four digits: row 42
    // gives V0042, and row 12345 keeps all five digits.
    x.righe.resize(12345);
    const std::string many = write_xpwe(x);
    EXPECT_NE(many.find("<EPItem ID=\"42\"><TipoEP>0</TipoEP><Tariffa>V0042</Tariffa>"),
              std::string::npos);
    EXPECT_NE(many.find("<Tariffa>V12345</Tariffa>"), std::string::npos);
}

TEST(XpweWriter, EscapeAndBlankFilter) {
    EXPECT_EQ(escape_xml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
    // Control characters other than tab, line feed and carriage return are dropped, as are U+FFFE
    // and U+FFFF, the two three-byte sequences here.
    EXPECT_EQ(escape_xml("x\x01y\x1Fz\t\n\r\xEF\xBF\xBE\xEF\xBF\xBF"
                         "è"),
              "xyz\t\n\rè");
    EXPECT_EQ(filter_non_blank(std::nullopt), std::nullopt);
    EXPECT_EQ(filter_non_blank(" \t"), std::nullopt);
    // The filter only decides whether there is a value; one that has some text keeps its outer
    // blanks.
    EXPECT_EQ(filter_non_blank(" a "), " a ");
}

TEST(XpweWriter, RoundTripThroughTheReader) {
    XpweExport x = campione();
    x.righe[2].prezzo_unitario = 3.333333;
    x.righe[3].prezzo_unitario = 2;
    const Result<XpweDocumento> back = parse_xpwe_xml(write_xpwe(x));
    ASSERT_TRUE(back) << back.error().cause;
    EXPECT_EQ(back->titolo, x.titolo);
    EXPECT_EQ(back->oggetto, x.oggetto);
    EXPECT_EQ(back->comune, std::nullopt);
    EXPECT_EQ(back->committente, x.committente);
    EXPECT_EQ(back->tipo_documento, "Progetto / computo");
    // The measurements disagree with the stored quantities, so this one warning is tolerated but
    // not required.
    EXPECT_TRUE(back->avvisi.empty() ||
                back->avvisi[0].starts_with("Quantità ricalcolate diverse"));
    ASSERT_EQ(back->voci.size(), 4u);
    const XpweVoce& v1 = back->voci[0];
    EXPECT_EQ(v1.elenco->descrizione, "Scavo & <rinterro> \"a mano\" l'altro fine\tok");
    EXPECT_EQ(v1.elenco->codice, "V0001");
    EXPECT_EQ(v1.elenco->um, "metriqu");
    EXPECT_EQ(v1.elenco->capitolo, "Scavi");
    EXPECT_EQ(v1.elenco->prezzo, 0.1);
    EXPECT_EQ(v1.elenco->incidenza_mdo, 0.015625);
    EXPECT_EQ(v1.quantita, 12.5);
    // The line with neither description nor factor does not come back; signs do.
    ASSERT_EQ(v1.misure.size(), 6u);
    std::string signs;
    // Hundredths cast to int give short, exact text, because these products have no rounding
    // error: -3 becomes "-300".
    for (const XpweMisura& m : v1.misure)
        signs += std::to_string(static_cast<int>(calc_quantita_misura_xpwe(m) * 100)) + " ";
    EXPECT_EQ(signs, "-200 -200 200 0 300 -300 ");
    EXPECT_EQ(v1.misure[0].parti, 2.0);
    EXPECT_EQ(v1.misure[3].descrizione, "solo descrizione");
    EXPECT_EQ(v1.misure[3].parti, std::nullopt);
    EXPECT_EQ(v1.misure[4].descrizione, std::nullopt);
    EXPECT_EQ(v1.misure[4].parti, 1.0) << "parts 1 where none was stored";
    EXPECT_EQ(v1.misure[5].descrizione, "tutte");
    const XpweVoce& v2 = back->voci[1];
    EXPECT_EQ(v2.elenco->codice, "V0002");
    EXPECT_EQ(v2.elenco->um, "m²");
    EXPECT_EQ(v2.elenco->capitolo, "Scavi") << "chapters come back trimmed";
    EXPECT_EQ(v2.elenco->prezzo, 1.234567);
    EXPECT_EQ(v2.elenco->incidenza_mdo, 99.75);
    EXPECT_EQ(calc_quantita_voce_xpwe(v2), 3.0) << "a measured row's quantity is rebuilt";
    EXPECT_EQ(back->voci[2].elenco->codice, "B.02");
    EXPECT_EQ(back->voci[2].elenco->capitolo, std::nullopt);
    EXPECT_EQ(back->voci[2].elenco->um, std::nullopt);
    EXPECT_EQ(back->voci[2].elenco->prezzo, 3.333333);
    // Both rows coded B.02 keep their own description, chapter and price entry; equal codes do not
    // merge them.
    EXPECT_EQ(back->voci[3].elenco->codice, "B.02");
    EXPECT_EQ(back->voci[3].elenco->descrizione, "Quarta");
    EXPECT_EQ(back->voci[3].elenco->capitolo, "Scavi");
    EXPECT_EQ(calc_quantita_voce_xpwe(back->voci[3]), 1.0);
}

}  // namespace
