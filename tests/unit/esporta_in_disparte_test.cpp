// Documents written beside other clients, through the command table on a real database file:
// each reads the database as it stood when it was asked for, writes its file without holding
// the database, and adds its row to the register of issued documents afterwards. Files read back
// by pdftotext and sha256sum.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "command_test_support.h"
#include "files/output_file.h"
#include "ipc/task_pool.h"
#include "pdf_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Dispatches `name` as a front does; the answer arrives later for an asynchronous command.
std::future<Answer> avvia(App& app, const std::string& name, const Json& args) {
    auto promessa = std::make_shared<std::promise<Answer>>();
    std::future<Answer> risposta = promessa->get_future();
    if (!dispatch_command(app, name, args,
                          [promessa](Answer a) { promessa->set_value(std::move(a)); }))
        ADD_FAILURE() << "not in the table: " << name;
    return risposta;
}

std::string impronta_di(const fs::path& file) {
    return pdftest::run("sha256sum " + pdftest::quote(file) + " | cut -d' ' -f1").out.substr(0, 64);
}

// The text a reader finds in `file`: pdftotext for a PDF, the body of a Word file, else its bytes.
std::string testo_di(const fs::path& file) {
    if (file.extension() == ".pdf") return pdftest::text_of(file);
    if (file.extension() == ".docx")
        return pdftest::run("unzip -p " + pdftest::quote(file) + " word/document.xml").out;
    return pdftest::run("cat " + pdftest::quote(file)).out;
}

bool compare_entro(const std::vector<fs::path>& files, std::chrono::seconds limite) {
    const auto fine = std::chrono::steady_clock::now() + limite;
    for (;;) {
        bool tutti = true;
        for (const fs::path& f : files) tutti = tutti && fs::exists(f);
        if (tutti) return true;
        if (std::chrono::steady_clock::now() > fine) return false;
        std::this_thread::sleep_for(10ms);
    }
}

struct DisparteTest : ::testing::Test {
    cmdtest::Backend b;

    void SetUp() override {
        b.exec(
            "INSERT INTO projects (id, name, iva_default, created_at, updated_at) VALUES "
            "('p1', 'Scuola', 22, 'x', 'x');"
            "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
            "('c1', 'p1', 'Lavori', 0, 1);"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, iva, posizione) VALUES "
            "('r1', 'c1', 'A.01', 'Scavo Versione A', 'm3', 3.5, 10, 22, 0),"
            "('r2', 'c1', 'A.02', 'Rinterro Versione A', 'm3', 2, 8, 22, 1);");
    }
    static Json args(const fs::path& out) {
        return Json{{"projectId", "p1"}, {"outPath", out.string()}};
    }
    // The version of the two rows the bill's PDF printed: "A" or "B", "mista" for a torn read.
    static std::string versione(const fs::path& pdf) {
        const std::string testo = pdftest::text_of(pdf);
        for (const std::string v : {"A", "B"})
            if (testo.find("Scavo Versione " + v) != std::string::npos &&
                testo.find("Rinterro Versione " + v) != std::string::npos)
                return v;
        return "mista: " + testo;
    }
};

TEST_F(DisparteTest, ADocumentShowsTheMomentItWasAskedForAndIsWrittenWithoutTheLock) {
    // One worker, held until the changes below are committed.
    b.app.pool = std::make_unique<TaskPool>(1);
    std::promise<void> apri;
    b.app.pool->submit([cancello = apri.get_future().share()] { cancello.wait(); });

    const fs::path progetto = b.dir / "progetto.pdf";
    const fs::path elenco = b.dir / "elenco.pdf";
    std::future<Answer> risposta_progetto = avvia(b.app, "export_project_pdf", args(progetto));
    std::future<Answer> risposta_elenco = avvia(b.app, "export_elenco_elaborati_pdf", args(elenco));
    // Changed after the request, before either document is written.
    b.exec("UPDATE righe_computo SET descrizione = replace(descrizione, 'A', 'B')");
    {
        // Another client holds the database while both documents are written.
        DbLock lock(*b.app.db);
        apri.set_value();
        ASSERT_TRUE(compare_entro({progetto, elenco}, 120s));
        EXPECT_EQ(risposta_progetto.wait_for(120s), std::future_status::ready);
        // Its register row waits for the lock, and so does its answer.
        EXPECT_EQ(risposta_elenco.wait_for(200ms), std::future_status::timeout);
    }
    const Answer a = risposta_progetto.get();
    EXPECT_TRUE(a.ok) << a.body;
    const Answer e = risposta_elenco.get();
    EXPECT_TRUE(e.ok) << e.body;
    EXPECT_EQ(versione(progetto), "A");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 1);
    EXPECT_EQ(*b.query_text("SELECT sha256 FROM documenti_emessi WHERE nome_file='elenco.pdf'"),
              impronta_di(elenco));
}

TEST_F(DisparteTest, FourClientsBesideAWriterEachPrintOneMomentAndRegisterEveryFile) {
    std::mutex comandi;  // the front's: one request dispatched at a time
    auto chiama = [&](const std::string& name, const Json& a) {
        std::future<Answer> risposta;
        {
            std::lock_guard serial(comandi);
            risposta = avvia(b.app, name, a);
        }
        return risposta.get();
    };
    std::atomic<bool> finito = false;
    std::thread scrittore([&] {
        for (int i = 0; !finito; ++i) {
            const std::string da = i % 2 == 0 ? "A" : "B";
            const std::string a = i % 2 == 0 ? "B" : "A";
            {
                // Both rows in one change, as a command commits it.
                std::lock_guard serial(comandi);
                b.exec("UPDATE righe_computo SET descrizione = replace(descrizione, 'Versione " +
                       da + "', 'Versione " + a + "')");
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    constexpr int kClienti = 4;
    constexpr int kGiri = 3;
    std::vector<std::thread> clienti;
    std::vector<std::string> errori(kClienti);
    for (int c = 0; c < kClienti; ++c)
        clienti.emplace_back([&, c] {
            for (int g = 0; g < kGiri; ++g) {
                const std::string n = std::to_string(c) + "-" + std::to_string(g);
                for (const auto& [name, file] :
                     {std::pair{"export_project_pdf", "progetto-" + n + ".pdf"},
                      std::pair{"export_elenco_elaborati_pdf", "elenco-" + n + ".pdf"}}) {
                    const Answer r = chiama(name, args(b.dir / file));
                    if (!r.ok) errori[c] += std::string(name) + ": " + r.body + "\n";
                }
            }
        });
    for (std::thread& t : clienti) t.join();
    finito = true;
    scrittore.join();

    for (const std::string& e : errori) EXPECT_EQ(e, "");
    for (int c = 0; c < kClienti; ++c)
        for (int g = 0; g < kGiri; ++g) {
            const std::string n = std::to_string(c) + "-" + std::to_string(g);
            EXPECT_NE(versione(b.dir / ("progetto-" + n + ".pdf")).rfind("mista", 0), 0u) << n;
            const fs::path elenco = b.dir / ("elenco-" + n + ".pdf");
            EXPECT_EQ(b.query_text("SELECT sha256 FROM documenti_emessi WHERE nome_file='elenco-" +
                                   n + ".pdf'"),
                      impronta_di(elenco))
                << n;
        }
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), kClienti * kGiri);
    for (const auto& f : fs::directory_iterator(b.dir.path()))
        EXPECT_FALSE(is_output_temp_name(f.path().filename().string())) << f.path();
}

// The documents that freeze nothing of what they print, each asked for once: every one reads the
// project as it was asked for, is written while another client holds the database, and only the
// ones entered in the register wait for the lock to answer.
TEST(DisparteDocumenti, EveryDocumentThatFreezesNothingIsWrittenWithoutTheLock) {
    cmdtest::Backend b;
    const std::string p = b.ok_json("create_demo_data")["id"];
    const auto id = [&](const std::string& sql) { return b.query_text(sql).value_or(""); };
    const std::string computo = id("SELECT id FROM computi ORDER BY posizione LIMIT 1");
    const std::string altro = id("SELECT id FROM computi ORDER BY posizione LIMIT 1 OFFSET 1");
    // What the demonstration lacks for a revision: its method and the price indices.
    b.exec(
        "UPDATE projects SET name = 'Scuola Quokka', mese_aggiudicazione = '2025-01', "
        "metodologia_revisione = 'B'; UPDATE righe_computo SET tol = 1; "
        "INSERT OR REPLACE INTO indici_tol (mese, tol, valore, base, preso_il) VALUES "
        "('2025-01', 1, 100, 'B21', 'x'), ('2026-01', 1, 120, 'B21', 'x'), "
        "('2026-02', 1, 120, 'B21', 'x')");

    struct Documento {
        std::string comando;
        Json args;
        std::string file;
        bool registrato;
    };
    const Json c = {{"computoId", computo}};
    const Json revisione = {{"projectId", p},
                            {"computoId", computo},
                            {"mesi", {"2026-01", "2026-02"}},
                            {"salContrattuale", 100000}};
    std::vector<Documento> documenti = {
        {"export_conto_finale_pdf", c, "conto.pdf", true},
        {"export_conto_finale_docx", c, "conto.docx", true},
        {"export_fascicolo_pdf", c, "fascicolo.pdf", true},
        {"export_fascicolo_docx", c, "fascicolo.docx", true},
        {"export_fascicolo_collaudo_pdf", c, "collaudo.pdf", true},
        {"export_fascicolo_collaudo_docx", c, "collaudo.docx", true},
        {"export_visto_fatture_pdf", c, "visto.pdf", true},
        {"export_visto_fatture_docx", c, "visto.docx", true},
        {"export_confronto_pdf",
         {{"projectId", p}, {"computoIds", {computo, altro}}},
         "confronto.pdf",
         true},
        {"export_raffronti_pdf",
         {{"computoA", computo}, {"computoB", altro}},
         "raffronti.pdf",
         false},
        {"export_raffronti_docx",
         {{"computoA", computo}, {"computoB", altro}},
         "raffronti.docx",
         false},
        {"export_revisione_pdf", revisione, "revisione.pdf", false},
        {"export_revisione_docx", revisione, "revisione.docx", false},
        {"export_computo_xpwe", c, "computo.xpwe", false},
        {"export_project_backup", {{"projectId", p}}, "progetto.tmelproj", false},
    };

    // A worker for each document, every one held until the project is renamed and another
    // client holds the database.
    const auto lavoratori = static_cast<unsigned>(documenti.size());
    b.app.pool = std::make_unique<TaskPool>(lavoratori);
    std::promise<void> apri;
    const std::shared_future<void> cancello = apri.get_future().share();
    for (unsigned i = 0; i < lavoratori; ++i) b.app.pool->submit([cancello] { cancello.wait(); });
    std::vector<std::future<Answer>> risposte;
    std::vector<fs::path> files;
    for (Documento& d : documenti) {
        files.push_back(b.dir / d.file);
        d.args["outPath"] = files.back().string();
        risposte.push_back(avvia(b.app, d.comando, d.args));
    }
    b.exec("UPDATE projects SET name = 'Scuola Wombat'");
    {
        DbLock lock(*b.app.db);
        apri.set_value();
        if (!compare_entro(files, 120s)) {
            for (std::size_t i = 0; i < files.size(); ++i)
                if (!fs::exists(files[i]))
                    ADD_FAILURE() << documenti[i].comando << " not written: "
                                  << (risposte[i].wait_for(0s) == std::future_status::ready
                                          ? risposte[i].get().body
                                          : "no answer");
            return;
        }
        for (std::size_t i = 0; i < documenti.size(); ++i) {
            if (documenti[i].registrato) continue;
            EXPECT_EQ(risposte[i].wait_for(60s), std::future_status::ready) << documenti[i].comando;
        }
        // The rows of the registered ones wait for the lock.
        EXPECT_EQ(dbtest::query_text(lock.conn(), "SELECT COUNT(*) FROM documenti_emessi"), "0");
    }
    int registrati = 0;
    for (std::size_t i = 0; i < documenti.size(); ++i) {
        const Documento& d = documenti[i];
        const Answer a = risposte[i].get();
        EXPECT_TRUE(a.ok) << d.comando << ": " << a.body;
        const std::string testo = testo_di(files[i]);
        // The backup carries the name; no document carries the later one.
        if (d.file == "progetto.tmelproj") {
            EXPECT_NE(testo.find("Quokka"), std::string::npos) << d.comando;
        }
        EXPECT_EQ(testo.find("Wombat"), std::string::npos) << d.comando;
        if (d.registrato) {
            ++registrati;
            EXPECT_EQ(b.query_text("SELECT sha256 FROM documenti_emessi WHERE nome_file='" +
                                   d.file + "'"),
                      impronta_di(files[i]))
                << d.comando;
        }
    }
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), registrati);
}

}  // namespace
