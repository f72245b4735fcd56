// The ledger of payments through the commands on a real database file: what the issued
// certificates paid stays paid whatever statement, bill or variant goes or comes, and every
// later figure (number, previous payments, advance, final account) reads it. Certificates are
// read back from their PDFs with pdftotext.
#include "conti/pagamenti.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "conti/dati_registro.h"
#include "db/transaction.h"
#include "ipc/rifiuti.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// Project "p", contract bill "c" with row "A": 100 × 100,00 (contract 10.000,00), advance 20 %.
void seed(Backend& b) {
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at, anticipazione_pct) VALUES "
        "('p','P','t','t',20);"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');"
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('A','c','A','Scavo','m3',100,100,0)");
}

std::string nuovo_sal(Backend& b, const std::string& computo, const std::string& qta) {
    const Json s = b.ok_json("create_sal", Json{{"computoId", computo}}.dump());
    const std::string id = s["id"];
    const std::string riga = b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + id +
                                          "' ORDER BY posizione LIMIT 1")
                                 .value();
    b.ok("update_sal_riga", R"({"id":")" + riga + R"(","qtaEseguita":)" + qta + "}");
    return id;
}

std::string emetti(Backend& b, const dbtest::TempDir& dir, const std::string& sal,
                   const std::string& nome) {
    const auto out = dir.path() / nome;
    b.ok("export_sal_pdf", Json{{"salId", sal}, {"outPath", out.string()}}.dump());
    return pdftest::text_of(out);
}

Json conto_finale(Backend& b, const std::string& computo) {
    const Json elenco = b.ok_json("list_sal", Json{{"computoId", computo}}.dump());
    return elenco.back()["contoFinale"];
}

// Advance + certificates + balance = the net works, to the cent.
void quadra(const Json& conto) {
    const double anticipo =
        conto["anticipazione"].is_null() ? 0.0 : conto["anticipazione"].get<double>();
    EXPECT_NEAR(anticipo + conto["acconti"].get<double>() + conto["saldo"].get<double>(),
                conto["ammontare"].get<double>(), 0.001)
        << conto.dump();
}

// SAL 1 at 30 (3.000,00): 2.985,00 − 600,00 recovered = 2.385,00. SAL 2 at the whole contract
// (10.000,00): 9.950,00 − 2.985,00 − 1.400,00 = 5.565,00. SAL 2 deleted once issued (asked
// first) and made again as SAL 3 with the same quantity asks 0,00, and the final account
// deducts both certificates: 10.000,00 = 2.000,00 + 2.385,00 + 5.565,00 + 50,00.
TEST(Pagamenti, ADeletedIssuedStatementStaysPaidAndNumbered) {
    Backend b;
    dbtest::TempDir dir;
    seed(b);
    const std::string s1 = nuovo_sal(b, "c", "30");
    const std::string t1 = emetti(b, dir, s1, "sal1.pdf");
    const std::string s2 = nuovo_sal(b, "c", "100");
    const std::string t2 = emetti(b, dir, s2, "sal2.pdf");
    EXPECT_TRUE(t2.contains("ACCONTO DA CORRISPONDERE 5.565,00")) << t2;
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM pagamenti_emessi WHERE contratto_id='c'"), 2);
    EXPECT_EQ(
        b.query_text("SELECT group_concat(acconto || '/' || recupero || '/' || maturato, ' ') "
                     "FROM (SELECT * FROM pagamenti_emessi ORDER BY sal_numero)"),
        "2385.0/600.0/3000.0 5565.0/1400.0/10000.0");
    // A reprint of an issued certificate asks what it asked; a second paper adds no payment.
    EXPECT_EQ(emetti(b, dir, s1, "sal1-bis.pdf"), t1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM pagamenti_emessi"), 2);

    // The deletion of an issued statement asks first, saying what stays.
    const std::string rifiuto = b.error("delete_sal", Json{{"id", s2}}.dump());
    EXPECT_TRUE(
        rifiuto.starts_with("errore: il SAL n. 2 ha il certificato di pagamento "
                            "«sal2.pdf», emesso il "))
        << rifiuto;
    EXPECT_TRUE(
        rifiuto.ends_with(": eliminandolo restano il certificato, il suo pagamento e il "
                          "suo numero. Conferma l'eliminazione per procedere"))
        << rifiuto;
    EXPECT_EQ(rifiuto_noto(rifiuto).value().chiave, "sal.err.eliminaEmesso");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal"), 2);
    EXPECT_EQ(b.ok("delete_sal", Json{{"id", s2}, {"conferma", true}}.dump()), "null");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM pagamenti_emessi"), 2);

    const Json prima = conto_finale(b, "c");  // closed on SAL 1, both certificates deducted
    EXPECT_EQ(prima["acconti"], 7950);
    quadra(prima);

    const std::string s3 = nuovo_sal(b, "c", "100");
    const Json elenco = b.ok_json("list_sal", R"({"computoId":"c"})");
    ASSERT_EQ(elenco.size(), 2u);
    EXPECT_EQ(elenco[1]["numero"], 3);
    EXPECT_EQ(elenco[1]["importoPrecedente"], 10000);
    EXPECT_EQ(elenco[1]["anticipazioneAllInizio"], 0);
    const std::string t3 = emetti(b, dir, s3, "sal3.pdf");
    EXPECT_TRUE(t3.contains("ACCONTO DA CORRISPONDERE 0,00")) << t3;
    EXPECT_TRUE(t3.contains("Acconti già corrisposti (al netto delle ritenute) - 9.950,00")) << t3;

    const Json conto = elenco[1]["contoFinale"];
    EXPECT_EQ(conto["ammontare"], 10000);
    EXPECT_EQ(conto["anticipazione"], 2000);
    EXPECT_EQ(conto["acconti"], 7950);
    EXPECT_EQ(conto["daRecuperare"], 0);
    EXPECT_EQ(conto["saldo"], 50);
    quadra(conto);
    std::vector<int> numeri;
    for (const Json& c : conto["certificati"]) numeri.push_back(c["numero"]);
    EXPECT_EQ(numeri, (std::vector<int>{1, 2}));
    const auto cf = dir.path() / "conto.pdf";
    b.ok("export_conto_finale_pdf", Json{{"computoId", "c"}, {"outPath", cf.string()}}.dump());
    const std::string carta = pdftest::text_of(cf);
    EXPECT_TRUE(carta.contains("SAL n. 2 (sal2.pdf, emesso il ")) << carta;
    EXPECT_TRUE(carta.contains("(rata di saldo) 50,00")) << carta;
    const Json re =
        b.ok_json("create_certificato", R"({"projectId":"p","tipo":"regolare_esecuzione"})");
    EXPECT_EQ(re["rataSaldo"], 50);

    // The next statement follows the highest number issued even with every statement gone.
    b.ok("delete_sal", Json{{"id", s3}, {"conferma", true}}.dump());
    b.ok("delete_sal", Json{{"id", s1}, {"conferma", true}}.dump());
    EXPECT_EQ(b.ok_json("create_sal", R"({"computoId":"c"})")["numero"], 4);
}

// A safety copy taken before SAL 2's certificate, restored: SAL 2 is gone from the statements but
// not from the ledger, so its number stays taken and its payment deducted. The same quantity
// made again as SAL 3 asks 0,00, and the final account adds up to the net works.
TEST(Pagamenti, ARestoreFromBeforeACertificateKeepsItsPayment) {
    Backend b;
    dbtest::TempDir dir;
    seed(b);
    emetti(b, dir, nuovo_sal(b, "c", "30"), "sal1.pdf");
    const Json copia =
        b.ok_json("copia_sicurezza_in", Json{{"cartella", (dir.path() / "copie").string()}}.dump());
    emetti(b, dir, nuovo_sal(b, "c", "100"), "sal2.pdf");
    b.ok("ripristina_copia_sicurezza", Json{{"percorso", copia["file"]}}.dump());
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM pagamenti_emessi"), 2);

    const std::string s3 = nuovo_sal(b, "c", "100");
    const Json elenco = b.ok_json("list_sal", R"({"computoId":"c"})");
    ASSERT_EQ(elenco.size(), 2u);
    EXPECT_EQ(elenco[1]["numero"], 3);
    const std::string t3 = emetti(b, dir, s3, "sal3.pdf");
    EXPECT_TRUE(t3.contains("ACCONTO DA CORRISPONDERE 0,00")) << t3;
    const Json conto = b.ok_json("list_sal", R"({"computoId":"c"})")[1]["contoFinale"];
    EXPECT_EQ(conto["acconti"], 7950);
    EXPECT_EQ(conto["saldo"], 50);
    quadra(conto);
}

// A file from before the ledger: its issued certificates get the rows they printed when it is
// opened, and their reprints stay text for text.
TEST(Pagamenti, AnOlderFileGetsItsLedgerFromItsCertificates) {
    Backend b;
    dbtest::TempDir dir;
    seed(b);
    const std::string s1 = nuovo_sal(b, "c", "30");
    emetti(b, dir, s1, "sal1.pdf");
    const std::string s2 = nuovo_sal(b, "c", "100");
    const std::string t2 = emetti(b, dir, s2, "sal2.pdf");
    const std::string righe =
        "SELECT group_concat(sal_numero || ':' || nome_file || ':' || maturato || ':' || netto || "
        "':' || precedente || ':' || acconti_precedenti || ':' || anticipazione || ':' || recupero "
        "|| ':' || recuperato || ':' || residuo || ':' || acconto, ' ') FROM (SELECT * FROM "
        "pagamenti_emessi ORDER BY sal_numero)";
    const std::string registrate = b.query_text(righe).value();
    b.exec("DELETE FROM pagamenti_emessi");
    {
        DbLock lock(*b.app.db);
        ASSERT_TRUE(annota_pagamenti_mancanti(lock.conn()));
        ASSERT_TRUE(annota_pagamenti_mancanti(lock.conn()));  // once only
    }
    EXPECT_EQ(b.query_text(righe).value(), registrate);
    EXPECT_EQ(emetti(b, dir, s2, "sal2-bis.pdf"), t2);
}

// One line of variants: a second variant of a bill is refused naming the first; the variant
// takes the subcontract shares of its rows on, so the quota is printed across it.
TEST(Pagamenti, OneLineOfVariantsCarryingTheSubcontractOn) {
    Backend b;
    dbtest::TempDir dir;
    seed(b);
    b.exec(
        "INSERT INTO subappalti (id, project_id, subappaltatore, piccola_impresa, inadempimento, "
        "su_richiesta, posizione) VALUES ('s','p','Micro srl',1,0,0,0);"
        "INSERT INTO subappalto_voci (id, subappalto_id, riga_id, quota_pct) VALUES "
        "('v','s','A',10)");
    const std::string s1 = nuovo_sal(b, "c", "30");
    emetti(b, dir, s1, "sal1.pdf");
    const Json v = b.ok_json("duplicate_computo", R"({"id":"c","variante":true})");
    const std::string vid = v["id"];
    const std::string rifiuto = b.error("duplicate_computo", R"({"id":"c","variante":true})");
    EXPECT_EQ(rifiuto,
              "errore: questo computo ha già la perizia di variante «Opere (perizia di variante)»: "
              "fai la nuova variante da quella, l'ultima");
    EXPECT_EQ(rifiuto_noto(rifiuto).value().chiave, "comp.err.varianteEsistente");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi"), 2);
    // The variant of the variant is the line going on.
    const Json vv = b.ok_json("duplicate_computo", Json{{"id", vid}, {"variante", true}}.dump());
    b.ok("delete_computo", Json{{"id", vv["id"]}}.dump());

    const std::string s2 = nuovo_sal(b, vid, "50");
    const Json quote = b.ok_json("quote_subappaltatori_sal", Json{{"salId", s2}}.dump());
    ASSERT_EQ(quote.size(), 1u);
    EXPECT_EQ(quote[0]["subappaltatore"], "Micro srl");
    EXPECT_EQ(quote[0]["importo"], 500);  // 10 % of 50 × 100,00
    const std::string t2 = emetti(b, dir, s2, "sal2.pdf");
    EXPECT_TRUE(t2.contains("Micro srl")) << t2;
    EXPECT_EQ(b.query_text("SELECT contratto_id FROM pagamenti_emessi WHERE sal_numero=2"), "c");

    // The variant's issued statement deleted, then the variant: the contract bill goes on
    // after the highest number issued, with both payments deducted.
    b.ok("delete_sal", Json{{"id", s2}, {"conferma", true}}.dump());
    b.ok("delete_computo", Json{{"id", vid}}.dump());
    const Json s3 = b.ok_json("create_sal", R"({"computoId":"c"})");
    EXPECT_EQ(s3["numero"], 3);
    EXPECT_EQ(s3["importoPrecedente"], 5000);
    quadra(conto_finale(b, "c"));
}

// A second bill of a project whose contract was paid an advance grants none: its certificates
// recover nothing and its final account deducts no advance.
// A second bill joins the contract: outside it, it gets no statement; marked as the contract's,
// its statement is the contract's next one over both bills, and the advance the first
// certificate granted is recovered on, never granted again. SAL 2: 3.000,00 + 1.000,00 of the
// new bill = 4.000,00, retention 20,00, less 2.985,00 paid and 200,00 recovered = 795,00.
TEST(Pagamenti, ASecondBillJoinsTheContractAndGetsNoSecondAdvance) {
    Backend b;
    dbtest::TempDir dir;
    seed(b);
    emetti(b, dir, nuovo_sal(b, "c", "30"), "sal1.pdf");
    b.exec(
        "INSERT INTO computi (id, project_id, titolo) VALUES ('n','p','Altro');"
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('B','n','B','Muro','m2',100,10,0)");
    const auto noto = rifiuto_noto(b.error("create_sal", R"({"computoId":"n"})"));
    ASSERT_TRUE(noto);
    EXPECT_EQ(noto->chiave, "sal.err.fuoriContratto");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal"), 1);
    b.ok("update_computo", R"({"id":"n","input":{"titolo":"Altro","contratto":true}})");
    const Json s = b.ok_json("create_sal", R"({"computoId":"n"})");
    EXPECT_EQ(s["numero"], 2);
    b.ok("update_sal_riga", R"({"id":")" +
                                b.query_text("SELECT id FROM sal_righe WHERE sal_id='" +
                                             s["id"].get<std::string>() + "' AND riga_id='B'")
                                    .value() +
                                R"(","qtaEseguita":10})");
    const std::string t = emetti(b, dir, s["id"], "sal2.pdf");
    EXPECT_TRUE(t.contains("Acconti già corrisposti (al netto delle ritenute) - 2.985,00")) << t;
    EXPECT_TRUE(t.contains("ACCONTO DA CORRISPONDERE 795,00")) << t;
    for (const char* computo : {"n", "c"}) {
        const Json conto = conto_finale(b, computo);
        EXPECT_EQ(conto["anticipazione"], 2000) << conto.dump();
        EXPECT_EQ(conto["ammontare"], 4000) << conto.dump();
        EXPECT_EQ(conto["acconti"], 3180) << conto.dump();
        quadra(conto);
    }
    // A bill holding statements stays in the contract.
    EXPECT_EQ(rifiuto_noto(b.error("update_computo",
                                   R"({"id":"n","input":{"titolo":"Altro","contratto":false}})"))
                  .value()
                  .chiave,
              "comp.err.contrattoConSal");
}

}  // namespace
