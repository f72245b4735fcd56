// The index of the final bundles on SQL fixtures, and the four bundle documents through the
// command table, each file read back by independent readers (qpdf, pdftotext, pdfinfo,
// python-docx).
#include "conti/fascicolo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "db/db.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// Project "p" with the bill "c" "Opere edili"; everything else is added by each test in SQL.
struct FascicoloFixture {
    // The real backend, with its own database. Each test builds a new fixture, so rows and
    // registered documents never carry over from one test to the next.
    Backend b;
    // Holds the exported files, apart from the backend's own directory.
    dbtest::TempDir dir;

    // Only the project and its bill are inserted, and the other columns keep their defaults. Tests
    // on an empty project count on there being no acts, attachments, statements or lists here.
    FascicoloFixture() {
        b.exec(
            "INSERT INTO projects (id, name, client, created_at, updated_at) "
            "VALUES ('p','Scuola','Comune','t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere edili');");
    }

    // Builds the index from the database as it stands now, holding the lock only for this call, so
    // rows changed by a later `b.exec` show up only in a new call. A failed build is reported as a
    // test failure and gives an empty `Fascicolo`, so the caller never dereferences an error.
    Fascicolo indice(TipoFascicolo tipo, const std::string& computo = "c") {
        DbLock lock(*b.app.db);
        Result<Fascicolo> f = build_indice_fascicolo(lock.conn(), computo, tipo);
        EXPECT_TRUE(f) << (f ? "" : f.error().cause);
        return f ? *f : Fascicolo{};
    }

    // An empty `data` is stored as NULL, not as an empty string, since the index treats an undated
    // act differently. The texts are pasted into the statement as they are, so they must not
    // contain an apostrophe.
    void atto(const std::string& id, const std::string& tipo, const std::string& data,
              const std::string& oggetto, const std::string& corpo = "", int pos = 0) {
        b.exec(
            "INSERT INTO dl_atti (id, project_id, tipo, data, oggetto, corpo, posizione) "
            "VALUES ('" +
            id + "','p','" + tipo + "'," + (data.empty() ? "NULL" : "'" + data + "'") + ",'" +
            oggetto + "','" + corpo + "'," + std::to_string(pos) + ")");
    }

    // `id` is stored as the name too, and the index shows the name as the document's object, so
    // tests look attachments up by the id they passed. `voce` is the letter of the final account,
    // even when the tester's bundle is the one being built.
    void allegato(const std::string& id, const std::string& voce, const std::string& categoria,
                  const std::string& note = "", int pos = 0) {
        b.exec(
            "INSERT INTO allegati (id, project_id, nome, file, categoria, note, posizione, "
            "created_at, voce) VALUES ('" +
            id + "','p','" + id + "','f','" + categoria + "','" + note + "'," +
            std::to_string(pos) + ",'t','" + voce + "')");
    }

    // A statement of bill "c" with one row worth `importo` (quantity 1).
    void sal(int numero, const std::string& data, double importo) {
        // The ids derive from the number: statement 2 is "s2" and its row "rs2". A number can
        // therefore be used once per fixture. An empty `data` becomes NULL, and `std::to_string`
        // writes 1234.5 as 1234.500000, which SQL reads as the same amount.
        const std::string id = "s" + std::to_string(numero);
        b.exec("INSERT INTO sal (id, computo_id, numero, data, created_at) VALUES ('" + id +
               "','c'," + std::to_string(numero) + "," +
               (data.empty() ? "NULL" : "'" + data + "'") +
               ",'t'); INSERT INTO sal_righe (id, sal_id, descrizione, prezzo, qta_eseguita) "
               "VALUES ('r" +
               id + "','" + id + "','Scavo'," + std::to_string(importo) + ",1)");
    }

    // Runs the export on bill "c" through the command table and returns the path written, ready
    // for the readers. The format and the bundle depend on the command alone; `nome` only names
    // the file, and it is also the name the register of issued documents records.
    std::filesystem::path esporta(const std::string& comando, const std::string& nome) {
        const std::filesystem::path out = dir / nome;
        b.ok(comando, Json{{"computoId", "c"}, {"outPath", out.string()}}.dump());
        return out;
    }
};

// The result refers into `f`, so the index must be kept in a variable for as long as the item is
// used.
const VoceFascicolo& voce_lettera(const Fascicolo& f, const std::string& lettera) {
    for (const VoceFascicolo& v : f.voci)
        if (v.lettera == lettera) return v;
    // A static empty item gives the function something valid to refer to when the letter is
    // absent. `ADD_FAILURE` marks the test as failed but lets it run on.
    static const VoceFascicolo none;
    ADD_FAILURE() << "no item " << lettera;
    return none;
}

// The letters whose lists hold a document with this object ("" when none does).
std::string lettere_di(const Fascicolo& f, const std::string& oggetto) {
    // One letter is added per matching document, so a document filed twice under a gives "aa" and
    // one filed under a and d gives "ad". Comparing with a single letter thus also proves that it
    // was filed only once.
    std::string out;
    for (const VoceFascicolo& v : f.voci)
        for (const DocumentoFascicolo& d : v.documenti)
            if (d.oggetto == oggetto) out += v.lettera;
    return out;
}

// Valid for the final account, where the summary opens letter f; in the tester's bundle it opens
// letter e. The result refers into `f`, so from a temporary index a field must be copied within
// the same expression.
const DocumentoFascicolo& sintesi(const Fascicolo& f) {
    const VoceFascicolo& v = voce_lettera(f, "f");
    EXPECT_FALSE(v.documenti.empty());
    return v.documenti.front();
}

TEST(FascicoloIndice, ActsAndAttachmentsAreFiledByKindAndLetterInBothBundles) {
    struct Caso {
        // The kind as stored in `dl_atti.tipo`.
        const char* tipo;
        const char* conto_finale;  // "" when not listed
        // Has a letter for every row of the table, which lets the loop below check titles through
        // the tester's bundle.
        const char* collaudo;
        // A kind with no label of its own is shown under its stored code, as with
        // "atto_aggiuntivo".
        const char* titolo;
    };
    // Five kinds are left out of the final account and reach only the tester's bundle. Unknown
    // kinds are not dropped: they go to n and e under their code. "Ordine_servizio" shows that the
    // match is case-sensitive, since the capital sends it to n instead of the e that
    // "ordine_servizio" gets.
    const Caso atti[] = {
        {"verbale_consegna", "a", "d", "Verbale di consegna dei lavori"},
        {"consegna_mezzi", "b", "d", "Consegna o riconsegna di mezzi d'opera, aree o cave"},
        {"perizia_variante", "c", "b", "Perizia di variante"},
        {"nuovi_prezzi", "d", "b", "Verbale di concordamento di nuovi prezzi"},
        {"atto_sottomissione", "d", "b", "atto_sottomissione"},
        {"atto_aggiuntivo", "d", "b", "atto_aggiuntivo"},
        {"ordine_servizio", "e", "e", "Ordine di servizio"},
        {"riserva", "f", "o", "Riserva iscritta dall'esecutore"},
        {"accordo_bonario", "f", "o", "Transazione o accordo bonario"},
        {"sospensione", "g", "f", "Verbale di sospensione dei lavori"},
        {"ripresa", "g", "f", "Verbale di ripresa dei lavori"},
        {"sinistro", "h", "e", "Sinistro o danno a persone, animali o cose"},
        {"verbale_accertamento", "i", "i", "Processo verbale di accertamento o di prova"},
        {"proroga", "l", "e", "Richiesta di proroga e determinazione del RUP"},
        {"relazione_risoluzione", "", "e", "relazione_risoluzione"},
        {"rup_avviso_creditori", "", "m", "rup_avviso_creditori"},
        {"rup_relazione_conto_finale", "", "n", "rup_relazione_conto_finale"},
        {"rup_riservata", "", "o", "rup_riservata"},
        {"rup_nomina", "", "e", "rup_nomina"},
        {"verbale", "n", "e", "Verbale"},
        {"comunicazione", "n", "e", "Comunicazione"},
        {"dichiarazione_collaudo", "n", "e",
         "Dichiarazione sull'esito delle prescrizioni dell'organo di collaudo"},
        {"giornale", "n", "e", "Giornale dei lavori"},
        {"Ordine_servizio", "n", "e", "Ordine_servizio"},
        {"altro_atto", "n", "e", "altro_atto"},
    };
    // All acts and attachments go into one project, so a wrong rule for one kind would show up as
    // a document under another's letter.
    FascicoloFixture fx;
    for (std::size_t i = 0; i < std::size(atti); ++i)
        fx.atto("a" + std::to_string(i), atti[i].tipo, "2024-03-" + std::to_string(10 + i),
                std::string("atto ") + atti[i].tipo);
    // Attachments: the twelve letters, then texts that are none of them.
    const std::pair<const char*, const char*> allegati[] = {
        {"a", "d"}, {"b", "d"}, {"c", "b"}, {"d", "b"}, {"e", "e"}, {"f", "o"},
        {"g", "f"}, {"h", "e"}, {"i", "i"}, {"l", "e"}, {"m", "h"}, {"n", "e"},
        {"A", ""},  {"j", ""},  {"k", ""},  {" a", ""}};
    // The second value of each pair is the letter expected in the tester's bundle, or "" when the
    // attachment must not be listed at all. "A" and " a" show that letters are neither lowered nor
    // trimmed. Letter c gets a category of blanks only, for the title check further down.
    for (const auto& [lettera, collaudo] : allegati)
        fx.allegato(std::string("all ") + lettera, lettera,
                    lettera == std::string("c") ? "  " : "Perizia");

    // Both bundles are built from the same rows, so any difference between them comes from the
    // filing rules alone.
    const Fascicolo cf = fx.indice(TipoFascicolo::ContoFinale);
    const Fascicolo col = fx.indice(TipoFascicolo::Collaudo);
    // Each act is found by its object, "atto " plus its kind, which no other row shares.
    for (const Caso& c : atti) {
        const std::string oggetto = std::string("atto ") + c.tipo;
        EXPECT_EQ(lettere_di(cf, oggetto), c.conto_finale) << c.tipo;
        EXPECT_EQ(lettere_di(col, oggetto), c.collaudo) << c.tipo;
        for (const VoceFascicolo& v : col.voci)
            for (const DocumentoFascicolo& d : v.documenti)
                if (d.oggetto == oggetto) {
                    // Checked on the tester's index because every act appears there, including the
                    // five that the final account leaves out.
                    EXPECT_EQ(d.titolo, c.titolo);
                    EXPECT_EQ(d.fonte, "Atto di direzione lavori");
                    EXPECT_FALSE(d.esterno);
                }
    }
    // In the final account a valid attachment stays under its own letter, while the tester's
    // bundle translates it: m becomes h, and f becomes o. An invalid letter gives "" in both, so
    // the attachment is listed nowhere rather than under a default letter.
    for (const auto& [lettera, collaudo] : allegati) {
        const std::string oggetto = std::string("all ") + lettera;
        const bool valida = collaudo[0] != '\0';
        EXPECT_EQ(lettere_di(cf, oggetto), valida ? lettera : "") << lettera;
        EXPECT_EQ(lettere_di(col, oggetto), collaudo) << lettera;
    }
    // The attachment with a blank category is a "Documento", the others keep theirs; attachments
    // come after the acts of their letter.
    const VoceFascicolo& c = voce_lettera(cf, "c");
    // Stops the test here if the count is wrong, because the next lines index both documents.
    ASSERT_EQ(c.documenti.size(), 2u);
    EXPECT_EQ(c.documenti[0].oggetto, "atto perizia_variante");
    EXPECT_EQ(c.documenti[1].titolo, "Documento");
    EXPECT_TRUE(c.documenti[1].esterno);
    EXPECT_EQ(c.documenti[1].fonte, "Allegato del progetto");
    // Letter a holds the delivery act and then the attachment, so the last one must carry the
    // attachment's category.
    EXPECT_EQ(voce_lettera(cf, "a").documenti.back().titolo, "Perizia");
    // Items the works director does not produce hold nothing and carry the suffix.
    for (const char* l : {"a", "c", "l", "p", "q"})
        EXPECT_TRUE(voce_lettera(col, l).documenti.empty()) << l;
    EXPECT_EQ(voce_lettera(col, "a").titolo,
              "Copia conforme del contratto d'appalto e dei documenti allegati, con il "
              "provvedimento di approvazione del progetto \u2014 da fornire a cura della stazione "
              "appaltante, dell'esecutore o del fornitore");
    // Letter b is produced by the works director, so its title ends without the suffix that a
    // carries.
    EXPECT_EQ(voce_lettera(col, "b").titolo,
              "Perizie di variante e suppletive, con le approvazioni intervenute e copia degli "
              "atti di sottomissione o aggiuntivi");
}

// Items stay in the index even when nothing is filed under them, because the printed index lists
// the whole set of expected documents. The summary is the only document made without any record
// behind it.
TEST(FascicoloIndice, AnEmptyProjectHoldsOnlyTheSummary) {
    FascicoloFixture fx;
    const Fascicolo cf = fx.indice(TipoFascicolo::ContoFinale);
    ASSERT_EQ(cf.voci.size(), 12u);
    std::string lettere;
    for (const VoceFascicolo& v : cf.voci) {
        lettere += v.lettera;
        // Letter m is empty too: a bill without accounting does not bring its measures or its
        // register into the bundle.
        EXPECT_EQ(v.documenti.size(), v.lettera == "f" ? 1u : 0u) << v.lettera;
    }
    // The letters skip j and k, as the Italian alphabet does, which is why those two are refused
    // for attachments.
    EXPECT_EQ(lettere, "abcdefghilmn");
    const DocumentoFascicolo& s = sintesi(cf);
    EXPECT_EQ(s.fonte, "Tarvomelin");
    EXPECT_EQ(s.titolo, "Sintesi dell'andamento e dello sviluppo dei lavori");
    EXPECT_EQ(s.oggetto, "Opere edili");
    // Missing suspensions and reserves are stated in words, while delivery, completion and
    // statements leave no line when there is nothing to say.
    EXPECT_EQ(s.descrizione,
              "Non risultano sospensioni dei lavori.\nL'esecutore non ha iscritto riserve.");
    // The closing date comes from the last statement, and there is none here.
    EXPECT_FALSE(cf.data_chiusura);
    EXPECT_EQ(cf.progetto_nome, "Scuola");
    EXPECT_EQ(cf.computo_titolo, "Opere edili");

    const Fascicolo col = fx.indice(TipoFascicolo::Collaudo);
    // Nine letters from a to i, then l to q without j and k, make fifteen.
    ASSERT_EQ(col.voci.size(), 15u);
    for (const VoceFascicolo& v : col.voci)
        EXPECT_EQ(v.documenti.size(), v.lettera == "e" ? 1u : 0u) << v.lettera;
    // Both bundles carry the same summary text, under f in one and e in the other.
    EXPECT_EQ(voce_lettera(col, "e").documenti[0].descrizione, s.descrizione);
}

TEST(FascicoloIndice, SummaryLinesFollowTheActsCertificatesAndStatements) {
    struct Caso {
        const char* nome;
        const char* sql;  // with 'p' and 'c' of the fixture
        // A piece the summary must contain, not the whole of it. Pieces that run across a line
        // feed also fix which line follows which. An empty string asks instead that no delivery
        // line be present.
        const char* attesa;
    };
    // Suspensions are counted by their own acts, so the resumption adds nothing to the 2.
    // Completion follows the certificate dated 02/06, giving 31/05/2024; the later certificate of
    // another kind, with its own completion date, is ignored. An undated first delivery act
    // removes the line instead of yielding to the second act's date. The amount is that of the
    // last statement alone, 1234.5 × 1000 = 1.234.500,00, not the sum of the three, and its
    // missing date does not exclude it.
    const Caso casi[] = {
        {"two suspensions, one resumption",
         "INSERT INTO dl_atti (id,project_id,tipo,data) VALUES "
         "('1','p','sospensione','2024-01-10'),"
         "('2','p','ripresa','2024-02-10'),('3','p','sospensione','2024-03-10');",
         "Risultano 2 sospensioni dei lavori, con i relativi verbali di ripresa.\n"},
        {"one suspension",
         "INSERT INTO dl_atti (id,project_id,tipo) VALUES ('1','p','sospensione');",
         "Risulta una sospensione dei lavori, con il relativo verbale di ripresa.\n"},
        {"one reserve", "INSERT INTO dl_atti (id,project_id,tipo) VALUES ('1','p','riserva');",
         "L'esecutore ha iscritto 1 riserve: per quelle non ancora definite il direttore dei "
         "lavori "
         "redige la relazione riservata prevista dall'articolo 12, comma 5, lettera f)."},
        {"two settlements",
         "INSERT INTO dl_atti (id,project_id,tipo) VALUES ('1','p','accordo_bonario'),"
         "('2','p','accordo_bonario');",
         "riserve.\nSono intervenute 2 definizioni in via bonaria o transattiva, documentate negli "
         "atti."},
        {"delivery and completion",
         "INSERT INTO dl_atti (id,project_id,tipo,data) VALUES "
         "('1','p','verbale_consegna','2024-03-05'),('2','p','verbale_consegna','2024-04-01');"
         "INSERT INTO certificati (id,project_id,tipo,data,data_ultimazione,created_at) VALUES "
         "('c1','p','ultimazione','2024-05-02','2024-04-30','t'),"
         "('c2','p','ultimazione','2024-06-02','2024-05-31','t'),"
         "('c3','p','regolare_esecuzione','2024-07-01','2024-01-01','t');",
         "Lavori consegnati il 05/03/2024.\nUltimazione accertata il 31/05/2024.\nNon risultano"},
        {"the first delivery act has no date",
         "INSERT INTO dl_atti (id,project_id,tipo,data) VALUES "
         "('1','p','verbale_consegna',NULL),('2','p','verbale_consegna','2024-04-01');",
         "\0"},
        {"statements",
         "INSERT INTO sal (id,computo_id,numero,data,created_at) VALUES "
         "('s1','c',1,'2024-03-31','t'),('s2','c',2,'2024-06-30','t'),('s3','c',3,NULL,'t');"
         "INSERT INTO sal_righe (id,sal_id,descrizione,prezzo,qta_eseguita) VALUES "
         "('r1','s1','x',1.235,2.5),('r2','s2','x',1000,2.5),('r3','s3','x',1234.5,1000);",
         "Stati di avanzamento emessi: 3. Importo progressivo dei lavori: € 1.234.500,00.\n"
         "Non risultano"},
    };
    for (const Caso& c : casi) {
        // A new database per case, since the cases reuse ids such as '1' and 'c1'.
        FascicoloFixture fx;
        fx.b.exec(c.sql);
        // Copied into a string because the index is a temporary that ends with this statement.
        const std::string d = sintesi(fx.indice(TipoFascicolo::ContoFinale)).descrizione;
        if (c.attesa[0] == '\0')
            EXPECT_EQ(d.find("Lavori consegnati"), std::string::npos) << c.nome << "\n" << d;
        else
            EXPECT_NE(d.find(c.attesa), std::string::npos) << c.nome << "\n" << d;
    }
}

TEST(FascicoloIndice, ReservesCertificatesStatementsListsAndDiaryAreFiledInOrder) {
    FascicoloFixture fx;
    fx.atto("r", "riserva", "2024-02-01", "Maggiori oneri");
    fx.allegato("Contabilità cartacea", "m", "Registro");
    // The notes carry blanks and a line feed at their ends to show that they are trimmed. The
    // diary days go in out of date order, so the period printed for them cannot come from the
    // order of insertion.
    fx.b.exec(
        "INSERT INTO certificati (id,project_id,tipo,data,data_ultimazione,note,created_at) VALUES "
        "('c1','p','ultimazione',NULL,NULL,'','t'),"
        "('c2','p','ultimazione','2024-06-02','2024-05-31','  con riserva  ','t'),"
        "('c3','p','regolare_esecuzione','2024-07-01',NULL,'  Lavori regolari \n','t');"
        "INSERT INTO liste_settimanali (id,project_id,data_inizio,created_at) VALUES "
        "('w1','p','2024-01-01','t'),('w2','p','2024-01-08','t');"
        "INSERT INTO liste_economia (id,project_id,titolo) VALUES ('e1','p','E');"
        "INSERT INTO giornale_giorni (id,project_id,data,created_at) VALUES "
        "('g1','p','2024-03-02','t'),('g2','p','2024-03-01','t'),('g3','p','2024-03-09','t');");
    fx.sal(1, "2024-03-31", 1000);
    // Undated on purpose: as the last statement it must leave the bundle without a closing date
    // until the update further down.
    fx.sal(2, "", 1234.5);

    const Fascicolo cf = fx.indice(TipoFascicolo::ContoFinale);
    // The reserve comes after the summary.
    const VoceFascicolo& f = voce_lettera(cf, "f");
    ASSERT_EQ(f.documenti.size(), 2u);
    EXPECT_EQ(f.documenti[0].fonte, "Tarvomelin");
    EXPECT_EQ(f.documenti[1].titolo, "Riserva iscritta dall'esecutore");
    // Certificates: the undated one first, its completion a blank to write on.
    const VoceFascicolo& g = voce_lettera(cf, "g");
    ASSERT_EQ(g.documenti.size(), 2u);
    EXPECT_EQ(g.documenti[0].titolo, "Certificato di ultimazione dei lavori");
    EXPECT_EQ(g.documenti[0].descrizione, "Ultimazione dei lavori accertata il ____________.");
    EXPECT_EQ(g.documenti[1].descrizione,
              "Ultimazione dei lavori accertata il 31/05/2024.\ncon riserva");
    // The document's date is the day the certificate was issued; the completion date appears only
    // in the description.
    EXPECT_EQ(g.documenti[1].data, "2024-06-02");
    // The accounting letter: the attachment, the book, the register, the statements, the lists.
    const VoceFascicolo& m = voce_lettera(cf, "m");
    // Title and object are joined so that one comparison checks the content, the order and the
    // count of the whole letter. Statement 2 shows 1.234,50 and not 2.234,50: each statement's
    // rows already hold the progressive quantities, so earlier statements are not added in. Weekly
    // and economy lists are one document each, with a count in the object.
    std::vector<std::string> titoli;
    for (const DocumentoFascicolo& d : m.documenti) titoli.push_back(d.titolo + " | " + d.oggetto);
    EXPECT_EQ(titoli, (std::vector<std::string>{
                          "Registro | Contabilità cartacea",
                          "Misure del computo di progetto | Computo «Opere edili»",
                          "Registro di contabilità | Registro del computo «Opere edili»",
                          "Stato di avanzamento n. 1 | Importo progressivo € 1.000,00",
                          "Stato di avanzamento n. 2 | Importo progressivo € 1.234,50",
                          "Liste settimanali | 2 liste di operai, noli e provviste (art. 12 c. 3)",
                          "Liste in economia | 1 liste di lavori in economia"}));
    // The application's own accounting books are only pointed to, so the description tells the
    // reader to print them and add them.
    EXPECT_EQ(m.documenti[1].descrizione,
              "Documento prodotto da Tarvomelin dalla scheda Elaborati: va stampato e unito al "
              "fascicolo.");
    EXPECT_EQ(m.documenti[3].data, "2024-03-31");
    EXPECT_FALSE(m.documenti[4].data);
    // The last statement has no date: no closing date.
    EXPECT_FALSE(cf.data_chiusura);

    // Letter n: the certificate of proper execution, then the diary.
    const VoceFascicolo& n = voce_lettera(cf, "n");
    ASSERT_EQ(n.documenti.size(), 2u);
    EXPECT_EQ(n.documenti[0].titolo, "Certificato di regolare esecuzione");
    EXPECT_EQ(n.documenti[0].descrizione, "Lavori regolari");
    EXPECT_EQ(n.documenti[1].fonte, "Direzione lavori");
    // The period runs from the earliest to the latest day, although 02/03 was inserted first.
    EXPECT_EQ(n.documenti[1].oggetto, "3 giornate annotate, dal 01/03/2024 al 09/03/2024");
    // The summary's completion date is that of the certificate issued last.
    EXPECT_NE(sintesi(cf).descrizione.find("Ultimazione accertata il 31/05/2024."),
              std::string::npos);

    // The same records, filed by the tester's letters. The final account held 2 + 2 + 7 + 2 = 13
    // documents under f, g, m and n; here 1 + 2 + 7 + 1 + 2 under o, g, h, m and e give the same
    // 13, so none is lost or repeated.
    const Fascicolo col = fx.indice(TipoFascicolo::Collaudo);
    EXPECT_EQ(voce_lettera(col, "o").documenti.size(), 1u);
    EXPECT_EQ(voce_lettera(col, "g").documenti.size(), 2u);
    EXPECT_EQ(voce_lettera(col, "h").documenti.size(), 7u);
    EXPECT_EQ(voce_lettera(col, "m").documenti.size(), 1u);
    const VoceFascicolo& e = voce_lettera(col, "e");
    ASSERT_EQ(e.documenti.size(), 2u);
    EXPECT_EQ(e.documenti[0].fonte, "Tarvomelin");
    EXPECT_EQ(e.documenti[1].titolo, "Giornale dei lavori");

    // With the last statement dated, the bundle closes on its date.
    fx.b.exec("UPDATE sal SET data='2024-06-30' WHERE numero=2");
    // The date appears only now: while statement 2 was undated, the index did not fall back on the
    // 31/03/2024 of statement 1.
    EXPECT_EQ(fx.indice(TipoFascicolo::ContoFinale).data_chiusura, "2024-06-30");
    // Once the bill's book holds a line, the book of the works comes before the estimate's.
    fx.b.exec(
        "INSERT INTO righe_computo (id, computo_id, descrizione) VALUES ('rc','c','Muratura');"
        "INSERT INTO libretto_misure (id, riga_id, data, quantita_diretta, numero, created_at) "
        "VALUES ('l','rc','2024-03-10',1,1,'t');");
    // Kept in a variable because `con_libro` refers into it.
    const Fascicolo cf_libro = fx.indice(TipoFascicolo::ContoFinale);
    const VoceFascicolo& con_libro = voce_lettera(cf_libro, "m");
    ASSERT_GE(con_libro.documenti.size(), 3u);
    // The attachment still holds position 0, so the book of the works enters at 1 and moves the
    // estimate's measures to 2.
    EXPECT_EQ(con_libro.documenti[1].titolo + " | " + con_libro.documenti[1].oggetto,
              "Libretto delle misure dei lavori | Libretto del computo «Opere edili»");
    EXPECT_EQ(con_libro.documenti[2].titolo, "Misure del computo di progetto");
}

// The two tables behave differently on an unknown letter: validation returns nothing, while the
// translation falls back on e. An attachment's letter must therefore be validated before it is
// translated, or a wrong one would be filed under e.
TEST(FascicoloIndice, LetterTablesOfAttachments) {
    EXPECT_EQ(voce_allegato_valida("m"), "m");
    EXPECT_FALSE(voce_allegato_valida("M"));
    EXPECT_FALSE(voce_allegato_valida("j"));
    EXPECT_FALSE(voce_allegato_valida(""));
    EXPECT_EQ(lettera_collaudo("m"), "h");
    EXPECT_EQ(lettera_collaudo("zz"), "e");
}

// Both failures come before anything is written: the first because the bill does not exist, the
// second because a table the index reads has been dropped.
TEST(FascicoloComandi, UnknownBillAndDatabaseErrorsWriteNoFile) {
    FascicoloFixture fx;
    // One path for all the commands, so a single check at the end covers every failed export.
    const auto out = fx.dir / "x.pdf";
    for (const char* cmd : {"export_fascicolo_pdf", "export_fascicolo_docx",
                            "export_fascicolo_collaudo_pdf", "export_fascicolo_collaudo_docx"})
        EXPECT_EQ(fx.b.error(cmd, Json{{"computoId", "zz"}, {"outPath", out.string()}}.dump()),
                  "risorsa non trovata: computo zz");
    fx.b.exec("DROP TABLE liste_economia");
    const std::string msg = fx.b.error("export_fascicolo_docx",
                                       Json{{"computoId", "c"}, {"outPath", out.string()}}.dump());
    // Only the prefix is fixed, as the rest is the database's own message. `rfind` with position 0
    // tests that the text starts with it.
    EXPECT_EQ(msg.rfind("errore database: ", 0), 0u) << msg;
    EXPECT_FALSE(std::filesystem::exists(out));
    // A failed export must not leave a row in the register for a file that was never issued.
    EXPECT_EQ(fx.b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

// The paragraph blocks whose text is `t`.
std::vector<Json> paragrafi_con_testo(const Json& doc, const std::string& t) {
    // Looks only at paragraphs directly in the body; text inside table cells belongs to "tbl"
    // blocks and is not counted.
    std::vector<Json> out;
    for (const Json& b : doc["body"])
        if (b.contains("p") && docxtest::text_of(b["p"]) == t) out.push_back(b["p"]);
    return out;
}

// Size, bold and italic of the only run of the one paragraph whose text is `t`.
std::string stile(const Json& doc, const std::string& t) {
    // Gives, for example, "20 b" for size 20 in bold. When the text is missing, repeated or split
    // into several runs, the result is "?" and the number of paragraphs found, which matches no
    // expected style and shows the count in the failure message.
    const std::vector<Json> ps = paragrafi_con_testo(doc, t);
    if (ps.size() != 1 || ps[0]["runs"].size() != 1) return "? " + std::to_string(ps.size());
    const Json& r = ps[0]["runs"][0];
    return std::to_string(r["sz"].get<int>()) + (r["b"].get<bool>() ? " b" : "") +
           (r["i"].get<bool>() ? " i" : "");
}

// The index table is recognized by its three column widths, so changing them in the document means
// changing them here. The pointer refers into `doc`, which must outlive it; null means that no
// table has this grid.
const Json* tabella_indice(const Json& doc) {
    for (const Json& b : doc["body"])
        if (b.contains("tbl") && b["tbl"]["grid"] == Json::parse("[500,6400,1800]"))
            return &b["tbl"];
    return nullptr;
}

// Reads the first block of the cell. Row 0 is the heading, so the items start at row 1.
std::string cella_fascicolo(const Json& tbl, std::size_t r, std::size_t c) {
    return docxtest::text_of(tbl["rows"][r][c][0]);
}

TEST(FascicoloComandi, FinalAccountBundleInBothFormats) {
    FascicoloFixture fx;
    // The records fill letters e, g and m, and the summary fills f. That makes 4 of the 12 items
    // covered, with 1 + 1 + 1 + 5 = 8 documents.
    fx.atto("r1", "ripresa", "2024-05-14", "Ripresa dopo il fermo invernale");
    // An object of blanks only counts as missing and is printed as "(senza oggetto)".
    fx.atto("o1", "ordine_servizio", "2024-04-02", "   ", "Prima riga");
    // The note mixes carriage returns, a blank line and leading blanks, to show how a description
    // is cut into lines.
    fx.allegato("Relazione geologica.pdf", "m", "Relazione", "prima\r\n\r\n  terza");
    // Twelve lists must still make a single document, with 12 in its object.
    for (int i = 0; i < 12; ++i)
        fx.b.exec(
            "INSERT INTO liste_settimanali (id,project_id,data_inizio,created_at) VALUES "
            "('w" +
            std::to_string(i) + "','p','2024-01-01','t')");
    fx.sal(1, "2024-06-30", 2000);

    const auto pdf = fx.esporta("export_fascicolo_pdf", "f.pdf");
    // `qpdf --check` returns 0 only when it finds neither errors nor warnings in the file's
    // structure.
    EXPECT_EQ(pdftest::run("qpdf --check " + pdftest::quote(pdf) + " >/dev/null 2>&1").status, 0);
    EXPECT_NE(pdftest::run("pdfinfo " + pdftest::quote(pdf))
                  .out.find("Title:           Fascicolo degli allegati al conto finale\n"),
              std::string::npos);
    const std::string t = pdftest::text_of(pdf);
    // The closing line keeps the date as stored, 2024-06-30, while document headings show it as
    // 30/06/2024. An undated document leaves the date out altogether; the line feed after
    // "Relazione geologica.pdf" shows that nothing follows the name.
    for (const char* atteso : {
             "FASCICOLO DEGLI ALLEGATI AL CONTO FINALE",
             "Computo: Opere edili",
             "Conto finale chiuso alla data del 2024-06-30",
             "INDICE DEL FASCICOLO",
             "nessuno",
             "1 doc.",
             "5 doc.",
             "Voci coperte: 4 su 12. Documenti raccolti: 8.",
             "Verbale di ripresa dei lavori — 14/05/2024 — Ripresa dopo il fermo invernale",
             "Ordine di servizio — 02/04/2024 — (senza oggetto)",
             "Liste settimanali — 12 liste di operai, noli e provviste (art. 12 c. 3)",
             "Stato di avanzamento n. 1 — 30/06/2024 — Importo progressivo € 2.000,00",
             "Misure del computo di progetto — Computo «Opere edili»",
             "Relazione — Relazione geologica.pdf\n",
             "Allegato del progetto — documento conservato negli allegati del progetto: va unito "
             "in copia al fascicolo.",
             "Nessun documento registrato per questa voce.",
             "Il Direttore dei lavori: ___",
         })
        EXPECT_NE(t.find(atteso), std::string::npos) << atteso << "\n" << t;

    const auto docx = fx.esporta("export_fascicolo_docx", "f.docx");
    const Json doc = docxtest::python_docx(docx);
    const Json* tbl = tabella_indice(doc);
    ASSERT_NE(tbl, nullptr);
    // One heading row and the twelve items.
    ASSERT_EQ((*tbl)["rows"].size(), 13u);
    EXPECT_EQ(cella_fascicolo(*tbl, 0, 1), "Documento previsto dalla norma");
    EXPECT_EQ(cella_fascicolo(*tbl, 0, 2), "Nel fascicolo");
    EXPECT_EQ((*tbl)["rows"][0][2][0]["jc"], "RIGHT");
    EXPECT_TRUE((*tbl)["rows"][0][2][0]["runs"][0]["b"].get<bool>());
    EXPECT_EQ(cella_fascicolo(*tbl, 1, 0), "a)");
    EXPECT_EQ(cella_fascicolo(*tbl, 1, 1), "Verbale o verbali di consegna dei lavori");
    // The Word file spells the count out, "1 documento" or "5 documenti", where the PDF shortens
    // it to "1 doc." and "5 doc.".
    EXPECT_EQ(cella_fascicolo(*tbl, 1, 2), "nessuno");
    EXPECT_EQ(cella_fascicolo(*tbl, 6, 2), "1 documento");   // f: the summary
    EXPECT_EQ(cella_fascicolo(*tbl, 11, 2), "5 documenti");  // m
    EXPECT_EQ(stile(doc, "Computo: Opere edili"), "20");
    EXPECT_EQ(stile(doc, "Conto finale chiuso alla data del 2024-06-30"), "18");
    EXPECT_EQ(stile(doc, "Indice del fascicolo"), "20 b");
    EXPECT_EQ(stile(doc, "Voci coperte: 4 su 12. Documenti raccolti: 8."), "18");
    EXPECT_EQ(
        stile(doc, "Verbale di ripresa dei lavori — 14/05/2024 — Ripresa dopo il fermo invernale"),
        "18 b");
    EXPECT_EQ(stile(doc,
                    "Allegato del progetto — documento conservato negli allegati del "
                    "progetto: va unito in copia al fascicolo."),
              "16 i");
    // The 12 items less the 4 covered ones leave 8 with this notice.
    EXPECT_EQ(paragrafi_con_testo(doc, "Nessun documento registrato per questa voce.").size(), 8u);
    EXPECT_EQ(
        paragrafi_con_testo(doc, "Nessun documento registrato per questa voce.")[0]["runs"][0]["i"],
        true);
    EXPECT_EQ(stile(doc, "m) Atti contabili: libretti delle misure e registro di contabilità"),
              "20 b");
    // Description lines: cut at line feeds, the blank one skipped, leading blanks kept.
    std::vector<std::string> dopo;
    bool trovato = false;
    for (const Json& b : doc["body"]) {
        if (!b.contains("p")) continue;
        // Tested before the flag is set, so the source line itself is not collected, only the
        // three paragraphs after it. The third is the heading of the next document, which proves
        // that the description gave exactly two.
        if (trovato && dopo.size() < 3) dopo.push_back(docxtest::text_of(b["p"]));
        if (docxtest::text_of(b["p"]).starts_with("Allegato del progetto —")) trovato = true;
    }
    EXPECT_EQ(dopo, (std::vector<std::string>{"prima", "  terza",
                                              "Misure del computo di progetto — Computo "
                                              "«Opere edili»"}));
    EXPECT_EQ(stile(doc, "  terza"), "18");
    // Both formats are entered under the same type, so the register tells them apart by file name.
    EXPECT_EQ(fx.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE tipo='Fascicolo degli "
                             "allegati al conto finale' AND project_id='p' AND computo_id='c' "
                             "AND nome_file IN ('f.pdf','f.docx')"),
              2);
}

std::string minuscolo(std::string s) {
    // `std::tolower` takes only values that fit an unsigned char, and the bytes of accented
    // letters are negative where `char` is signed; hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(FascicoloComandi, NoWordOfEitherBundleRunsPastTheRightMargin) {
    FascicoloFixture fx;
    for (const char* comando : {"export_fascicolo_pdf", "export_fascicolo_collaudo_pdf"}) {
        // A file for each command, so the second export does not overwrite the first.
        const auto pdf = fx.esporta(comando, std::string(comando) + ".pdf");
        const std::vector<pdftest::Parola> words = pdftest::words_of(pdf);
        // Without this, a PDF whose words cannot be read would pass, as the loop below would check
        // nothing.
        ASSERT_FALSE(words.empty()) << comando;
        for (const pdftest::Parola& w : words)
            EXPECT_LE(w.right_mm, 197.0) << comando << ": " << w.text << " p" << w.page;
    }
}

TEST(FascicoloComandi, TesterBundleInBothFormatsAndTheEnglishDocument) {
    FascicoloFixture fx;
    const auto pdf = fx.esporta("export_fascicolo_collaudo_pdf", "c.pdf");
    EXPECT_EQ(pdftest::run("qpdf --check " + pdftest::quote(pdf) + " >/dev/null 2>&1").status, 0);
    EXPECT_NE(pdftest::run("pdfinfo " + pdftest::quote(pdf))
                  .out.find("Title:           Fascicolo dei documenti per il collaudatore\n"),
              std::string::npos);
    const std::string t = pdftest::text_of(pdf);
    // Named by what it is: no final-account title, footer or legal basis.
    EXPECT_NE(pdftest::pages_of(pdf).at(0).find("FASCICOLO DEI DOCUMENTI PER IL COLLAUDATORE"),
              std::string::npos)
        << t;
    // Lowered first so that it finds the phrase in a heading in capitals as well as in a footer.
    EXPECT_EQ(minuscolo(t).find("allegati al conto finale"), std::string::npos) << t;
    EXPECT_EQ(t.find("articolo 12, comma 5"), std::string::npos) << t;
    // Only the summary, under e, is present.
    EXPECT_NE(t.find("Voci coperte: 1 su 15. Documenti raccolti: 1."), std::string::npos) << t;
    EXPECT_NE(t.find("q) Capitolato informativo"), std::string::npos) << t;
    EXPECT_EQ(t.find("Conto finale chiuso"), std::string::npos);

    // The language is read from the project at export, so the PDF above is in Italian and the
    // exports from here on are in English.
    fx.b.exec("UPDATE projects SET doc_lang='en'");
    const Json doc = docxtest::python_docx(fx.esporta("export_fascicolo_collaudo_docx", "c.docx"));
    const Json* tbl = tabella_indice(doc);
    ASSERT_NE(tbl, nullptr);
    // One heading row and the fifteen items, so row 2 below is letter b.
    ASSERT_EQ((*tbl)["rows"].size(), 16u);
    // The tester's items, the summary and the record texts stay Italian.
    EXPECT_EQ(cella_fascicolo(*tbl, 2, 1),
              "Perizie di variante e suppletive, con le approvazioni intervenute e copia degli "
              "atti di sottomissione o aggiuntivi");
    EXPECT_EQ(paragrafi_con_testo(doc, "Non risultano sospensioni dei lavori.").size(), 1u);
    // Searching the whole dump covers paragraphs and tables at once. The next line repeats the
    // check in English, since a translated title would escape the Italian phrase.
    EXPECT_EQ(minuscolo(doc.dump()).find("allegati al conto finale"), std::string::npos);
    EXPECT_EQ(minuscolo(doc.dump()).find("final account"), std::string::npos);
    EXPECT_NE(doc.dump().find("FILE OF DOCUMENTS FOR THE TESTER"), std::string::npos);
    // The Italian type matches both files, although the second was exported in English: the
    // register does not follow the document's language.
    EXPECT_EQ(fx.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE tipo='Fascicolo dei "
                             "documenti per il collaudatore' AND computo_id='c'"),
              2);

    // The final-account items in English, from the dictionary.
    const Json en = docxtest::python_docx(fx.esporta("export_fascicolo_docx", "en.docx"));
    const Json* tbl_en = tabella_indice(en);
    ASSERT_NE(tbl_en, nullptr);
    EXPECT_EQ(cella_fascicolo(*tbl_en, 1, 1), "Record or records of delivery of the works");
    // Item titles are translated, but the summary is Italian text even in the English document.
    EXPECT_EQ(paragrafi_con_testo(en, "L'esecutore non ha iscritto riserve.").size(), 1u);
}

TEST(FascicoloComandi, PdfBlocksMoveWholeToANewPageAndLongOnesBreakByLine) {
    FascicoloFixture fx;
    // 30 orders of five description lines each, then one with 90 lines: longer than a page.
    for (int i = 0; i < 30; ++i) {
        // Each line is a single unique word, such as Q3L0, so its page can be looked up by word.
        std::string corpo;
        for (int k = 0; k < 5; ++k)
            corpo += "Q" + std::to_string(i) + "L" + std::to_string(k) + "\n";
        // The thirty orders share a date, and `i` is given as their position.
        fx.atto("o" + std::to_string(i), "ordine_servizio", "2024-04-02", "X" + std::to_string(i),
                corpo, i);
    }
    std::string lungo;
    for (int k = 0; k < 90; ++k) lungo += "LUNGO" + std::to_string(k) + "\n";
    // Far longer than a page can hold, so this block cannot be kept whole and must be split
    // between lines.
    fx.atto("z", "ordine_servizio", "2024-04-03", "XLUNGO", lungo);

    const auto pdf = fx.esporta("export_fascicolo_pdf", "lungo.pdf");
    EXPECT_EQ(pdftest::run("qpdf --check " + pdftest::quote(pdf) + " >/dev/null 2>&1").status, 0);
    const std::vector<pdftest::Parola> words = pdftest::words_of(pdf);
    // Nothing of the body between the footer (its texts at 9 mm) and 18 mm.
    for (const pdftest::Parola& w : words)
        EXPECT_FALSE(w.baseline(8) > 10.5 && w.baseline(8) < 17.9)
            << w.text << " p" << w.page << " y " << w.baseline(8);
    // Each short block is on one page with its heading.
    int spostati = 0;
    // Comparing the page of each line with that of its heading catches a block split by a page
    // break, wherever the break falls.
    for (int i = 0; i < 30; ++i) {
        const auto testata = pdftest::find_word(words, "X" + std::to_string(i));
        ASSERT_TRUE(testata) << i;
        for (int k = 0; k < 5; ++k) {
            const auto riga =
                pdftest::find_word(words, "Q" + std::to_string(i) + "L" + std::to_string(k));
            ASSERT_TRUE(riga);
            EXPECT_EQ(riga->page, testata->page) << i << " " << k;
        }
        // Counts headings near the top of a page after the first. At least one is needed, or the
        // same-page check could pass without any block having met a page break.
        if (testata->page > 1 && testata->baseline(8) > 270) ++spostati;
    }
    EXPECT_GE(spostati, 1);
    // The long block flows over pages, every line drawn once, in order.
    int pagina_prima = 0;
    // Starts below any page number, so the first line passes. From then on each line must be on
    // the same page as the one before it or on a later one.
    int pagina_ultima = 0;
    for (int k = 0; k < 90; ++k) {
        const auto riga = pdftest::find_word(words, "LUNGO" + std::to_string(k));
        ASSERT_TRUE(riga) << k;
        if (k == 0) pagina_prima = riga->page;
        EXPECT_GE(riga->page, pagina_ultima);
        pagina_ultima = riga->page;
    }
    // The last line on a later page than the first proves that the block was really split.
    EXPECT_GT(pagina_ultima, pagina_prima);
}

}  // namespace
