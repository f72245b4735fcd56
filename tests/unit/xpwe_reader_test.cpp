/*
 * Checks how parse_xpwe_xml turns XPWE text into an XpweDocumento, using small documents built as
 * strings. Tests usually wrap their fragments with xpwe_documento, parse them through read, then
 * compare the resulting rows, price items, measurement lines and the Italian messages in avvisi.
 * Tests that expect a refusal call the parser directly and look at the error's cause. Messages are
 * compared word for word, and often as a whole list, so changing a text, its count or its order in
 * the reader breaks these tests. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "xpwe/reader.h"

namespace {

// A document around the price list and bill items given.
std::string xpwe_documento(const std::string& elenco, const std::string& voci,
                           const std::string& testa = "", const std::string& generali = "") {
    // testa lands directly under the root and generali inside PweDatiGenerali, ahead of the price
    // list and the rows. Tests needing another order of sections, or a second root, must write out
    // the whole text themselves.
    return "<PweDocumento>" + testa + "<PweDatiGenerali>" + generali +
           "</PweDatiGenerali><PweMisurazioni><PweElencoPrezzi>" + elenco +
           "</PweElencoPrezzi><PweVociComputo>" + voci +
           "</PweVociComputo></PweMisurazioni></PweDocumento>";
}

// A failed parse is reported with its cause, but the test goes on with an empty document, because
// a helper that returns a value cannot use the ASSERT macros. Callers therefore check the size, or
// use at(), before they index voci.
XpweDocumento read(const std::string& xml) {
    Result<XpweDocumento> doc = parse_xpwe_xml(xml);
    EXPECT_TRUE(doc) << (doc ? "" : doc.error().cause);
    return doc ? *doc : XpweDocumento{};
}

// Writes one "code:description@price " entry per row, trailing space included, with "-" for an
// absent code. std::to_string prints six decimals, so a price of 3 reads 3.000000. Every row must
// have its elenco set, since the pointer is followed unchecked.
std::string codes(const XpweDocumento& doc) {
    std::string out;
    for (const XpweVoce& v : doc.voci)
        out += v.elenco->codice.value_or("-") + ":" + v.elenco->descrizione.str() + "@" +
               std::to_string(v.elenco->prezzo) + " ";
    return out;
}

// Tag and attribute names match in any letter case. An item without a usable ID answers to its
// position in the list: A is 1, B is 2 although its ID is 'x', and C is 3. '+10' and ' 10 ' are
// both read as 10, and the later item, E, wins.
TEST(XpweReader, NamesIdentifiersAndLinks) {
    const XpweDocumento doc = read(
        "<pwedocumento><PWEMISURAZIONI><pweelencoprezzi>"
        "<epitem><TARIFFA>A</TARIFFA><desestesa>Primo</desestesa><prezzo1>1</prezzo1></epitem>"
        "<EPItem id='x'><Tariffa>B</Tariffa><DesEstesa>Secondo</DesEstesa><Prezzo>2</Prezzo>"
        "</EPItem>"
        "<EPItem><Articolo>C</Articolo><DesBreve>Terzo</DesBreve><Prezzo2>3</Prezzo2></EPItem>"
        "<EPItem ID='+10'><Tariffa>D</Tariffa><DesRidotta>Vecchio</DesRidotta></EPItem>"
        "<EPItem ID=' 10 '><Tariffa>E</Tariffa><DesRidotta>Nuovo</DesRidotta>"
        "<Flags>1024</Flags><Prezzo1>10</Prezzo1></EPItem>"
        "</pweelencoprezzi><pwevocicomputo>"
        "<vcitem><idep>3</idep></vcitem><VCITEM><IDEP>2,0</IDEP></VCITEM>"
        "<VCItem><IDEP>1+1</IDEP></VCItem><VCItem><IDEP>10</IDEP></VCItem>"
        "<VCItem><IDEP>1,4</IDEP></VCItem>"
        "</pwevocicomputo></PWEMISURAZIONI></pwedocumento>");
    // Rows come out in file order, linked by the numeric value of IDEP: 3 gives C, "2,0" and the
    // formula "1+1" both give B, 10 gives E, and "1,4" comes down to 1, which gives A. The prices
    // also show that Prezzo and Prezzo2 stand in when Prezzo1 is absent.
    EXPECT_EQ(codes(doc),
              "C:Terzo@3.000000 B:Secondo@2.000000 B:Secondo@2.000000 E:Nuovo@10.000000 "
              "A:Primo@1.000000 ");
    // Without a type, a file name or an object in the text, the document still gets a type and a
    // title, and no message is raised about it.
    EXPECT_EQ(doc.tipo_documento, "Progetto / computo");
    EXPECT_EQ(doc.titolo, "Computo importato da XPWE");
    EXPECT_TRUE(doc.avvisi.empty());
}

TEST(XpweReader, ChaptersFollowSubCategoryCategorySuperCategoryThenPriceItem) {
    // Category 1 appears twice, so the later name, Cat, must win, and its Codice must not replace
    // the DesSintetica. A name can also come from DesEstesa alone (Cap) or from Codice alone
    // (SpCap). Category 2 has no name at all, so a row pointing to it must look further. The
    // entries with ID '-' and with no ID must not surface in any row.
    const std::string generali =
        "<PweDGCapitoliCategorie>"
        "<PweDGSuperCapitoli><DGSuperCapitoliItem ID='1'><Codice>SpCap</Codice>"
        "</DGSuperCapitoliItem></PweDGSuperCapitoli>"
        "<PweDGCapitoli><DGCapitoliItem ID='1'><DesEstesa>Cap</DesEstesa></DGCapitoliItem>"
        "</PweDGCapitoli>"
        "<PweDGSuperCategorie><DGSuperCategorieItem ID='1'><DesSintetica>SpCat</DesSintetica>"
        "</DGSuperCategorieItem></PweDGSuperCategorie>"
        "<PweDGCategorie><DGCategorieItem ID='1'><DesSintetica>Vecchia</DesSintetica>"
        "</DGCategorieItem><DGCategorieItem ID='1'><DesSintetica>Cat</DesSintetica>"
        "<Codice>ignored</Codice></DGCategorieItem><DGCategorieItem ID='2'/>"
        "<DGCategorieItem ID='-'><DesSintetica>Sign</DesSintetica></DGCategorieItem>"
        "<DGCategorieItem><DesSintetica>NoId</DesSintetica></DGCategorieItem>"
        "</PweDGCategorie>"
        "<PweDGSubCategorie><DGSubCategorieItem ID='3'><DesSintetica>SbCat</DesSintetica>"
        "</DGSubCategorieItem></PweDGSubCategorie>"
        "</PweDGCapitoliCategorie>";
    // Item 1 points to a subchapter 5 that is not defined, so its search moves on to chapter 1,
    // Cap. Item 2 has only a superchapter, and item 3 has nothing to offer.
    const std::string elenco =
        "<EPItem ID='1'><DesEstesa>a</DesEstesa><IDSbCap>5</IDSbCap><IDCap>1</IDCap>"
        "<IDSpCap>1</IDSpCap></EPItem>"
        "<EPItem ID='2'><DesEstesa>b</DesEstesa><IDSpCap>1</IDSpCap></EPItem>"
        "<EPItem ID='3'><DesEstesa>c</DesEstesa></EPItem>";
    // Traced row by row: subcategory 3 gives SbCat; the unknown 9 falls to category 1, Cat;
    // category 0 counts as none, so SpCat; the nameless category 2 falls through to item 1's Cap;
    // the row for the missing item 7 vanishes; item 2 alone gives SpCap; with category 1 the row's
    // Cat beats the item's SpCap; -1 on item 3 finds nothing, shown as "-".
    const XpweDocumento doc = read(xpwe_documento(
        elenco,
        "<VCItem><IDEP>1</IDEP><IDSbCat>3</IDSbCat><IDCat>1</IDCat></VCItem>"
        "<VCItem><IDEP>1</IDEP><IDSbCat>9</IDSbCat><IDCat>1</IDCat><IDSpCat>1</IDSpCat></VCItem>"
        "<VCItem><IDEP>1</IDEP><IDCat>0</IDCat><IDSpCat>1</IDSpCat></VCItem>"
        "<VCItem><IDEP>1</IDEP><IDCat>2</IDCat></VCItem>"
        "<VCItem><IDEP>7</IDEP><IDCat>1</IDCat></VCItem>"
        "<VCItem><IDEP>2</IDEP></VCItem><VCItem><IDEP>2</IDEP><IDCat>1</IDCat></VCItem>"
        "<VCItem><IDEP>3</IDEP><IDCat>-1</IDCat></VCItem>",
        "", generali));
    std::string chapters;
    for (const XpweVoce& v : doc.voci) chapters += v.elenco->capitolo.value_or("-").str() + " ";
    // A row skipped for its missing item takes its category with it.
    EXPECT_EQ(chapters, "SbCat Cat SpCat Cap SpCap Cat - ");
}

// Parses a single measurement line made of the given fields. The reader leaves out lines that hold
// nothing, and a plain XpweMisura cannot express that, so a made-up description marks the case. If
// no row was read at all, at(0) throws and the test fails there.
XpweMisura misura(const std::string& rg) {
    const XpweDocumento doc = read(xpwe_documento(
        "<EPItem ID='1'><DesEstesa>a</DesEstesa></EPItem>",
        "<VCItem><IDEP>1</IDEP><PweVCMisure><RGItem>" + rg + "</RGItem></PweVCMisure></VCItem>"));
    if (!doc.voci.at(0).misure.empty()) return doc.voci.at(0).misure.at(0);
    XpweMisura dropped;
    dropped.descrizione = "DROPPED";
    return dropped;
}

TEST(XpweReader, MeasurementLines) {
    // A negative PartiUguali and Flags 1 each turn the line negative, so together they cancel out.
    // The sign is kept in negativo while parti stays 2 in both cases; storing -2 as well would
    // apply the sign twice.
    XpweMisura m = misura("<PartiUguali>-2</PartiUguali><Flags>1</Flags>");
    EXPECT_EQ(m.parti, 2.0);
    EXPECT_FALSE(m.negativo);
    m = misura("<PartiUguali>-2</PartiUguali>");
    EXPECT_EQ(m.parti, 2.0);
    EXPECT_TRUE(m.negativo);
    // Flags 3 still makes the line negative, so another bit set beside the first does not hide it.
    // Factors that are absent do not take part in the product: 3 alone gives -3, not 0.
    m = misura("<Lunghezza>3</Lunghezza><Flags>3</Flags>");
    EXPECT_TRUE(m.negativo);
    EXPECT_EQ(calc_quantita_misura_xpwe(m), -3.0);
    // A line with text but no factor is kept, with its description trimmed. Its quantity is 0, not
    // the 1 that an empty product would suggest.
    m = misura("<Descrizione> solo testo </Descrizione>");
    EXPECT_EQ(m.descrizione, "solo testo");
    EXPECT_EQ(calc_quantita_misura_xpwe(m), 0.0);
    // Fields accept formulas with decimal commas: (1.20 + 0.30) * 2 is 3, and 2 * 3 * 0.5 * 4 is
    // 12.
    m = misura(
        "<PartiUguali>2</PartiUguali><Lunghezza>(1,20+0,30)*2</Lunghezza>"
        "<Larghezza>0,5</Larghezza><HPeso>4</HPeso>");
    EXPECT_DOUBLE_EQ(calc_quantita_misura_xpwe(m), 12.0);
    // A formula that cannot be read leaves its field empty, and a line left with neither factors
    // nor text is dropped. A flag alone does not keep a line either.
    EXPECT_EQ(misura("<PartiUguali>abc</PartiUguali>").descrizione, "DROPPED");
    EXPECT_EQ(misura("<Flags>1</Flags>").descrizione, "DROPPED");
    // Numbers beyond 10^15 are no numbers: no line can reach an infinite quantity.
    m = misura("<Lunghezza>1e200</Lunghezza><Larghezza>2</Larghezza>");
    // The refused field becomes absent rather than zero, and the line's other factor survives.
    EXPECT_EQ(m.lung, std::nullopt);
    EXPECT_EQ(m.larg, 2.0);
}

TEST(XpweReader, TenAvvisiInOrder) {
    // Item 1 is the resource used by item 2's analysis. Of the four components, the first takes
    // its data from item 1, the second is marked as dummy by FieldCTL, and the last two point to
    // items that are not in the file. The one for 98 has no quantity either, so it is counted in
    // the message but not stored.
    const std::string elenco =
        "<EPItem ID='1'><Tariffa>R.01</Tariffa><DesEstesa>Operaio</DesEstesa>"
        "<UnMisura>h</UnMisura><Prezzo1>10</Prezzo1><IncMDO>100</IncMDO></EPItem>"
        "<EPItem ID='2'><Tariffa>A.01</Tariffa><DesEstesa>Analizzata</DesEstesa>"
        "<Prezzo1>10</Prezzo1><IncSIC>2</IncSIC><PweEPAnalisi><PweEPAR>"
        "<EPARItem><IDEP>1</IDEP><Qt>2</Qt></EPARItem>"
        "<EPARItem><Descrizione>Fittizia</Descrizione><Qt>1</Qt><Prezzo>100</Prezzo>"
        "<FieldCTL>-1</FieldCTL></EPARItem>"
        "<EPARItem><IDEP>99</IDEP><Qt>1</Qt></EPARItem>"
        "<EPARItem><IDEP>98</IDEP></EPARItem>"
        "</PweEPAR></PweEPAnalisi></EPItem>";
    // The three rows cover three outcomes: a missing item, a «vedi voce» row marked by Flags
    // 32768, and a row that is kept. Inside the last, IDVV 3 makes its line a «vedi voce» too, so
    // its 5 is not added, while IDVV 0 means an ordinary line. There "abc" is left out and 10,006
    // remains, against a declared 10.
    const std::string voci =
        "<VCItem><IDEP>7</IDEP></VCItem>"
        "<VCItem><IDEP>1</IDEP><Flags>32768</Flags></VCItem>"
        "<VCItem><IDEP>2</IDEP><Quantita>10</Quantita><PweVCMisure>"
        "<RGItem><IDVV>3</IDVV><PartiUguali>5</PartiUguali></RGItem>"
        "<RGItem><IDVV>0</IDVV><Descrizione>x</Descrizione><PartiUguali>abc</PartiUguali>"
        "<Lunghezza>10,006</Lunghezza></RGItem></PweVCMisure></VCItem>";
    // SpeseUtili 0 is what triggers the message about profit on direct cost only; leaving the
    // field out, as the next test does, raises none. TipoDocumento 0 is read as «Listino».
    const XpweDocumento doc = read(xpwe_documento(
        elenco, voci, "<TipoDocumento>0</TipoDocumento>",
        "<PweDGModuli><PweDGAnalisi><SpeseGenerali>15</SpeseGenerali>"
        "<UtiliImpresa>10</UtiliImpresa><SpeseUtili>0</SpeseUtili></PweDGAnalisi></PweDGModuli>"));
    EXPECT_EQ(doc.tipo_documento, "Listino");
    const std::vector<std::string> want = {
        "1 voci di computo saltate: rimandano a una voce di elenco prezzi assente nel file.",
        "2 righe «vedi voce» non importate: Tarvomelin non le gestisce, la quantità va "
        "reinserita a mano.",
        "1 misure contenevano formule non interpretabili: quei campi restano vuoti.",
        "Quantità ricalcolate diverse da quelle del file in 1 voci (vince il calcolo dalle "
        "misure): A.01 — nel file 10.000, dalle misure 10.006",
        "Le analisi del file calcolano l'utile solo sul costo diretto: Tarvomelin lo calcola "
        "anche sulle spese generali, quindi i prezzi ricalcolati saranno più alti.",
        "2 componenti delle analisi rimandano a una risorsa assente dal file: restano senza "
        "descrizione e a prezzo zero.",
        "In 1 voci il prezzo ricalcolato dall'analisi non torna con quello scritto nel file "
        "(vale il prezzo del file): A.01 — nel file 10.00, dall'analisi 25.30",
        "Il file riporta un'incidenza della sicurezza per voce: Tarvomelin la tratta come sì/no, "
        "va rivista nel computo.",
        "Il file è dichiarato come «Listino»: per i prezzari conviene l'import da Prezzari.",
    };
    // The whole list is compared, so the order counts as much as the wording. The count of 2 «vedi
    // voce» joins one row and one measurement line, and the count of 2 components includes the one
    // that was not stored.
    EXPECT_EQ(doc.avvisi, want);
    ASSERT_EQ(doc.voci.size(), 1u);
    ASSERT_TRUE(doc.voci[0].elenco->analisi);
    const XpweAnalisi& a = *doc.voci[0].elenco->analisi;
    // Three of four: the component with neither a known item nor a quantity is gone. These fatal
    // checks protect the indexing that follows.
    ASSERT_EQ(a.componenti.size(), 3u);
    EXPECT_EQ(a.componenti[0].tipo, "manodopera");
    EXPECT_EQ(a.componenti[0].descrizione, "Operaio");
    EXPECT_EQ(a.componenti[0].codice, "R.01");
    EXPECT_EQ(a.componenti[0].um, "h");
    EXPECT_EQ(a.componenti[0].prezzo, 10.0);
    EXPECT_EQ(a.componenti[1].tipo, "altro");
    EXPECT_TRUE(a.componenti[1].fittizio);
    EXPECT_EQ(a.componenti[2].descrizione, "");
    EXPECT_EQ(a.componenti[2].prezzo, 0.0);
    // Only the first component costs anything: 2 * 10 = 20. The dummy's 100 is left out and the
    // missing resource is priced at zero. Overheads of 15% give 23, and 10% profit on that gives
    // 25.3.
    EXPECT_NEAR(calc_prezzo_analisi_xpwe(a), 25.3, 1e-12);
    EXPECT_EQ(doc.voci[0].elenco->prezzo, 10.0) << "the file's price stands";
}

TEST(XpweReader, ComponentKindsAndOwnPercentages) {
    // The largest of the three shares decides a component's kind: item 1 has 40 in IncATTR and
    // becomes nolo, item 2 has 40 in IncMDO and becomes manodopera, item 4 has 50 in IncMAT and
    // becomes materiale. Item 5 ties IncMAT and IncATTR at 40 and must come out as nolo, so the
    // order of the comparisons matters. Item 3 has no shares and becomes altro.
    const std::string elenco =
        "<EPItem ID='1'><DesEstesa>n</DesEstesa><IncMDO>30</IncMDO><IncMAT>30</IncMAT>"
        "<IncATTR>40</IncATTR></EPItem>"
        "<EPItem ID='2'><DesEstesa>m</DesEstesa><IncMDO>40</IncMDO><IncMAT>30</IncMAT>"
        "<IncATTR>30</IncATTR></EPItem>"
        "<EPItem ID='3'><DesEstesa>o</DesEstesa></EPItem>"
        "<EPItem ID='4'><DesEstesa>t</DesEstesa><IncMDO>10</IncMDO><IncMAT>50</IncMAT>"
        "<IncATTR>20</IncATTR></EPItem>"
        "<EPItem ID='5'><DesEstesa>u</DesEstesa><IncMDO>10</IncMDO><IncMAT>40</IncMAT>"
        "<IncATTR>40</IncATTR></EPItem>"
        "<EPItem ID='6'><DesEstesa>Analisi</DesEstesa><Prezzo1>0</Prezzo1><PweEPAnalisi>"
        "<SpeseDef>-1</SpeseDef><Spese>20</Spese><UtiliDef>0</UtiliDef><Utili>50</Utili>"
        "<PweEPAR><EPARItem><IDEP>1</IDEP><Qt>1</Qt></EPARItem><EPARItem><IDEP>2</IDEP>"
        "</EPARItem><EPARItem><IDEP>3</IDEP></EPARItem><EPARItem><IDEP>4</IDEP></EPARItem>"
        "<EPARItem><IDEP>5</IDEP><Misura>kg</Misura></EPARItem></PweEPAR></PweEPAnalisi>"
        "</EPItem>"
        "<EPItem ID='7'><DesEstesa>Vuota</DesEstesa><PweEPAnalisi><PweEPAR><EPARItem><Qt>0</Qt>"
        "</EPARItem></PweEPAR></PweEPAnalisi></EPItem>";
    const XpweDocumento doc = read(
        xpwe_documento(elenco, "<VCItem><IDEP>6</IDEP></VCItem><VCItem><IDEP>7</IDEP></VCItem>", "",
                       "<PweDGModuli><PweDGAnalisi><SpeseGenerali>13</SpeseGenerali>"
                       "<UtiliImpresa>11</UtiliImpresa></PweDGAnalisi></PweDGModuli>"));
    ASSERT_TRUE(doc.voci.at(0).elenco->analisi);
    const XpweAnalisi& a = *doc.voci.at(0).elenco->analisi;
    std::string kinds;
    for (const XpweComponente& c : a.componenti) kinds += c.tipo + " ";
    // Four of these components have no quantity, yet all five stay, because each points to an item
    // that exists.
    EXPECT_EQ(kinds, "nolo manodopera altro materiale nolo ");
    // The component's own Misura gives the unit here; its item has none.
    EXPECT_EQ(a.componenti[4].um, "kg");
    // SpeseDef -1 makes the analysis use its own 20 instead of the document's 13. UtiliDef 0 does
    // the opposite: the 50 written beside it is ignored and the document's 11 applies.
    EXPECT_EQ(a.spese_generali_pct, 20.0);
    EXPECT_EQ(a.utile_pct, 11.0);
    EXPECT_FALSE(doc.voci.at(1).elenco->analisi) << "a lone empty component is no analysis";
    EXPECT_TRUE(doc.avvisi.empty()) << "a price of 0 is never checked against its analysis";
}

TEST(XpweReader, RowsOfOneItemShareItsRecord) {
    const std::string riga = "<VCItem><IDEP>1</IDEP><Quantita>1</Quantita></VCItem>";
    const XpweDocumento doc =
        read(xpwe_documento("<EPItem ID='1'><DesEstesa>Muro</DesEstesa><PweEPAnalisi><PweEPAR>"
                            "<EPARItem><Descrizione>a</Descrizione><Qt>1</Qt></EPARItem>"
                            "<EPARItem><Descrizione>b</Descrizione><Qt>2</Qt></EPARItem>"
                            "</PweEPAR></PweEPAnalisi></EPItem>",
                            riga + riga + riga));
    ASSERT_EQ(doc.voci.size(), 3u);
    ASSERT_TRUE(doc.voci[0].elenco->analisi);
    // Two, not six: reading three rows must not append the components again for each of them.
    EXPECT_EQ(doc.voci[0].elenco->analisi->componenti.size(), 2u);
    // Compares addresses, not contents, since equal copies would pass a comparison by value. Code
    // that changes an item through one row therefore changes it for the others too.
    EXPECT_EQ(doc.voci[0].elenco.get(), doc.voci[2].elenco.get())
        << "code, unit, text and analysis are held once for all the rows of an item";
}

TEST(XpweReader, PriceListFallbackAndTitle) {
    // Item 2 has a blank description and item 3 has TipoEP 1, so neither becomes a row. The two
    // items with ID 4 both count as entries, but each is looked up by its ID, and so both rows
    // show the later one, E.
    const std::string elenco =
        "<EPItem ID='1'><Tariffa>A</Tariffa><DesEstesa>Uno</DesEstesa></EPItem>"
        "<EPItem ID='2'><Tariffa>B</Tariffa><DesEstesa>   </DesEstesa></EPItem>"
        "<EPItem ID='3'><Tariffa>C</Tariffa><DesEstesa>Tre</DesEstesa><TipoEP>1</TipoEP></EPItem>"
        "<EPItem ID='4'><Tariffa>D</Tariffa><DesEstesa>Vecchio</DesEstesa></EPItem>"
        "<EPItem ID='4'><Tariffa>E</Tariffa><DesEstesa>Nuovo</DesEstesa></EPItem>";
    // The only row points to a missing item, so nothing of the bill remains and the price list is
    // imported instead. File name and object are both given to show which one makes the title.
    const XpweDocumento doc =
        read(xpwe_documento(elenco, "<VCItem><IDEP>9</IDEP><Quantita>5</Quantita></VCItem>",
                            "<FileNameDocumento>" + std::string(100, 'x') + "</FileNameDocumento>",
                            "<PweDGProgetto><PweDGDatiGenerali><Oggetto>Scuola</Oggetto>"
                            "<Comune>Udine</Comune><Committente>Ente</Committente>"
                            "</PweDGDatiGenerali></PweDGProgetto>"));
    EXPECT_EQ(codes(doc), "A:Uno@0.000000 E:Nuovo@0.000000 E:Nuovo@0.000000 ");
    // The fallback message comes ahead of the one for skipped rows.
    EXPECT_EQ(doc.avvisi.at(0),
              "Il file non contiene voci di computo: importate le voci dell'elenco prezzi con "
              "quantità zero.");
    EXPECT_EQ(doc.avvisi.at(1).substr(0, 28), "1 voci di computo saltate: r");
    // The file name wins over the object, and the title is cut at 90 characters.
    EXPECT_EQ(doc.titolo, std::string(90, 'x'));
    EXPECT_EQ(doc.oggetto, "Scuola");
    EXPECT_EQ(doc.comune, "Udine");
    EXPECT_EQ(doc.committente, "Ente");

    const std::string oggetto = std::string(95, 'o');
    // With no file name the object becomes the title, under the same limit of 90.
    EXPECT_EQ(read(xpwe_documento(elenco, "", "",
                                  "<PweDGProgetto><PweDGDatiGenerali><Oggetto>" + oggetto +
                                      "</Oggetto></PweDGDatiGenerali></PweDGProgetto>"))
                  .titolo,
              std::string(90, 'o'));
}

// A description longer than an item may store refuses the item, counted in characters, not
// bytes; the user is told which and why, and a file left without items says so.
TEST(XpweReader, RefusesItemsWhoseDescriptionIsTooLong) {
    // Each "è" takes two bytes in UTF-8, so limite is 16000 characters but 32000 bytes. A limit
    // counted in bytes would refuse it; one more character must be enough to refuse oltre.
    std::string limite, oltre;
    for (int i = 0; i < 16000; ++i) limite += "è";
    oltre = limite + "a";
    const std::string elenco =
        "<EPItem ID='1'><Tariffa>A.1</Tariffa><DesEstesa>" + limite +
        "</DesEstesa><Prezzo1>2</Prezzo1></EPItem><EPItem ID='2'><Tariffa>A.2</Tariffa>"
        "<DesEstesa> " +
        oltre + " </DesEstesa></EPItem><EPItem ID='3'><DesEstesa>" + oltre +
        "</DesEstesa></EPItem>";
    // Item 2's text has a blank at each end, yet the message says 16001 characters, so the length
    // is taken after trimming.
    const XpweDocumento doc =
        read(xpwe_documento(elenco,
                            "<VCItem><IDEP>2</IDEP></VCItem><VCItem><IDEP>1</IDEP></VCItem>"
                            "<VCItem><IDEP>3</IDEP></VCItem><VCItem><IDEP>2</IDEP></VCItem>"));
    ASSERT_EQ(doc.voci.size(), 1u);
    EXPECT_EQ(doc.voci[0].elenco->codice, "A.1");
    EXPECT_EQ(doc.voci[0].elenco->descrizione, limite);
    ASSERT_EQ(doc.avvisi.size(), 1u);
    // The number counts rows, three of them, while each refused item is named once even though two
    // rows use A.2. An item without a code is named by the start of its text: 60 bytes here are 30
    // characters, and the cut must not split one.
    EXPECT_EQ(doc.avvisi[0],
              "3 voci non importate: A.2: testo della voce troppo lungo (16001 caratteri); " +
                  limite.substr(0, 60) + ": testo della voce troppo lungo (16001 caratteri)");

    const Result<XpweDocumento> nessuna = parse_xpwe_xml(xpwe_documento(
        "<EPItem ID='2'><Tariffa>A.2</Tariffa><DesEstesa>" + oltre + "</DesEstesa></EPItem>",
        "<VCItem><IDEP>2</IDEP></VCItem>"));
    ASSERT_FALSE(nessuna);
    // With no row left, the usual refusal is followed by the reason, so the user does not take the
    // file for an empty one.
    EXPECT_EQ(nessuna.error().cause,
              "Il file XPWE non contiene voci importabili (né computo né elenco prezzi). 1 voci "
              "non importate: A.2: testo della voce troppo lungo (16001 caratteri)");
}

TEST(XpweReader, TitleFromTheFileNameWithoutTheAuthorsFolders) {
    // Folders are removed only when the name ends in a known extension, in any letter case, and
    // with either kind of slash. Only the last extension goes, so computo.metrico.xml keeps
    // "computo.metrico". Testing for slashes first would shorten real titles such as "Lotto 1/A -
    // via Roma".
    const struct {
        const char* nome;
        const char* titolo;
    } cases[] = {
        {"D:\\LAVORI\\2024\\Scuola «Dante»\\strutture.xpwe", "strutture"},
        {"/home/studio/lavori/Impianti elettrici.PWE", "Impianti elettrici"},
        {"C:/Progetti\\misto/computo.metrico.xml", "computo.metrico"},
        {"strutture.xpwe", "strutture"},
        {"\\\\server\\condivisa\\Opere di urbanizzazione.Dcf", "Opere di urbanizzazione"},
        {"C:\\Lavori\\Lotto 2.pwe", "Lotto 2"},
        // Titles written as titles (as this program writes its own) come back whole: only the
        // extensions of bill files make a path.
        {"Lotto 1/A - via Roma", "Lotto 1/A - via Roma"},
        {"Lotto 1\\2", "Lotto 1\\2"},
        {"Scuola E.Fermi", "Scuola E.Fermi"},
        {"Computo rev.2", "Computo rev.2"},
        {"Impresa Rossi S.r.l", "Impresa Rossi S.r.l"},
        {"Strada S.P. 12", "Strada S.P. 12"},
        {"Relazione.docx", "Relazione.docx"},
        {"\\\\server\\condivisa\\Opere di urbanizzazione",
         "\\\\server\\condivisa\\Opere di urbanizzazione"},
        {"D:\\LAVORI\\", "D:\\LAVORI\\"},
        // Nothing left of the name: the object, then the default.
        {"D:\\LAVORI\\ .xpwe", "Scuola"},
    };
    // The object is present in every case, so a name that is wrongly thrown away shows up as
    // "Scuola" and not as an unclear default.
    const std::string generali =
        "<PweDGProgetto><PweDGDatiGenerali><Oggetto>Scuola</Oggetto>"
        "</PweDGDatiGenerali></PweDGProgetto>";
    const std::string elenco = "<EPItem ID='1'><DesEstesa>Uno</DesEstesa></EPItem>";
    for (const auto& c : cases)
        EXPECT_EQ(read(xpwe_documento(
                           elenco, "",
                           "<FileNameDocumento>" + std::string(c.nome) + "</FileNameDocumento>",
                           generali))
                      .titolo,
                  c.titolo)
            << c.nome;
    // The cut to 90 comes after the folder and extension are removed; done earlier, it would count
    // "D:\" among the 90 characters.
    EXPECT_EQ(read(xpwe_documento(elenco, "",
                                  "<FileNameDocumento>D:\\" + std::string(100, 'x') +
                                      ".xpwe</FileNameDocumento>"))
                  .titolo,
              std::string(90, 'x'));
    // Unlike " .xpwe" in the table, where a blank stands before the dot and nothing is left once
    // the extension goes, here the name itself begins with the dot and is kept whole.
    EXPECT_EQ(
        read(xpwe_documento(elenco, "", "<FileNameDocumento>C:\\a\\.xpwe</FileNameDocumento>"))
            .titolo,
        ".xpwe")
        << "a dot that starts the name is no extension";
}

TEST(XpweReader, QuantityCheck) {
    std::string voci;
    // Builds a row that declares quantity q and has one measurement line of length lung, so the
    // two numbers can be set against each other.
    const auto voce = [](const std::string& q, const std::string& lung) {
        return "<VCItem><IDEP>1</IDEP><Quantita>" + q +
               "</Quantita><PweVCMisure><RGItem><Lunghezza>" + lung +
               "</Lunghezza></RGItem></PweVCMisure></VCItem>";
    };
    voci += voce("10", "10.0009");
    // A declared quantity of 0 is not compared, so this row adds nothing to the count, although
    // its line gives 5.
    voci += voce("0", "5");
    // Each of these is off by 0.006 and is reported, while the 0.001 left in the first row is
    // tolerated.
    for (int i = 0; i < 12; ++i) voci += voce("10", "10.006");
    XpweDocumento doc = read(xpwe_documento(
        "<EPItem ID='1'><Tariffa>E.03</Tariffa><DesEstesa>d</DesEstesa></EPItem>", voci));
    // 10.0009 keeps three decimals as 10.001: told apart, and not a difference.
    ASSERT_EQ(doc.avvisi.size(), 2u);
    EXPECT_EQ(doc.avvisi[1],
              "1 voce aveva una quantità con più di tre decimali: arrotondata a tre decimali "
              "(metà per eccesso).");
    std::string want =
        "Quantità ricalcolate diverse da quelle del file in 12 voci (vince il "
        "calcolo dalle misure): ";
    // The message counts all 12 rows but spells out just the first 8, which keeps it short on a
    // large file.
    for (int i = 0; i < 8; ++i)
        want += std::string(i ? "; " : "") + "E.03 — nel file 10.000, dalle misure 10.006";
    EXPECT_EQ(doc.avvisi[0], want);

    doc = read(xpwe_documento(
        "<EPItem ID='1'><DesEstesa>" + std::string(40, 'd') + "</DesEstesa></EPItem>",
        voce("-1", "-1.5")));
    // Skips the fixed opening of the message. An item without a code is named by the first 30
    // characters of its description, and negative quantities are compared like the others.
    EXPECT_EQ(doc.avvisi.at(0).substr(doc.avvisi[0].find(": ") + 2),
              std::string(30, 'd') + " — nel file -1.000, dalle misure -1.500");
}

// A quantity keeps three decimals: a row's declared quantity and a line's partial with more are
// rounded once, when read, half away from zero, and the reader says how many rows had one.
TEST(XpweReader, QuantitiesKeepThreeDecimals) {
    const std::string elenco =
        "<EPItem ID='1'><Tariffa>P.1</Tariffa><DesEstesa>d</DesEstesa><Prezzo1>60.68</Prezzo1>"
        "</EPItem>";
    const auto senza_righe = [](const std::string& q) {
        return "<VCItem><IDEP>1</IDEP><Quantita>" + q + "</Quantita></VCItem>";
    };
    // The lines give 5.40 * 4.15 = 22.41 and 3.25 * 2.95 = 9.5875, which is kept as 9.588. Their
    // sum is then 31.998, as declared, so no difference is reported.
    const std::string con_righe =
        "<VCItem><IDEP>1</IDEP><Quantita>31.998</Quantita><PweVCMisure>"
        "<RGItem><Lunghezza>5.40</Lunghezza><Larghezza>4.15</Larghezza></RGItem>"
        "<RGItem><Lunghezza>3.25</Lunghezza><Larghezza>2.95</Larghezza></RGItem>"
        "</PweVCMisure></VCItem>";
    const XpweDocumento doc =
        read(xpwe_documento(elenco, senza_righe("31.9975") + senza_righe("-0.0015") +
                                        senza_righe("15.87") + con_righe));
    ASSERT_EQ(doc.voci.size(), 4u);
    // Compared exactly, so the stored value must be the same double as the three-decimal literal.
    // 31.9975 has no exact binary form but must still go up as the decimal half it is written as;
    // -0.0015 moves away from zero to -0.002.
    EXPECT_EQ(doc.voci[0].quantita, 31.998);
    EXPECT_EQ(doc.voci[1].quantita, -0.002);
    EXPECT_EQ(doc.voci[2].quantita, 15.87);
    EXPECT_EQ(calc_quantita_misura_xpwe(doc.voci[3].misure[1]), 9.588);
    // The three are 31.9975, -0.0015 and the row whose second line gives 9.5875. That row counts
    // although all its written fields have few decimals, while 15.87 does not count.
    const std::vector<std::string> want = {
        "3 voci avevano quantità con più di tre decimali: arrotondate a tre decimali (metà per "
        "eccesso)."};
    EXPECT_EQ(doc.avvisi, want);
}

TEST(XpweReader, Refusals) {
    // PweDocumento has to be the root; finding it inside another element is not enough.
    EXPECT_EQ(parse_xpwe_xml("<Altro><PweDocumento/></Altro>").error().cause,
              "Non sembra un file XPWE: manca l'elemento <PweDocumento>.");
    const std::string none =
        "Il file XPWE non contiene voci importabili (né computo né elenco prezzi).";
    EXPECT_EQ(parse_xpwe_xml("<PweDocumento/>").error().cause, none);
    // The row points to an item that does not exist and the list is empty, so the fallback to the
    // price list has nothing to import either.
    EXPECT_EQ(parse_xpwe_xml(xpwe_documento("", "<VCItem><IDEP>1</IDEP></VCItem>")).error().cause,
              none);
    // Neither item can stand as a row, one for its blank description and the other for TipoEP 2,
    // so a list that is not empty can still be refused.
    EXPECT_EQ(parse_xpwe_xml(xpwe_documento("<EPItem><DesEstesa> </DesEstesa></EPItem>"
                                            "<EPItem><DesEstesa>x</DesEstesa><TipoEP>2</TipoEP>"
                                            "</EPItem>",
                                            ""))
                  .error()
                  .cause,
              none);
    // Text cut off in the middle of a tag is reported as an XML error, not as a file without
    // items.
    EXPECT_EQ(parse_xpwe_xml("<PweDocumento><a").error().cause, "XPWE: tag XML non chiuso");
}

}  // namespace

// Items are mapped as the text is read, yet the result is the whole tree's: bill rows before
// the price list and categories after them still link; only the first list of a name counts,
// as `find_child` finds it; and only the last top-level document is read.
TEST(XpweReader, ItemsReadAsTheyComeGiveTheWholeTreesResult) {
    // The row names item 7 and category 3 before either has been read, so the links can be settled
    // only once the whole document is known.
    const std::string righe =
        "<PweVociComputo><VCItem><IDEP>7</IDEP><Quantita>2</Quantita><IDCat>3</IDCat></VCItem>"
        "</PweVociComputo>";
    const std::string elenco =
        "<PweElencoPrezzi><EPItem ID='7'><Tariffa>A.7</Tariffa><DesEstesa>Scavo &amp; "
        "carico</DesEstesa><Prezzo1>4</Prezzo1><IDCap>2</IDCap></EPItem></PweElencoPrezzi>";
    const std::string categorie =
        "<PweDatiGenerali><PweDGCapitoliCategorie><PweDGCapitoli><DGCapitoliItem ID='2'>"
        "<DesSintetica>Scavi</DesSintetica></DGCapitoliItem></PweDGCapitoli><PweDGCategorie>"
        "<DGCategorieItem ID='3'><DesSintetica>Piano terra</DesSintetica></DGCategorieItem>"
        "</PweDGCategorie></PweDGCapitoliCategorie></PweDatiGenerali>";
    // Item 7 is in both lists, and the first list wins; this differs from two equal IDs within one
    // list, where the later item wins. The second PweMisurazioni repeats the row and must not add
    // another.
    const XpweDocumento doc = read("<PweDocumento><PweMisurazioni>" + righe + elenco +
                                   "<PweElencoPrezzi><EPItem ID='7'><DesEstesa>Ignorata"
                                   "</DesEstesa></EPItem></PweElencoPrezzi></PweMisurazioni>"
                                   "<PweMisurazioni>" +
                                   righe + "</PweMisurazioni>" + categorie + "</PweDocumento>");
    ASSERT_EQ(doc.voci.size(), 1u);
    EXPECT_EQ(codes(doc), "A.7:Scavo & carico@4.000000 ");
    EXPECT_EQ(doc.voci[0].elenco->capitolo.value_or("-"), "Piano terra");
    EXPECT_DOUBLE_EQ(doc.voci[0].quantita, 2.0);

    // In Elenco mode the rows are passed over and the price list is imported. The chapter is thus
    // the item's own, Scavi, and not the Piano terra that the row's category gave above.
    const Result<XpweDocumento> elenco_solo =
        parse_xpwe_xml("<PweDocumento><PweMisurazioni>" + righe + elenco + "</PweMisurazioni>" +
                           categorie + "</PweDocumento>",
                       {}, LetturaXpwe::Elenco);
    ASSERT_TRUE(elenco_solo);
    ASSERT_EQ(elenco_solo->voci.size(), 1u);
    EXPECT_EQ(elenco_solo->voci[0].elenco->capitolo.value_or("-"), "Scavi");

    // The first root has a valid row and the last has only a price list. Nothing may carry over
    // from the first, so the result is B.1 with no trace of A.7.
    const XpweDocumento ultimo =
        read("<PweDocumento><PweMisurazioni>" + elenco + righe +
             "</PweMisurazioni></PweDocumento><PweDocumento><PweMisurazioni><PweElencoPrezzi>"
             "<EPItem ID='1'><Tariffa>B.1</Tariffa><DesEstesa>Solo</DesEstesa></EPItem>"
             "</PweElencoPrezzi></PweMisurazioni></PweDocumento>");
    EXPECT_EQ(codes(ultimo), "B.1:Solo@0.000000 ");
    // An unrelated element as the last root makes the text refused, even though a good document
    // comes before it.
    EXPECT_FALSE(parse_xpwe_xml("<PweDocumento><PweMisurazioni>" + elenco + righe +
                                "</PweMisurazioni></PweDocumento><Altro/>"));

    // Rows that store nothing are only counted: one naming no price item, or one absent, is
    // skipped even when marked «vedi voce».
    const XpweDocumento contate = read(xpwe_documento(
        "<EPItem ID='7'><DesEstesa>Scavo</DesEstesa></EPItem>",
        "<VCItem><IDEP>8</IDEP><Flags>32768</Flags></VCItem><VCItem/>"
        "<VCItem><IDEP>7</IDEP><Flags>32768</Flags></VCItem><VCItem><IDEP>7</IDEP></VCItem>"));
    // Of four rows, the one for the absent item 8 and the empty one are skipped, the flagged row
    // for item 7 counts as «vedi voce», and the last is kept. The missing item is therefore
    // checked before the flag; the other way round, each message would have a different count.
    EXPECT_EQ(contate.voci.size(), 1u);
    ASSERT_EQ(contate.avvisi.size(), 2u);
    EXPECT_EQ(contate.avvisi[0].substr(0, 27), "2 voci di computo saltate: ");
    EXPECT_TRUE(contate.avvisi[1].starts_with("1 righe «vedi voce» non importate"));
}
