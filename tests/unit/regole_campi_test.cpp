// The rules of the stored fields, through the commands that store them: every date a calendar
// day of 1900–2100, every choice one of its values, every number within 10^15, every link inside
// its project; a refused value leaves the archive untouched. And every refusal, whatever the
// command, quotes what it refuses cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/front/shell_services.h"
#include "command_test_support.h"
#include "env_test_support.h"
#include "ipc/regole_campi.h"

namespace {

using cmdtest::Backend;

// Two projects, each with a bill and a row, and one record of every kind with a rule.
struct Archivio {
    Backend b;
    std::string p, q, c, d, r, s;
    Json certificato, atto, fattura, giorno, preventivo, subappalto, progetto, voce_eco, riga_sett;
    std::string sal, prezzario, lista_sett, lista_eco, lista_ferri, analisi, riparto, unita_q;

    Archivio() {
        progetto = b.ok_json("create_project", R"({"input":{"name":"P"}})");
        p = progetto["id"];
        q = b.ok_json("create_project", R"({"input":{"name":"Q"}})")["id"];
        c = computo(p);
        d = computo(q);
        r = riga(c);
        s = riga(d);
        certificato =
            b.ok_json("create_certificato", Json{{"projectId", p}, {"tipo", "ultimazione"}}.dump());
        atto =
            b.ok_json("create_dl_atto", Json{{"projectId", p}, {"tipo", "ordine_servizio"}}.dump());
        fattura = b.ok_json("create_fattura", Json{{"computoId", c}}.dump());
        giorno = b.ok_json("create_giornale_giorno",
                           Json{{"projectId", p}, {"data", "2026-03-02"}}.dump());
        preventivo = b.ok_json("create_preventivo", Json{{"projectId", p}}.dump());
        subappalto = b.ok_json("create_subappalto", Json{{"projectId", p}}.dump());
        sal = b.ok_json("create_sal", Json{{"computoId", c}, {"data", "2026-03-02"}}.dump())["id"];
        prezzario = b.ok_json("create_libreria", R"({"nome":"Mia"})")["id"];
        lista_sett = b.ok_json("create_lista_settimanale",
                               Json{{"projectId", p}, {"dataInizio", "2026-03-02"}}.dump())["id"];
        riga_sett = b.ok_json("create_riga_settimanale",
                              Json{{"listaId", lista_sett}, {"tipo", "operaio"}}.dump());
        lista_eco = b.ok_json("create_lista_economia",
                              Json{{"projectId", p}, {"titolo", "L"}}.dump())["id"];
        voce_eco =
            b.ok_json("create_voce_economia",
                      Json{{"listaId", lista_eco}, {"input", voce_economia("nolo", 1)}}.dump());
        lista_ferri =
            b.ok_json("create_ferri_lista", Json{{"projectId", p}, {"titolo", "T"}}.dump())["id"];
        analisi = b.ok_json("create_analisi", R"({"input":{"nome":"A","um":"m"}})")["id"];
        riparto = b.ok_json("create_riparto", Json{{"projectId", p}}.dump())["id"];
        unita_q = b.ok_json("create_unita", Json{{"projectId", q}}.dump())["id"];
    }

    std::string computo(const std::string& progetto_id) {
        return b.ok_json(
            "create_computo",
            Json{{"projectId", progetto_id}, {"input", {{"titolo", "C"}}}}.dump())["id"];
    }
    std::string riga(const std::string& computo_id) {
        return b.ok_json(
            "create_riga",
            Json{{"computoId", computo_id}, {"input", {{"descrizione", "Scavo"}}}}.dump())["id"];
    }
    static Json voce_economia(const Json& tipo, const Json& qty) {
        return {{"tipo", tipo},
                {"descrizione", "Escavatore"},
                {"um", "h"},
                {"qty", qty},
                {"prezzo", 50}};
    }
    // A record as the command answered it, with one field changed: the input of its update.
    static Json con(Json record, const char* campo, const Json& valore) {
        record[campo] = valore;
        return record;
    }
    // Rows changed by the program's one connection since it opened.
    long long cambiamenti() { return b.query_int("SELECT total_changes()"); }
};

// One field: the command and arguments that store `valore` in it.
struct CasoCampo {
    Campo campo;
    const char* nome;
    std::function<std::pair<std::string, Json>(Archivio&, const Json& valore)> chiamata;
    bool vuoto_ammesso = true;  // null is a value of the field
};

std::vector<CasoCampo> campi_data() {
    using A = Archivio;
    auto upd = [](const char* cmd, Json A::*rec, const char* campo) {
        return [=](A& a, const Json& v) {
            return std::pair{std::string(cmd),
                             Json{{"id", (a.*rec)["id"]}, {"input", A::con(a.*rec, campo, v)}}};
        };
    };
    return {
        {Campo::CertificatoData, "certificato.data",
         upd("update_certificato", &A::certificato, "data")},
        {Campo::CertificatoDataConsegna, "certificato.dataConsegna",
         upd("update_certificato", &A::certificato, "dataConsegna")},
        {Campo::CertificatoDataUltimazione, "certificato.dataUltimazione",
         upd("update_certificato", &A::certificato, "dataUltimazione")},
        {Campo::CertificatoTermineResidue, "certificato.termineResidue",
         upd("update_certificato", &A::certificato, "termineResidue")},
        {Campo::AttoData, "atto.data", upd("update_dl_atto", &A::atto, "data")},
        {Campo::AttoSinDenuncia, "atto.sinDenuncia",
         upd("update_dl_atto", &A::atto, "sinDenuncia")},
        {Campo::AttoRisTermine, "atto.risTermine", upd("update_dl_atto", &A::atto, "risTermine")},
        {Campo::AttoProDetermina, "atto.proDetermina",
         upd("update_dl_atto", &A::atto, "proDetermina")},
        {Campo::FatturaData, "fattura.data", upd("update_fattura", &A::fattura, "data")},
        {Campo::FatturaDataVisto, "fattura.dataVisto",
         upd("update_fattura", &A::fattura, "dataVisto")},
        {Campo::GiornaleData, "giornale.data (nuovo)",
         [](A& a, const Json& v) {
             return std::pair{std::string("create_giornale_giorno"),
                              Json{{"projectId", a.p}, {"data", v}}};
         },
         false},
        {Campo::GiornaleData, "giornale.data", upd("update_giornale_giorno", &A::giorno, "data"),
         false},
        {Campo::SettimanaleDataInizio, "settimanale.dataInizio (nuova)",
         [](A& a, const Json& v) {
             return std::pair{std::string("create_lista_settimanale"),
                              Json{{"projectId", a.p}, {"dataInizio", v}}};
         },
         false},
        {Campo::SettimanaleDataInizio, "settimanale.dataInizio",
         [](A& a, const Json& v) {
             return std::pair{std::string("update_lista_settimanale"),
                              Json{{"id", a.lista_sett}, {"dataInizio", v}, {"note", ""}}};
         },
         false},
        {Campo::EconomiaData, "economia.data",
         [](A& a, const Json& v) {
             return std::pair{std::string("update_lista_economia"),
                              Json{{"id", a.lista_eco}, {"titolo", "L"}, {"data", v}}};
         }},
        {Campo::PreventivoData, "preventivo.data",
         upd("update_preventivo", &A::preventivo, "data")},
        {Campo::CronoConsegna, "crono.consegna",
         [](A& a, const Json& v) {
             return std::pair{
                 std::string("crono_testata"),
                 Json{
                     {"computoId", a.c}, {"consegna", v}, {"tempoUtileGg", 10}, {"scala", "auto"}}};
         }},
        {Campo::CronoInizioData, "crono.inizioData",
         [](A& a, const Json& v) {
             return std::pair{std::string("crono_riga"), Json{{"computoId", a.c},
                                                              {"rigaId", a.r},
                                                              {"durataGg", 5},
                                                              {"inizioTipo", "data"},
                                                              {"inizioData", v},
                                                              {"verso", nullptr},
                                                              {"genere", nullptr},
                                                              {"scartoGg", 0}}};
         }},
        {Campo::ProgettoAvvioProcedura, "progetto.avvioProcedura",
         upd("update_project", &A::progetto, "avvioProcedura")},
        {Campo::RevisioneAvvio, "regime_revisione.avvio",
         [](A&, const Json& v) {
             return std::pair{std::string("regime_revisione"), Json{{"avvio", v}}};
         }},
        // A bill of its own each time: the statements of one bill keep their dates in order.
        {Campo::SalData, "sal.data (nuovo)",
         [](A& a, const Json& v) {
             return std::pair{std::string("create_sal"),
                              Json{{"computoId", a.computo(a.p)}, {"data", v}}};
         }},
        {Campo::SalData, "sal.data",
         [](A& a, const Json& v) {
             return std::pair{std::string("set_sal_data"), Json{{"id", a.sal}, {"data", v}}};
         }},
        {Campo::PrezzarioValidoFino, "prezzario.validoFino",
         [](A& a, const Json& v) {
             return std::pair{std::string("set_prezzario_proroga"),
                              Json{{"id", a.prezzario}, {"validoFino", v}, {"atto", nullptr}}};
         }},
        {Campo::SubappaltoDataTrasmissione, "subappalto.dataTrasmissione",
         upd("update_subappalto", &A::subappalto, "dataTrasmissione")},
        {Campo::SubappaltoDataInizio, "subappalto.dataInizio",
         upd("update_subappalto", &A::subappalto, "dataInizio")},
    };
}

TEST(RegoleCampi, EveryDateFieldTakesOnlyACalendarDayFrom1900To2100) {
    Archivio a;
    const struct {
        const char* valore;
        const char* chiave;
    } rifiutati[] = {
        {"2026-02-30", "sal.err.dataNonValida"},   {"0000-00-00", "sal.err.dataNonValida"},
        {"2026-13-01", "sal.err.dataNonValida"},   {"2026-2-3", "sal.err.dataNonValida"},
        {"31/12/2025", "sal.err.dataNonValida"},   {"2026-03-02T00:00", "sal.err.dataNonValida"},
        {"1899-12-31", "com.dataFuoriIntervallo"}, {"2101-01-01", "com.dataFuoriIntervallo"},
    };
    const std::vector<CasoCampo> casi = campi_data();
    // Every date the table knows has its case here.
    for (const RegolaCampo& r : regole_campi()) {
        if (r.regola != Regola::Data && r.regola != Regola::DataOVuota) continue;
        EXPECT_TRUE(std::ranges::any_of(casi, [&](const CasoCampo& c) {
            return c.campo == r.campo;
        })) << r.nome;
    }

    for (const CasoCampo& caso : casi) {
        for (const auto& r : rifiutati) {
            const auto [comando, args] = caso.chiamata(a, r.valore);
            const long long prima = a.cambiamenti();
            const Answer risposta = a.b.call(comando, args.dump());
            EXPECT_FALSE(risposta.ok) << caso.nome << " " << r.valore;
            EXPECT_EQ(risposta.chiave, r.chiave) << caso.nome << " " << risposta.body;
            EXPECT_EQ(a.cambiamenti(), prima) << caso.nome << " " << r.valore << " stored";
        }
        // The edges of the range and the last day of February are days; null where it may be.
        for (const char* buona : {"1900-01-01", "2100-12-31", "2028-02-29"}) {
            const auto [comando, args] = caso.chiamata(a, buona);
            const Answer risposta = a.b.call(comando, args.dump());
            EXPECT_TRUE(risposta.ok) << caso.nome << " " << buona << ": " << risposta.body;
        }
        const auto [comando, args] = caso.chiamata(a, nullptr);
        EXPECT_EQ(a.b.call(comando, args.dump()).ok, caso.vuoto_ammesso) << caso.nome << " null";
    }
}

TEST(RegoleCampi, AnEmptiedOptionalDateIsStoredAsNoDate) {
    Archivio a;
    a.b.ok("update_fattura",
           Json{{"id", a.fattura["id"]}, {"input", Archivio::con(a.fattura, "data", "  ")}}.dump());
    EXPECT_EQ(a.b.query_int("SELECT data IS NULL FROM fatture"), 1);
    EXPECT_NE(a.b.error("create_giornale_giorno", Json{{"projectId", a.p}, {"data", ""}}.dump()),
              "");
}

TEST(RegoleCampi, EveryChoiceFieldTakesOnlyItsValues) {
    Archivio a;
    using A = Archivio;
    const struct {
        const char* nome;
        const char* buono;
        std::function<std::pair<std::string, Json>(A&, const Json&)> chiamata;
        bool vuoto_ammesso = false;  // a blank text is the field's "none"
    } casi[] = {
        {"certificato.tipo (nuovo)", "consistenza_recesso",
         [](A& a, const Json& v) {
             return std::pair{std::string("create_certificato"),
                              Json{{"projectId", a.p}, {"tipo", v}}};
         }},
        {"certificato.tipo", "regolare_esecuzione",
         [](A& a, const Json& v) {
             return std::pair{
                 std::string("update_certificato"),
                 Json{{"id", a.certificato["id"]}, {"input", A::con(a.certificato, "tipo", v)}}};
         }},
        {"atto.tipo (nuovo)", "rup_anac",
         [](A& a, const Json& v) {
             return std::pair{std::string("create_dl_atto"), Json{{"projectId", a.p}, {"tipo", v}}};
         }},
        {"atto.tipo", "sospensione",
         [](A& a, const Json& v) {
             return std::pair{std::string("update_dl_atto"),
                              Json{{"id", a.atto["id"]}, {"input", A::con(a.atto, "tipo", v)}}};
         }},
        {"atto.tipo (cambio)", "verbale",
         [](A& a, const Json& v) {
             return std::pair{std::string("cambia_tipo_dl_atto"),
                              Json{{"id", a.atto["id"]}, {"tipo", v}}};
         }},
        {"progetto.status", "in_corso",
         [](A& a, const Json& v) {
             return std::pair{std::string("update_project"),
                              Json{{"id", a.p}, {"input", A::con(a.progetto, "status", v)}}};
         }},
        {"progetto.profilo", "intl",
         [](A& a, const Json& v) {
             return std::pair{std::string("update_project"),
                              Json{{"id", a.p}, {"input", A::con(a.progetto, "profilo", v)}}};
         }},
        {"progetto.metodologiaRevisione", "C",
         [](A& a, const Json& v) {
             return std::pair{
                 std::string("update_project"),
                 Json{{"id", a.p}, {"input", A::con(a.progetto, "metodologiaRevisione", v)}}};
         }},
        {"crono.scala", "trimestri",
         [](A& a, const Json& v) {
             return std::pair{std::string("crono_testata"), Json{{"computoId", a.c},
                                                                 {"consegna", nullptr},
                                                                 {"tempoUtileGg", 10},
                                                                 {"scala", v}}};
         }},
        {"crono.inizioTipo", "consegna",
         [](A& a, const Json& v) {
             return std::pair{std::string("crono_riga"), Json{{"computoId", a.c},
                                                              {"rigaId", a.r},
                                                              {"durataGg", 5},
                                                              {"inizioTipo", v},
                                                              {"inizioData", nullptr},
                                                              {"verso", nullptr},
                                                              {"genere", nullptr},
                                                              {"scartoGg", 0}}};
         }},
        {"crono.genere", "SS",
         [](A& a, const Json& v) {
             return std::pair{std::string("crono_riga"), Json{{"computoId", a.c},
                                                              {"rigaId", a.r},
                                                              {"durataGg", 5},
                                                              {"inizioTipo", "consegna"},
                                                              {"inizioData", nullptr},
                                                              {"verso", nullptr},
                                                              {"genere", v},
                                                              {"scartoGg", 0}}};
         },
         true},
    };
    for (const auto& caso : casi) {
        for (const char* valore : {"Ultimazione", "BOZZA", "x", " ", "mesi "}) {
            if (caso.vuoto_ammesso && std::string_view(valore) == " ") continue;
            const auto [comando, args] = caso.chiamata(a, valore);
            const long long prima = a.cambiamenti();
            const Answer risposta = a.b.call(comando, args.dump());
            EXPECT_FALSE(risposta.ok) << caso.nome << " " << valore;
            EXPECT_EQ(risposta.chiave, "com.valoreNonAmmesso") << caso.nome << " " << risposta.body;
            EXPECT_EQ(a.cambiamenti(), prima) << caso.nome << " «" << valore << "» stored";
        }
        const auto [comando, args] = caso.chiamata(a, caso.buono);
        const Answer risposta = a.b.call(comando, args.dump());
        EXPECT_TRUE(risposta.ok) << caso.nome << ": " << risposta.body;
    }
    EXPECT_EQ(a.b.error("create_certificato", Json{{"projectId", a.p}, {"tipo", "x"}}.dump()),
              "errore: «x» non è tra i valori ammessi: ultimazione, regolare_esecuzione, "
              "consistenza_risoluzione, consistenza_recesso, consistenza_consegna");
}

TEST(RegoleCampi, NumbersBeyondTenToTheFifteenAreRefusedAndNothingIsStored) {
    Archivio a;
    using A = Archivio;
    const struct {
        const char* nome;
        std::function<std::pair<std::string, Json>(A&, const Json&)> chiamata;
        bool intero = false;  // a field of whole numbers: a fraction is another refusal
    } casi[] = {
        {"riga.qty",
         [](A& a, const Json& v) {
             return std::pair{std::string("update_riga"),
                              Json{{"id", a.r}, {"input", {{"descrizione", "Scavo"}, {"qty", v}}}}};
         }},
        {"riga.prezzoUnitario",
         [](A& a, const Json& v) {
             return std::pair{
                 std::string("update_riga"),
                 Json{{"id", a.r}, {"input", {{"descrizione", "Scavo"}, {"prezzoUnitario", v}}}}};
         }},
        {"misura.lung",
         [](A& a, const Json& v) {
             return std::pair{std::string("create_misura"),
                              Json{{"rigaId", a.r}, {"input", {{"lung", v}}}}};
         }},
        {"certificato.importoLavori",
         [](A& a, const Json& v) {
             return std::pair{std::string("update_certificato"),
                              Json{{"id", a.certificato["id"]},
                                   {"input", A::con(a.certificato, "importoLavori", v)}}};
         }},
        {"economia.qty",
         [](A& a, const Json& v) {
             return std::pair{
                 std::string("update_voce_economia"),
                 Json{{"id", a.voce_eco["id"]}, {"input", A::voce_economia("nolo", v)}}};
         }},
        {"somma del quadro economico",
         [](A& a, const Json& v) {
             return std::pair{
                 std::string("create_qe_somma"),
                 Json{{"projectId", a.p}, {"descrizione", "Imprevisti"}, {"importo", v}}};
         }},
        {"certificato.giorniContratto",
         [](A& a, const Json& v) {
             return std::pair{std::string("update_certificato"),
                              Json{{"id", a.certificato["id"]},
                                   {"input", A::con(a.certificato, "giorniContratto", v)}}};
         },
         true},
    };
    const std::vector<Json> fuori = {Json(1'000'000'000'000'002LL), Json(-1.5e15), Json(1e300)};
    const std::vector<Json> fuori_interi = {Json(1'000'000'000'000'001LL),
                                            Json(-1'500'000'000'000'000LL),
                                            Json(9'223'372'036'854'775'807LL)};
    for (const auto& caso : casi) {
        for (const Json& v : caso.intero ? fuori_interi : fuori) {
            const auto [comando, args] = caso.chiamata(a, v);
            const long long prima = a.cambiamenti();
            const Answer risposta = a.b.call(comando, args.dump());
            EXPECT_FALSE(risposta.ok) << caso.nome << " " << v;
            EXPECT_EQ(risposta.chiave, "com.numeroFuoriIntervallo")
                << caso.nome << " " << risposta.body;
            EXPECT_EQ(a.cambiamenti(), prima) << caso.nome << " " << v << " stored";
        }
        // A whole number of a kind (days, here) has a narrower range of its own.
        if (caso.intero) continue;
        const auto [comando, args] = caso.chiamata(a, Json(1'000'000'000'000'000LL));
        const Answer limite = a.b.call(comando, args.dump());
        EXPECT_TRUE(limite.ok) << caso.nome << " 10^15: " << limite.body;
    }
    const Answer qty = a.b.call(
        "update_riga",
        Json{{"id", a.r}, {"input", {{"descrizione", "S"}, {"qty", 1'000'000'000'000'002LL}}}}
            .dump());
    EXPECT_EQ(qty.body,
              "errore: «1000000000000002» è fuori dall’intervallo ammesso (±10¹⁵): il campo torna "
              "al valore precedente");
    EXPECT_EQ(qty.argomenti, (std::vector<std::string>{"1000000000000002", "±10¹⁵"}));
}

TEST(RegoleCampi, AMeasurementLineOrARowWhoseQuantityExceedsTheLimitIsRefused) {
    Archivio a;
    a.b.ok("create_misura", Json{{"rigaId", a.r}, {"input", {{"lung", 6e14}}}}.dump());
    const long long prima = a.cambiamenti();
    // Each factor within the limit, their product 10^16.
    const Answer linea = a.b.call(
        "create_misura",
        Json{{"rigaId", a.r},
             {"input", {{"parti", 1000}, {"lung", 100000}, {"larg", 100000}, {"hpeso", 1000}}}}
            .dump());
    EXPECT_EQ(linea.chiave, "comp.misura.oltreLimite") << linea.body;
    EXPECT_EQ(linea.argomenti, std::vector<std::string>{"1e+16"});
    EXPECT_EQ(a.cambiamenti(), prima);
    // Two lines each within it, their sum beyond: the line written is taken back.
    const Answer somma =
        a.b.call("create_misura", Json{{"rigaId", a.r}, {"input", {{"lung", 6e14}}}}.dump());
    EXPECT_EQ(somma.chiave, "comp.misura.oltreLimite") << somma.body;
    EXPECT_EQ(a.b.query_int("SELECT COUNT(*) FROM misure"), 1);
    EXPECT_EQ(a.b.query_text("SELECT qty FROM righe_computo WHERE id='" + a.r + "'"),
              "600000000000000.0");
}

// Values made from others, and whole numbers and percentages of a kind: each refused where it
// is made, with the refusal that names it, and nothing stored; the value at the bound is taken.
TEST(RegoleCampi, DerivedValuesAndNumbersOfAKindAreRefusedBeyondTheirBound) {
    Archivio a;
    const auto componente = [&](double quantita, double prezzo) {
        return Json{
            {"analisiId", a.analisi},
            {"input",
             {{"descrizione", "Calce"}, {"quantita", quantita}, {"prezzoUnitario", prezzo}}}};
    };
    const auto analisi = [&](double spese, double utile) {
        return Json{
            {"id", a.analisi},
            {"input",
             {{"nome", "A"}, {"um", "m"}, {"speseGeneraliPct", spese}, {"utilePct", utile}}}};
    };
    const auto crono = [&](const Json& giorni) {
        return Json{
            {"computoId", a.c}, {"consegna", nullptr}, {"tempoUtileGg", giorni}, {"scala", "auto"}};
    };
    const auto riga_crono = [&](const Json& durata, const Json& scarto) {
        return Json{{"computoId", a.c},         {"rigaId", a.r},         {"durataGg", durata},
                    {"inizioTipo", "consegna"}, {"inizioData", nullptr}, {"verso", nullptr},
                    {"genere", nullptr},        {"scartoGg", scarto}};
    };
    const auto ripartisci = [&](const Json& giorni) {
        return Json{{"computoId", a.c},
                    {"righe", {a.r}},
                    {"giorni", giorni},
                    {"criterio", "importo"},
                    {"euroAlGiorno", 0}};
    };
    const auto detrazione = [&](double aliquota) {
        return Json{{"projectId", a.p},
                    {"input",
                     {{"bonus", "det.bonus.ristrutturazione"},
                      {"anno", 2026},
                      {"aliquota", aliquota},
                      {"massimale", 96000},
                      {"rate", 10},
                      {"conIva", true},
                      {"tecnico", ""},
                      {"albo", ""},
                      {"note", ""}}}};
    };
    const auto mese = [&](const char* m) {
        return Json{{"id", a.p}, {"input", Archivio::con(a.progetto, "meseAggiudicazione", m)}};
    };
    const auto certificato = [&](std::int64_t giorni) {
        return Json{{"id", a.certificato["id"]},
                    {"input", Archivio::con(a.certificato, "giorniContratto", giorni)}};
    };
    const std::int64_t enorme = std::int64_t{1} << 62;
    const struct {
        const char* comando;
        Json oltre;
        const char* chiave;
        Json al_limite;  // null: no call at the bound
    } casi[] = {
        // A component whose amount, or its analysis's price, would pass 10^15.
        {"create_componente", componente(1e15, 1e15), "com.componenteOltreLimite",
         componente(1e8, 1e7)},
        {"create_componente", componente(1e8, 1.1e7), "com.componenteOltreLimite", nullptr},
        // Overheads and profit: percentages, and then the price they make.
        {"update_analisi", analisi(1e15, 0), "com.numeroFuoriIntervallo", analisi(0, 0)},
        {"update_analisi", analisi(0, 101), "com.numeroFuoriIntervallo", nullptr},
        {"update_analisi", analisi(100, 100), "com.analisiOltreLimite", nullptr},
        // Days, counts and years.
        {"crono_testata", crono(enorme), "com.numeroFuoriIntervallo", crono(36525)},
        {"crono_riga", riga_crono(enorme, 0), "com.numeroFuoriIntervallo", riga_crono(36525, 0)},
        {"crono_riga", riga_crono(-36526, 0), "com.numeroFuoriIntervallo", riga_crono(-36525, 0)},
        {"crono_riga", riga_crono(5, -enorme), "com.numeroFuoriIntervallo", riga_crono(5, -36525)},
        {"crono_ripartisci", ripartisci(enorme), "com.numeroFuoriIntervallo", ripartisci(36525)},
        {"update_certificato", certificato(36526), "com.numeroFuoriIntervallo", certificato(36525)},
        // The percentage of a deduction (a subcontract's quota is brought within 0–100 as stored).
        {"set_dati_detrazione", detrazione(1e15), "com.numeroFuoriIntervallo", detrazione(100)},
        {"set_dati_detrazione", detrazione(-5), "com.numeroFuoriIntervallo", detrazione(0)},
        // An award month has a year dates may have.
        {"update_project", mese("0000-01"), "errore: «0000-01» non è un mese", mese("1900-01")},
        {"update_project", mese("9999-12"), "errore: «9999-12» non è un mese", mese("2100-12")},
    };
    for (const auto& caso : casi) {
        const long long prima = a.cambiamenti();
        const Answer risposta = a.b.call(caso.comando, caso.oltre.dump());
        if (std::string_view(caso.chiave).starts_with("errore: "))
            EXPECT_TRUE(risposta.body.starts_with(caso.chiave)) << risposta.body;
        else
            EXPECT_EQ(risposta.chiave, caso.chiave) << caso.comando << ": " << risposta.body;
        EXPECT_EQ(a.cambiamenti(), prima) << caso.comando << " stored " << caso.oltre;
        if (!caso.al_limite.is_null()) a.b.ok(caso.comando, caso.al_limite.dump());
    }
    // A component that names what makes the price.
    EXPECT_EQ(a.b.call("create_componente", componente(1e15, 1e15).dump()).argomenti,
              (std::vector<std::string>{"Calce", "1e+30"}));

    // An analysis stored before its figures were bounded: its bill row is refused, naming it.
    a.b.exec("UPDATE analisi_componenti SET quantita=1e15, prezzo_unitario=1e15");
    const long long prima = a.cambiamenti();
    const Answer riga = a.b.call("create_riga_from_analisi",
                                 Json{{"computoId", a.c}, {"analisiId", a.analisi}}.dump());
    EXPECT_EQ(riga.chiave, "com.analisiOltreLimite") << riga.body;
    EXPECT_EQ(riga.argomenti.front(), "A");
    EXPECT_EQ(a.cambiamenti(), prima);
}

TEST(RegoleCampi, ALinkToARecordOfAnotherProjectIsRefused) {
    Archivio a;
    const struct {
        const char* comando;
        Json args;
    } casi[] = {
        {"crono_riga",
         {{"computoId", a.c},
          {"rigaId", a.r},
          {"durataGg", 5},
          {"inizioTipo", "legame"},
          {"inizioData", nullptr},
          {"verso", a.s},
          {"genere", "FS"},
          {"scartoGg", 0}}},
        {"update_riparto", {{"id", a.riparto}, {"input", {{"titolo", "T"}, {"computoId", a.d}}}}},
        {"set_riga_riparto",
         {{"ripartoId", a.riparto},
          {"unitaId", a.unita_q},
          {"serve", false},
          {"usoEsclusivo", false}}},
        {"set_voce_subappalto",
         {{"subappaltoId", a.subappalto["id"]}, {"rigaId", a.s}, {"quotaPct", 50}}},
    };
    for (const auto& caso : casi) {
        const long long prima = a.cambiamenti();
        EXPECT_NE(a.b.error(caso.comando, caso.args.dump()), "") << caso.comando;
        EXPECT_EQ(a.cambiamenti(), prima) << caso.comando;
    }
    // The same links inside the project are taken.
    a.b.ok("update_riparto", Json{{"id", a.riparto}, {"input", {{"computoId", a.c}}}}.dump());
    EXPECT_EQ(
        a.b.call("update_riparto", Json{{"id", a.riparto}, {"input", {{"computoId", a.d}}}}.dump())
            .chiave,
        "com.altroProgetto");
}

// The answer of `nome` with `args`, handed over without a round trip through a JSON text.
Answer chiama(Backend& b, std::string_view nome, const Json& args) {
    std::promise<Answer> promessa;
    if (!dispatch_command(b.app, nome, args, [&](Answer a) { promessa.set_value(std::move(a)); }))
        return {false, "comando assente"};
    return promessa.get_future().get();
}

// A value of the type an argument refusal expects ("…, expected f64"), or null when unknown.
Json valore_atteso(std::string_view causa, const std::string& enorme) {
    const std::size_t at = causa.rfind("expected ");
    if (at == std::string_view::npos) return nullptr;
    const std::string_view tipo = causa.substr(at + 9);
    if (tipo == "i64" || tipo == "u8" || tipo == "u64") return 1;
    if (tipo == "f64") return 1.5;
    if (tipo == "a boolean") return false;
    if (tipo == "a sequence") return Json::array({enorme});
    if (tipo == "a map" || tipo.starts_with("struct")) return Json::object();
    if (tipo == "a string" || tipo == "any value") return enorme;
    return nullptr;
}

// Every command, called with a 1 MiB text in every text it asks for: its arguments are found
// from its own refusals ("missing required key", "missing field", "expected f64"), so each body
// runs as far as such an argument takes it. Every refusal on the way stays under 1,000 bytes,
// quotes at most 200 bytes of the text, and is in the program's words: an id that names nothing
// is "risorsa non trovata", never the database library's text.
TEST(RegoleCampi, EveryRefusalQuotesAtMostTwoHundredBytesOfAHugeArgument) {
    Backend b;
    b.ok("create_project", R"({"input":{"name":"P"}})");
    const std::string enorme(1 << 20, 'x');
    const std::string troppo(201, 'x');
    // What the database library says in its own words.
    constexpr std::string_view kParoleDelDatabase[] = {
        "Query returned no rows", "Invalid column", "Wrong number of parameters",
        "FOREIGN KEY constraint failed", "errore database"};
    const dbtest::TempDir cartella;
    envtest::ScopedEnv log("TARVOMELIN_TEST_OPEN_LOG", (cartella.path() / "aperti.log").string());
    // Those that reach the network or end the program, and take no text to quote.
    const std::set<std::string_view> lontani = {"riavvia_app", "check_app_update",
                                                "install_app_update", "catalogo_prezzari",
                                                "indici_tol_scarica"};
    const std::set<std::string_view> percorsi = {"path",    "outPath",  "inPath",
                                                 "srcPath", "cartella", "percorso"};
    const std::regex rifiuto_argomento(
        "^invalid args `([A-Za-z0-9]+)` for command `[a-z_0-9]+`: (.*)$");
    const std::regex campo_mancante("^missing field `([A-Za-z0-9]+)`");

    const std::string_view nomi[] = {
#include "command_names.inc"
    };
    std::size_t chiamate = 0;
    for (std::string_view nome : nomi) {
        if (lontani.contains(nome)) continue;
        Json args = Json::object();
        // The value set last, the one a type refusal is about: its key and its field.
        std::optional<std::pair<std::string, std::string>> ultimo;
        const auto posto = [&]() -> Json& {
            Json& valore = args[ultimo->first];
            return ultimo->second.empty() ? valore : valore[ultimo->second];
        };
        for (int passo = 0; passo < 40; ++passo) {
            const Answer risposta = chiama(b, nome, args);
            ++chiamate;
            if (risposta.ok) break;
            EXPECT_LT(risposta.body.size(), 1000u)
                << nome << " " << passo << ": " << risposta.body.substr(0, 300) << "…";
            EXPECT_EQ(risposta.body.find(troppo), std::string::npos)
                << nome << " quotes more than 200 bytes: " << risposta.body.substr(0, 300);
            for (std::string_view libreria : kParoleDelDatabase)
                EXPECT_EQ(risposta.body.find(libreria), std::string::npos)
                    << nome << ": " << risposta.body.substr(0, 300);
            std::smatch m;
            if (!std::regex_match(risposta.body, m, rifiuto_argomento)) break;
            const std::string chiave = m[1], causa = m[2];
            std::smatch campo;
            if (causa.find("missing required key") != std::string::npos) {
                ultimo.emplace(chiave, "");
                posto() = percorsi.contains(chiave) ? Json("/tmp/" + enorme) : Json(enorme);
            } else if (std::regex_search(causa, campo, campo_mancante) &&
                       args[chiave].is_object()) {
                ultimo.emplace(chiave, campo[1].str());
                posto() = enorme;
            } else {
                Json atteso = valore_atteso(causa, enorme);
                if (!ultimo || atteso.is_null() || posto() == atteso) break;
                posto() = std::move(atteso);
            }
        }
    }
    EXPECT_GT(chiamate, 600u);
    // An optional field the walk above leaves out.
    const std::string struttura =
        b.error("import_analyze",
                Json{{"path", "/tmp/listino.csv"},
                     {"mapping", {{"colDescrizione", 0}, {"colPrezzo", 1}, {"struttura", enorme}}}}
                    .dump());
    EXPECT_NE(struttura.find("`struttura`"), std::string::npos) << struttura.substr(0, 300);
    EXPECT_LT(struttura.size(), 1000u);

    // The page's shell operations.
    for (const char* op : {"open_url", "open_path", "reveal", "list_dir", "open_dialog"}) {
        for (const Json& args : {Json{{"url", enorme}, {"path", "/" + enorme}},
                                 Json{{"url", "https://" + enorme}, {"path", enorme}}}) {
            for (const Answer& risposta :
                 {run_common_shell_op(b.app, op, args), run_browser_shell_op(b.app, op, args)}) {
                if (risposta.ok) continue;
                EXPECT_LT(risposta.body.size(), 1000u)
                    << op << ": " << risposta.body.substr(0, 300);
            }
        }
    }
    EXPECT_LT(run_common_shell_op(b.app, enorme, Json::object()).body.size(), 1000u);
}

}  // namespace
