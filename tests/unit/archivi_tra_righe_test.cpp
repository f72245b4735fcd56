// What a project backup or a safety copy brings back of the statements' numbers and executed
// quantities, the bills' variant links, the tender discount and the ledger of payments is judged
// as the commands judge it, over the whole archive, before anything is written: each refusal is
// reported with its table, field and row, and the rest comes in as the file holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "file_test_support.h"
#include "ipc/regole_campi.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;
using filetest::write_file;

// Project "p": contract bill "c" (row A, 100 × 100,00) with SAL 1 at 30 issued, its variant with
// SAL 2 at 50, and a lump-sum bill "k" (row K, 7 × 10,00) with SAL 1 at 12,3456 %, kept as the
// six-decimal quantity 0.864192.
struct Lavori {
    Backend b;
    // Ids the cases use to find their rows in a file: the first two are made by the commands,
    // while sal_k is the fixed id inserted below.
    std::string variante, sal2, sal_k;

    // The order matters: SAL 1 must exist on the contract bill before the variant gets its
    // statement, so that the latter is numbered 2 by the shared count.
    Lavori() {
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
            "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('c','p','Opere',0);"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, "
            "qty, posizione) VALUES ('A','c','A','Scavo','m3',100,100,0);"
            "INSERT INTO computi (id, project_id, titolo, posizione, a_corpo) VALUES "
            "('k','p','Corpo',1,1);"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, "
            "qty, posizione) VALUES ('K','k','K','Tetto','a corpo',10,7,0)");
        const std::string s1 = nuovo_sal("c", "qtaEseguita", 30);
        b.ok("export_sal_pdf",
             Json{{"salId", s1}, {"outPath", (b.dir / "sal1.pdf").string()}}.dump());
        // The copy is titled "Opere (perizia di variante)" and linked to "c" through
        // computo_variato_id, the link several cases edit.
        variante = b.ok_json("duplicate_computo", R"({"id":"c","variante":true})")["id"];
        sal2 = nuovo_sal(variante, "qtaEseguita", 50);
        // The lump-sum bill kept a statement of its own, as older versions made them: one
        // statement now covers the contract's bills, and "k" is not one of them.
        sal_k = "sk";
        // The quantity is 12.3456 % of 7, that is 0.864192. Its six decimals are allowed only
        // because the bill is a lump sum; a measured row may have three.
        b.exec(
            "INSERT INTO sal (id, computo_id, numero, created_at) VALUES "
            "('sk','k',1,'2026-01-01T00:00:00Z');"
            "INSERT INTO sal_righe (id, sal_id, riga_id, codice, descrizione, um, prezzo, "
            "qta_totale, qta_eseguita, posizione) VALUES ('skK','sk','K','K','Tetto','a corpo',10,"
            "7,0.864192,0)");
    }

    std::string nuovo_sal(const std::string& computo, const char* campo, double valore) {
        const std::string id = b.ok_json("create_sal", Json{{"computoId", computo}}.dump())["id"];
        // This expects a statement with one row, as the fixture's bills give; with none, value()
        // would throw and stop the test.
        const std::string riga =
            b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + id + "'").value();
        b.ok("update_sal_riga", Json{{"id", riga}, {campo, valore}}.dump());
        return id;
    }

    // The project's statements, executed quantities, variant links and discount, by the bills'
    // titles: the same whether the ids were kept (a safety copy) or made anew (a backup).
    std::string stato(const std::string& progetto) {
        // Shared by the first query below; the project is reached through the bill, since a
        // statement holds only its bill's id.
        const std::string dei_computi =
            " FROM sal s JOIN computi c ON c.id = s.computo_id WHERE c.project_id='" + progetto +
            "'";
        // Statements and quantities are ordered by title and then number, so the nth quantity
        // belongs to the nth statement. An empty list comes out as "-", for instance "varianti -"
        // once the link is cleared.
        return "sal " +
               b.query_text(
                    "SELECT group_concat(x, ' ') FROM (SELECT c.titolo || ':' || s.numero "
                    "x" +
                    dei_computi + " ORDER BY c.titolo, s.numero)")
                   .value_or("-") +
               " | eseguite " +
               b.query_text(
                    "SELECT group_concat(x, ' ') FROM (SELECT r.qta_eseguita x FROM sal_righe r "
                    "JOIN sal s ON s.id = r.sal_id JOIN computi c ON c.id = s.computo_id WHERE "
                    "c.project_id='" +
                    progetto + "' ORDER BY c.titolo, s.numero)")
                   .value_or("-") +
               " | varianti " +
               b.query_text(
                    "SELECT group_concat(c.titolo || ' > ' || v.titolo, ' ') FROM computi "
                    "c JOIN computi v ON v.id = c.computo_variato_id WHERE "
                    "c.project_id='" +
                    progetto + "'")
                   .value_or("-") +
               " | ribasso " +
               b.query_text("SELECT ribasso_pct FROM projects WHERE id='" + progetto + "'")
                   .value_or("-");
    }
};

// The place of the row whose id is `id` in the file's list of `tabella`, from 0.
std::size_t posto(const Json& tabelle, const char* tabella, const std::string& id) {
    // at() throws when the file has no such table, where operator[] could not be relied on for a
    // constant value.
    const Json& righe = tabelle.at(tabella);
    for (std::size_t i = 0; i < righe.size(); ++i)
        if (righe[i].value("id", "") == id) return i;
    // ADD_FAILURE does not stop the test: the caller goes on with row 0, and the failure recorded
    // here tells why the later checks may miss.
    ADD_FAILURE() << tabella << " " << id;
    return 0;
}

// The place of the (only) row of the statement `sal` in the file's list of its rows.
std::size_t riga_del_sal(const Json& tabelle, const std::string& sal) {
    // Searches by sal_id rather than by the row's own id, because the rows made by create_sal have
    // ids the fixture does not keep.
    const Json& righe = tabelle.at("sal_righe");
    for (std::size_t i = 0; i < righe.size(); ++i)
        if (righe[i].value("sal_id", "") == sal) return i;
    ADD_FAILURE() << sal;
    return 0;
}

// Reports count rows from 1 and the file's lists from 0, so place 0 is written as "riga 1".
std::string dove(const char* tabella, const char* campo, std::size_t posto) {
    return "tabella " + std::string(tabella) + ", campo " + campo + ", riga " +
           std::to_string(posto + 1) + ": ";
}

// The report of the row of the refused statement `sal`.
std::string dipendente(const Json& tabelle, const std::string& sal) {
    // Rows that fall with their statement are reported without a field, as nothing in them was at
    // fault.
    return "tabella sal_righe, riga " + std::to_string(riga_del_sal(tabelle, sal) + 1) +
           ": appartiene a un record non ripreso";
}

// "Corpo" sorts before "Opere", and "Opere" before the longer title, so the quantities read lump
// sum, SAL 1, SAL 2. Cases whose edit leaves these parts unchanged expect this same text.
constexpr const char* kSano =
    "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.864192 30.0 50.0 | varianti "
    "Opere (perizia di variante) > Opere | ribasso 0.0";

// One edit of an archive with its expected outcome. The same cases serve backups and safety
// copies, which is possible because `stato` shows titles and never ids.
struct Caso {
    const char* nome;
    // Edits the file's tables; answers the reports expected (each whole, or its beginning when
    // it ends with "…").
    std::function<std::vector<std::string>(Lavori&, Json& tabelle)> modifica;
    const char* stato;  // the project afterwards
};

// Expected row numbers are worked out from the file being edited, so the cases do not depend on
// the order in which an export lists its rows.
const Caso kCasi[] = {
    {"a statement numbered 10^15 goes with its rows",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t s = posto(t, "sal", l.sal2);
         // Two reports follow, one for the statement and one for its row. In the state both "Opere
         // (perizia di variante):2" and 50.0 disappear, but the variant and its link remain.
         t["sal"][s]["numero"] = 1'000'000'000'000'000LL;
         return {dove("sal", "numero", s) +
                     "il numero 1000000000000000 supera quelli dei SAL e dei pagamenti del "
                     "progetto (al più 6); il record non è stato ripreso",
                 dipendente(t, l.sal2)};
     },
     "sal Corpo:1 Opere:1 | eseguite 0.864192 30.0 | varianti Opere (perizia di variante) > Opere "
     "| ribasso 0.0"},
    {"a statement numbered 0",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t s = posto(t, "sal", l.sal2);
         // Zero falls below the lowest number, 1, so it is refused by the field's range and not by
         // comparison with the project's other numbers.
         t["sal"][s]["numero"] = 0;
         return {dove("sal", "numero", s) +
                     "«0» è fuori dall’intervallo ammesso (1–10¹⁵); il record non è stato ripreso",
                 dipendente(t, l.sal2)};
     },
     "sal Corpo:1 Opere:1 | eseguite 0.864192 30.0 | varianti Opere (perizia di variante) > Opere "
     "| ribasso 0.0"},
    {"a number the contract has already, through its variant",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t s = posto(t, "sal", l.sal2);
         // The variant belongs to the contract of "c", which already has SAL 1. The lump-sum bill
         // has a SAL 1 as well, but it is outside that contract and does not clash.
         t["sal"][s]["numero"] = 1;
         return {dove("sal", "numero", s) +
                     "il SAL n. 1 c’è già nello stesso contratto; il record non è stato ripreso",
                 dipendente(t, l.sal2)};
     },
     "sal Corpo:1 Opere:1 | eseguite 0.864192 30.0 | varianti Opere (perizia di variante) > Opere "
     "| ribasso 0.0"},
    {"a variant of itself",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t v = posto(t, "computi", l.variante);
         // Only the link is lost: the variant stays as a bill and keeps its statement number 2.
         t["computi"][v]["computo_variato_id"] = l.variante;
         return {dove("computi", "computo_variato_id", v) +
                 "la variante rimanda al computo stesso; il campo è rimasto vuoto"};
     },
     "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.864192 30.0 50.0 | varianti - "
     "| ribasso 0.0"},
    {"a variant of a bill not in the archive",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t v = posto(t, "computi", l.variante);
         // The id matches no bill in the file, so the link is emptied and the rest of the variant
         // comes in.
         t["computi"][v]["computo_variato_id"] = "nessuno";
         return {dove("computi", "computo_variato_id", v) +
                 "«nessuno» non è un computo di questo archivio; il campo è rimasto vuoto"};
     },
     "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.864192 30.0 50.0 | varianti - "
     "| ribasso 0.0"},
    {"a loop of variants loses every link on it",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t c = posto(t, "computi", "c");
         const std::size_t v = posto(t, "computi", l.variante);
         // The variant already points to "c", so this one edit closes the loop c > variant > c.
         // Neither link is preferred to the other: both are cleared, with one report each.
         t["computi"][c]["computo_variato_id"] = l.variante;
         const std::string giro =
             "la catena delle varianti tornerebbe a questo computo; il campo è rimasto vuoto";
         return {dove("computi", "computo_variato_id", c) + giro,
                 dove("computi", "computo_variato_id", v) + giro};
     },
     "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.864192 30.0 50.0 | varianti - "
     "| ribasso 0.0"},
    {"a negative executed quantity",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t r = riga_del_sal(t, l.sal2);
         // The emptied quantity becomes 0.0, while the row and its statement are kept; compare the
         // refused statement number, which takes the whole record away.
         t["sal_righe"][r]["qta_eseguita"] = -5.0;
         return {dove("sal_righe", "qta_eseguita", r) +
                 "«-5» è fuori dall’intervallo ammesso (0–10¹⁵); il campo è rimasto vuoto"};
     },
     "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.864192 30.0 0.0 | varianti "
     "Opere (perizia di variante) > Opere | ribasso 0.0"},
    {"an executed quantity of six decimals",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t r = riga_del_sal(t, l.sal2);
         // Three decimals are the limit here, so 50.000001 is refused and not rounded to 50.
         t["sal_righe"][r]["qta_eseguita"] = 50.000001;
         return {dove("sal_righe", "qta_eseguita", r) +
                 "«50.000001» ha più di 3 decimali, quanti ne tiene una quantità; il campo è "
                 "rimasto vuoto"};
     },
     "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.864192 30.0 0.0 | varianti "
     "Opere (perizia di variante) > Opere | ribasso 0.0"},
    {"an executed quantity of 10^15, whose amount passes the limit",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t r = riga_del_sal(t, l.sal2);
         // The quantity itself sits on the edge of the allowed range, but at a price of 100 the
         // row would amount to 10^17, past the 10^15 limit.
         t["sal_righe"][r]["qta_eseguita"] = 1e15;
         return {dove("sal_righe", "qta_eseguita", r) +
                 "l’importo della riga (1e+17) supererebbe 10¹⁵ in valore assoluto; il campo è "
                 "rimasto vuoto"};
     },
     "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.864192 30.0 0.0 | varianti "
     "Opere (perizia di variante) > Opere | ribasso 0.0"},
    {"a lump-sum quantity that is no percentage of four decimals",
     [](Lavori& l, Json& t) -> std::vector<std::string> {
         const std::size_t r = riga_del_sal(t, l.sal_k);
         // Divided by the total of 7 this is 12.34560714… %, more than the four decimals a
         // percentage may have. Only the beginning of the report is compared, so the last digits
         // of the division do not matter.
         t["sal_righe"][r]["qta_eseguita"] = 0.8641925;
         return {dove("sal_righe", "qta_eseguita", r) + "«12.34560714…"};
     },
     "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.0 30.0 50.0 | varianti Opere "
     "(perizia di variante) > Opere | ribasso 0.0"},
    {"a discount of six decimals",
     [](Lavori&, Json& t) -> std::vector<std::string> {
         // The discount was 0.0 before the edit and is 0.0 again once emptied, so the state looks
         // sound and the report alone shows that the value was refused.
         t["projects"][0]["ribasso_pct"] = 12.345678;
         return {dove("projects", "ribasso_pct", 0) +
                 "«12.345678» ha più di 5 decimali, quanti ne tiene una quantità; il campo è "
                 "rimasto vuoto"};
     },
     kSano},
    {"a ledger row whose figure is not in cents",
     [](Lavori&, Json& t) -> std::vector<std::string> {
         // Here the whole record is dropped and not just the field. `stato` does not read this
         // table, so the report is what proves the refusal.
         t["pagamenti_emessi"][0]["acconto"] = 2985.001;
         return {dove("pagamenti_emessi", "acconto", 0) +
                 "«2985.001» ha più di 2 decimali, quanti ne tiene una quantità; il record non è "
                 "stato ripreso"};
     },
     kSano},
};

// The reports may come in any order, but none may be missing or added.
void controlla_avvisi(const Json& risposta, const std::vector<std::string>& attesi) {
    ASSERT_TRUE(risposta.contains("avvisi")) << risposta.dump();
    std::vector<std::string> avvisi;
    for (const Json& a : risposta["avvisi"]) avvisi.push_back(a.get<std::string>());
    // The equal count catches a report nobody expected, which the search below would pass over.
    ASSERT_EQ(avvisi.size(), attesi.size()) << risposta["avvisi"].dump();
    for (const std::string& atteso : attesi) {
        const bool inizio = atteso.ends_with("…");
        // "…" takes three bytes in UTF-8, so three are cut to leave the beginning to compare.
        const std::string testo = inizio ? atteso.substr(0, atteso.size() - 3) : atteso;
        EXPECT_TRUE(std::ranges::any_of(
            avvisi,
            [&](const std::string& a) { return inizio ? a.starts_with(testo) : a == testo; }))
            << atteso << "\n"
            << risposta["avvisi"].dump();
    }
}

// Each case made in a copy of `file` (its tables under `membro`), brought back with `comando`.
void riporta_ogni_caso(Lavori& l, const fs::path& file, const char* membro, const char* comando,
                       const char* argomento,
                       const std::function<std::string(const Json&)>& progetto) {
    // Read once, before any case runs: every case edits its own copy of this value, so no change
    // carries over to the next.
    const Json originale = Json::parse(read_file(file));
    for (const Caso& caso : kCasi) {
        SCOPED_TRACE(caso.nome);
        Json modificato = originale;
        // This call edits the tables and also returns the reports, so it has to run before the
        // file is written.
        const std::vector<std::string> attesi = caso.modifica(l, modificato[membro]);
        // The original extension is kept, and each case overwrites the file of the one before.
        const fs::path percorso = l.b.dir / ("m" + file.extension().string());
        write_file(percorso, modificato.dump());
        const Json risposta = l.b.ok_json(comando, Json{{argomento, percorso}}.dump());
        controlla_avvisi(risposta, attesi);
        // The project is asked of the answer because an imported backup has a new id, while a
        // restored safety copy keeps "p".
        EXPECT_EQ(l.stato(progetto(risposta)), caso.stato);
    }
}

TEST(ArchiviTraRighe, ASoundArchiveComesBackWholeWithNothingToReport) {
    Lavori l;
    // Checked before any export, so that a fault in the fixture is not taken for one in the
    // archives.
    ASSERT_EQ(l.stato("p"), kSano);
    const fs::path file = l.b.dir / "p.tmelproj";
    l.b.ok("export_project_backup", Json{{"projectId", "p"}, {"outPath", file}}.dump());
    const Json ripreso = l.b.ok_json("import_project_backup", Json{{"inPath", file}}.dump());
    EXPECT_EQ(ripreso["avvisi"], Json::array());
    EXPECT_EQ(l.stato(ripreso["id"]), kSano);

    // By now the imported project is there too, so this safety copy holds two projects; the last
    // check looks at "p" alone.
    const Json copia = l.b.ok_json("copia_sicurezza_in", Json{{"cartella", l.b.dir / "c"}}.dump());
    const Json ripristino =
        l.b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", copia["file"]}}.dump());
    EXPECT_EQ(ripristino["avvisi"], Json::array());
    EXPECT_EQ(l.stato("p"), kSano);
}

TEST(ArchiviTraRighe, ABackupRefusesWhatTheCommandsWouldNotMake) {
    Lavori l;
    const fs::path file = l.b.dir / "p.tmelproj";
    l.b.ok("export_project_backup", Json{{"projectId", "p"}, {"outPath", file}}.dump());
    // The import's answer gives the id of the project it made, and the state is read from that one
    // and not from "p".
    riporta_ogni_caso(l, file, "tables", "import_project_backup", "inPath",
                      [](const Json& r) { return r["id"].get<std::string>(); });
}

TEST(ArchiviTraRighe, ASafetyCopyRefusesWhatTheCommandsWouldNotMake) {
    Lavori l;
    const Json copia = l.b.ok_json("copia_sicurezza_in", Json{{"cartella", l.b.dir / "c"}}.dump());
    // The restored rows keep their ids, so the project is "p" after every case and the answer need
    // not be read.
    riporta_ogni_caso(l, copia["file"].get<std::string>(), "tabelle", "ripristina_copia_sicurezza",
                      "percorso", [](const Json&) { return std::string("p"); });
}

// The fault as it was met: a statement numbered 10^15 made the next one "n. 1000000000000001",
// which no later safety copy could hold. Refused on the way in, the variant's next statement
// takes the number after the contract's, and the copies go on.
TEST(ArchiviTraRighe, AfterARefusedNumberTheNextStatementAndTheCopiesGoOn) {
    for (const bool da_copia : {false, true}) {
        SCOPED_TRACE(da_copia ? "safety copy" : "backup");
        // A new fixture for each pass, so that the safety copy does not start from what the
        // backup's import left.
        Lavori l;
        // Set in both branches below; for a backup the assignment sits inside the command's
        // argument, and the path is read back afterwards.
        fs::path file;
        const char* membro = da_copia ? "tabelle" : "tables";
        if (da_copia)
            file =
                l.b.ok_json("copia_sicurezza_in", Json{{"cartella", l.b.dir / "c"}}.dump())["file"]
                    .get<std::string>();
        else
            l.b.ok("export_project_backup",
                   Json{{"projectId", "p"}, {"outPath", file = l.b.dir / "p.tmelproj"}}.dump());
        Json dati = Json::parse(read_file(file));
        dati[membro]["sal"][posto(dati[membro], "sal", l.sal2)]["numero"] = 1'000'000'000'000'000LL;
        const fs::path modificato = l.b.dir / ("m" + file.extension().string());
        write_file(modificato, dati.dump());
        const Json r =
            da_copia
                ? l.b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", modificato}}.dump())
                : l.b.ok_json("import_project_backup", Json{{"inPath", modificato}}.dump());
        const std::string progetto = da_copia ? "p" : r["id"].get<std::string>();
        // An import gives the variant a new id, so it is found by its link, the one in the
        // project; value() would throw if the link had been lost.
        const std::string variante =
            l.b.query_text(
                   "SELECT id FROM computi WHERE computo_variato_id IS NOT NULL AND "
                   "project_id='" +
                   progetto + "'")
                .value();
        // With the refused statement gone, SAL 1 of the contract is the highest number left, so
        // the next is 2.
        EXPECT_EQ(l.b.ok_json("create_sal", Json{{"computoId", variante}}.dump())["numero"], 2);
        // The copy has to succeed; `ok` is what checks it, and the answer is not used.
        l.b.ok("copia_sicurezza_in", Json{{"cartella", l.b.dir / "dopo"}}.dump());
    }
}

// A safety copy holds every project: a variant tied to another project's bill would carry that
// project's payments on. The link goes; the bills and statements stay.
TEST(ArchiviTraRighe, ASafetyCopysVariantOfAnotherProjectsBillLosesItsLink) {
    Lavori l;
    // The other project goes in before the copy is made, so that its bill is in the archive.
    // Otherwise "altro" would be reported as a bill the archive does not have, like "nessuno"
    // above.
    l.b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q','Q','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('altro','q','Altro')");
    const Json copia = l.b.ok_json("copia_sicurezza_in", Json{{"cartella", l.b.dir / "c"}}.dump());
    Json dati = Json::parse(read_file(copia["file"].get<std::string>()));
    const std::size_t v = posto(dati["tabelle"], "computi", l.variante);
    dati["tabelle"]["computi"][v]["computo_variato_id"] = "altro";
    const fs::path file = l.b.dir / "m.tmelarchivio";
    write_file(file, dati.dump());
    const Json r = l.b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", file}}.dump());
    // A single report is expected: the statement of the variant is not refused along with the
    // link.
    controlla_avvisi(r, {dove("computi", "computo_variato_id", v) +
                         "«altro» appartiene a un altro progetto: il collegamento non è ammesso; "
                         "il campo è rimasto vuoto"});
    // SAL 2 keeps its number and its quantity of 50 even though the variant is no longer tied to
    // the contract.
    EXPECT_EQ(l.stato("p"),
              "sal Corpo:1 Opere:1 Opere (perizia di variante):2 | eseguite 0.864192 30.0 50.0 | "
              "varianti - | ribasso 0.0");
}

TEST(ArchiviTraRighe, DecimalsAreCountedWithoutTheResidueOfAFloatingSum) {
    // 15.869999999999997 counts as 15.87 and 0.1 + 0.2 as 0.3, so both pass. A small value is
    // still not taken for residue: 0.0001 and 1e-10 fail with three decimals. With none allowed,
    // -7.0 passes and -0.5 does not, so the sign plays no part.
    const struct {
        double valore;
        std::uint32_t decimali;
        bool entro;
    } casi[] = {
        {15.869999999999997, 3, true},
        {0.1 + 0.2, 2, true},
        {64825.95, 2, true},
        {1.000001, 3, false},
        {2385.001, 2, false},
        {12.345678, 5, false},
        {23.45678, 5, true},
        {1e15, 3, true},
        {0.0001, 3, false},
        {-0.5, 0, false},
        {-7.0, 0, true},
        {1e-10, 3, false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(decimali_entro(c.valore, c.decimali), c.entro) << c.valore << " " << c.decimali;
}

}  // namespace
