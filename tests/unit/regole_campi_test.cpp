// The rules of the stored fields, through the commands that store them: every date a calendar
// day of 1900–2100, every choice one of its values, every number within 10^15, every link inside
// its project; a refused value leaves the archive untouched. And every refusal, whatever the
// command, quotes what it refuses cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/front/shell_services.h"
#include "command_test_support.h"
#include "db/rows.h"
#include "env_test_support.h"
#include "ipc/regole_campi.h"

namespace {

using cmdtest::Backend;

// Two projects, each with a bill and a row, and one record of every kind with a rule.
struct Archivio {
    // The constructor body below sends its commands through this backend, so the archive is filled
    // by the same path the tests then exercise.
    Backend b;
    // Two parallel chains: p holds bill c, which holds row r; q holds d, which holds s. Most tests
    // stay inside p. The ids of the second chain serve as links that exist but belong to the wrong
    // project.
    std::string p, q, c, d, r, s;
    // Records kept whole, as their create command answered them, because the matching update
    // commands take a full record as input. They are never refreshed: an accepted update changes
    // the database and not these copies, so the next update built from one sends the creation
    // values back in all the other fields.
    Json certificato, atto, fattura, giorno, preventivo, subappalto, progetto, voce_eco, riga_sett,
        ferro;
    // Only the ids are needed here, since the commands that use them take their other arguments
    // one by one. unita_q is the odd one out: it belongs to project q, to be refused when a split
    // of p points at it.
    std::string sal, prezzario, lista_sett, lista_eco, lista_ferri, analisi, riparto, unita_q;

    // The order follows ownership: a project before its bills, a bill before its rows, a list
    // before its lines. Each step puts the id answered by an earlier one in its arguments.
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
        ferro = b.ok_json("create_ferro_voce", Json{{"listaId", lista_ferri},
                                                    {"input",
                                                     {{"tipo", "ferro"},
                                                      {"descrizione", "Staffe"},
                                                      {"numero", 10},
                                                      {"diametro", 12},
                                                      {"dim1", 1.5},
                                                      {"dim2", 0},
                                                      {"dim3", 0}}}}
                                                   .dump());
        analisi = b.ok_json("create_analisi", R"({"input":{"nome":"A","um":"m"}})")["id"];
        riparto = b.ok_json("create_riparto", Json{{"projectId", p}}.dump())["id"];
        unita_q = b.ok_json("create_unita", Json{{"projectId", q}}.dump())["id"];
    }

    // Also called after construction: the new-statement case in campi_data makes a bill here in a
    // project of its own.
    std::string computo(const std::string& progetto_id) {
        return b.ok_json(
            "create_computo",
            Json{{"projectId", progetto_id}, {"input", {{"titolo", "C"}}}}.dump())["id"];
    }
    // The row gets a description and no quantity, so the tests that write quantities or
    // measurement lines start from a row without any.
    std::string riga(const std::string& computo_id) {
        return b.ok_json(
            "create_riga",
            Json{{"computoId", computo_id}, {"input", {{"descrizione", "Scavo"}}}}.dump())["id"];
    }
    // The quantity is a Json and not a double, so that a case can hand over an integer, a huge
    // number or one with too many decimals exactly as it will appear in the command's text. The
    // other fields are fixed and acceptable, which leaves the quantity as the only reason for a
    // refusal.
    static Json voce_economia(const Json& tipo, const Json& qty) {
        return {{"tipo", tipo},
                {"descrizione", "Escavatore"},
                {"um", "h"},
                {"qty", qty},
                {"prezzo", 50}};
    }
    // A record as the command answered it, with one field changed: the input of its update.
    static Json con(Json record, const char* campo, const Json& valore) {
        // The record is a copy by value, so the archive's own one stays as it was and each case
        // starts from the same input with exactly one field different.
        record[campo] = valore;
        return record;
    }
    // Rows changed by the program's one connection since it opened.
    long long cambiamenti() { return b.query_int("SELECT total_changes()"); }
};

// One field: the command and arguments that store `valore` in it.
struct CasoCampo {
    // The key that ties a case to the rules table. Two cases may share it, as with a date set at
    // creation and again by an update; nome is what tells them apart in a failure.
    Campo campo;
    const char* nome;
    // Builds the call without sending it, so the caller can read the change counter between the
    // two. It takes the archive by non-const reference because a case may first have to create
    // records for its call.
    std::function<std::pair<std::string, Json>(Archivio&, const Json& valore)> chiamata;
    bool vuoto_ammesso = true;  // null is a value of the field
};

// A table of functions rather than of ready arguments: it is built without an archive, and ids and
// records are read from the one passed when a case runs. To cover a new date field, add its Campo
// here with a call in which everything but the date is acceptable, otherwise the refusal checked
// may come from another field.
std::vector<CasoCampo> campi_data() {
    using A = Archivio;
    // Makes the case for a field stored by a whole-record update. The record is named by a pointer
    // to member, resolved against the archive only at call time. For example upd("update_fattura",
    // &A::fattura, "data") called with "2026-02-30" gives the invoice's id and the invoice as
    // created, with only its data replaced.
    auto upd = [](const char* cmd, Json A::*rec, const char* campo) {
        // Captured by copy, since the parameters of upd are gone by the time the inner function
        // runs. The two char pointers stay valid because the callers pass string literals.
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
             // Each accepted date leaves one more day in project p. The update case that follows
             // then moves the fixture's day onto the same dates and expects success, so the table
             // counts on two days of a project being able to share a date.
             return std::pair{std::string("create_giornale_giorno"),
                              Json{{"projectId", a.p}, {"data", v}}};
         },
         false},
        {Campo::GiornaleData, "giornale.data", upd("update_giornale_giorno", &A::giorno, "data"),
         false},
        {Campo::SettimanaleDataInizio, "settimanale.dataInizio (nuova)",
         [](A& a, const Json& v) {
             // As with the journal, the lists created here stay in the project, and the next case
             // gives the fixture's list the same starting dates.
             return std::pair{std::string("create_lista_settimanale"),
                              Json{{"projectId", a.p}, {"dataInizio", v}}};
         },
         false},
        {Campo::SettimanaleDataInizio, "settimanale.dataInizio",
         [](A& a, const Json& v) {
             // This command takes its fields directly and not inside an input record, so upd
             // cannot build the call. The same holds for the other cases written out by hand
             // below.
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
             // The duration and the scale are valid on purpose: the date alone decides the answer.
             // A null date is accepted too, which the default of vuoto_ammesso states.
             return std::pair{
                 std::string("crono_testata"),
                 Json{
                     {"computoId", a.c}, {"consegna", v}, {"tempoUtileGg", 10}, {"scala", "auto"}}};
         }},
        {Campo::CronoInizioData, "crono.inizioData",
         [](A& a, const Json& v) {
             // The start kind is "data", the one that goes with a date. Even so a null date is
             // expected to be accepted, so an undated start of this kind is not an error.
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
             // The archive is unused, and so unnamed: the call carries a date and no id of a
             // project or record.
             return std::pair{std::string("regime_revisione"), Json{{"avvio", v}}};
         }},
        // A project of its own each time: the statements of one project keep their dates in
        // order.
        {Campo::SalData, "sal.data (nuovo)",
         [](A& a, const Json& v) {
             // These creations write to the database while the call is being built. Whoever
             // compares the change counter must therefore read it after chiamata returns, or the
             // new project and bill would look like something stored by a refused command.
             const std::string progetto =
                 a.b.ok_json("create_project", R"({"input":{"name":"S"}})")["id"];
             return std::pair{std::string("create_sal"),
                              Json{{"computoId", a.computo(progetto)}, {"data", v}}};
         }},
        {Campo::SalData, "sal.data",
         [](A& a, const Json& v) {
             // The fixture's statement is the only one in its project, because the case above puts
             // its own elsewhere. It can move from 1900 to 2100 and back without meeting a
             // neighbour's date.
             return std::pair{std::string("set_sal_data"), Json{{"id", a.sal}, {"data", v}}};
         }},
        {Campo::PrezzarioValidoFino, "prezzario.validoFino",
         [](A& a, const Json& v) {
             // The extension's date is tried with no act beside it, so the date must be judged on
             // its own.
             return std::pair{std::string("set_prezzario_proroga"),
                              Json{{"id", a.prezzario}, {"validoFino", v}, {"atto", nullptr}}};
         }},
        {Campo::SubappaltoDataTrasmissione, "subappalto.dataTrasmissione",
         upd("update_subappalto", &A::subappalto, "dataTrasmissione")},
        {Campo::SubappaltoDataInizio, "subappalto.dataInizio",
         upd("update_subappalto", &A::subappalto, "dataInizio")},
    };
}

// Runs each case through eight refused dates, three accepted ones and null. The refusals check
// three things: the answer fails, it carries the expected message key, and the change counter has
// not moved.
TEST(RegoleCampi, EveryDateFieldTakesOnlyACalendarDayFrom1900To2100) {
    Archivio a;
    // Two kinds of refusal with a key each. The first six are not a day written as YYYY-MM-DD: an
    // impossible day or month, missing zeros, another order, a time after the date. The last two
    // are real days, one before the first and one after the last of the range. "0000-00-00" is
    // also out of range but must answer as not a date, so the calendar check comes first.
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
        // Only the two date rules matter here; the table's other fields are checked by the tests
        // further down.
        if (r.regola != Regola::Data && r.regola != Regola::DataOVuota) continue;
        // A measurement is dated up to today and from the works' delivery: the far edges of the
        // range are refused by the book's own rule (its tests hold the days it takes).
        if (r.campo == Campo::LibrettoData) continue;
        // Fails, naming the field, when a date is added to the rules table without a case in
        // campi_data. One case per field is enough to satisfy it: it does not ask for both the
        // creation and the update.
        EXPECT_TRUE(std::ranges::any_of(casi, [&](const CasoCampo& c) {
            return c.campo == r.campo;
        })) << r.nome;
    }

    for (const CasoCampo& caso : casi) {
        for (const auto& r : rifiutati) {
            const auto [comando, args] = caso.chiamata(a, r.valore);
            // Read only now, after the arguments are built, because building them may itself
            // create records.
            const long long prima = a.cambiamenti();
            const Answer risposta = a.b.call(comando, args.dump());
            EXPECT_FALSE(risposta.ok) << caso.nome << " " << r.valore;
            EXPECT_EQ(risposta.chiave, r.chiave) << caso.nome << " " << risposta.body;
            EXPECT_EQ(a.cambiamenti(), prima) << caso.nome << " " << r.valore << " stored";
        }
        // The edges of the range and the last day of February are days; null where it may be.
        for (const char* buona : {"1900-01-01", "2100-12-31", "2028-02-29"}) {
            // The first two are the inclusive ends of the range. 2028 is divisible by 4, so its
            // February has 29 days; a check with a fixed 28 would refuse the third. These calls do
            // store their value, and the archive carries it into the cases that follow.
            const auto [comando, args] = caso.chiamata(a, buona);
            const Answer risposta = a.b.call(comando, args.dump());
            EXPECT_TRUE(risposta.ok) << caso.nome << " " << buona << ": " << risposta.body;
        }
        // The comparison works both ways: an optional date must take null, and a mandatory one
        // must refuse it.
        const auto [comando, args] = caso.chiamata(a, nullptr);
        EXPECT_EQ(a.b.call(comando, args.dump()).ok, caso.vuoto_ammesso) << caso.nome << " null";
    }
}

// An optional date that holds only blanks must end up as SQL NULL, not as an empty or blank text
// that later reads would have to treat as a date.
TEST(RegoleCampi, AnEmptiedOptionalDateIsStoredAsNoDate) {
    Archivio a;
    a.b.ok("update_fattura",
           Json{{"id", a.fattura["id"]}, {"input", Archivio::con(a.fattura, "data", "  ")}}.dump());
    // No WHERE is needed: the fixture creates a single invoice.
    EXPECT_EQ(a.b.query_int("SELECT data IS NULL FROM fatture"), 1);
    // The counterpart for a mandatory date: a journal day cannot fall back to no date, so the
    // empty text is refused.
    EXPECT_NE(a.b.error("create_giornale_giorno", Json{{"projectId", a.p}, {"data", ""}}.dump()),
              "");
}

// For each choice field, five texts outside its list and then one inside it. The good value comes
// last, so the refused ones are tried against the record as the previous case left it.
TEST(RegoleCampi, EveryChoiceFieldTakesOnlyItsValues) {
    Archivio a;
    using A = Archivio;
    const struct {
        const char* nome;
        const char* buono;
        // Same contract as in CasoCampo: it returns the command's name and arguments and leaves
        // the call to the loop.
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
             // The choice is replaced inside the full record, so the command must pick the wrong
             // field out of an otherwise valid input.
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
             // The act's kind can be changed by two commands, this one and the whole-record update
             // above. Both must hold the list of values, or one would be a way round the other.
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
             // The delivery date is null and the days are in range, so the scale is the only thing
             // that can be refused.
             return std::pair{std::string("crono_testata"), Json{{"computoId", a.c},
                                                                 {"consegna", nullptr},
                                                                 {"tempoUtileGg", 10},
                                                                 {"scala", v}}};
         }},
        {"crono.inizioTipo", "consegna",
         [](A& a, const Json& v) {
             // Starting at "consegna" needs neither a date nor a linked row, so the good value is
             // complete with both left null.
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
             // The kind of link is tried without a linked row: "SS" must be accepted with verso
             // null, and an unknown text refused by the list of values rather than for the lack of
             // a row.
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
        // Values must match exactly. "Ultimazione" differs from the accepted "ultimazione" only in
        // its capital, and "mesi " ends with a blank: neither folding case nor trimming may make a
        // text acceptable.
        for (const char* valore : {"Ultimazione", "BOZZA", "x", " ", "mesi "}) {
            // For such a field the blank is an accepted value, so only the other four are refused.
            // The string_view is needed for the comparison: == on two char pointers would compare
            // addresses.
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
    // The key alone does not show what the user reads, so one whole message is fixed here, with
    // the refused value quoted in it.
    EXPECT_EQ(a.b.error("create_certificato", Json{{"projectId", a.p}, {"tipo", "x"}}.dump()),
              "errore: «x» non è tra i valori ammessi");
}

// The limit is inclusive and symmetrical in sign. Each field is tried above it, below its negative
// and far beyond, then, unless it holds whole numbers, at exactly 10^15.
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
             // A line with only its length has that length as its quantity. The refused lines
             // leave nothing behind, so the 10^15 tried at the end is the row's only line and
             // their sum stays exactly at the limit.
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
             // This command creates a new item at each accepted call, while the update cases
             // overwrite one record.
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
    // Near 10^15 neighbouring doubles are 0.125 apart, so 10^15 + 2 remains distinct from the
    // limit even after conversion to a double. The other two cover the negative side and a
    // magnitude no 64-bit integer can hold.
    const std::vector<Json> fuori = {Json(1'000'000'000'000'002LL), Json(-1.5e15), Json(1e300)};
    // Written as JSON integers, because for a whole-number field a value in floating form could
    // meet a different refusal first. The last one is the largest signed 64-bit integer: the check
    // must compare it without arithmetic that would overflow.
    const std::vector<Json> fuori_interi = {Json(1'000'000'000'000'001LL),
                                            Json(-1'500'000'000'000'000LL),
                                            Json(9'223'372'036'854'775'807LL)};
    for (const auto& caso : casi) {
        for (const Json& v : caso.intero ? fuori_interi : fuori) {
            const auto [comando, args] = caso.chiamata(a, v);
            // Taken again for each value: the counter only grows, and the accepted call that ends
            // each case raises it.
            const long long prima = a.cambiamenti();
            const Answer risposta = a.b.call(comando, args.dump());
            EXPECT_FALSE(risposta.ok) << caso.nome << " " << v;
            EXPECT_EQ(risposta.chiave, "com.numeroFuoriIntervallo")
                << caso.nome << " " << risposta.body;
            EXPECT_EQ(a.cambiamenti(), prima) << caso.nome << " " << v << " stored";
        }
        // A whole number of a kind (days, here) has a narrower range of its own.
        if (caso.intero) continue;
        // Exactly 10^15 must be stored. A check written with >= in place of > would pass all the
        // refusals above and fail here.
        const auto [comando, args] = caso.chiamata(a, Json(1'000'000'000'000'000LL));
        const Answer limite = a.b.call(comando, args.dump());
        EXPECT_TRUE(limite.ok) << caso.nome << " 10^15: " << limite.body;
    }
    // Fixes the complete message once. The number must appear with all its digits, since "1e+15"
    // would look the same as the limit it exceeds.
    const Answer qty = a.b.call(
        "update_riga",
        Json{{"id", a.r}, {"input", {{"descrizione", "S"}, {"qty", 1'000'000'000'000'002LL}}}}
            .dump());
    EXPECT_EQ(qty.body,
              "errore: «1000000000000002» è fuori dall’intervallo ammesso (±10¹⁵): il campo torna "
              "al valore precedente");
    // The answer also carries the message's parts separately, in the order they appear in the
    // text: the refused value, then the range.
    EXPECT_EQ(qty.argomenti, (std::vector<std::string>{"1000000000000002", "±10¹⁵"}));
}

// Inputs that each pass their own check can still make a quantity past 10^15, by multiplication
// inside one line or by addition across a row's lines. The first is caught before anything
// changes, the second after the line has been written.
TEST(RegoleCampi, AMeasurementLineOrARowWhoseQuantityExceedsTheLimitIsRefused) {
    Archivio a;
    // Leaves the row at 6·10^14, so it has room for another 4·10^14 and no more.
    a.b.ok("create_misura", Json{{"rigaId", a.r}, {"input", {{"lung", 6e14}}}}.dump());
    const long long prima = a.cambiamenti();
    // Each factor within the limit, their product 10^16.
    const Answer linea = a.b.call(
        "create_misura",
        Json{{"rigaId", a.r},
             {"input", {{"parti", 1000}, {"lung", 100000}, {"larg", 100000}, {"hpeso", 1000}}}}
            .dump());
    EXPECT_EQ(linea.chiave, "comp.misura.oltreLimite") << linea.body;
    // 1000 × 100000 × 100000 × 1000 = 10^16. The argument quotes this product, not one of the four
    // factors, none of which is at fault alone.
    EXPECT_EQ(linea.argomenti, std::vector<std::string>{"1e+16"});
    EXPECT_EQ(a.cambiamenti(), prima);
    // Two lines each within it, their sum beyond: the line written is taken back.
    const Answer somma =
        a.b.call("create_misura", Json{{"rigaId", a.r}, {"input", {{"lung", 6e14}}}}.dump());
    // 6·10^14 + 6·10^14 = 1.2·10^15, over the limit although each line is under it.
    EXPECT_EQ(somma.chiave, "comp.misura.oltreLimite") << somma.body;
    // Rows are counted here instead of comparing total_changes(): SQLite does not lower that
    // counter on a rollback, so a line written and then taken back would still show in it.
    EXPECT_EQ(a.b.query_int("SELECT COUNT(*) FROM misure"), 1);
    // The row keeps the sum it had before the refused line. Undoing the line without undoing the
    // total would leave the two disagreeing.
    EXPECT_EQ(a.b.query_text("SELECT qty FROM righe_computo WHERE id='" + a.r + "'"),
              "600000000000000.0");
}

// Values made from others, and whole numbers and percentages of a kind: each refused where it
// is made, with the refusal that names it, and nothing stored; the value at the bound is taken.
TEST(RegoleCampi, DerivedValuesAndNumbersOfAKindAreRefusedBeyondTheirBound) {
    Archivio a;
    // Quantity and unit price are both free, because the cases act on their product: 1e8 × 1e7 is
    // exactly 10^15 and accepted, 1e8 × 1.1e7 is 1.1·10^15 and refused.
    const auto componente = [&](double quantita, double prezzo) {
        return Json{
            {"analisiId", a.analisi},
            {"input",
             {{"descrizione", "Calce"}, {"quantita", quantita}, {"prezzoUnitario", prezzo}}}};
    };
    // Only the two percentages vary. The name and unit repeat those the analysis was created with,
    // so the later check on the name "A" still holds.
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
    // Duration and offset share one builder, and the cases move one at a time while the other
    // stays acceptable. Both may be negative, down to -36525.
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
    // Everything but the rate is a plausible deduction, so a refusal can only concern the
    // percentage.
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
    // The month is set inside the full project record. The cases use well-formed texts whose month
    // is a real one, so it is the year that has to be refused.
    const auto mese = [&](const char* m) {
        return Json{{"id", a.p}, {"input", Archivio::con(a.progetto, "meseAggiudicazione", m)}};
    };
    const auto certificato = [&](std::int64_t giorni) {
        return Json{{"id", a.certificato["id"]},
                    {"input", Archivio::con(a.certificato, "giorniContratto", giorni)}};
    };
    // 2^62 fits a signed 64-bit integer, and so does its negative. It therefore gets through JSON
    // as a whole number and has to be stopped by the range check; cast to a narrower integer or
    // added to a date it would no longer mean anything.
    const std::int64_t enorme = std::int64_t{1} << 62;
    const struct {
        const char* comando;
        Json oltre;
        // Either a message key or, when it begins with "errore: ", the opening of the message
        // itself. The loop tells the two apart by that prefix.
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
        {"crono_testata", crono(-1), "com.numeroFuoriIntervallo", crono(0)},
        {"crono_riga", riga_crono(enorme, 0), "com.numeroFuoriIntervallo", riga_crono(36525, 0)},
        {"crono_riga", riga_crono(-36526, 0), "com.numeroFuoriIntervallo", riga_crono(-36525, 0)},
        {"crono_riga", riga_crono(5, -enorme), "com.numeroFuoriIntervallo", riga_crono(5, -36525)},
        {"crono_ripartisci", ripartisci(enorme), "com.numeroFuoriIntervallo", ripartisci(36525)},
        {"update_certificato", certificato(36526), "com.numeroFuoriIntervallo", certificato(36525)},
        // The percentage of a deduction.
        {"set_dati_detrazione", detrazione(1e15), "com.numeroFuoriIntervallo", detrazione(100)},
        {"set_dati_detrazione", detrazione(-5), "com.numeroFuoriIntervallo", detrazione(0)},
        // An award month has a year dates may have.
        {"update_project", mese("0000-01"), "errore: «0000-01» non è un mese", mese("1900-01")},
        {"update_project", mese("9999-12"), "errore: «9999-12» non è un mese", mese("2100-12")},
    };
    // The order of the cases matters. The first leaves a component worth 10^15 in the analysis,
    // and analisi(0, 0) keeps the price there. So analisi(100, 100), whose percentages are each
    // allowed, at least doubles a price already at the limit and is refused for the result. Moved
    // before the first case, it would have no price to push over.
    for (const auto& caso : casi) {
        const long long prima = a.cambiamenti();
        const Answer risposta = a.b.call(caso.comando, caso.oltre.dump());
        if (std::string_view(caso.chiave).starts_with("errore: "))
            EXPECT_TRUE(risposta.body.starts_with(caso.chiave)) << risposta.body;
        else
            EXPECT_EQ(risposta.chiave, caso.chiave) << caso.comando << ": " << risposta.body;
        // Only the refused call lies between the two readings; the accepted one comes after this
        // check.
        EXPECT_EQ(a.cambiamenti(), prima) << caso.comando << " stored " << caso.oltre;
        if (!caso.al_limite.is_null()) a.b.ok(caso.comando, caso.al_limite.dump());
    }
    // A component that names what makes the price.
    EXPECT_EQ(a.b.call("create_componente", componente(1e15, 1e15).dump()).argomenti,
              (std::vector<std::string>{"Calce", "1e+30"}));

    // An analysis stored before its figures were bounded: its bill row is refused, naming it.
    a.b.exec("UPDATE analisi_componenti SET quantita=1e15, prezzo_unitario=1e15");
    // Taken after the direct SQL, whose own change would otherwise be counted. That statement has
    // no WHERE because a single component is stored by now, the others having been refused; it
    // bypasses the commands and so their checks.
    const long long prima = a.cambiamenti();
    const Answer riga = a.b.call("create_riga_from_analisi",
                                 Json{{"computoId", a.c}, {"analisiId", a.analisi}}.dump());
    EXPECT_EQ(riga.chiave, "com.analisiOltreLimite") << riga.body;
    // The first argument is the analysis's name, so the user learns which record to correct even
    // though the command was about a bill row.
    EXPECT_EQ(riga.argomenti.front(), "A");
    EXPECT_EQ(a.cambiamenti(), prima);
}

// Every command that stores a quantity, a percentage or a count holds its field's rule: three
// decimals for a quantity, 0–100 for a percentage, no negative size or number of bars. Refused
// with the field's message and nothing stored (never brought within the range unsaid); the
// value the field takes is stored as given.
TEST(RegoleCampi, QuantitiesPercentagesAndCountsHoldTheirFieldsRule) {
    // Each case pairs a refused value with one the same field takes, and reads the stored result
    // back from the database. The reading is what shows that the value was neither rounded nor
    // brought to the nearest bound: 2.123 must come back as 2.123.
    Archivio a;
    const std::string preventivo = a.preventivo["id"];
    const auto voce_preventivo = [&](const Json& qty) {
        return Json{{"preventivoId", preventivo}, {"input", {{"descrizione", "V"}, {"qty", qty}}}};
    };
    const auto voce_economia = [&](const Json& qty) {
        return Json{{"listaId", a.lista_eco}, {"input", Archivio::voce_economia("nolo", qty)}};
    };
    const auto componente = [&](const Json& quantita) {
        return Json{
            {"analisiId", a.analisi},
            {"input", {{"descrizione", "Calce"}, {"quantita", quantita}, {"prezzoUnitario", 2}}}};
    };
    // The field is a parameter, because count, diameter and length of the same line obey different
    // rules: the count takes 2.5 and 0 but not -3, and a length takes 1.25 but not 1.0000001.
    const auto ferro = [&](const char* campo, const Json& v) {
        return Json{{"id", a.ferro["id"]}, {"input", Archivio::con(a.ferro, campo, v)}};
    };
    // A single day's hours are changed in the whole line. They follow the three-decimal rule too:
    // 7.5 is taken and 7.1234567 refused.
    const auto settimanale = [&](const Json& ore) {
        return Json{{"id", a.riga_sett["id"]}, {"input", Archivio::con(a.riga_sett, "g1", ore)}};
    };
    const auto somma = [&](const Json& iva) {
        return Json{
            {"projectId", a.p}, {"descrizione", "Imprevisti"}, {"importo", 10}, {"ivaPct", iva}};
    };
    // The share refers to a row of the subcontract's own project, so only the percentage can be
    // refused. 100 is accepted and 150 is not, which makes the upper end inclusive.
    const auto quota = [&](const Json& pct) {
        return Json{{"subappaltoId", a.subappalto["id"]}, {"rigaId", a.r}, {"quotaPct", pct}};
    };
    // Used with two percentages of the project. Both pass through the whole-record update, so the
    // refusal of one must also keep the rest of the record from being written.
    const auto progetto = [&](const char* campo, const Json& v) {
        return Json{{"id", a.p}, {"input", Archivio::con(a.progetto, campo, v)}};
    };
    constexpr const char* kDecimali = "com.numeroDecimali";
    constexpr const char* kFuori = "com.numeroFuoriIntervallo";
    const struct {
        const char* comando;
        Json oltre;
        const char* chiave;
        // Null when another case already covers the accepted value of the field; the query and the
        // expected text are then null as well and must not be used.
        Json buono;
        // Must select one value after the good call. The fixture already holds one line in the
        // economy list, hence the query that takes the highest position there; the bar, for
        // instance, is updated in place and needs no such care.
        const char* sql;  // what the good value left stored
        const char* atteso;
    } casi[] = {
        {"create_preventivo_voce", voce_preventivo(2.1234567), kDecimali, voce_preventivo(2.123),
         "SELECT qty FROM preventivo_voci", "2.123"},
        {"create_voce_economia", voce_economia(2.1234567), kDecimali, voce_economia(2.123),
         "SELECT qty FROM voci_economia ORDER BY posizione DESC LIMIT 1", "2.123"},
        {"create_componente", componente(0.0000001), kDecimali, componente(0.001),
         "SELECT quantita FROM analisi_componenti", "0.001"},
        {"update_ferro_voce", ferro("numero", 2.1234567), kDecimali, ferro("numero", 2.5),
         "SELECT numero FROM ferri_voci", "2.5"},
        {"update_ferro_voce", ferro("numero", -3), kFuori, ferro("numero", 0),
         "SELECT numero FROM ferri_voci", "0.0"},
        {"update_ferro_voce", ferro("diametro", -1), kFuori, ferro("diametro", 8),
         "SELECT diametro FROM ferri_voci", "8"},
        {"update_ferro_voce", ferro("dim1", 1.0000001), kDecimali, ferro("dim1", 1.25),
         "SELECT dim1 FROM ferri_voci", "1.25"},
        {"update_riga_settimanale", settimanale(7.1234567), kDecimali, settimanale(7.5),
         "SELECT g1 FROM liste_settimanali_righe", "7.5"},
        {"create_qe_somma", somma(-1), kFuori, somma(0),
         "SELECT iva_pct FROM qe_somme WHERE iva_pct IS NOT NULL", "0.0"},
        {"create_qe_somma", somma(250), kFuori, nullptr, nullptr, nullptr},
        {"set_voce_subappalto", quota(-1), kFuori, quota(100),
         "SELECT quota_pct FROM subappalto_voci", "100.0"},
        {"set_voce_subappalto", quota(150), kFuori, nullptr, nullptr, nullptr},
        {"update_project", progetto("anticipazionePct", 250), kFuori,
         progetto("anticipazionePct", 20), "SELECT anticipazione_pct FROM projects WHERE name='P'",
         "20.0"},
        {"update_project", progetto("ivaDefault", -1), kFuori, nullptr, nullptr, nullptr},
    };
    for (const auto& caso : casi) {
        // The checks below print only the answer or a short word. This adds the command and its
        // arguments to any failure in the iteration.
        SCOPED_TRACE(std::string(caso.comando) + " " + caso.oltre.dump());
        const long long prima = a.cambiamenti();
        const Answer risposta = a.b.call(caso.comando, caso.oltre.dump());
        EXPECT_EQ(risposta.chiave, caso.chiave) << risposta.body;
        EXPECT_EQ(a.cambiamenti(), prima) << "stored";
        // Leaves before buono, sql and atteso are used: passing a null sql on to query_text would
        // be invalid.
        if (caso.buono.is_null()) continue;
        a.b.ok(caso.comando, caso.buono.dump());
        // The comparison is on text, so it also fixes how the column stores the number: a count of
        // 0 kept as a real reads "0.0", while the diameter, kept as an integer, reads "8".
        EXPECT_EQ(a.b.query_text(caso.sql), caso.atteso);
    }
    // The refusal names the value and the field's range, as the page's field does.
    EXPECT_EQ(a.b.error("set_voce_subappalto", quota(150).dump()),
              "errore: «150» è fuori dall’intervallo ammesso (0–100): il campo torna al valore "
              "precedente");
}

// The foreign ids all name records that exist, so a check that the record is there would let them
// through. The commands must also compare the project of the two ends.
TEST(RegoleCampi, ALinkToARecordOfAnotherProjectIsRefused) {
    Archivio a;
    // In order: a row that starts after a row of q, a split tied to a bill of q, a split line for
    // a unit of q, and a subcontract share on a row of q. The remaining arguments are acceptable
    // for project p.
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
        // Any refusal will do at this point, together with nothing stored; the key is checked
        // below for one of the commands.
        EXPECT_NE(a.b.error(caso.comando, caso.args.dump()), "") << caso.comando;
        EXPECT_EQ(a.cambiamenti(), prima) << caso.comando;
    }
    // The same links inside the project are taken.
    a.b.ok("update_riparto", Json{{"id", a.riparto}, {"input", {{"computoId", a.c}}}}.dump());
    // By now the split is linked to bill c, so this also tries to replace a good link with a
    // foreign one.
    EXPECT_EQ(
        a.b.call("update_riparto", Json{{"id", a.riparto}, {"input", {{"computoId", a.d}}}}.dump())
            .chiave,
        "com.altroProgetto");
}

// The answer of `nome` with `args`, handed over without a round trip through a JSON text.
Answer chiama(Backend& b, std::string_view nome, const Json& args) {
    // Lives on this frame and is captured by reference by the callback. That is sound because the
    // function waits for the answer before returning, whether it arrives during the dispatch or
    // later.
    std::promise<Answer> promessa;
    // False means that no command has that name. Returning at once is necessary: with no callback
    // to fill the promise, the wait below would never end.
    if (!dispatch_command(b.app, nome, args, [&](Answer a) { promessa.set_value(std::move(a)); }))
        return {false, "comando assente"};
    return promessa.get_future().get();
}

// A value of the type an argument refusal expects ("…, expected f64"), or null when unknown.
Json valore_atteso(std::string_view causa, const std::string& enorme) {
    // The last occurrence is used, because the cause may quote a value that contains the same
    // word. "expected " is nine characters long, hence the + 9 below: from "invalid type: string,
    // expected f64" what remains is "f64".
    const std::size_t at = causa.rfind("expected ");
    if (at == std::string_view::npos) return nullptr;
    const std::string_view tipo = causa.substr(at + 9);
    // 1 fits all three integer types, including the eight-bit one.
    if (tipo == "i64" || tipo == "u8" || tipo == "u64") return 1;
    if (tipo == "f64") return 1.5;
    if (tipo == "a boolean") return false;
    // One huge element rather than an empty list, so that a command taking a list of texts still
    // receives the text it might quote.
    if (tipo == "a sequence") return Json::array({enorme});
    // Starting from an empty object makes the next refusal name the first missing field, which the
    // walk then fills in.
    if (tipo == "a map" || tipo.starts_with("struct")) return Json::object();
    if (tipo == "a string" || tipo == "any value") return enorme;
    return nullptr;
}

// The keys of each command's arguments as the page's calls write them: the optional ones too,
// which no refusal asks for.
std::map<std::string, std::vector<std::string>, std::less<>> chiavi_della_pagina() {
    // Reads the page's source in the checkout given at build time. If the file cannot be opened
    // the text is empty and so is the map: the walk then goes by the refusals alone.
    std::ifstream in(TARVOMELIN_SOURCE_DIR "/ui/src/lib/api.ts");
    std::stringstream letto;
    letto << in.rdbuf();
    const std::string testo = letto.str();
    // Matches a quoted command name followed by a flat object literal. The object's text excludes
    // braces, so a call with a nested object is not matched here. In 'set_sal_data', { id, data }
    // the groups are the name and " id, data ".
    const std::regex chiamata(R"('([a-z_0-9]+)',\s*\{([^{}]*)\})");
    // Takes the identifier that opens a piece, which covers both the shorthand "id" and "id:
    // value". A piece that is blank or begins with something else, such as a spread, gives no key.
    const std::regex chiave(R"(^\s*([A-Za-z_][A-Za-z0-9_]*))");
    // The transparent comparator lets the caller look a command up by string_view without building
    // a string.
    std::map<std::string, std::vector<std::string>, std::less<>> out;
    for (auto it = std::sregex_iterator(testo.begin(), testo.end(), chiamata);
         it != std::sregex_iterator(); ++it) {
        // Several calls of one command add to the same list. A key may then appear twice, which
        // does no harm: the walk skips keys that already have a value.
        std::vector<std::string>& chiavi = out[(*it)[1].str()];
        std::stringstream corpo((*it)[2].str());
        for (std::string pezzo; std::getline(corpo, pezzo, ',');) {
            std::smatch m;
            if (std::regex_search(pezzo, m, chiave)) chiavi.push_back(m[1]);
        }
    }
    return out;
}

// Every command, called with a 1 MiB text in every text it takes: its arguments are found
// from its own refusals ("missing required key", "missing field", "expected f64") and from the
// page's calls (the optional ones), and each id is then tried with the records of a project of
// every kind, so each body runs as far as such an argument takes it. Every refusal on the way
// stays under 1,000 bytes, quotes at most 200 bytes of the text, lists no internal identifiers,
// and is in the program's words: an id that names nothing is "risorsa non trovata", never the
// database library's text.
TEST(RegoleCampi, EveryRefusalQuotesAtMostTwoHundredBytesOfAHugeArgument) {
    Archivio archivio;
    // The walk uses the filled archive and not an empty backend, so that commands can find records
    // and run past their first lookup.
    Backend& b = archivio.b;
    // 1 << 20 is 1,048,576 bytes of the same letter. Being uniform, any quoted part of it is
    // simply a run of x, which the check on length below relies on.
    const std::string enorme(1 << 20, 'x');
    // If a refusal contains a run of 201 x, it quotes more than 200 bytes; a quote of 200 or fewer
    // cannot contain it. One search therefore tests the bound wherever the quote stands.
    const std::string troppo(201, 'x');
    // What the database library says in its own words.
    constexpr std::string_view kParoleDelDatabase[] = {
        "Query returned no rows", "Invalid column", "Wrong number of parameters",
        "FOREIGN KEY constraint failed", "errore database"};
    // A list of the program's own names ("verbale_consegna, consegna_mezzi, …").
    const std::regex identificatori(R"([a-z]+_[a-z_]+, [a-z]+_[a-z_]+, [a-z]+_[a-z_]+)");
    const dbtest::TempDir cartella;
    // Set before the first command runs. Declared after the temporary directory, it is destroyed
    // before it, while the log's folder still exists.
    envtest::ScopedEnv log("TARVOMELIN_TEST_OPEN_LOG", (cartella.path() / "aperti.log").string());
    // Those that reach the network or end the program, and take no text to quote.
    const std::set<std::string_view> lontani = {"riavvia_app", "check_app_update",
                                                "install_app_update", "catalogo_prezzari",
                                                "indici_tol_scarica"};
    // Arguments by these names get the huge text after "/tmp/", so it is an absolute path whose
    // last part is far longer than a file name can be. The command gets past a check for an
    // absolute path and fails on the name.
    const std::set<std::string_view> percorsi = {"path",    "outPath",  "inPath",
                                                 "srcPath", "cartella", "percorso"};
    // The form of a refusal about arguments: group 1 is the argument, group 2 the cause. A body
    // that does not match is taken as the command's own answer and ends the search for arguments.
    const std::regex rifiuto_argomento(
        "^invalid args `([A-Za-z0-9]+)` for command `[a-z_0-9]+`: (.*)$");
    const std::regex campo_mancante("^missing field `([A-Za-z0-9]+)`");
    const auto pagina = chiavi_della_pagina();
    // One record of every table with an id, for the ids a command takes.
    std::vector<std::string> ids;
    {
        // The lock lives only in this block. Held any longer, it would still be held while the
        // commands below use the same database.
        DbLock lock(*b.app.db);
        const auto tabelle =
            db::query_all(lock.conn(),
                          "SELECT m.name FROM sqlite_master m JOIN pragma_table_info(m.name) c "
                          "WHERE m.type='table' AND c.name='id' AND c.type='TEXT'",
                          {}, [](const db::Row& row) { return db::get_text(row, 0); });
        ASSERT_TRUE(tabelle) << format_app_error(tabelle.error());
        // The table names come from the schema just read. They are joined into the text because
        // SQL cannot bind an identifier as a parameter.
        for (const std::string& tabella : *tabelle) {
            const auto id = db::query_all(
                lock.conn(), "SELECT id FROM " + tabella + " WHERE typeof(id)='text' LIMIT 1", {},
                [](const db::Row& row) { return db::get_text(row, 0); });
            // A table with no rows adds nothing, and the fixture does not fill them all.
            if (id && !id->empty()) ids.push_back(id->front());
        }
    }
    // Keeps the walk from passing for lack of material: with few ids, most commands would stop at
    // "risorsa non trovata" and their bodies would not be tried.
    ASSERT_GT(ids.size(), 20u);

    const std::string_view nomi[] = {
#include "command_names.inc"
    };
    std::size_t chiamate = 0;
    for (std::string_view nome : nomi) {
        if (lontani.contains(nome)) continue;
        // Fresh for each command. The functions below all hold it by reference and build it up
        // call after call.
        Json args = Json::object();
        // Sends the arguments as they stand and checks the answer if it is a refusal. As the whole
        // walk calls commands through here, the intermediate refusals are held to the same limits
        // as the last one.
        const auto prova = [&]() {
            const Answer risposta = chiama(b, nome, args);
            ++chiamate;
            if (risposta.ok) return risposta;
            EXPECT_LT(risposta.body.size(), 1000u) << nome << ": " << risposta.body.substr(0, 300);
            EXPECT_EQ(risposta.body.find(troppo), std::string::npos)
                << nome << " quotes more than 200 bytes: " << risposta.body.substr(0, 300);
            EXPECT_FALSE(std::regex_search(risposta.body, identificatori))
                << nome << " lists internal identifiers: " << risposta.body.substr(0, 300);
            for (std::string_view libreria : kParoleDelDatabase)
                EXPECT_EQ(risposta.body.find(libreria), std::string::npos)
                    << nome << ": " << risposta.body.substr(0, 300);
            return risposta;
        };
        const auto enorme_per = [&](const std::string& chiave) {
            return percorsi.contains(chiave) ? Json("/tmp/" + enorme) : Json(enorme);
        };
        // The value set last, the one a type refusal is about: its key and its field.
        std::optional<std::pair<std::string, std::string>> ultimo;
        // A reference to the value set last, either an argument or a field inside it. Valid only
        // once ultimo is set. The subscripts create the entry when it is absent, which is how new
        // arguments get in.
        const auto posto = [&]() -> Json& {
            Json& valore = args[ultimo->first];
            return ultimo->second.empty() ? valore : valore[ultimo->second];
        };
        // Sets the arguments the command asks for, one refusal at a time; false once the body
        // has answered with anything but an argument's refusal.
        const auto completa = [&]() {
            // The cap ends the loop for a command whose refusals would keep leading to new values.
            for (int passo = 0; passo < 40; ++passo) {
                const Answer risposta = prova();
                if (risposta.ok) return;
                std::smatch m;
                if (!std::regex_match(risposta.body, m, rifiuto_argomento)) return;
                const std::string chiave = m[1], causa = m[2];
                std::smatch campo;
                // A missing argument is first filled with the huge text, whatever its type. If
                // that is wrong, the next refusal names the type and the last branch corrects it.
                // For an amount: missing, then the text, then "expected f64", then 1.5.
                if (causa.find("missing required key") != std::string::npos) {
                    ultimo.emplace(chiave, "");
                    posto() = enorme_per(chiave);
                } else if (std::regex_search(causa, campo, campo_mancante) &&
                           args[chiave].is_object()) {
                    // The same for a field inside an object argument. ultimo now points at the
                    // field, so a type refusal that follows corrects it and not the object around
                    // it.
                    ultimo.emplace(chiave, campo[1].str());
                    posto() = enorme;
                } else {
                    Json atteso = valore_atteso(causa, enorme);
                    // Stops when there is nothing to correct, when the type is unknown, or when
                    // the suggested value is already in place. Without the last test the same
                    // refusal would come back until the cap.
                    if (!ultimo || atteso.is_null() || posto() == atteso) {
                        // A value no type fits: the argument is left out.
                        if (ultimo && ultimo->second.empty()) args.erase(ultimo->first);
                        return;
                    }
                    posto() = std::move(atteso);
                }
            }
        };
        completa();
        // The optional arguments the page sends.
        if (auto it = pagina.find(nome); it != pagina.end())
            for (const std::string& chiave : it->second) {
                // What the command has already asked for holds a value of the right type, which
                // must not be overwritten.
                if (args.contains(chiave)) continue;
                ultimo.emplace(chiave, "");
                posto() = enorme_per(chiave);
                // Runs the command again for each optional key. One that fits no type is removed
                // by completa, so it does not block the keys that follow.
                completa();
            }
        // Each id with a record that exists, the first that the body finds; not for the
        // commands that would remove it from under the others, nor for the documents, which
        // would lay out the huge texts stored by then (their path refusals are met above).
        if (nome.starts_with("delete_") || nome.starts_with("elimina_") ||
            nome.starts_with("export_") || nome == "indici_tol_svuota")
            continue;
        // The keys are gathered first because the loop below assigns into args, which should not
        // change under its own iteration. Ids that are not texts are left alone.
        std::vector<std::string> chiavi_id;
        for (const auto& [chiave, valore] : args.items())
            if ((chiave == "id" || chiave.ends_with("Id")) && valore.is_string())
                chiavi_id.push_back(chiave);
        // One key at a time, and an id that works stays in place: a command that needs a list and
        // then a row reaches the second lookup only once the first succeeds.
        for (const std::string& chiave : chiavi_id) {
            bool trovato = false;
            for (const std::string& id : ids) {
                args[chiave] = id;
                // An id from another table reads as not found, so the search goes on. Anything
                // else, be it success or a different refusal, means that the body got past this
                // lookup.
                if (!prova().body.starts_with("risorsa non trovata")) {
                    trovato = true;
                    break;
                }
            }
            // Puts the huge text back, so the keys after it are not tried beside a leftover id of
            // the wrong kind.
            if (!trovato) args[chiave] = enorme;
        }
    }
    // A floor on the calls made: should the names list shrink or the refusals change form, the
    // walk would end early and find nothing wrong, and this would fail instead.
    EXPECT_GT(chiamate, 600u);
    // An optional field the walk above leaves out.
    const std::string struttura =
        b.error("import_analyze",
                Json{{"path", "/tmp/listino.csv"},
                     {"mapping", {{"colDescrizione", 0}, {"colPrezzo", 1}, {"struttura", enorme}}}}
                    .dump());
    // The refusal may shorten the value but must still name the field; a short message that hides
    // which option was wrong would not pass.
    EXPECT_NE(struttura.find("`struttura`"), std::string::npos) << struttura.substr(0, 300);
    EXPECT_LT(struttura.size(), 1000u);
    // A binary file chosen as the analyses file: its bytes are not echoed, raw or escaped.
    std::string binario = "\x89PNG\r\n\x1A\n";
    // 37 is odd, so i * 37 % 256 takes each byte value once in 256 steps. With 300 steps the file
    // holds all of them, including zero, control characters and bytes that are not valid UTF-8.
    for (int i = 0; i < 300; ++i) binario += static_cast<char>(i * 37 % 256);
    const std::filesystem::path immagine = cartella.path() / "analisi.csv";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // command reads them. Binary mode keeps the line endings as written.
    std::ofstream(immagine, std::ios::binary) << binario;
    const std::string analisi = b.error("import_analisi_preview", Json{{"path", immagine}}.dump());
    // Comparing the whole text is what proves that no byte of the file is in it: the message names
    // only the missing column.
    EXPECT_EQ(analisi,
              "errore: nel file delle analisi manca la colonna «CodiceVoce»: il file non è un "
              "testo CSV");

    // The page's shell operations.
    for (const char* op : {"open_url", "open_path", "reveal", "list_dir", "open_dialog"}) {
        // Two shapes of argument. The first has an absolute path and a text that is no address;
        // the second has an address with a scheme and a relative path. Each operation thus meets
        // the huge text both in a form it may refuse at once and in one that goes further.
        for (const Json& args : {Json{{"url", enorme}, {"path", "/" + enorme}},
                                 Json{{"url", "https://" + enorme}, {"path", enorme}}}) {
            // Each operation goes through both entry points, since a refusal may be worded in
            // either.
            for (const Answer& risposta :
                 {run_common_shell_op(b.app, op, args), run_browser_shell_op(b.app, op, args)}) {
                if (risposta.ok) continue;
                EXPECT_LT(risposta.body.size(), 1000u)
                    << op << ": " << risposta.body.substr(0, 300);
            }
        }
    }
    // Here the operation's own name is the huge text, which an answer about an unknown operation
    // might quote.
    EXPECT_LT(run_common_shell_op(b.app, enorme, Json::object()).body.size(), 1000u);
}

// Names and descriptions have a bound each: one character past it is refused, naming the field,
// and nothing is stored; the bound itself is taken. A whole bound of a range is written as the
// user writes it.
TEST(RegoleCampi, NamesAndDescriptionsHaveABoundPerField) {
    // An empty backend is enough: these cases need just one project and one bill.
    Backend b;
    const std::string p = b.ok_json("create_project", R"({"input":{"name":"P"}})")["id"];
    const std::string c = b.ok_json(
        "create_computo", Json{{"projectId", p}, {"input", {{"titolo", "C"}}}}.dump())["id"];
    struct Caso {
        const char* comando;
        // Builds the arguments around a text of any length, so the same case serves for the
        // refused text and for the accepted one.
        std::function<Json(const std::string&)> argomenti;
        std::size_t massimo;
        // The field as the message calls it; it must be both the refusal's first argument and part
        // of the text shown.
        const char* campo;
        const char* tabella;
    };
    const std::vector<Caso> casi = {
        {"create_project",
         [](const std::string& t) {
             return Json{{"input", {{"name", t}}}};
         },
         kLunghezzaNome, "nome del progetto", "projects"},
        {"create_computo",
         [&](const std::string& t) {
             return Json{{"projectId", p}, {"input", {{"titolo", t}}}};
         },
         kLunghezzaNome, "titolo del computo", "computi"},
        {"create_riga",
         [&](const std::string& t) {
             return Json{{"computoId", c}, {"input", {{"descrizione", t}, {"qty", 1}}}};
         },
         kLunghezzaDescrizione, "descrizione della riga", "righe_computo"},
        {"create_qe_somma",
         [&](const std::string& t) {
             return Json{{"projectId", p}, {"descrizione", t}, {"importo", 1}};
         },
         kLunghezzaDescrizione, "descrizione della somma", "qe_somme"},
    };
    for (const Caso& caso : casi) {
        const long long prima = b.query_int(std::string("SELECT COUNT(*) FROM ") + caso.tabella);
        // The letter is one byte in UTF-8, so this is massimo + 1 by either measure and is refused
        // whether one counts bytes or characters.
        const Answer troppo =
            b.call(caso.comando, caso.argomenti(std::string(caso.massimo + 1, 'x')).dump());
        EXPECT_FALSE(troppo.ok) << caso.comando;
        EXPECT_EQ(troppo.chiave, "com.testoTroppoLungo") << troppo.body;
        EXPECT_EQ(troppo.argomenti.front(), caso.campo) << troppo.body;
        EXPECT_TRUE(troppo.body.contains(caso.campo + std::string(": al più "))) << troppo.body;
        EXPECT_EQ(b.query_int(std::string("SELECT COUNT(*) FROM ") + caso.tabella), prima)
            << caso.comando;
        // Counted in characters: the bound's worth of accented letters is taken.
        std::string giusto;
        // "è" takes two bytes in UTF-8, so the text is twice the bound in bytes and exactly the
        // bound in characters. A check on the string's size would refuse it.
        for (std::size_t i = 0; i < caso.massimo; ++i) giusto += "è";
        EXPECT_TRUE(b.call(caso.comando, caso.argomenti(giusto).dump()).ok) << caso.comando;
    }
    // States the number itself: with 201 letters the message must give 200 as the bound and 201 as
    // the length found.
    EXPECT_EQ(b.error("create_project", Json{{"input", {{"name", std::string(201, 'n')}}}}.dump()),
              "errore: nome del progetto: al più 200 caratteri, questo testo ne ha 201");

    // A range as the user writes it: "−1.000.000", not "-1e+06" nor "-1000000".
    const Status operai = controlla_intero(Json(-2'000'000), kConteggio);
    // An assertion that ends the test, since reading the error of a successful result on the next
    // line would not be valid.
    ASSERT_FALSE(operai);
    // The two minus signs differ: the refused value keeps the plain hyphen it was given with,
    // while the range uses U+2212 and dots between thousands.
    EXPECT_EQ(operai.error().cause,
              "«-2000000» è fuori dall’intervallo ammesso (\u22121.000.000–1.000.000): il campo "
              "torna al valore precedente");
    // 2101 is one past the last year. Years are written without the dot between thousands that the
    // count's range has.
    EXPECT_TRUE(controlla_intero(Json(2101), kAnno).error().cause.contains("(1900–2100)"));
}

}  // namespace
