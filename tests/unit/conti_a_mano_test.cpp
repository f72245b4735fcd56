// A whole private job as a professional checks it by hand: three chapters, eighteen rows measured
// by lines that give half cents and binary-noise sums, safety-cost rows and labour shares, a
// quote, two offers compared, a 10 % advance, the project's own retention, three progress
// statements and the final account, built through the real commands on a real database file.
// Every paper is printed in Slovenian and in Italian and read back by independent readers
// (pdftotext, python-docx, openpyxl); conti_a_mano.py redoes every figure in decimal arithmetic
// from the job's own inputs and from the printed figures, and lists what does not hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "importi/importi.h"
#include "pdf_test_support.h"

namespace conti_a_mano_test {

using cmdtest::Backend;

struct Linea {
    double parti;  // 0: no such factor
    double lung;
    double larg;
    double hpeso;
    bool negativo = false;
};

struct Voce {
    const char* capitolo;
    const char* codice;
    const char* descrizione;
    const char* um;
    double prezzo;
    double mdo;  // labour share, per cent
    bool sicurezza;
    std::vector<Linea> linee;  // empty: the quantity is typed
    double qty;                // typed quantity (rows without lines)
    double sal[3];             // cumulative executed quantity at each statement, as typed or sent
};

// The job. Quantities by hand: every line's product at three decimals half away from zero, the
// row the sum of its lines (15,87; 31,998; 35,976 ...), each amount quantity × price to the cent.
const std::vector<Voce>& voci() {
    // clang-format off
    static const std::vector<Voce> v = {
        {"Demolizioni e scavi", "A.01", "Demolizione di tramezzi", "mq", 11.50, 60, false,
         {{1, 4.35, 2.70, 0}, {1, 2.15, 2.70, 0}, {1, 0.80, 2.10, 0, true}}, 0,
         {15.869999999999997, 15.87, 15.87}},  // SAL 1 as an older screen stored the lines' sum
        {"Demolizioni e scavi", "A.02", "Rimozione di pavimenti", "mq", 9.85, 55, false,
         {{0, 5.40, 4.15, 0}, {0, 3.25, 2.95, 0}}, 0, {31.998, 31.998, 31.998}},
        {"Demolizioni e scavi", "A.03", "Scavo a sezione obbligata", "m3", 23.45, 35, false,
         {{0, 12.35, 0.65, 1.15}}, 0, {5, 9.232, 9.232}},
        {"Demolizioni e scavi", "A.04", "Trasporto a discarica", "t", 18.30, 20, false,
         {{2, 3.333, 0, 0}}, 0, {3.333, 6.666, 6.666}},
        {"Demolizioni e scavi", "A.05", "Recinzione di cantiere", "m", 7.35, 0, true,
         {{0, 42.50, 0, 0}}, 0, {21.25, 42.5, 42.5}},
        {"Demolizioni e scavi", "A.06", "Ponteggio metallico", "mq", 12.25, 0, true,
         {{2, 8.15, 6.30, 0}}, 0, {51.345, 102.69, 102.69}},
        {"Murature e intonaci", "B.01", "Intonaco civile", "mq", 60.68, 40, false,
         {{0, 5.40, 4.15, 0}, {0, 3.25, 2.95, 0}}, 0, {15.999, 31.998, 31.998}},
        {"Murature e intonaci", "B.02", "Tramezzi in laterizio", "mq", 38.90, 45, false,
         {{1, 4.35, 2.70, 0}, {1, 2.15, 2.70, 0}, {1, 0.80, 2.10, 0, true}}, 0,
         {7.935, 15.87, 15.87}},
        {"Murature e intonaci", "B.03", "Massetto di sottofondo", "mq", 17.15, 30, false,
         {{0, 5.40, 4.15, 0}, {0, 3.25, 2.95, 0}, {0, 1.30, 3.06, 0}}, 0, {0, 35.976, 35.976}},
        {"Murature e intonaci", "B.04", "Rasatura a gesso", "mq", 8.45, 50, false, {}, 47.25,
         {0, 23.625, 47.25}},
        {"Murature e intonaci", "B.05", "Tinteggiatura", "mq", 4.30, 65, false,
         {{2, 7.35, 2.85, 0}}, 0, {0, 20.947, 41.895}},
        // SAL 1 at 6,249 × 14,70 = 91,86 brings SAL 1 to 2.994,50, whose 5 % is half a cent.
        {"Murature e intonaci", "B.06", "Parapetti provvisori", "m", 14.70, 0, true, {}, 12.5,
         {6.249, 12.5, 12.5}},
        // SAL 3 kept with four decimals by an older version: printed and billed as 31,998.
        {"Pavimenti e finiture", "C.01", "Pavimento in gres", "mq", 45.70, 30, false,
         {{0, 5.40, 4.15, 0}, {0, 3.25, 2.95, 0}}, 0, {0, 15.999, 31.9975}},
        {"Pavimenti e finiture", "C.02", "Battiscopa", "m", 12.35, 35, false,
         {{2, 5.40, 0, 0}, {2, 4.15, 0, 0}, {2, 3.25, 0, 0}, {2, 2.95, 0, 0}, {3, 0.80, 0, 0, true}},
         0, {0, 0, 29.1}},
        {"Pavimenti e finiture", "C.03", "Soglie in marmo", "m", 85.50, 25, false,
         {{0, 1.5, 0.667, 0}, {0, 1.5, 0.667, 0}, {0, 0.5, 0.003, 0, true}}, 0, {0, 1.001, 2}},
        {"Pavimenti e finiture", "C.04", "Rivestimento del bagno", "mq", 52.30, 40, false,
         {{2, 2.15, 2.20, 0}, {2, 1.30, 2.20, 0}, {1, 0.70, 2.10, 0, true}}, 0, {0, 6.855, 13.71}},
        {"Pavimenti e finiture", "C.05", "Porte interne", "cad", 485.35, 15, false, {}, 5,
         {0, 3, 5}},
        {"Pavimenti e finiture", "C.06", "Segnaletica di sicurezza", "cad", 23.15, 0, true, {}, 7,
         {7, 7, 7}},
    };
    // clang-format on
    return v;
}

constexpr double kAnticipazionePct = 10;
constexpr double kRitenutaPct = 5;
constexpr double kScontoPct = 3.5;  // the quote's discount
const char* const kDateSal[3] = {"2027-02-15", "2027-04-30", "2027-06-30"};

// The job's inputs as the checker reads them.
Json job_json() {
    Json righe = Json::array();
    for (const Voce& v : voci()) {
        Json linee = Json::array();
        for (const Linea& l : v.linee) {
            Json f = Json::object();
            if (l.parti) f["parti"] = l.parti;
            if (l.lung) f["lung"] = l.lung;
            if (l.larg) f["larg"] = l.larg;
            if (l.hpeso) f["hpeso"] = l.hpeso;
            f["negativo"] = l.negativo;
            linee.push_back(f);
        }
        righe.push_back({{"capitolo", v.capitolo},
                         {"codice", v.codice},
                         {"descrizione", v.descrizione},
                         {"um", v.um},
                         {"prezzo", v.prezzo},
                         {"mdo", v.mdo},
                         {"sicurezza", v.sicurezza},
                         {"linee", linee},
                         {"qty", v.qty},
                         {"sal", {v.sal[0], v.sal[1], v.sal[2]}}});
    }
    return {{"righe", righe},
            {"anticipazione", kAnticipazionePct},
            {"ritenuta", kRitenutaPct},
            {"sconto", kScontoPct},
            {"offerte", {1.02, 0.97}}};
}

struct Lavoro {
    Backend b;
    std::string progetto;
    std::string computo;
    std::string offerte[2];
    std::string preventivo;
    std::string sal[3];
    std::filesystem::path cartella;

    Lavoro() : cartella(b.dir / "carte") {
        std::filesystem::create_directories(cartella);
        progetto = b.ok_json("create_project", Json{{"input",
                                                     {{"name", "Casa Novak"},
                                                      {"client", "Famiglia Novak"},
                                                      {"location", "Gorizia"},
                                                      {"ivaDefault", 10}}}}
                                                   .dump())["id"];
        Json progetto_in = {{"name", "Casa Novak"},
                            {"client", "Famiglia Novak"},
                            {"location", "Gorizia"},
                            {"ivaDefault", 10},
                            {"esecutore", "Edil Carso"},
                            {"tecnico", "Ing. Mara Kos"},
                            {"anticipazionePct", kAnticipazionePct},
                            {"ritenutaPct", kRitenutaPct},
                            {"ritenutaRif", "Art. 12 del contratto d'appalto"}};
        b.ok("update_project", Json{{"id", progetto}, {"input", progetto_in}}.dump());
        computo = nuovo_computo("Ristrutturazione", 1.0);
        offerte[0] = nuovo_computo("Offerta Edil Carso", 1.02);
        offerte[1] = nuovo_computo("Offerta Gradnje Soča", 0.97);

        preventivo = b.ok_json("create_preventivo", Json{{"projectId", progetto}}.dump())["id"];
        b.ok("update_preventivo", Json{{"id", preventivo},
                                       {"input",
                                        {{"cliente", "Famiglia Novak"},
                                         {"scontoPct", kScontoPct},
                                         {"iva", 10},
                                         {"validitaGiorni", 30}}}}
                                      .dump());
        b.ok("seed_preventivo_from_computo",
             Json{{"preventivoId", preventivo}, {"computoId", computo}}.dump());

        for (int n = 0; n < 3; ++n) {
            sal[n] = b.ok_json("create_sal",
                               Json{{"computoId", computo}, {"data", kDateSal[n]}}.dump())["id"];
            const Json righe = b.ok_json("list_sal_righe", Json{{"salId", sal[n]}}.dump());
            for (std::size_t i = 0; i < righe.size(); ++i) {
                const double qta = voci().at(i).sal[n];
                const std::string id = righe[i]["id"];
                // A quantity of more decimals is refused now; an older version kept it, and it
                // is priced at three.
                if (arrotonda_quantita(qta) != qta)
                    b.exec("UPDATE sal_righe SET qta_eseguita=" + Json(qta).dump() + " WHERE id='" +
                           id + "'");
                else
                    b.ok("update_sal_riga", Json{{"id", id}, {"qtaEseguita", qta}}.dump());
            }
        }
    }

    // A bill of the job's rows at `fattore` times the prices (rounded to the cent): the job's
    // own bill (1) and the two offers.
    std::string nuovo_computo(const char* titolo, double fattore) {
        const std::string id =
            b.ok_json("create_computo",
                      Json{{"projectId", progetto}, {"input", {{"titolo", titolo}}}}.dump())["id"];
        for (const Voce& v : voci()) {
            const double prezzo = std::round(v.prezzo * fattore * 100) / 100;
            Json in = {{"codice", v.codice},
                       {"descrizione", v.descrizione},
                       {"um", v.um},
                       {"prezzoUnitario", prezzo},
                       {"capitolo", v.capitolo},
                       {"sicurezza", v.sicurezza},
                       {"incidenzaMdo", v.mdo},
                       {"iva", 10}};
            if (v.linee.empty()) in["qty"] = v.qty;
            const std::string riga =
                b.ok_json("create_riga", Json{{"computoId", id}, {"input", in}}.dump())["id"];
            for (const Linea& l : v.linee) {
                Json m = {{"descrizione", "misura"}, {"negativo", l.negativo}};
                if (l.parti) m["parti"] = l.parti;
                if (l.lung) m["lung"] = l.lung;
                if (l.larg) m["larg"] = l.larg;
                if (l.hpeso) m["hpeso"] = l.hpeso;
                b.ok("create_misura", Json{{"rigaId", riga}, {"input", m}}.dump());
            }
        }
        return id;
    }

    void salva(const std::string& nome, const std::string& testo) {
        std::ofstream(cartella / nome) << testo;
    }

    // Every paper of the job in the language `lingua` (the interface's, which the documents
    // follow), and what the screens list, into `cartella`.
    void stampa(const std::string& lingua) {
        b.ok("imposta_lingua_ui", Json{{"lingua", lingua}}.dump());
        const auto carta = [&](const char* comando, Json args, const std::string& nome) {
            args["outPath"] = (cartella / (lingua + "_" + nome)).string();
            EXPECT_EQ(b.ok(comando, args.dump()), "null") << comando << " " << nome;
        };
        const Json c = {{"computoId", computo}};
        for (const char* ext : {"pdf", "docx", "xlsx"}) {
            carta((std::string("export_computo_") + ext).c_str(), c, std::string("computo.") + ext);
            carta((std::string("export_libretto_") + ext).c_str(), c,
                  std::string("libretto.") + ext);
        }
        carta("export_preventivo_pdf", {{"preventivoId", preventivo}}, "preventivo.pdf");
        carta("export_confronto_pdf",
              {{"projectId", progetto}, {"computoIds", {offerte[0], offerte[1]}}}, "confronto.pdf");
        for (int n = 0; n < 3; ++n) {
            const Json s = {{"salId", sal[n]}};
            const std::string k = std::to_string(n + 1);
            carta("export_sal_pdf", s, "sal" + k + ".pdf");
            carta("export_sal_docx", s, "sal" + k + ".docx");
            carta("export_sal_privato_pdf", s, "salprivato" + k + ".pdf");
            carta("export_sal_privato_docx", s, "salprivato" + k + ".docx");
            carta("export_registro_pdf", s, "registro" + k + ".pdf");
        }
        carta("export_registro_docx", {{"salId", sal[2]}}, "registro3.docx");
        carta("export_registro_xlsx", {{"salId", sal[2]}}, "registro3.xlsx");
        carta("export_conto_finale_pdf", c, "contofinale.pdf");
        carta("export_conto_finale_docx", c, "contofinale.docx");
        carta("export_fascicolo_pdf", c, "fascicolo.pdf");
        carta("export_fascicolo_docx", c, "fascicolo.docx");
        carta("export_fascicolo_collaudo_pdf", c, "collaudo.pdf");

        salva(lingua + "_schermo_righe.json", b.ok("list_righe", c.dump()));
        salva(lingua + "_schermo_sal.json", b.ok("list_sal", c.dump()));
        for (int n = 0; n < 3; ++n)
            salva(lingua + "_schermo_sal" + std::to_string(n + 1) + ".json",
                  b.ok("list_sal_righe", Json{{"salId", sal[n]}}.dump()));
    }
};

TEST(ContiAMano, EveryFigureOfAPrivateJobHoldsByHandOnEveryPaperInSlovenianAndItalian) {
    Lavoro lavoro;
    lavoro.salva("lavoro.json", job_json().dump());
    lavoro.stampa("sl");
    lavoro.stampa("it");
    // The papers stay for a look by eye in the folder this names.
    if (const char* tieni = std::getenv("CONTI_A_MANO_TIENI"))
        std::filesystem::copy(lavoro.cartella, tieni,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    const pdftest::Esito esito =
        pdftest::run("/usr/bin/python3 '" TARVOMELIN_SOURCE_DIR "/tests/unit/conti_a_mano.py' " +
                     pdftest::quote(lavoro.cartella) + " 2>&1");
    EXPECT_EQ(esito.status, 0) << esito.out;
}

}  // namespace conti_a_mano_test
