/*
 * Checks the summary built from a list of imported price items and the JSON written from it. Items
 * go through build_import_preview, which counts them and keeps a limited sample, then append_json
 * adds the result to a string. The JSON is compared as whole text, so key order and the form of
 * absent values are part of what is checked.
 */
#include "foglio/anteprima_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/json.h"

namespace {

TEST(ImportPreview, CountsEveryItemAndSendsTheFirstFortyInOrder) {
    std::vector<VoceImportata> items;
    // Multiples of 3 from 0 to 42 are invalid, which makes 15 of the 45 and leaves 30 valid.
    for (int i = 0; i < 45; ++i) {
        VoceImportata v;
        v.codice = "C" + std::to_string(i);
        v.descrizione = "Voce";
        v.valid = i % 3 != 0;
        if (!v.valid) v.error = "prezzo mancante";
        items.push_back(v);
    }
    const ImportPreview p = build_import_preview(items);
    EXPECT_EQ(p.total, 45u);
    EXPECT_EQ(p.valid, 30u);
    EXPECT_EQ(p.invalid, 15u);
    ASSERT_EQ(p.sample.size(), 40u);
    // C0 is an invalid item, so the sample follows the input order without skipping the refused
    // ones.
    EXPECT_EQ(p.sample.front().codice, "C0");
    EXPECT_EQ(p.sample.back().codice, "C39");

    const ImportPreview empty = build_import_preview({});
    std::string out;
    append_json(out, empty);
    EXPECT_EQ(
        out,
        R"({"total":0,"valid":0,"invalid":0,"sample":[],)"
        R"("capitoliLetti":false,"riepilogo":{"codici":0,"codiciDistinti":0,"conManodopera":0,)"
        R"("capitoli":0,"fogli":1,"righeNascoste":0,"colonneNascoste":0},"segnali":[]})");
}

TEST(ImportPreview, WritesTheItemKeysInOrderWithNullForTheAbsent) {
    VoceImportata v;
    v.codice = "E.01";
    v.descrizione = "Scavo";
    v.um = "mc";
    v.prezzo = 12.5;
    // JSON has no NaN, so this must come out as null; the item is not counted under conManodopera
    // either, hence the manodoperaAssente signal.
    v.incidenza_mdo = std::nan("");
    v.tol = 3;
    ImportPreview p = build_import_preview({v});
    std::string out;
    append_json(out, p);
    EXPECT_EQ(
        out,
        R"({"total":1,"valid":1,"invalid":0,"sample":[{"codice":"E.01","descrizione":"Scavo",)"
        R"("um":"mc","prezzo":12.5,"capitolo":null,"incidenzaMdo":null,"introduzione":null,)"
        R"("tol":3,"valid":true,"error":null}],)"
        R"("capitoliLetti":false,"riepilogo":{"codici":1,"codiciDistinti":1,"conManodopera":0,)"
        R"("capitoli":0,"fogli":1,"righeNascoste":0,"colonneNascoste":0},"segnali":[{"chiave":"manodoperaAssente","conteggio":1,"esempi":[]}]})");
}

}  // namespace
