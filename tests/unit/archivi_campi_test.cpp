// What a project backup or a safety copy brings back goes through the commands' field rules: a
// value they refuse is never stored, it is reported with its table, field and row, and either
// the field is left empty or the record (with the rows that belong to it) is not taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "command_test_support.h"
#include "file_test_support.h"
#include "ipc/regole_campi.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;
using filetest::write_file;

struct CampoArchiviato {
    const char* tabella;
    const char* colonna;
    Json valore;                   // what an older or a hand-made file holds
    const char* risulta;           // the column afterwards; null when the record is not taken
    bool solo_copia = false;       // a table of the price lists, which only a safety copy holds
    const char* avviso = nullptr;  // the report after "tabella T, campo C, riga N: ", when told
};

const CampoArchiviato kCampi[] = {
    {"certificati", "data", "2026-02-30", "NULL"},
    {"certificati", "data_ultimazione", "0000-00-00", "NULL"},
    {"certificati", "tipo", "inventato", nullptr},
    {"dl_atti", "data", "2026-13-01", "NULL"},
    {"dl_atti", "tipo", "inventato", nullptr},
    {"giornale_giorni", "data", "0000-00-00", nullptr},
    {"liste_settimanali", "data_inizio", "2026-02-30", nullptr},
    {"projects", "status", "chiuso", "bozza"},
    {"projects", "avvio_procedura", "9999-12-31", "NULL"},
    // The ranges of numbers: percentages, days, counts, years, months.
    {"projects", "anticipazione_pct", 250.0, "0.0", false,
     "«250» è fuori dall’intervallo ammesso (0–100); il campo è rimasto vuoto"},
    {"projects", "ritenuta_pct", -50.0, "NULL"},
    // Each report says one outcome: what became of the field, never what the page's field does.
    {"projects", "mese_aggiudicazione", "2026-13", "NULL", false,
     "«2026-13» non è un mese; il campo è rimasto vuoto"},
    {"certificati", "giorni_contratto", 1'000'000'000'000LL, "0"},
    {"giornale_giorni", "operai_n", -1'000'001LL, "0", false,
     "«-1000001» è fuori dall’intervallo ammesso (\u22121.000.000–1.000.000); il campo è rimasto "
     "vuoto"},
    {"preventivi", "validita_giorni", 1'000'000'000'000LL, "30"},
    {"qe_somme", "iva_pct", 250.0, "NULL"},
    {"detrazione", "anno", 99999LL, "0"},
    {"detrazione", "aliquota", 1e12, "0.0"},
    {"analisi", "spese_generali_pct", 1e12, "0.0", true},
};

struct Fixture {
    Backend b;
    std::string p;

    Fixture() {
        p = b.ok_json("create_project", R"({"input":{"name":"P"}})")["id"];
        b.ok("create_certificato", Json{{"projectId", p}, {"tipo", "ultimazione"}}.dump());
        b.ok("create_dl_atto", Json{{"projectId", p}, {"tipo", "ordine_servizio"}}.dump());
        b.ok("create_giornale_giorno", Json{{"projectId", p}, {"data", "2026-03-02"}}.dump());
        const std::string lista =
            b.ok_json("create_lista_settimanale",
                      Json{{"projectId", p}, {"dataInizio", "2026-03-02"}}.dump())["id"];
        b.ok("create_riga_settimanale", Json{{"listaId", lista}, {"tipo", "operaio"}}.dump());
        b.ok("create_preventivo", Json{{"projectId", p}}.dump());
        b.ok("create_qe_somma",
             Json{{"projectId", p}, {"descrizione", "Imprevisti"}, {"importo", 100}, {"ivaPct", 22}}
                 .dump());
        b.ok("set_dati_detrazione", Json{{"projectId", p},
                                         {"input",
                                          {{"bonus", "det.bonus.ristrutturazione"},
                                           {"anno", 2026},
                                           {"aliquota", 50},
                                           {"massimale", 96000},
                                           {"rate", 10},
                                           {"conIva", true},
                                           {"tecnico", ""},
                                           {"albo", ""},
                                           {"note", ""}}}}
                                        .dump());
        b.ok("create_analisi", R"({"input":{"nome":"A","um":"m","speseGeneraliPct":15}})");
    }

    // The column of the project's record of `tabella` ("NULL" for null), or none when it has
    // no record there.
    std::optional<std::string> valore(const CampoArchiviato& c, const std::string& progetto) {
        const std::string tabella = c.tabella;
        // The price lists' analysis is the only one.
        const std::string dove = tabella == "analisi"    ? "1"
                                 : tabella == "projects" ? "id='" + progetto + "'"
                                                         : "project_id='" + progetto + "'";
        if (b.query_int("SELECT COUNT(*) FROM " + tabella + " WHERE " + dove) == 0)
            return std::nullopt;
        return b.query_text("SELECT ifnull(" + std::string(c.colonna) + ", 'NULL') FROM " +
                            tabella + " WHERE " + dove);
    }

    long long righe_settimanali(const std::string& progetto) {
        return b.query_int(
            "SELECT COUNT(*) FROM liste_settimanali_righe WHERE lista_id IN (SELECT id FROM "
            "liste_settimanali WHERE project_id='" +
            progetto + "')");
    }

    void controlla(const CampoArchiviato& c, const Json& risposta, const std::string& progetto) {
        SCOPED_TRACE(std::string(c.tabella) + "." + c.colonna + " = " + c.valore.dump());
        const std::string atteso =
            "tabella " + std::string(c.tabella) + ", campo " + c.colonna + ", riga 1: ";
        ASSERT_TRUE(risposta.contains("avvisi")) << risposta.dump();
        bool detto = false;
        for (const Json& a : risposta["avvisi"])
            detto = detto || a.get<std::string>().starts_with(atteso);
        EXPECT_TRUE(detto) << risposta["avvisi"].dump();
        if (c.avviso) {
            EXPECT_TRUE(std::ranges::any_of(risposta["avvisi"], [&](const Json& a) {
                return a.get<std::string>() == atteso + c.avviso;
            })) << risposta["avvisi"].dump();
        }
        const std::optional<std::string> dopo = valore(c, progetto);
        if (c.risulta) {
            EXPECT_EQ(dopo, std::optional<std::string>(c.risulta));
        } else {
            EXPECT_FALSE(dopo) << *dopo;
            if (std::string(c.tabella) == "liste_settimanali") {
                EXPECT_EQ(righe_settimanali(progetto), 0);
            }
        }
    }
};

// Each field of the table set to its value in a copy of `file` (under `membro`, the file's list
// of tables), brought back with `comando`; `progetto` tells which project holds the rows then.
void riporta_ogni_campo(Fixture& f, const fs::path& file, const char* membro, const char* comando,
                        const char* argomento,
                        const std::function<std::string(const Json&)>& progetto) {
    const Json originale = Json::parse(read_file(file));
    for (const CampoArchiviato& c : kCampi) {
        if (c.solo_copia && std::string(membro) != "tabelle") continue;
        Json modificato = originale;
        modificato[membro][c.tabella][0][c.colonna] = c.valore;
        const fs::path percorso = f.b.dir / ("m" + file.extension().string());
        write_file(percorso, modificato.dump());
        const Json risposta = f.b.ok_json(comando, Json{{argomento, percorso}}.dump());
        f.controlla(c, risposta, progetto(risposta));
    }
}

// A rule whose name misses its column would hold for the commands and never for the archives.
TEST(ArchiviCampi, EveryRuleNamesAStoredColumn) {
    Backend b;
    for (const RegolaCampo& r : regole_campi()) {
        const std::string nome(r.nome);
        if (nome == "regime_revisione.avvio") continue;  // a command's argument, never stored
        const std::size_t punto = nome.find('.');
        ASSERT_NE(punto, std::string::npos) << nome;
        EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM pragma_table_info('" + nome.substr(0, punto) +
                              "') WHERE name='" + nome.substr(punto + 1) + "'"),
                  1)
            << nome;
    }
}

TEST(ArchiviCampi, ABackupBringsBackOnlyWhatTheCommandsTake) {
    Fixture f;
    const fs::path file = f.b.dir / "p.tmelproj";
    f.b.ok("export_project_backup", Json{{"projectId", f.p}, {"outPath", file}}.dump());
    riporta_ogni_campo(f, file, "tables", "import_project_backup", "inPath",
                       [](const Json& risposta) { return risposta["id"].get<std::string>(); });
    // The file as written comes back whole, with nothing to report.
    const Json intero = f.b.ok_json("import_project_backup", Json{{"inPath", file}}.dump());
    EXPECT_EQ(intero["avvisi"], Json::array());
    EXPECT_EQ(f.righe_settimanali(intero["id"]), 1);
}

TEST(ArchiviCampi, ASafetyCopyBringsBackOnlyWhatTheCommandsTake) {
    Fixture f;
    const Json copia = f.b.ok_json("copia_sicurezza_in", Json{{"cartella", f.b.dir / "c"}}.dump());
    riporta_ogni_campo(f, copia["file"].get<std::string>(), "tabelle", "ripristina_copia_sicurezza",
                       "percorso", [&](const Json&) { return f.p; });
}

}  // namespace
