// The XPWE bill the benchmarks generate: categories, a price list, bill items with lines, as
// estimating programs write them.
#pragma once

#include <string>

namespace bench {

// Builds the whole document in one string, in file order: categories, then prices, then bill items
// that refer to both by ID. The text depends on the arguments alone, so equal sizes give identical
// input from run to run. `price_items` must be at least 1 when `bill_items` is not 0, because it
// is the divisor that picks each item's price.
inline std::string generate_bill(int price_items, int bill_items, int lines_per_item) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento>\n"
        "<FileNameDocumento>Generato</FileNameDocumento>\n<PweDatiGenerali>"
        "<PweDGCapitoliCategorie><PweDGCategorie>\n";
    // The count of 20 is tied to the `% 20` in the bill items below: with fewer categories, some
    // IDCat would point at nothing.
    for (int k = 1; k <= 20; ++k)
        out += "<DGCategorieItem ID=\"" + std::to_string(k) + "\"><DesSintetica>Categoria " +
               std::to_string(k) + "</DesSintetica></DGCategorieItem>\n";
    out +=
        "</PweDGCategorie></PweDGCapitoliCategorie></PweDatiGenerali>\n<PweMisurazioni>"
        "<PweElencoPrezzi>\n";
    // IDs run from 1 to `price_items` without gaps, which lets a bill item reach its price by
    // arithmetic alone.
    for (int i = 1; i <= price_items; ++i) {
        const std::string n = std::to_string(i);
        out += "<EPItem ID=\"" + n + "\"><TipoEP>0</TipoEP><Tariffa>A." + n +
               "</Tariffa><DesEstesa>Scavo di sbancamento in terreno di qualsiasi natura e "
               "consistenza, compreso il carico sugli automezzi, voce " +
               n +
               "</DesEstesa><UnMisura>m³</UnMisura><Prezzo1>17,35</Prezzo1><Flags>1024</Flags>"
               "<IncMDO>12,5</IncMDO></EPItem>\n";
    }
    out += "</PweElencoPrezzi>\n<PweVociComputo>\n";
    for (int i = 1; i <= bill_items; ++i) {
        // The remainder plus one stays within the IDs written above and goes round them in turn:
        // with 100 prices, item 1 takes price 2, item 99 price 100 and item 100 price 1.
        out += "<VCItem ID=\"" + std::to_string(i) + "\"><IDEP>" +
               std::to_string(i % price_items + 1) + "</IDEP><Quantita>0</Quantita><IDCat>" +
               std::to_string(i % 20 + 1) + "</IDCat><PweVCMisure>";
        // The item's own Quantita is 0, so its measures are found only in these lines. Line IDs
        // restart at 1 in each item, and the width is a sum, which a reader has to evaluate.
        for (int j = 1; j <= lines_per_item; ++j)
            out += "<RGItem ID=\"" + std::to_string(j) + "\"><Descrizione>piano terra, vano " +
                   std::to_string(j) +
                   "</Descrizione><PartiUguali>2</PartiUguali><Lunghezza>3,50</Lunghezza>"
                   "<Larghezza>1,20+0,30</Larghezza><HPeso>0,8</HPeso></RGItem>";
        out += "</PweVCMisure></VCItem>\n";
    }
    out += "</PweVociComputo>\n</PweMisurazioni>\n</PweDocumento>\n";
    return out;
}

// An XPWE price list of `items` priced items, every fifth with a three-component analysis on
// three resources, as estimating programs write them.
inline std::string generate_price_list(int items) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento>\n"
        "<TipoDocumento>0</TipoDocumento><PweDatiGenerali><PweDGCapitoliCategorie>"
        "<PweDGCapitoli>\n";
    for (int k = 1; k <= 20; ++k)
        out += "<DGCapitoliItem ID=\"" + std::to_string(k) + "\"><DesSintetica>Capitolo " +
               std::to_string(k) + "</DesSintetica></DGCapitoliItem>\n";
    out +=
        "</PweDGCapitoli></PweDGCapitoliCategorie></PweDatiGenerali>\n<PweMisurazioni>"
        "<PweElencoPrezzi>\n";
    // These IDs are repeated as literals in the analyses below, so both must change together. They
    // stay clear of the priced items' IDs as long as `items` is under 900000001.
    for (int r = 1; r <= 3; ++r)
        out += "<EPItem ID=\"" + std::to_string(900000000 + r) +
               "\"><TipoEP>1</TipoEP><DesEstesa>Risorsa " + std::to_string(r) +
               "</DesEstesa><UnMisura>h</UnMisura><Prezzo1>10</Prezzo1><IncMDO>100</IncMDO>"
               "</EPItem>\n";
    for (int i = 1; i <= items; ++i) {
        const std::string n = std::to_string(i);
        out += "<EPItem ID=\"" + n + "\"><TipoEP>0</TipoEP><Tariffa>B." + n +
               "</Tariffa><DesEstesa>Massetto in calcestruzzo alleggerito con argilla espansa, "
               "dato in opera per sottofondi di pavimenti, compresa la staggiatura, voce " +
               n + "</DesEstesa><DesRidotta>Massetto alleggerito " + n +
               "</DesRidotta><UnMisura>m²</UnMisura><Prezzo1>30</Prezzo1><IncMDO>35,5</IncMDO>"
               "<IDCap>" +
               std::to_string(i % 20 + 1) + "</IDCap>";
        // The three components, each quantity 1 at price 10, add up to the item's own price of 30.
        // With 2000 items, 400 carry an analysis; under 5, none does.
        if (i % 5 == 0)
            out +=
                "<PweEPAnalisi><PweEPAR><EPARItem><IDEP>900000001</IDEP><Qt>1</Qt></EPARItem>"
                "<EPARItem><IDEP>900000002</IDEP><Qt>1</Qt></EPARItem><EPARItem>"
                "<IDEP>900000003</IDEP><Qt>1</Qt></EPARItem></PweEPAR></PweEPAnalisi>";
        out += "</EPItem>\n";
    }
    out += "</PweElencoPrezzi>\n</PweMisurazioni>\n</PweDocumento>\n";
    return out;
}

}  // namespace bench
