// The printed time schedule: the command on a real database file, and the layout of schedules
// built by hand (periods, amounts in cents, page breaks), each file read back with pdftotext
// (positions included), pdfinfo and the PDF/A checks.
#include "export/cronoprogramma_pdf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "core/clock.h"
#include "db_test_support.h"
#include "pdf/testo.h"
#include "pdf_test_support.h"
#include "text/iso_date.h"

namespace {

using cmdtest::Backend;
using pdftest::Parola;

// Tolerance in millimetres for each position compared below.
constexpr double kTol = 0.3;

// The middle of a word as pdftotext places it.
double centro_di(const Parola& w) {
    return (w.x_mm + w.right_mm) / 2;
}

// The words of the printed line holding the first `word` (on `page` when given).
std::string riga_di(const std::vector<Parola>& words, const std::string& word, int page = 0) {
    // Page 0 means any page. When the word is absent the result is a readable marker instead of a
    // read through an empty optional, so the failing comparison names the word that was not found.
    const auto w = pdftest::find_word(words, word, page);
    return w ? pdftest::line_of(words, *w) : "(manca " + word + ")";
}

// Standard error is merged into the output, so that a complaint from pdfinfo shows up in the text
// a failing check prints.
std::string pdfinfo(const std::filesystem::path& pdf) {
    return pdftest::run("pdfinfo " + pdftest::quote(pdf) + " 2>&1").out;
}

// Project "p" "Scuola" with the bill "c" "Opere edili": a chapter of two rows, a row without a
// chapter and without a duration, delivery 2024-03-04 with 30 days, a suspension of two days.
struct Progetto {
    Backend b;
    dbtest::TempDir dir;

    Progetto() {
        // Several values are chosen for the print checks: a CUP of blanks only, which must not be
        // printed, a description and a code too long for their columns, and a safety row worth 0,
        // so that no line for safety costs appears.
        b.exec(R"SQL(
            INSERT INTO projects (id, name, ente, oggetto, client, cup, cig, created_at,
                                  updated_at)
                VALUES ('p','Scuola','Comune di Prova','Ampliamento della scuola','Comune',
                        '   ','Z123','t','t');
            INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere edili');
            INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario,
                                       posizione, capitolo, codice, sicurezza) VALUES
                ('r1','c','Scavo di sbancamento',1,1000,1,'Strutture','A.01',0),
                ('r2','c','Muratura portante in blocchi di laterizio alveolato spessore 30 cm',
                 2,1500.5,2,'Strutture','B.02.003.004',0),
                ('r3','c','Cartelli',1,0,3,NULL,'SIC.1',1);
            INSERT INTO dl_atti (id, project_id, tipo, data, posizione) VALUES
                ('s','p','sospensione','2024-03-06',1), ('r','p','ripresa','2024-03-08',2);
        )SQL");
        b.ok("crono_testata",
             R"({"computoId":"c","consegna":"2024-03-04","tempoUtileGg":30,"scala":"auto"})");
        riga("r1", 5, R"("consegna","inizioData":null,"verso":null)");
        riga("r2", 10, R"("legame","inizioData":null,"verso":"r1")");
    }

    // `inizio` is a piece of raw JSON placed right after "inizioTipo":, so it must open with the
    // quoted rule and may go on with more fields. For r1 the result reads
    // "inizioTipo":"consegna","inizioData":null,"verso":null,"genere":"FS". Values are not escaped
    // here.
    void riga(const std::string& id, int durata, const std::string& inizio) {
        b.ok("crono_riga", R"({"computoId":"c","rigaId":")" + id + R"(","durataGg":)" +
                               std::to_string(durata) + R"(,"inizioTipo":)" + inizio +
                               R"(,"genere":"FS","scartoGg":0})");
    }

    // Returns the raw body, whether the command succeeded or not, so the caller has to compare it
    // with "null", the reply of a successful export.
    std::string esporta(const std::filesystem::path& out, const std::string& computo = "c") {
        return b
            .call("export_cronoprogramma_pdf",
                  Json{{"computoId", computo}, {"outPath", out.string()}}.dump())
            .body;
    }
};

TEST(CronoStampaComando, HeadingLinesAndRegisterOfAScheduledBill) {
    Progetto fx;
    const auto out = fx.dir / "crono.pdf";
    EXPECT_EQ(fx.b.ok("export_cronoprogramma_pdf",
                      Json{{"computoId", "c"}, {"outPath", out.string()}}.dump()),
              "null");
    pdftest::expect_pdfa(out);
    const std::string info = pdfinfo(out);
    // The size is in points and corresponds to A4 in landscape, 297 × 210 mm. The positions
    // checked later rely on that page.
    EXPECT_NE(info.find("Page size:       841.89 x 595.27"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Cronoprogramma dei lavori\n"), std::string::npos);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos);

    const std::string t = pdftest::text_of(out);
    // The completion date counts the delivery day: 4 March plus 29 more days is 2 April, and the
    // suspension does not move it. The long description is looked for in two pieces because it
    // wraps in its column.
    for (const char* atteso :
         {"CRONOPROGRAMMA DEI LAVORI — Allegato I.7, art. 22 lett. h), D.Lgs. 36/2023",
          "Oggetto: Ampliamento della scuola\n", "Committente: Comune · CIG: Z123\n",
          "Opere edili · Consegna lavori 04/03/2024 · Tempo utile 30 giorni · Ultimazione "
          "prevista 02/04/2024\n",
          "Muratura portante in blocchi di laterizio alveolato", "spessore 30 cm",
          "Totale lavori 4.001,00", "Cronoprogramma dei lavori Stampato il ", "Pagina 1 di 1"})
        EXPECT_NE(t.find(atteso), std::string::npos) << atteso << "\n" << t;
    // The CUP in the project is three blanks, which counts as missing: the label goes too, and the
    // line joins client and CIG directly.
    EXPECT_EQ(t.find("CUP"), std::string::npos);

    const std::vector<Parola> w = pdftest::words_of(out);
    const auto ente = pdftest::find_word(w, "Comune");
    ASSERT_TRUE(ente);
    EXPECT_NEAR(ente->x_mm, 20, kTol);
    // Heights are measured upwards from the foot of the page, so 195 is near the top of the 210 mm
    // sheet and the footer sits at 7.5.
    EXPECT_NEAR(ente->baseline(13), 195, kTol);

    // The headings on one line with the period labels, each at its column.
    const auto lav = pdftest::find_word(w, "Lavorazione");
    ASSERT_TRUE(lav);
    // Text starts 0.8 mm inside its column. The same inset gives 20.8 for the first column, which
    // begins at the 20 mm margin, and 165.2 as the right end of amounts, before the periods start
    // at 166.
    EXPECT_NEAR(lav->x_mm, 44.8, kTol);
    const std::string testata = pdftest::line_of(w, *lav);
    // rfind with position 0 tests for a prefix. The five labels are the weeks touched by 4 March
    // to 2 April: 30 days starting on a Monday run two days into a fifth week.
    EXPECT_EQ(testata.rfind("N. Codice Lavorazione gg Inizio Fine Importo 1 2 3 4 5", 0), 0u)
        << testata;
    EXPECT_NEAR(pdftest::find_word(w, "Importo")->right_mm, 165.2, kTol);
    const auto anno = pdftest::find_word(w, "2024");
    ASSERT_TRUE(anno);
    // The year stands 3.6 mm above the row of headings, in a smaller size, so both baselines are
    // needed to compare them.
    EXPECT_NEAR(anno->baseline(7), lav->baseline(8) + 3.6, kTol);

    // The chapter line, the rows (the suspended 6 and 7 March push r1 to 10 March), the row
    // without a duration with its 0,00 and no dates.
    EXPECT_EQ(riga_di(w, "Strutture"), "1 Strutture 4.001,00");
    EXPECT_EQ(riga_di(w, "Scavo"),
              "1.1 A.01 Scavo di sbancamento 5 04/03/2024 10/03/2024 1.000,00");
    // The row's first printed line holds only what fits: the code up to its last dot and the
    // description up to "alveolato". Days, dates and amount stay on this line. The ten days from
    // 11 to 20 March follow r1, which ends on the 10th.
    EXPECT_EQ(riga_di(w, "Muratura"),
              "1.2 B.02.003. Muratura portante in blocchi di laterizio alveolato 10 11/03/2024 "
              "20/03/2024 3.001,00");
    EXPECT_EQ(riga_di(w, "Cartelli"), "1 SIC.1 Cartelli 0,00");
    const auto uno = pdftest::find_word(w, "1.1");
    EXPECT_NEAR(uno->x_mm, 20.8, kTol);
    EXPECT_NEAR(pdftest::find_word(w, "A.01")->x_mm, 28.8, kTol);
    // The delivery date is printed in the heading as well, further left. Looking only beyond 100
    // mm keeps the check to the start date in the table.
    for (const Parola& p : w)
        if (p.text == "04/03/2024" && p.x_mm > 100) {
            EXPECT_NEAR(p.x_mm, 115.8, kTol);
        }
    EXPECT_NEAR(pdftest::find_word(w, "1.000,00")->right_mm, 165.2, kTol);
    // The long code breaks after a dot; the rest of code and description go on the next line.
    EXPECT_EQ(riga_di(w, "spessore"), "004 spessore 30 cm");
    EXPECT_EQ(t.find("di cui oneri"), std::string::npos);  // no safety amount
    EXPECT_NE(t.find("1 lavorazione non ha una durata"), std::string::npos);

    // The register: one row, Italian kind, with the file's own fingerprint and size.
    const std::string sha = pdftest::run("sha256sum " + pdftest::quote(out)).out.substr(0, 64);
    // The recorded fingerprint and size must match the file on disk, which holds only if they are
    // taken from the finished file. Any later change to the file would break the match.
    EXPECT_EQ(fx.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE project_id='p' AND "
                             "computo_id='c' AND tipo='Cronoprogramma dei lavori' AND "
                             "nome_file='crono.pdf' AND sha256='" +
                             sha + "' AND byte=" + std::to_string(std::filesystem::file_size(out))),
              1);
}

TEST(CronoStampaComando, EnglishDocumentKeepsTheItalianRegisterKind) {
    Progetto fx;
    // The language comes from the project, not from the command's arguments. Labels and number
    // format change, 4,001.00 instead of 4.001,00, while dates keep the day/month/year form.
    fx.b.exec("UPDATE projects SET doc_lang='en'");
    const auto out = fx.dir / "en.pdf";
    EXPECT_EQ(fx.esporta(out), "null");
    pdftest::expect_pdfa(out);
    EXPECT_NE(pdfinfo(out).find("Title:           Works time schedule\n"), std::string::npos);
    const std::string t = pdftest::text_of(out);
    for (const char* atteso : {"Delivery of works 04/03/2024", "Total works 4,001.00",
                               "Works time schedule Printed on ", "Page 1 of 1"})
        EXPECT_NE(t.find(atteso), std::string::npos) << atteso << "\n" << t;
    // The register stores the kind in Italian whatever the document's language, so a search by
    // kind finds both versions.
    EXPECT_EQ(fx.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE "
                             "tipo='Cronoprogramma dei lavori'"),
              1);
}

TEST(CronoStampaComando, RefusalsWriteNothingAndRegisterNothing) {
    Progetto fx;
    // The file must already exist with known content, so that a refused export can be seen to
    // leave it alone. The temporary stream below closes at the end of its statement, before any
    // command runs.
    const auto esistente = fx.dir / "vecchio.pdf";
    { std::ofstream(esistente) << "vecchio"; }
    struct Caso {
        std::string computo;
        std::string out;
        std::string messaggio;  // the whole message, or its beginning when it ends in "…"
    };
    // The unknown bill is paired with a perfectly usable path, so only the bill can cause that
    // refusal. The other two use the good bill and spoil the path: one relative, one in a folder
    // that does not exist.
    const std::vector<Caso> casi = {
        {"zz", esistente.string(), "risorsa non trovata: computo zz"},
        {"c", "relativo/crono.pdf", "errore: percorso non assoluto: …"},
        {"c", (fx.dir / "manca" / "crono.pdf").string(), "errore I/O: …"},
    };
    for (const Caso& c : casi) {
        const std::string msg = fx.b.error(
            "export_cronoprogramma_pdf", Json{{"computoId", c.computo}, {"outPath", c.out}}.dump());
        // The ellipsis takes three bytes in UTF-8, hence the 3 removed before comparing the
        // beginning. The rest of these messages is not compared.
        if (c.messaggio.ends_with("…"))
            EXPECT_EQ(msg.rfind(c.messaggio.substr(0, c.messaggio.size() - 3), 0), 0u) << msg;
        else
            EXPECT_EQ(msg, c.messaggio);
    }
    EXPECT_EQ(pdftest::read_file(esistente), "vecchio");
    // A missing folder is an error and is not created on the way.
    EXPECT_FALSE(std::filesystem::exists(fx.dir / "manca"));
    EXPECT_EQ(fx.b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

// --- Layout of schedules built by hand -------------------------------------------------------

// Day number of an ISO date.
std::int64_t numero_giorno(const char* iso) {
    return *parse_data_iso(iso);
}

// Three weekly periods from Monday 2024-12-23 (two in 2024, one in 2025), no rows.
Cronoprogramma crono_base() {
    Cronoprogramma c;
    c.progetto = "Scuola";
    c.titolo = "Opere edili";
    c.intestazione.ente = "Comune di Prova";
    c.consegna = numero_giorno("2024-12-23");
    c.tempo_utile_gg = 21;
    c.termine = numero_giorno("2025-01-12");
    // The second week begins in 2024 and ends in 2025 but is filed under 2024, with label "1". The
    // headings are thus tested on the year given with the period, not on one worked out from its
    // dates.
    c.periodi = {{numero_giorno("2024-12-23"), numero_giorno("2024-12-29"), "52", 2024},
                 {numero_giorno("2024-12-30"), numero_giorno("2025-01-05"), "1", 2024},
                 {numero_giorno("2025-01-06"), numero_giorno("2025-01-12"), "2", 2025}};
    // Holds the amount of each period, the running amounts and the total, in cents. Both lists
    // need one entry for each period, so a test that changes the periods must change these too.
    c.ripartizione = {{0, 0, 0}, {0, 0, 0}, 0};
    return c;
}

// Builds a plain row without duration or dates. The code is derived from the number ("R1" gives
// "C.R1"), so each can be found on the page as a distinct word.
VoceCrono voce_crono(const std::string& numero, const std::string& descrizione,
                     double importo = 0) {
    VoceCrono v;
    v.numero = numero;
    v.codice = "C." + numero;
    v.descrizione = descrizione;
    v.importo = importo;
    return v;
}

struct Stampato {
    std::filesystem::path file;
    std::vector<Parola> parole;
    std::vector<std::string> pagine;
};

// Prints, checks and reads back in one step. The clock is fixed because the footer carries the
// print date, which would otherwise change from day to day.
Stampato stampa_crono(const dbtest::TempDir& dir, const Cronoprogramma& c,
                      const std::string& nome) {
    // Noon UTC of 2026-12-09: the same local day in every zone from UTC−11 to UTC+11.
    ScopedUnixClock clock(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1796817600)); });
    Stampato s{dir.path() / nome, {}, {}};
    const Status st = draw_cronoprogramma_pdf(c, s.file);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one. The error is read only when the status is a failure.
    EXPECT_TRUE(st) << (st ? "" : st.error().cause);
    pdftest::expect_pdfa(s.file);
    s.parole = pdftest::words_of(s.file);
    s.pagine = pdftest::pages_of(s.file);
    return s;
}

TEST(CronoStampaLayout, TotalsInThousandsProgressAndNote) {
    dbtest::TempDir dir;
    Cronoprogramma c = crono_base();
    c.voci = {voce_crono("1", "Scavo", 999.99)};
    c.totale_lavori = 999.99;
    c.totale_sicurezza = 12.5;
    c.senza_durata = 1;
    // 49,999 cents print 0 and 50,000 print 1; a period of 0 stays blank.
    c.ripartizione = {{49999, 50000, 0}, {49999, 99999, 99999}, 99999};
    const Stampato s = stampa_crono(dir, c, "totali.pdf");
    const auto& w = s.parole;
    EXPECT_EQ(riga_di(w, "Totale"), "Totale lavori 999,99");
    EXPECT_EQ(riga_di(w, "oneri"), "di cui oneri della sicurezza 12,50");
    // Two figures for three periods: 49,999 cents round to 0 and are still printed, while the
    // third period, exactly 0, has none. A blank therefore means no work, not a small amount.
    EXPECT_EQ(riga_di(w, "periodo"), "Importo del periodo (migliaia di €) 0 1");
    // The first 1 is the overall total in the amount column, 99,999 cents rounded; the three that
    // follow belong to the periods. The last period is filled here although its own amount is 0,
    // because the running sum continues.
    EXPECT_EQ(riga_di(w, "progressivo"), "Importo progressivo (migliaia di €) 1 0 1 1");
    // Percentages come from the cents, not from the rounded thousands: 49,999 / 99,999 is 49.9995
    // and prints 50, where 0 of 1 thousand would have printed 0.
    EXPECT_EQ(riga_di(w, "Avanzamento"), "Avanzamento progressivo (%) 50 100 100");
    EXPECT_EQ(riga_di(w, "durata:"),
              "1 lavorazione non ha una durata: il suo importo è nel totale ma non è ripartito "
              "nel tempo.");
    EXPECT_EQ(riga_di(w, "progettista"),
              "Il progettista / Il direttore dei lavori Per presa visione, l'esecutore Il "
              "responsabile unico del progetto");
    EXPECT_EQ(riga_di(w, "Stampato"),
              "Cronoprogramma dei lavori Stampato il 09/12/2026 Pagina 1 di 1");
    EXPECT_NEAR(pdftest::find_word(w, "Stampato")->x_mm, 128.5, kTol);
    EXPECT_NEAR(pdftest::find_word(w, "Stampato")->baseline(7), 7.5, kTol);

    // Period columns of 116 / 3 mm: each figure ends at its period's right edge less 0.5 mm.
    const auto per = pdftest::find_word(w, "periodo");
    // Right edge of the second period, the one showing 1: 166 + 77.33 - 0.5 = 242.83 mm.
    const double edge1 = 166 + 2 * 116.0 / 3 - 0.5;
    // The word "1" also occurs as row number, as period label and in the running totals, so only
    // those level with the "periodo" line are measured.
    for (const Parola& p : w)
        if (p.text == "1" && std::abs(p.bottom_mm - per->bottom_mm) < 0.5) {
            EXPECT_NEAR(p.right_mm, edge1, kTol);
        }
    // The years over their runs of periods: 2024 over the first two, 2025 over the third.
    EXPECT_NEAR(centro_di(*pdftest::find_word(w, "2024")), 166 + 116.0 / 3, kTol);
    // 2024 is centred over two columns, at 166 + 38.67 = 204.67 mm, and 2025 over the third alone,
    // at 262.67 mm.
    EXPECT_NEAR(centro_di(*pdftest::find_word(w, "2025")), 166 + 2.5 * 116.0 / 3, kTol);
}

TEST(CronoStampaLayout, TotalsWithoutSafetyOrSpreadAmounts) {
    dbtest::TempDir dir;
    Cronoprogramma c = crono_base();
    c.voci = {voce_crono("1", "Scavo", 0), voce_crono("2", "Muri", 0)};
    c.senza_durata = 2;
    const Stampato s = stampa_crono(dir, c, "zero.pdf");
    const auto& w = s.parole;
    EXPECT_FALSE(pdftest::find_word(w, "oneri"));
    EXPECT_EQ(riga_di(w, "periodo"), "Importo del periodo (migliaia di €)");
    // With nothing spread, only the total 0 is printed, in the amount column, and the periods stay
    // blank. The percentage line below is blank too, as there is no total to divide by.
    EXPECT_EQ(riga_di(w, "progressivo"), "Importo progressivo (migliaia di €) 0");
    EXPECT_NEAR(pdftest::find_word(w, "0")->right_mm, 165.2, kTol);
    EXPECT_EQ(riga_di(w, "Avanzamento"), "Avanzamento progressivo (%)");
    // The note has its own plural wording, with verb and possessive changed as well; the singular
    // is covered by the previous test.
    EXPECT_EQ(riga_di(w, "durata:"),
              "2 lavorazioni non hanno una durata: il loro importo è nel totale ma non è "
              "ripartito nel tempo.");
    EXPECT_EQ(riga_di(w, "Scavo"), "1 C.1 Scavo 0,00");
}

TEST(CronoStampaLayout, EdgeCasesOfTheHeadingAndTheLines) {
    struct Caso {
        const char* nome;
        std::function<void(Cronoprogramma&)> cambia;
        std::vector<std::string> presenti;
        std::vector<std::string> assenti;
    };
    // Each case changes a fresh base schedule and lists text that must and must not appear. A
    // newline at the end of an expected piece matters: it proves that nothing follows on that
    // line, such as a figure or an orphaned separator.
    const std::vector<Caso> casi = {
        {"senza periodi",
         [](Cronoprogramma& c) {
             c.periodi.clear();
             c.ripartizione = {};
             // The note about missing durations goes by this counter, not by the rows: the
             // schedule here has none and the note is still printed.
             c.senza_durata = 1;
             // The two dates have to go as well, because the heading would print them and bring
             // 2024 and 2025 back into the text, where this case wants neither.
             c.consegna.reset();
             c.termine.reset();
         },
         {"Importo del periodo (migliaia di €)\n", "Avanzamento progressivo (%)\n",
          "1 lavorazione non ha", "Il responsabile unico del progetto"},
         {"2024", "2025", "52"}},
        {"senza consegna, termine e tempo utile",
         [](Cronoprogramma& c) {
             c.consegna.reset();
             c.termine.reset();
             c.tempo_utile_gg = 0;
         },
         {"\nOpere edili\n"},
         {"Consegna", "Tempo utile", "Ultimazione"}},
        {"senza ente, oggetto e committente in bianco",
         [](Cronoprogramma& c) {
             // Tries both forms of a missing value: an unset optional and, below, strings of
             // spaces and a tab. In both the label disappears with the value, and no empty gap is
             // left between separators.
             c.intestazione.ente.reset();
             c.intestazione.oggetto = "  ";
             c.intestazione.committente = " \t";
         },
         {"Scuola\n"},
         {"Oggetto", "Committente", "·   ·"}},
        {"capitolo a zero, riga senza durata",
         [](Cronoprogramma& c) {
             // A chapter worth 0 prints no amount, whereas an ordinary row worth 0 prints 0,00.
             // The chapter's code, "C.1" from the helper, is not printed either.
             VoceCrono cap = voce_crono("1", "Strutture", 0);
             cap.capitolo = true;
             c.voci = {cap, voce_crono("1.1", "Getto", 0)};
         },
         {"1 Strutture\n", "1.1 C.1.1 Getto 0,00\n"},
         {}},
    };
    dbtest::TempDir dir;
    for (const Caso& k : casi) {
        Cronoprogramma c = crono_base();
        k.cambia(c);
        // All cases print to the same name, so from the second on an existing file is replaced.
        const Stampato s = stampa_crono(dir, c, "caso.pdf");
        const std::string t = pdftest::text_of(s.file);
        for (const std::string& p : k.presenti)
            EXPECT_NE(t.find(p), std::string::npos) << k.nome << ": " << p << "\n" << t;
        for (const std::string& a : k.assenti)
            EXPECT_EQ(t.find(a), std::string::npos) << k.nome << ": " << a << "\n" << t;
    }
    // The title falls back on the project's name, at the same place.
    Cronoprogramma c = crono_base();
    c.intestazione.ente.reset();
    const Stampato s = stampa_crono(dir, c, "nome.pdf");
    const auto titolo = pdftest::find_word(s.parole, "Scuola");
    ASSERT_TRUE(titolo);
    EXPECT_NEAR(titolo->x_mm, 20, kTol);
    EXPECT_NEAR(titolo->baseline(13), 195, kTol);
}

TEST(CronoStampaLayout, ThreePagesAndTheLastLineMovesWithTheTotals) {
    // Page 1 holds 25 one-line rows below this heading, page 2 would hold 28: with 52 rows, the
    // 51st ends page 2 and the 52nd would fit below it, but not with the totals' 36 mm.
    dbtest::TempDir dir;
    Cronoprogramma c = crono_base();
    // Each row has its own number, so the page on which it lands can be looked up by that word.
    // The short description keeps each row to one line, on which the page capacities depend.
    for (int i = 1; i <= 52; ++i) c.voci.push_back(voce_crono("R" + std::to_string(i), "Lavoro"));
    const Stampato s = stampa_crono(dir, c, "pagine.pdf");
    ASSERT_EQ(s.pagine.size(), 3u);
    const auto& w = s.parole;
    EXPECT_EQ(pdftest::find_word(w, "R25")->page, 1);
    EXPECT_EQ(pdftest::find_word(w, "R26")->page, 2);
    EXPECT_EQ(pdftest::find_word(w, "R51")->page, 2);
    // Page 2 takes only 26 of its 28 possible rows. R52 moves on so that the totals do not stand
    // alone on the last page.
    EXPECT_EQ(pdftest::find_word(w, "R52")->page, 3);
    EXPECT_EQ(pdftest::find_word(w, "Totale")->page, 3);
    for (int p = 1; p <= 3; ++p) {
        const std::string n = std::to_string(p);
        EXPECT_NE(s.pagine[p - 1].find("Pagina " + n + " di 3"), std::string::npos) << p;
        EXPECT_TRUE(pdftest::find_word(w, "Lavorazione", p)) << p;
        const auto segue = pdftest::find_word(w, "(segue)", p);
        EXPECT_EQ(segue.has_value(), p > 1) << p;
        // Page 1 has the full heading instead of the continuation mark, so the positions below
        // apply only from page 2 on.
        if (!segue) continue;
        EXPECT_NEAR(segue->x_mm, 20, kTol);
        EXPECT_NEAR(segue->baseline(8), 195, kTol);
        // The header starts at 189.24: its headings 3.6 mm lower.
        EXPECT_NEAR(pdftest::find_word(w, "Lavorazione", p)->baseline(8), 185.64, kTol);
    }
    // No body text below the 18 mm limit: only the footer's line at 7.5.
    for (const Parola& p : w)
        if (p.bottom_mm < 18 - 1.5) {
            // A baseline at 18 mm leaves the tails of letters slightly lower, hence the 1.5 mm
            // allowance in the condition. Whatever lies below that must be the footer at 7.5.
            EXPECT_LT(p.baseline(7), 8) << p.text << " p" << p.page;
        }
}

TEST(CronoStampaLayout, ALineTallerThanAPageGoesOnOverTheNextPages) {
    dbtest::TempDir dir;
    Cronoprogramma c = crono_base();
    std::string lunga;
    // Makes 400 distinct words of five characters, p1000 to p1399. Being numbered, a word lost,
    // repeated or out of order at a page break can be told by its value.
    for (int i = 0; i < 400; ++i) lunga += (i ? " " : "") + ("p" + std::to_string(1000 + i));
    VoceCrono v = voce_crono("R1", lunga, 1234.5);
    v.durata = 5;
    v.inizio = numero_giorno("2024-12-23");
    v.fine = numero_giorno("2024-12-27");
    c.voci = {v, voce_crono("R2", "Dopo")};
    c.totale_lavori = 1234.5;
    const Stampato s = stampa_crono(dir, c, "lunga.pdf");
    const auto& w = s.parole;
    ASSERT_GE(s.pagine.size(), 2u);
    // Every word of the description printed once, in order, none below the limit.
    int attesa = 1000, pagina = 1;
    for (const Parola& p : w) {
        // Picks out the numbered words by shape, since the page also holds ordinary words
        // beginning with p. The cast is needed because isdigit is undefined for negative char
        // values, which accented letters can give.
        if (p.text.size() != 5 || p.text[0] != 'p' ||
            !std::isdigit(static_cast<unsigned char>(p.text[1])))
            continue;
        EXPECT_EQ(p.text, "p" + std::to_string(attesa)) << "page " << p.page;
        EXPECT_GE(p.baseline(8), 18 - kTol) << p.text;
        EXPECT_GE(p.page, pagina);
        pagina = p.page;
        ++attesa;
    }
    // The counter starts at 1000 and moves once for each word, so 1400 means that all 400 were
    // seen.
    EXPECT_EQ(attesa, 1400);
    EXPECT_GT(pagina, 1);
    // Moved once to a fresh page, where it starts; the number, code, days, dates and amount
    // stay on that first part.
    for (const char* unico : {"R1", "C.R1", "27/12/2024"}) {
        // The end date serves as the mark here because the start date, 23/12/2024, is also the
        // delivery date and is printed in the heading too.
        int volte = 0;
        for (const Parola& p : w) volte += p.text == unico;
        EXPECT_EQ(volte, 1) << unico;
        EXPECT_EQ(pdftest::find_word(w, unico)->page, 2) << unico;
    }
    // Seven words fit on the first line of the description. The days and dates run from 23 to 27
    // December, five days inclusive, and the amount closes the line.
    EXPECT_EQ(riga_di(w, "R1"),
              "R1 C.R1 p1000 p1001 p1002 p1003 p1004 p1005 p1006 5 23/12/2024 "
              "27/12/2024 1.234,50");
    // Every continuation page begins with "(segue)" and the header; the next row follows.
    for (int p = 2; p <= static_cast<int>(s.pagine.size()); ++p) {
        EXPECT_TRUE(pdftest::find_word(w, "(segue)", p)) << p;
        EXPECT_TRUE(pdftest::find_word(w, "Lavorazione", p)) << p;
    }
    // The totals come after the whole of the split row and of R2, so they belong on the last page.
    EXPECT_EQ(pdftest::find_word(w, "Totale")->page, static_cast<int>(s.pagine.size()));
}

TEST(CronoStampaLayout, DaysToPositionsAndThousands) {
    Cronoprogramma c = crono_base();
    // The chart is 116 mm wide, from 166 to 282, shared equally by the periods whatever their
    // length in days; three of them get 38.67 mm each.
    const double w = 116.0 / 3;
    EXPECT_DOUBLE_EQ(x_del_giorno(c, numero_giorno("2024-12-23")), 166);
    // Inside a period the days share its width: one day of a seven-day week is 38.67 / 7, about
    // 5.52 mm. The position is the start of the day, so the first day of a period falls on its
    // left edge.
    EXPECT_DOUBLE_EQ(x_del_giorno(c, numero_giorno("2024-12-24")), 166 + w / 7);
    EXPECT_DOUBLE_EQ(x_del_giorno(c, numero_giorno("2025-01-06")), 166 + 2 * w);
    // Days outside the periods are held at the nearer edge, so a bar can never leave the chart.
    EXPECT_DOUBLE_EQ(x_del_giorno(c, numero_giorno("2025-01-13")), 282);  // after the last period
    EXPECT_DOUBLE_EQ(x_del_giorno(c, numero_giorno("2024-12-01")), 166);  // before the first
    c.periodi.clear();
    // Without periods there is nothing to measure against, and a day gets the right edge, 282.
    EXPECT_DOUBLE_EQ(x_del_giorno(c, numero_giorno("2024-12-24")), 282);

    // Halves round away from zero on both sides: 50,000 cents give 1 and -50,000 give -1, while
    // 49,999 and -49,999 both give 0.
    const std::pair<std::int64_t, std::int64_t> migliaia[] = {
        {0, 0}, {49999, 0}, {50000, 1}, {149999, 1}, {150000, 2}, {-50000, -1}, {-49999, 0}};
    for (const auto& [cents, atteso] : migliaia)
        EXPECT_EQ(migliaia_di_euro(cents), atteso) << cents;
    EXPECT_EQ(percentuale_arrotondata(1, 200), 1);  // 0.5 → 1
    EXPECT_EQ(percentuale_arrotondata(1, 201), 0);
    EXPECT_EQ(percentuale_arrotondata(-1, 200), -1);
    // Multiplying this amount by 100 in 64 bits would overflow, so the percentage has to be worked
    // out some other way and still give exactly 100.
    EXPECT_EQ(percentuale_arrotondata(INT64_MAX / 2, INT64_MAX / 2), 100);  // no overflow
}

}  // namespace
