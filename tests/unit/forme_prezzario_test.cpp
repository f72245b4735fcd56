// Price lists in the shapes publishers print, made from the rows of a real published list: each
// imported with the mapping proposed for it unchanged, each item stored as the list says it.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cartelle_test_support.h"
#include "command_test_support.h"
#include "foglio/articolo_in_colonna.h"
#include "foglio/mappa_indovinata.h"
#include "foglio/righe_prezzario.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

using cmdtest::Backend;

// One item as a list writes it and as it must be stored.
struct Voce {
    std::string codice, descrizione, um, capitolo;
    double prezzo = 0, mdo = 0;
};

bool operator==(const Voce& a, const Voce& b) {
    return a.codice == b.codice && a.descrizione == b.descrizione && a.um == b.um &&
           a.capitolo == b.capitolo && std::abs(a.prezzo - b.prezzo) < 1e-9 &&
           std::abs(a.mdo - b.mdo) < 1e-9;
}

std::ostream& operator<<(std::ostream& o, const Voce& v) {
    return o << v.codice << " | " << v.descrizione.substr(0, 80) << " | " << v.um << " | "
             << v.prezzo << " | " << v.mdo << " | " << v.capitolo;
}

std::vector<std::string> segmenti(const std::string& codice) {
    std::vector<std::string> out;
    std::string s;
    for (const char c : codice) {
        if (c == '.') {
            if (!s.empty()) out.push_back(s);
            s.clear();
        } else {
            s += c;
        }
    }
    if (!s.empty()) out.push_back(s);
    return out;
}

std::string unisci(const std::vector<std::string>& parti, std::size_t da, std::size_t a) {
    std::string out;
    for (std::size_t i = da; i < a && i < parti.size(); ++i)
        out += (out.empty() ? "" : ".") + parti[i];
    return out;
}

std::string virgola(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    std::string s = b;
    s[s.find('.')] = ',';
    return s;
}

double due(double v) {
    return std::round(v * 100.0) / 100.0;
}

bool maiuscolo(const std::string& t) {
    bool lettere = false;
    for (const char c : t) {
        if (c >= 'a' && c <= 'z') return false;
        lettere = lettere || (c >= 'A' && c <= 'Z');
    }
    return lettere;
}

// The priced items of the real list: code segments, own text, heading text, unit, price,
// chapter; a labour share made up for each, as lists print it (two decimals).
struct Sorgente {
    std::vector<std::string> seg;
    std::string testo, articolo, um, capitolo;
    double prezzo = 0, mdo = 0;
};

const std::vector<Sorgente>& sorgente() {
    static const std::vector<Sorgente> voci = [] {
        const std::filesystem::path lazio = std::filesystem::path(TARVOMELIN_SOURCE_DIR) /
                                            "tests/fixtures/listini/lazio_2023_A.csv";
        const ColumnMapping m = indovina_mappa(lazio, std::nullopt).value();
        std::vector<Sorgente> out;
        const std::vector<VoceImportata> lette = read_voci_importabili(lazio, m).value();
        for (const VoceImportata& v : lette) {
            Sorgente s;
            s.seg = segmenti(v.codice.value_or(""));
            s.um = v.um.value_or("");
            s.capitolo = v.capitolo.value_or("");
            s.prezzo = v.prezzo;
            s.articolo = v.introduzione.value_or("");
            // The item's own text: what follows its heading's.
            const std::size_t at =
                s.articolo.empty() ? std::string::npos : v.descrizione.rfind(s.articolo);
            s.testo = at == std::string::npos
                          ? v.descrizione
                          : v.descrizione.substr(
                                std::min(v.descrizione.size(), at + s.articolo.size() + 1));
            if (s.testo.empty()) s.testo = v.descrizione;
            s.mdo = static_cast<double>((out.size() * 37) % 5000) / 100.0 + 5.0;
            if (s.seg.size() >= 3 && !s.capitolo.empty() && s.um.size() > 0)
                out.push_back(std::move(s));
        }
        return out;
    }();
    return voci;
}

// How many times the real rows are written to make a list of a region's size (the real list's
// part numbered in front of each code, its own text marked, so no copy repeats another).
constexpr std::size_t kCopieRegionali = 6;

std::string testo_copia(const std::string& testo, std::size_t k) {
    return k == 0 ? testo : testo + " (parte " + std::to_string(k + 1) + ")";
}

std::string per_cifre(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// A workbook of sheets of rows (a number cell when the text is empty and `numeri` holds it; a
// text merged across `unite` columns, as publishers print a chapter's title).
struct Cella {
    std::string testo;
    std::optional<double> numero;
    std::size_t unite = 1;
    bool percento = false;  // a number shown as a percentage (0,25 shown "25,00%")
};
using Righe = std::vector<std::vector<Cella>>;

void scrivi_xlsx(const std::string& path, const std::vector<std::pair<std::string, Righe>>& fogli) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_format* percento = workbook_add_format(wb);
    format_set_num_format(percento, "0.00%");
    for (const auto& [nome, righe] : fogli) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, nome.c_str());
        for (std::size_t r = 0; r < righe.size(); ++r)
            for (std::size_t c = 0; c < righe[r].size(); ++c) {
                const Cella& x = righe[r][c];
                if (x.numero)
                    worksheet_write_number(ws, r, c, *x.numero, x.percento ? percento : nullptr);
                else if (x.unite > 1)
                    worksheet_merge_range(ws, r, c, r, c + x.unite - 1, x.testo.c_str(), nullptr);
                else if (!x.testo.empty())
                    worksheet_write_string(ws, r, c, x.testo.c_str(), nullptr);
            }
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

void scrivi_csv(const std::string& path, const Righe& righe) {
    std::ofstream f(path, std::ios::binary);
    for (const auto& riga : righe) {
        for (std::size_t c = 0; c < riga.size(); ++c) {
            if (c > 0) f << ';';
            const std::string x = riga[c].numero ? virgola(*riga[c].numero) : riga[c].testo;
            if (x.find_first_of(";\"\n") == std::string::npos) {
                f << x;
                continue;
            }
            f << '"';
            for (const char ch : x) f << (ch == '"' ? "\"\"" : std::string(1, ch));
            f << '"';
        }
        f << '\n';
    }
}

Cella t(const std::string& s) {
    return {s, std::nullopt};
}
Cella n(double v) {
    return {"", v};
}
Cella unita(const std::string& s, std::size_t colonne) {
    return {s, std::nullopt, colonne};
}

// A title block as publishers print it above the header: titles, a date, a year, notes.
Righe frontespizio(std::size_t colonne) {
    Righe out;
    for (const char* riga : {"PREZZARIO DEI LAVORI PUBBLICI", "Elenco dei prezzi unitari",
                             "Aggiornamento", "31/01/2025", "", "Prezzi al netto dell'IVA",
                             "Tutti gli importi sono in euro", "Edizione"}) {
        std::vector<Cella> r(colonne);
        r[0] = t(riga);
        out.push_back(r);
    }
    std::vector<Cella> anno(colonne);
    anno[1] = n(2025);
    out.insert(out.begin() + 5, anno);
    return out;
}

struct Forma {
    std::string file;
    Json proposta;             // keys the proposal must hold
    std::vector<Voce> attese;  // the items to be stored
    // The sheets the analysis names as not read, when some are.
    std::vector<std::string> non_letti = {};
    // The formats LibreOffice saves the same workbook in that read the same ("xls", "ods").
    std::vector<std::string> anche = {};
};

// A sheet's name made of a chapter's title: within the format's 31 characters, none of those it
// forbids, and unlike the names already given.
std::string nome_foglio(const std::string& titolo, std::set<std::string>& nomi) {
    std::string nome;
    for (const char c : titolo.substr(0, 28))
        nome += std::string("[]:*?/\\").find(c) == std::string::npos ? c : ' ';
    while (!nome.empty() && nome.back() == ' ') nome.pop_back();
    while (nomi.contains(nome)) nome += "+";
    nomi.insert(nome);
    return nome;
}

Forma codice_diviso(const std::string& dir) {
    Forma f{dir + "/codice_diviso.xlsx", {}, {}};
    Righe righe = frontespizio(7);
    righe.push_back({t("Capitolo"), t("Articolo"), t("Voce"), t("Descrizione"), t("U.M."),
                     t("Prezzo"), t("% M.O.")});
    std::string ultimo;
    std::string titolo;
    for (const Sorgente& s : sorgente()) {
        if (s.capitolo != ultimo) {
            ultimo = s.capitolo;
            titolo = unisci(s.seg, 0, 2) + " - " + s.capitolo;
            righe.push_back({unita(titolo, 7)});
        }
        const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
        righe.push_back({t(unisci(s.seg, 0, 2)), t(s.seg[2]), t(unisci(s.seg, 3, s.seg.size())),
                         t(descr), t(s.um), n(s.prezzo), n(s.mdo)});
        f.attese.push_back({unisci(s.seg, 0, s.seg.size()), descr, s.um, titolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Elenco", righe}});
    f.proposta = {{"headerRows", 10},         {"colonneCodice", {0, 1, 2}},
                  {"colDescrizione", 3},      {"colUm", 4},
                  {"colPrezzo", 5},           {"colMdo", 6},
                  {"capitoloDaTitoli", true}, {"mdoImporto", false}};
    f.anche = {"xls"};
    return f;
}

Forma due_descrizioni(const std::string& dir) {
    Forma f{dir + "/due_descrizioni.csv", {}, {}};
    Righe righe = {{t("LIVELLO_1"), t("LIVELLO_2"), t("CODICE"), t("DESCRIZIONE_ARTICOLO"),
                    t("DESCRIZIONE_VOCE"), t("UNITA_MISURA"), t("PREZZO"), t("PERC_MANODOPERA")}};
    for (const Sorgente& s : sorgente()) {
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        righe.push_back({t("Parte " + s.seg[0]), t(s.capitolo), t(codice), t(s.articolo),
                         t(s.testo), t(s.um), n(s.prezzo), n(s.mdo)});
        f.attese.push_back({codice, s.articolo.empty() ? s.testo : s.articolo + " " + s.testo, s.um,
                            s.capitolo, due(s.prezzo), s.mdo});
    }
    scrivi_csv(f.file, righe);
    f.proposta = {{"headerRows", 1},
                  {"colCodice", 2},
                  {"colonneDescrizione", {3, 4}},
                  {"colCapitolo", 0},
                  {"colonneCapitolo", {0, 1}},
                  {"colUm", 5},
                  {"colPrezzo", 6},
                  {"colMdo", 7},
                  {"mdoImporto", false}};
    return f;
}

// The source's items as a list of variants writes them: a row for each chapter, a row with each
// article's text above its variants (those of an article in lower case), then `voce` for each
// item with its article's code, whether it is a variant, its chapter's name and its article's text.
template <class Voce>
void con_varianti(Righe& righe, const Voce& voce) {
    std::string capitolo, articolo, nome_capitolo, testo_articolo;
    for (const Sorgente& s : sorgente()) {
        const bool variante = s.seg.size() == 4 && codice_variante(s.seg[3]) &&
                              !s.articolo.empty() && !maiuscolo(s.articolo);
        if (!(s.seg.size() == 3 || variante) || !maiuscolo(s.capitolo)) continue;
        const std::string cap = unisci(s.seg, 0, 2);
        if (cap != capitolo) {
            capitolo = cap;
            articolo.clear();
            nome_capitolo = s.capitolo;
            righe.push_back({t(cap), t(s.capitolo)});
        }
        const std::string art = unisci(s.seg, 0, 3);
        if (variante && art != articolo) {
            righe.push_back({t(art), t(s.articolo)});
            testo_articolo = s.articolo;
        }
        articolo = variante ? art : "";
        voce(s, art, variante, nome_capitolo, testo_articolo);
    }
}

Forma varianti(const std::string& dir) {
    Forma f{dir + "/varianti.xlsx", {}, {}};
    Righe righe = {{t("Cod."), t("Descr."), t("Um"), t("Prezzo (€)"), t("Inc. MdO")}};
    // The article's text as its row here writes it: its first variant's (the real list's later
    // groups of variants have a label of their own in place of the first group's).
    con_varianti(righe, [&](const Sorgente& s, const std::string& art, bool variante,
                            const std::string& nome_capitolo, const std::string& testo_articolo) {
        if (variante) {
            righe.push_back({t(s.seg[3]), t(s.testo), t(s.um), n(s.prezzo), n(s.mdo)});
            f.attese.push_back({art + "." + s.seg[3], testo_articolo + " " + s.testo, s.um,
                                nome_capitolo, s.prezzo, s.mdo});
        } else {
            const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
            righe.push_back({t(art), t(descr), t(s.um), n(s.prezzo), n(s.mdo)});
            f.attese.push_back({art, descr, s.um, nome_capitolo, s.prezzo, s.mdo});
        }
    });
    scrivi_xlsx(f.file, {{"Prezzi", righe}});
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1},      {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"struttura", "gerarchica"}};
    return f;
}

// The variants' own words only in a column of their own, headed as a dimension, their text
// cell empty: each takes its article's text and then them. As a workbook ("Dimensione", and as
// LibreOffice saves it in the other formats) and as a CSV ("Dim.").
Forma dimensioni_in_colonna(const std::string& file, const std::string& intestazione) {
    Forma f{file, {}, {}};
    Righe righe = {{t("Codice"), t("Descrizione"), t(intestazione), t("U.M."), t("Prezzo (€)"),
                    t("Inc. MdO")}};
    con_varianti(righe, [&](const Sorgente& s, const std::string& art, bool variante,
                            const std::string& nome_capitolo, const std::string& testo_articolo) {
        const std::string codice = variante ? art + "." + s.seg[3] : art;
        if (variante) {
            righe.push_back({t(codice), t(""), t(s.testo), t(s.um), n(s.prezzo), n(s.mdo)});
            f.attese.push_back(
                {codice, testo_articolo + " " + s.testo, s.um, nome_capitolo, s.prezzo, s.mdo});
        } else {
            const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
            righe.push_back({t(codice), t(descr), t(""), t(s.um), n(s.prezzo), n(s.mdo)});
            f.attese.push_back({codice, descr, s.um, nome_capitolo, s.prezzo, s.mdo});
        }
    });
    if (file.ends_with(".csv")) {
        scrivi_csv(f.file, righe);
    } else {
        scrivi_xlsx(f.file, {{"Prezzi", righe}});
        f.anche = {"ods"};
    }
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1},         {"colUm", 3},
                  {"colPrezzo", 4},  {"colMdo", 5},    {"colonneDescrizione", {1, 2}}};
    return f;
}

Forma dimensioni(const std::string& dir) {
    return dimensioni_in_colonna(dir + "/dimensioni.xlsx", "Dimensione");
}

Forma dimensioni_csv(const std::string& dir) {
    return dimensioni_in_colonna(dir + "/dimensioni.csv", "Dim.");
}

Forma costo_e_manodopera(const std::string& dir) {
    Forma f{dir + "/costo_manodopera.csv", {}, {}};
    Righe righe = frontespizio(7);
    righe.push_back({t("Categoria"), t("Codice"), t("Descrizione"), t("U.M."), t("Costo (€)"),
                     t("Prezzo (€)"), t("Manodopera (€)")});
    for (const Sorgente& s : sorgente()) {
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
        const double importo = due(s.prezzo * s.mdo / 100.0);
        righe.push_back({t(s.capitolo), t(codice), t(descr), t(s.um), n(due(s.prezzo * 0.8)),
                         n(s.prezzo), n(importo)});
        f.attese.push_back(
            {codice, descr, s.um, s.capitolo, due(s.prezzo), due(importo / due(s.prezzo) * 100.0)});
    }
    scrivi_csv(f.file, righe);
    f.proposta = {{"headerRows", 10},
                  {"colCapitolo", 0},
                  {"colCodice", 1},
                  {"colDescrizione", 2},
                  {"colUm", 3},
                  {"colPrezzo", 5},
                  {"colMdo", 6},
                  {"mdoImporto", true},
                  {"altraColonnaPrezzo", {{"colonna", 4}, {"intestazione", "Costo (€)"}}}};
    return f;
}

Forma due_anni(const std::string& dir) {
    Forma f{dir + "/due_anni.xlsx", {}, {}};
    Righe righe = {{t("Capitolo"), t("Codice"), t("Descrizione"), t("Unità di misura"),
                    t("Prezzo 2024"), t("Prezzo 2025"), t("Incidenza manodopera %")}};
    for (const Sorgente& s : sorgente()) {
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
        righe.push_back({t(s.capitolo), t(codice), t(descr), t(s.um), n(due(s.prezzo / 1.034)),
                         n(s.prezzo), n(s.mdo)});
        f.attese.push_back({codice, descr, s.um, s.capitolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Elenco prezzi", righe}});
    f.proposta = {{"colCapitolo", 0},
                  {"colCodice", 1},
                  {"colPrezzo", 5},
                  {"colMdo", 6},
                  {"altraColonnaPrezzo", {{"colonna", 4}, {"intestazione", "Prezzo 2024"}}}};
    return f;
}

Forma un_foglio_per_capitolo(const std::string& dir) {
    Forma f{dir + "/fogli.xlsx", {}, {}};
    std::vector<std::pair<std::string, Righe>> fogli = {
        {"Copertina", {{t("PREZZARIO DEI LAVORI PUBBLICI")}, {t("Edizione 2025")}}}};
    std::set<std::string> nomi;
    std::string ultimo;
    for (const Sorgente& s : sorgente()) {
        if (s.capitolo != ultimo) {
            ultimo = s.capitolo;
            fogli.push_back({nome_foglio(s.capitolo, nomi),
                             {{t("N.P."), t("DESCRIZIONE"), t("U.M."), t("PREZZO"), t("% M.O.")}}});
        }
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
        fogli.back().second.push_back({t(codice), t(descr), t(s.um), n(s.prezzo), n(s.mdo)});
        f.attese.push_back({codice, descr, s.um, fogli.back().first, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, fogli);
    f.proposta = {{"sheet", fogli[1].first}, {"headerRows", 1}, {"colCodice", 0},
                  {"colPrezzo", 3},          {"colMdo", 4},     {"capitoloDaFoglio", true},
                  {"fogli", Json::array()}};
    for (std::size_t i = 1; i < fogli.size(); ++i) f.proposta["fogli"].push_back(fogli[i].first);
    return f;
}

// One sheet per chapter, the code over three columns whose first, the chapter's code, is the
// same on every row of a sheet: it tells no row of a sheet apart, yet it is part of every code.
// A code over two columns, its chapter's part printed once, on the first row of the chapter
// ("1.01" | "2.a", then "" | "2.b"), the chapters' titles in the descriptions' column: every item
// stores its whole code, as on that row.
Forma codice_una_volta(const std::string& dir) {
    Forma f{dir + "/codice_una_volta.xlsx", {}, {}};
    Righe righe = frontespizio(6);
    righe.push_back(
        {t("Capitolo"), t("Voce"), t("Descrizione"), t("U.M."), t("Prezzo"), t("% M.O.")});
    std::string ultimo, capitolo, titolo;
    for (const Sorgente& s : sorgente()) {
        if (s.capitolo != ultimo) {
            ultimo = s.capitolo;
            titolo = unisci(s.seg, 0, 2) + " - " + s.capitolo;
            righe.push_back({t(""), t(""), t(titolo)});
        }
        const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
        const std::string cap = unisci(s.seg, 0, 2);
        righe.push_back({t(cap != capitolo ? cap : ""), t(unisci(s.seg, 2, s.seg.size())), t(descr),
                         t(s.um), n(s.prezzo), n(s.mdo)});
        capitolo = cap;
        f.attese.push_back({unisci(s.seg, 0, s.seg.size()), descr, s.um, titolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Elenco", righe}});
    f.proposta = {{"headerRows", 10}, {"colonneCodice", {0, 1}}, {"colDescrizione", 2},
                  {"colUm", 3},       {"colPrezzo", 4},          {"colMdo", 5}};
    f.anche = {"ods"};
    return f;
}

Forma capitolo_per_foglio(const std::string& dir) {
    Forma f{dir + "/capitolo_per_foglio.xlsx", {}, {}};
    std::vector<std::pair<std::string, Righe>> fogli;
    std::map<std::string, std::size_t> per_capitolo;
    std::set<std::string> nomi;
    for (const Sorgente& s : sorgente()) {
        const std::string cap = unisci(s.seg, 0, 2);
        auto it = per_capitolo.find(cap);
        if (it == per_capitolo.end()) {
            it = per_capitolo.emplace(cap, fogli.size()).first;
            fogli.push_back({nome_foglio(s.capitolo, nomi),
                             {{t("Capitolo"), t("Articolo"), t("Voce"), t("Descrizione"), t("U.M."),
                               t("Prezzo"), t("% M.O.")}}});
        }
        const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
        fogli[it->second].second.push_back({t(cap), t(s.seg[2]), t(unisci(s.seg, 3, s.seg.size())),
                                            t(descr), t(s.um), n(s.prezzo), n(s.mdo)});
    }
    // Stored sheet after sheet.
    for (const auto& [nome, righe] : fogli)
        for (std::size_t r = 1; r < righe.size(); ++r) {
            const std::vector<Cella>& x = righe[r];
            std::string codice = x[0].testo + "." + x[1].testo;
            if (!x[2].testo.empty()) codice += "." + x[2].testo;
            f.attese.push_back({codice, x[3].testo, x[4].testo, nome, *x[5].numero, *x[6].numero});
        }
    scrivi_xlsx(f.file, fogli);
    f.proposta = {{"headerRows", 1},          {"colonneCodice", {0, 1, 2}},
                  {"colDescrizione", 3},      {"colUm", 4},
                  {"colPrezzo", 5},           {"colMdo", 6},
                  {"capitoloDaFoglio", true}, {"fogli", Json::array()}};
    for (const auto& [nome, righe] : fogli) f.proposta["fogli"].push_back(nome);
    return f;
}

// One sheet per part under one header, with a legend among them and a summary under another
// header at the end: neither is read, and the list's first sheet is no cover.
Forma note_in_mezzo(const std::string& dir) {
    Forma f{dir + "/note_in_mezzo.xlsx", {}, {}, {"Legenda", "Riepilogo"}};
    std::vector<std::pair<std::string, Righe>> fogli;
    Righe riepilogo = {{t("Parte"), t("Descrizione"), t("Numero voci"), t("Importo medio")}};
    std::string parte;
    for (const Sorgente& s : sorgente()) {
        if (s.seg[0] != parte) {
            parte = s.seg[0];
            fogli.push_back({"Parte " + parte,
                             {{t("Codice"), t("Descrizione"), t("U.M."), t("Prezzo"), t("% M.O."),
                               t("Categoria")}}});
            riepilogo.push_back({t(parte), t(s.capitolo), n(0), n(0)});
        }
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        const std::string descr = s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
        fogli.back().second.push_back(
            {t(codice), t(descr), t(s.um), n(s.prezzo), n(s.mdo), t(s.capitolo)});
        f.attese.push_back({codice, descr, s.um, s.capitolo, s.prezzo, s.mdo});
        riepilogo.back()[2].numero = *riepilogo.back()[2].numero + 1;
        riepilogo.back()[3].numero = *riepilogo.back()[3].numero + s.prezzo;
    }
    f.proposta = {{"headerRows", 1},  {"colCodice", 0},        {"colDescrizione", 1},
                  {"colUm", 2},       {"colPrezzo", 3},        {"colMdo", 4},
                  {"colCapitolo", 5}, {"fogli", Json::array()}};
    for (const auto& [nome, righe] : fogli) f.proposta["fogli"].push_back(nome);
    fogli.insert(fogli.begin() + 3, {"Legenda",
                                     {{t("Sigla"), t("Significato")},
                                      {t("U.M."), t("Unità di misura")},
                                      {t("mq"), t("metro quadrato")},
                                      {t("% M.O."), t("Incidenza della manodopera")}}});
    fogli.push_back({"Riepilogo", riepilogo});
    scrivi_xlsx(f.file, fogli);
    return f;
}

// An amount as lists write it in a text: thousands grouped by a point, two decimals ("1.826,34").
std::string migliaia(double v) {
    const std::string d = virgola(v);
    const std::size_t comma = d.find(',');
    std::string out;
    for (std::size_t i = 0; i < comma; ++i) {
        if (i > 0 && (comma - i) % 3 == 0) out += '.';
        out += d[i];
    }
    return out + d.substr(comma);
}

std::string descrizione_di(const Sorgente& s, const std::string& a_capo = " ") {
    return s.articolo.empty() ? s.testo : s.articolo + a_capo + s.testo;
}

// A running number in the first column, an empty column, the code in the third, the unit after
// the price, the chapter last.
Forma numero_e_codice(const std::string& dir) {
    Forma f{dir + "/numero_e_codice.xlsx", {}, {}};
    Righe righe = {{t("N."), t(""), t("Codice"), t("Descrizione"), t("Prezzo (€)"), t("U.M."),
                    t("% Manodopera"), t("Capitolo")}};
    for (const Sorgente& s : sorgente()) {
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        righe.push_back({n(static_cast<double>(righe.size())), t(""), t(codice),
                         t(descrizione_di(s)), n(s.prezzo), t(s.um), n(s.mdo), t(s.capitolo)});
        f.attese.push_back({codice, descrizione_di(s), s.um, s.capitolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Elenco", righe}});
    f.proposta = {{"headerRows", 1}, {"colCodice", 2}, {"colDescrizione", 3}, {"colPrezzo", 4},
                  {"colUm", 5},      {"colMdo", 6},    {"colCapitolo", 7}};
    f.anche = {"xls"};
    return f;
}

// Two header rows, a group's name merged above its columns; each chapter a row of its own with
// its code and title and neither unit nor price.
Forma titoli_codificati(const std::string& dir) {
    Forma f{dir + "/titoli_codificati.xlsx", {}, {}};
    Righe righe = {{unita("Voce di elenco", 3), t(""), t(""), unita("Importi", 2), t("")},
                   {t("Codice"), t("Descrizione"), t("U.M."), t("Prezzo"), t("% Manodopera")}};
    std::string ultimo, prezzata;
    for (const Sorgente& s : sorgente()) {
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        // Codes are the rows' only structure here: a priced item whose code the next extends
        // heads it, which is another shape.
        if (!prezzata.empty() && codice.starts_with(prezzata + ".")) continue;
        prezzata = codice;
        if (s.capitolo != ultimo) {
            ultimo = s.capitolo;
            righe.push_back({t(unisci(s.seg, 0, 2)), t(s.capitolo)});
        }
        righe.push_back({t(codice), t(descrizione_di(s)), t(s.um), n(s.prezzo), n(s.mdo)});
        f.attese.push_back({codice, descrizione_di(s), s.um, s.capitolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Elenco prezzi", righe}});
    f.proposta = {{"headerRows", 2}, {"colCodice", 0}, {"colDescrizione", 1},
                  {"colUm", 2},      {"colPrezzo", 3}, {"colMdo", 4}};
    f.anche = {"ods"};
    return f;
}

// A list printed to a workbook: the header again atop every page of 50 items after an empty
// row and the page's number, an empty column, every figure a text, the article's text and the
// item's on lines of one cell.
Forma stampato(const std::string& dir) {
    Forma f{dir + "/stampato.xlsx", {}, {}};
    const std::vector<Cella> testa = {t("Capitolo"), t(""),       t("Codice"), t("Descrizione"),
                                      t("U.M."),     t("Prezzo"), t("% M.O.")};
    Righe righe = {testa};
    std::size_t pagina = 1;
    for (const Sorgente& s : sorgente()) {
        if (f.attese.size() % 50 == 0 && !f.attese.empty()) {
            righe.push_back({});
            righe.push_back({t("Pagina " + std::to_string(++pagina))});
            righe.push_back(testa);
        }
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        righe.push_back({t(s.capitolo), t(""), t(codice), t(descrizione_di(s, "\n")), t(s.um),
                         t(migliaia(s.prezzo)), t(virgola(s.mdo))});
        // The lines of a cell are kept as the publisher broke them.
        f.attese.push_back({codice, descrizione_di(s, "\n"), s.um, s.capitolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Stampa", righe}});
    f.proposta = {{"headerRows", 1}, {"colCapitolo", 0}, {"colCodice", 2}, {"colDescrizione", 3},
                  {"colUm", 4},      {"colPrezzo", 5},   {"colMdo", 6}};
    return f;
}

// The list on the third sheet, after the instructions and an index headed like a list; notes
// beside the description; the labour share a fraction shown as a percentage.
Forma istruzioni_e_indice(const std::string& dir) {
    Forma f{dir + "/istruzioni_indice.xlsx", {}, {}, {"Istruzioni", "Indice"}};
    Righe istruzioni = {{t("ISTRUZIONI PER L'USO DEL PREZZARIO")},
                        {t("I prezzi sono al netto dell'IVA e comprendono spese generali e utile "
                           "d'impresa.")},
                        {t("L'incidenza della manodopera è espressa in percentuale del prezzo.")}};
    Righe indice = {{t("Capitolo"), t("Descrizione"), t("Numero voci")}};
    Righe elenco = {{t("Codice"), t("Descrizione"), t("Note"), t("U.M."), t("Prezzo"),
                     t("Incidenza manodopera"), t("Categoria")}};
    for (const Sorgente& s : sorgente()) {
        if (indice.back()[1].testo != s.capitolo)
            indice.push_back({t(unisci(s.seg, 0, 2)), t(s.capitolo), n(0)});
        indice.back()[2].numero = *indice.back()[2].numero + 1;
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        const std::string nota =
            elenco.size() % 4 == 0
                ? "Il prezzo comprende la fornitura, la posa in opera e ogni onere per dare il "
                  "lavoro finito a regola d'arte; le misure si intendono al netto."
                : "";
        Cella quota = n(s.mdo / 100.0);
        quota.percento = true;
        elenco.push_back(
            {t(codice), t(descrizione_di(s)), t(nota), t(s.um), n(s.prezzo), quota, t(s.capitolo)});
        f.attese.push_back({codice, descrizione_di(s), s.um, s.capitolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file,
                {{"Istruzioni", istruzioni}, {"Indice", indice}, {"Elenco prezzi", elenco}});
    f.proposta = {{"sheet", "Elenco prezzi"},
                  {"headerRows", 1},
                  {"colCodice", 0},
                  {"colDescrizione", 1},
                  {"colUm", 3},
                  {"colPrezzo", 4},
                  {"colMdo", 5},
                  {"colCapitolo", 6},
                  {"mdoFrazione", true}};
    f.anche = {"ods", "xls"};
    return f;
}

// The share of safety costs beside the labour's, both headed as an incidence; chapters as titles
// merged across the row.
Forma sicurezza_e_manodopera(const std::string& dir) {
    Forma f{dir + "/sicurezza.xlsx", {}, {}};
    Righe righe = {{t("Tariffa"), t("Descrizione dei lavori"), t("Unità di misura"),
                    t("Prezzo unitario €"), t("Incidenza sicurezza %"),
                    t("Incidenza manodopera %")}};
    std::string ultimo, titolo;
    for (const Sorgente& s : sorgente()) {
        if (s.capitolo != ultimo) {
            ultimo = s.capitolo;
            titolo = s.capitolo;
            righe.push_back({unita(titolo, 6)});
        }
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        righe.push_back({t(codice), t(descrizione_di(s)), t(s.um), n(s.prezzo),
                         n(static_cast<double>(righe.size() % 7) + 1.5), n(s.mdo)});
        f.attese.push_back({codice, descrizione_di(s), s.um, titolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Elenco", righe}});
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1},     {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 5},    {"capitoloDaTitoli", true}};
    f.anche = {"xls"};
    return f;
}

// The labour printed twice, as an amount and as a share: the share is stored as printed.
Forma manodopera_doppia(const std::string& dir) {
    Forma f{dir + "/manodopera_doppia.xlsx", {}, {}};
    Righe righe = {{t("Capitolo"), t("Codice"), t("Descrizione"), t("U.M."), t("Prezzo"),
                    t("Manodopera (€)"), t("Manodopera (%)")}};
    for (const Sorgente& s : sorgente()) {
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        righe.push_back({t(s.capitolo), t(codice), t(descrizione_di(s)), t(s.um), n(s.prezzo),
                         n(due(s.prezzo * s.mdo / 100.0)), n(s.mdo)});
        f.attese.push_back({codice, descrizione_di(s), s.um, s.capitolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Elenco", righe}});
    f.proposta = {{"colCodice", 1}, {"colPrezzo", 4}, {"colMdo", 6}, {"mdoImporto", false}};
    return f;
}

// Every figure a text as a publisher formats it: the price with its thousands and the euro sign
// after it, the labour share with its percent sign.
Forma importi_in_testo(const std::string& dir) {
    Forma f{dir + "/importi_in_testo.xlsx", {}, {}};
    Righe righe = {
        {t("Codice"), t("Descrizione"), t("U.M."), t("Prezzo"), t("% Manodopera"), t("Capitolo")}};
    for (const Sorgente& s : sorgente()) {
        const std::string codice = unisci(s.seg, 0, s.seg.size());
        righe.push_back({t(codice), t(descrizione_di(s)), t(s.um), t(migliaia(s.prezzo) + " €"),
                         t(virgola(s.mdo) + " %"), t(s.capitolo)});
        f.attese.push_back({codice, descrizione_di(s), s.um, s.capitolo, s.prezzo, s.mdo});
    }
    scrivi_xlsx(f.file, {{"Elenco", righe}});
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5}};
    f.anche = {"ods"};
    return f;
}

// A region's workbook at its real size: the article's text in its own column and again at the
// start of the item's, the cost ("Prezzo senza S. G.") before the price, overheads, profit and
// safety beside them, and the labour twice: as an amount that lost its decimal comma
// ("Manodopera %") and as the share of the total.
Forma livelli_cartella(const std::string& dir) {
    Forma f{dir + "/livelli_cartella.xlsx", {}, {}};
    Righe righe = {
        {t("Fonte: prezzario regionale dei lavori pubblici")},
        {t("Codice"), t("Tipologia"), t("Capitolo"), t("Voce"), t("Articolo"),
         t("Unita' di misura"), t("Prezzo senza S. G."), t("Prezzo"), t("Utili di impresa"),
         t("Spese generali"), t("Di cui oneri di sicurezza afferenti l'impresa %"),
         t("Manodopera %"), t("Incidenza Manodopera sul totale")}};
    for (std::size_t k = 0; k < kCopieRegionali; ++k)
        for (const Sorgente& s : sorgente()) {
            const std::string cod =
                "REG_" + std::to_string(k + 1) + "." + unisci(s.seg, 0, s.seg.size());
            const std::string voce = s.articolo.empty() ? testo_copia(s.testo, k) : s.articolo;
            const std::string articolo =
                s.articolo.empty() ? voce : s.articolo + ": " + testo_copia(s.testo, k);
            righe.push_back({t(cod), t("EDILIZIA"), t(s.capitolo), t(voce), t(articolo), t(s.um),
                             n(s.prezzo / 1.265), n(s.prezzo), n(s.prezzo * 0.1),
                             n(s.prezzo * 0.15), n(3.5), n(std::round(s.prezzo * s.mdo * 1000.0)),
                             n(s.mdo)});
            f.attese.push_back({cod, articolo, s.um, s.capitolo, s.prezzo, s.mdo});
        }
    scrivi_xlsx(f.file, {{"Prezzario", righe}});
    f.proposta = {{"headerRows", 2},
                  {"colCodice", 0},
                  {"colonneDescrizione", {3, 4}},
                  {"colUm", 5},
                  {"colPrezzo", 7},
                  {"colMdo", 12},
                  {"colCapitolo", 2},
                  {"altraColonnaPrezzo", {{"colonna", 6}, {"intestazione", "Prezzo senza S. G."}}}};
    return f;
}

std::vector<Voce> salvate(Backend& b, const std::string& path, const Json& mapping) {
    const Json p =
        b.ok_json("import_commit",
                  Json{{"path", path}, {"mapping", mapping}, {"meta", {{"nome", "L"}}}}.dump());
    const std::string rows =
        b.query_text(
             "SELECT group_concat(x, char(30)) FROM (SELECT coalesce(codice,'') || "
             "char(31) || descrizione || char(31) || coalesce(um,'') || char(31) || "
             "printf('%.10f', prezzo) || char(31) || printf('%.10f', incidenza_mdo) || "
             "char(31) || coalesce(capitolo,'') AS x FROM voci_prezzo WHERE "
             "prezzario_id='" +
             p.value("id", std::string()) + "' ORDER BY rowid)")
            .value_or("");
    std::vector<Voce> out;
    std::size_t at = 0;
    while (at < rows.size()) {
        const std::size_t end = std::min(rows.find('\x1E', at), rows.size());
        std::vector<std::string> c;
        std::size_t k = at;
        for (;;) {
            const std::size_t e = rows.find('\x1F', k);
            if (e == std::string::npos || e > end) {
                c.push_back(rows.substr(k, end - k));
                break;
            }
            c.push_back(rows.substr(k, e - k));
            k = e + 1;
        }
        if (c.size() == 6)
            out.push_back({c[0], c[1], c[2], c[5], std::stod(c[3]), std::stod(c[4])});
        at = end + 1;
    }
    return out;
}

// The workbooks saved by LibreOffice in the other formats the shapes name, one run a format for
// all of them, the formats side by side.
void salva_come(const dbtest::TempDir& dir, const std::vector<Forma>& forme) {
    std::map<std::string, std::vector<std::string>> per_formato;
    for (const Forma& f : forme)
        for (const std::string& formato : f.anche) per_formato[formato].push_back(f.file);
    std::vector<std::future<std::string>> runs;
    for (const auto& [formato, files] : per_formato) {
        const std::filesystem::path work = dir / ("lo-" + formato);
        std::string elenco;
        for (const std::string& file : files) elenco += " '" + file + "'";
        runs.push_back(std::async(std::launch::async, [=] {
            return docxtest::run_command(docxtest::soffice_in(work) + "--convert-to " + formato +
                                         " --outdir '" + work.string() + "'" + elenco + " 2>&1");
        }));
    }
    for (auto& r : runs) r.get();
}

// Each shape: the proposal names its columns, and pressing Next stores every item as printed;
// the shape the legacy format holds too, saved as XLS by LibreOffice, reads the same.
TEST(FormePrezzario, EachShapeImportsWithTheProposalUnchanged) {
    ASSERT_GE(sorgente().size(), 2000u);
    Backend b;
    const std::string dir = b.dir.path().string();
    std::vector<Forma> forme;
    for (Forma (*fa)(const std::string&) :
         {codice_diviso, codice_una_volta, due_descrizioni, varianti, costo_e_manodopera, due_anni,
          un_foglio_per_capitolo, capitolo_per_foglio, note_in_mezzo, numero_e_codice,
          titoli_codificati, stampato, istruzioni_e_indice, sicurezza_e_manodopera,
          manodopera_doppia, importi_in_testo, livelli_cartella, dimensioni, dimensioni_csv})
        forme.push_back(fa(dir));
    salva_come(b.dir, forme);
    for (const Forma& f : forme) {
        ASSERT_GE(f.attese.size(), 1000u);
        std::vector<std::string> files = {f.file};
        for (const std::string& formato : f.anche)
            files.push_back((b.dir / ("lo-" + formato) /
                             std::filesystem::path(f.file).filename().replace_extension(formato))
                                .string());
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            const Json proposta = b.ok_json("import_guess_mapping", Json{{"path", file}}.dump());
            for (const auto& [k, v] : f.proposta.items())
                EXPECT_EQ(proposta[k], v) << k << ": " << proposta.dump();
            if (!f.non_letti.empty()) {
                const Json a =
                    b.ok_json("import_analyze", Json{{"path", file}, {"mapping", proposta}}.dump());
                EXPECT_EQ(a["segnali"].back(), (Json{{"chiave", "fogliNonLetti"},
                                                     {"conteggio", f.non_letti.size()},
                                                     {"esempi", f.non_letti}}));
            }
            const std::vector<Voce> lette = salvate(b, file, proposta);
            EXPECT_EQ(lette.size(), f.attese.size()) << proposta.dump();
            for (std::size_t i = 0; i < lette.size() && i < f.attese.size(); ++i)
                if (!(lette[i] == f.attese[i])) {
                    ADD_FAILURE() << "item " << i << "\n stored:   " << lette[i]
                                  << "\n expected: " << f.attese[i];
                    break;
                }
        }
    }
}

// The regions' own files as published, each imported by pressing Next: every item's code, whole
// text (the article's first, then the item's), unit, price to the cent, labour share and chapter,
// read back from the database.
struct VoceReale {
    std::string codice, inizio, fine, um;
    double prezzo = 0, mdo = 0;
    std::string capitolo;
};

TEST(FormePrezzario, RegionalListsImportByPressingNext) {
    Backend b;
    const std::filesystem::path dir =
        std::filesystem::path(TARVOMELIN_SOURCE_DIR) / "tests/fixtures/listini";
    const std::vector<std::pair<std::string, std::vector<VoceReale>>> files = {
        {"campania_2024.csv",
         {
             {"CAM24_A00.010.100.A", "Misura  ponderale  del  contenuto  d'acq",
              "  base  grafica  precedentemente fornita", "cad", 217.67, 70.76,
              "ANALISI IN SITO - CARATTERIZZAZIONE DELLE SUPERFICI"},
             {"CAM24_A00.010.101.A", "Misura ponderale del contenuto d'acqua s",
              "ta  base grafica precedentemente fornita", "cad", 217.67, 70.76,
              "ANALISI IN SITO - CARATTERIZZAZIONE DELLE SUPERFICI"},
             {"CAM24_A00.010.102.A", "Esecuzione   di   misure   del   contenu",
              "ata base grafica precedentemente fornita", "cad", 95.78, 70.76,
              "ANALISI IN SITO - CARATTERIZZAZIONE DELLE SUPERFICI"},
             {"CAM24_A00.010.103.A", "Assorbimento d'acqua a bassa pressione",
              "lusi  oneri dei trabattelli e/o ponteggi", "cad", 322.15, 70.76,
              "ANALISI IN SITO - CARATTERIZZAZIONE DELLE SUPERFICI"},
             {"CAM24_A00.010.104.A", "Tassello  stratigrafico",
              "o necessario fino all?altezza di 3 metri", "cad", 174.14, 70.76,
              "ANALISI IN SITO - CARATTERIZZAZIONE DELLE SUPERFICI"},
             {"CAM24_A00.010.105.A", "Colorimetria a riflettanza",
              "lorimetriche e dei parametri  statistici", "cad", 87.07, 70.76,
              "ANALISI IN SITO - CARATTERIZZAZIONE DELLE SUPERFICI"},
             {"CAM24_A00.020.200.A", "Carotaggio e lettura della carota",
              "rabattelli e/o ponteggi  fino ad 1 metro", "ml", 400.51, 70.76,
              "ANALISI IN SITO - CARATTERIZZAZIONE DELLE STRUTTURE"},
             {"CAM24_A00.020.200.B", "Carotaggio e lettura della carota",
              "abattelli e/o ponteggi  oltre un 1 metro", "ml", 252.5, 70.76,
              "ANALISI IN SITO - CARATTERIZZAZIONE DELLE STRUTTURE"},
         }},
        {"piemonte_2023.csv",
         {
             {"08.P25.F79.040", "Pozzetto di ispezione di linea DN 1000 i",
              "guarnizione elemento conico terminale", "cad", 136.34, 0.0,
              "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F80.005", "Pozzetto di ispezione di linea DN 600 in", "base H = 44 CM", "cad",
              265.11, 0.0, "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F82.020", "Fornitura tubazioni in PEAD strutturato ", "DN 1000", "m", 318.46,
              0.0, "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F82.025", "Fornitura tubazioni in PEAD strutturato ", "DN 1200", "m", 451.69,
              0.0, "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F82.030", "Fornitura tubazioni in PEAD strutturato ", "DN 1500", "m", 771.74,
              0.0, "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F83.005", "Pozzetti di compensazione in polietilene",
              "BASE SEMISFERICA - H 70 CM", "cad", 363.59, 0.0, "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F83.010", "Pozzetti di compensazione in polietilene",
              "BASE SEMISFERICA - H 100 CM", "cad", 501.4, 0.0, "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F83.015", "Pozzetti di compensazione in polietilene",
              "RADINI IN ACCIAIO A NORME DIN 19555/1264", "cad", 540.62, 0.0,
              "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F83.020", "Pozzetti di compensazione in polietilene",
              "LE E CENTRALE SUL FONDO DI LUNG. 1000 MM", "cad", 473.33, 0.0,
              "MATERIALI POLIMERICI (PEAD-PP)"},
             {"08.P25.F83.025", "Pozzetti di compensazione in polietilene",
              "LE E CENTRALE SUL FONDO DI LUNG. 1000 MM", "cad", 502.55, 0.0,
              "MATERIALI POLIMERICI (PEAD-PP)"},
         }},
        {"puglia_2026.csv",
         {
             {"PUG2026/01.E01.001.001", "Scavo a sezione aperta effettuato con me",
              "le e simili o con trovanti fino ad 1 mc)", "m³", 8.63, 59.26,
              "SCAVI, RINTERRI, ESPURGHI E GESTIONE DEI MATERIALI DI RISULTA"},
             {"PUG2026/01.E01.001.003", "Scavo a sezione aperta effettuato con me",
              "milabili), scavabili con benna da roccia", "m³", 10.51, 48.64,
              "SCAVI, RINTERRI, ESPURGHI E GESTIONE DEI MATERIALI DI RISULTA"},
             {"PUG2026/01.E01.001.005", "Scavo a sezione aperta effettuato con me",
              "abili con mezzi di demolizione meccanica", "m³", 20.54, 31.64,
              "SCAVI, RINTERRI, ESPURGHI E GESTIONE DEI MATERIALI DI RISULTA"},
             {"PUG2026/01.E01.001.007", "Scavo a sezione aperta effettuato con me",
              "atificata, scavabile con benna da roccia", "m³", 17.04, 50.03,
              "SCAVI, RINTERRI, ESPURGHI E GESTIONE DEI MATERIALI DI RISULTA"},
             {"PUG2026/01.E01.001.009", "Scavo a sezione aperta effettuato con me",
              "abile con mezzi di demolizione meccanica", "m³", 26.69, 57.48,
              "SCAVI, RINTERRI, ESPURGHI E GESTIONE DEI MATERIALI DI RISULTA"},
             {"PUG2026/01.E01.001.011", "Scavo a sezione aperta effettuato con me",
              "a di eccezionale durezza con uso di mine", "m³", 46.38, 48.9,
              "SCAVI, RINTERRI, ESPURGHI E GESTIONE DEI MATERIALI DI RISULTA"},
             {"PUG2026/01.E01.001.013", "Scavo a sezione aperta effettuato con me",
              "usilio di mezzi di demolizione meccanica", "m³", 76.17, 52.1,
              "SCAVI, RINTERRI, ESPURGHI E GESTIONE DEI MATERIALI DI RISULTA"},
             {"PUG2026/01.E01.003.001", "Scavo di sbancamento, pulizia o scotico ",
              "sistenza (argilla, sabbia, ghiaia, ecc.)", "m³", 4.33, 68.45,
              "SCAVI, RINTERRI, ESPURGHI E GESTIONE DEI MATERIALI DI RISULTA"},
         }},
        {"lazio_2023_parte_e.csv",
         {
             {"E01001a", "Tubo in acciaio senza saldatura a norma ",
              "serie leggera: diametro nominale 3/8\", spess. 2 mm", "m", 10.72, 0.0,
              "TUBAZIONI IN ACCIAIO"},
             {"E01001b", "Tubo in acciaio senza saldatura a norma ",
              "serie leggera: diametro nominale 1/2\", spess. 2,3 mm", "m", 15.34, 0.0,
              "TUBAZIONI IN ACCIAIO"},
             {"E01001c", "Tubo in acciaio senza saldatura a norma ",
              "serie leggera: diametro nominale 3/4'', spess. 2,3 mm", "m", 19.08, 0.0,
              "TUBAZIONI IN ACCIAIO"},
             {"E01001d", "Tubo in acciaio senza saldatura a norma ",
              "serie leggera: diametro nominale 1'', spess. 2,9 mm", "m", 28.03, 0.0,
              "TUBAZIONI IN ACCIAIO"},
             {"E01001e", "Tubo in acciaio senza saldatura a norma ",
              "serie leggera: diametro nominale 1 1/4\", spess. 2,9 mm", "m", 35.97, 0.0,
              "TUBAZIONI IN ACCIAIO"},
             {"E01001f", "Tubo in acciaio senza saldatura a norma ",
              "serie leggera: diametro nominale 1 1/2\", spess. 2,9 mm", "m", 41.52, 0.0,
              "TUBAZIONI IN ACCIAIO"},
             {"E01001g", "Tubo in acciaio senza saldatura a norma ",
              "serie leggera: diametro nominale 2'', spess. 3,2 mm", "m", 57.72, 0.0,
              "TUBAZIONI IN ACCIAIO"},
             {"E01001h", "Tubo in acciaio senza saldatura a norma ",
              "serie leggera: diametro nominale 2 1/2\", spess. 3,2 mm", "m", 75.43, 0.0,
              "TUBAZIONI IN ACCIAIO"},
         }},
        // The excerpt ends on an article whose items it cut: that one row is refused.
        {"lazio_2023_parte_a.csv",
         {
             {"1.01.1.", "Trasporto dell\u2019attrezzatura di perforazione",
              "il personale necessario.", "cad", 1826.34, 0.0, "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
             {"1.01.2.a.", "Installazione di attrezzatura per sondaggio",
              "prima e l\u2019ultima: per distanza fino a 300 m", "cad", 263.12, 0.0,
              "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
             {"1.01.2.b.", "Installazione di attrezzatura per sondaggio",
              "prima e l\u2019ultima: per distanza superiore a 300 m", "cad", 360.53, 0.0,
              "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
             {"1.01.3.a.1.", "Perforazione ad andamento verticale",
              "(argille, limi sabbiosi): da 0,00 m a 20,00 m", "m", 80.37, 0.0,
              "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
             {"1.01.3.a.2.", "Perforazione ad andamento verticale",
              "(argille, limi sabbiosi): da 20,01 m a 40,00 m", "m", 98.04, 0.0,
              "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
             {"1.01.3.a.3.", "Perforazione ad andamento verticale",
              "(argille, limi sabbiosi): oltre i 40,00 m", "m", 118.94, 0.0,
              "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
             {"1.01.3.b.1.", "Perforazione ad andamento verticale",
              "(marne, sabbie e tufi): da 0,00 m a 20,00 m", "m", 153.42, 0.0,
              "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
             {"1.01.3.b.2.", "Perforazione ad andamento verticale",
              "(marne, sabbie e tufi): da 20,01 m a 40,00 m", "m", 159.11, 0.0,
              "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
             {"1.01.3.b.3.", "Perforazione ad andamento verticale",
              "(marne, sabbie e tufi): oltre i 40,00 m", "m", 205.71, 0.0,
              "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
         }},
    };
    for (const auto& [nome, attese] : files) {
        const std::string file = (dir / nome).string();
        SCOPED_TRACE(file);
        const Json proposta = b.ok_json("import_guess_mapping", Json{{"path", file}}.dump());
        const Json a =
            b.ok_json("import_analyze", Json{{"path", file}, {"mapping", proposta}}.dump());
        // Nothing read wrong is named: only what the lists lack (a labour share) or the other
        // price column they offer.
        std::set<std::string> chiavi;
        for (const Json& x : a["segnali"]) chiavi.insert(x["chiave"].get<std::string>());
        chiavi.erase("manodoperaAssente");
        chiavi.erase("altraColonnaPrezzo");
        EXPECT_TRUE(chiavi.empty()) << a["segnali"].dump();
        const std::vector<Voce> lette = salvate(b, file, proposta);
        ASSERT_EQ(lette.size(), attese.size()) << proposta.dump();
        for (std::size_t i = 0; i < lette.size(); ++i) {
            const Voce& v = lette[i];
            const VoceReale& a = attese[i];
            SCOPED_TRACE(v.codice);
            EXPECT_EQ(v.codice, a.codice);
            EXPECT_TRUE(v.descrizione.starts_with(a.inizio)) << v.descrizione;
            EXPECT_TRUE(v.descrizione.ends_with(a.fine)) << v.descrizione;
            EXPECT_EQ(v.um, a.um);
            EXPECT_NEAR(v.prezzo, a.prezzo, 0.005);
            EXPECT_NEAR(v.mdo, a.mdo, 1e-9);
            EXPECT_EQ(v.capitolo, a.capitolo);
        }
    }
    // Read from the item's own column alone, every item lacks its article's text, and is named.
    const std::string piemonte = (dir / "piemonte_2023.csv").string();
    Json sola = b.ok_json("import_guess_mapping", Json{{"path", piemonte}}.dump());
    ASSERT_EQ(sola["colonneDescrizione"], Json::parse("[12,15]")) << sola.dump();
    sola.erase("colonneDescrizione");
    sola["colDescrizione"] = 15;
    const Json a = b.ok_json("import_analyze", Json{{"path", piemonte}, {"mapping", sola}}.dump());
    Json senza;
    for (const Json& x : a["segnali"])
        if (x["chiave"] == "articoloSenzaTesto") senza = x;
    EXPECT_EQ(senza, Json::parse(R"({"chiave":"articoloSenzaTesto","conteggio":10,"esempi":)"
                                 R"(["08.P25.F79.040","08.P25.F80.005","08.P25.F82.020",)"
                                 R"("08.P25.F82.025","08.P25.F82.030"]})"))
        << a["segnali"].dump();
}

// Delimited text as publishers and office programs write it: its encoding, separator, quoting,
// line ends and number forms, each written byte by byte.
enum class Codifica { utf8, utf8_bom, cp1252, utf16le };

struct ScritturaTesto {
    char separatore = ';';
    std::string fine_riga = "\n";
    Codifica codifica = Codifica::utf8;
    bool a_capo_finale = true;         // the last line ends with its line end
    bool virgolette_ai_testi = false;  // every text quoted, as some exports do
    std::size_t cp1252_ogni = 0;       // every so many lines written in windows-1252 (0: none)
};

// A cell of delimited text: its text, and whether it is a text the writer may quote.
struct Campo {
    std::string testo;
    bool numero = false;
};
using RigheTesto = std::vector<std::vector<Campo>>;

// UTF-8 as windows-1252 (every character the real list holds has its byte).
std::string in_cp1252(const std::string& utf8) {
    static const std::map<unsigned, unsigned char> alti = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93},
        {0x201D, 0x94}, {0x2013, 0x96}, {0x2014, 0x97}, {0x2026, 0x85}};
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = c;
        std::size_t n = 1;
        if (c >= 0xF0) {
            cp = c & 0x07u, n = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0Fu, n = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1Fu, n = 2;
        }
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3Fu);
        i += n;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            out += static_cast<char>(cp);
        else if (alti.contains(cp))
            out += static_cast<char>(alti.at(cp));
        else
            ADD_FAILURE() << "no windows-1252 byte for U+" << std::hex << cp;
    }
    return out;
}

// UTF-8 as UTF-16 little-endian with its byte-order mark.
std::string in_utf16le(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    auto unita = [&](unsigned u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = c;
        std::size_t n = 1;
        if (c >= 0xF0) {
            cp = c & 0x07u, n = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0Fu, n = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1Fu, n = 2;
        }
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3Fu);
        i += n;
        if (cp >= 0x10000) {
            unita(0xD800 + ((cp - 0x10000) >> 10));
            unita(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unita(cp);
        }
    }
    return out;
}

void scrivi_testo(const std::string& path, const RigheTesto& righe, const ScritturaTesto& s) {
    std::string testo;
    for (std::size_t r = 0; r < righe.size(); ++r) {
        const std::size_t inizio = testo.size();
        for (std::size_t c = 0; c < righe[r].size(); ++c) {
            if (c > 0) testo += s.separatore;
            const Campo& x = righe[r][c];
            const bool tra_virgolette =
                (s.virgolette_ai_testi && !x.numero && !x.testo.empty()) ||
                x.testo.find_first_of(std::string(1, s.separatore) + "\"\r\n") != std::string::npos;
            if (!tra_virgolette) {
                testo += x.testo;
                continue;
            }
            testo += '"';
            for (const char ch : x.testo)
                testo += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            testo += '"';
        }
        if (r + 1 < righe.size() || s.a_capo_finale) testo += s.fine_riga;
        if (s.cp1252_ogni > 0 && r % s.cp1252_ogni == s.cp1252_ogni - 1)
            testo.replace(inizio, std::string::npos, in_cp1252(testo.substr(inizio)));
    }
    std::string byte;
    switch (s.codifica) {
        case Codifica::utf8:
            byte = testo;
            break;
        case Codifica::utf8_bom:
            byte = "\xEF\xBB\xBF" + testo;
            break;
        case Codifica::cp1252:
            byte = in_cp1252(testo);
            break;
        case Codifica::utf16le:
            byte = in_utf16le(testo);
            break;
    }
    std::ofstream(path, std::ios::binary) << byte;
}

// An amount with two decimals, its thousands grouped or not: "1.826,34", "1826,34", "1,826.34".
std::string importo(double v, char decimale, char migliaia) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    std::string intero = b;
    const std::string decimali = intero.substr(intero.find('.') + 1);
    intero.resize(intero.find('.'));
    std::string out;
    for (std::size_t i = 0; i < intero.size(); ++i) {
        if (migliaia && i > 0 && (intero.size() - i) % 3 == 0) out += migliaia;
        out += intero[i];
    }
    return out + decimale + decimali;
}

Campo c(const std::string& s) {
    return {s, false};
}
Campo cn(const std::string& s) {
    return {s, true};
}

std::string descrizione(const Sorgente& s) {
    return s.articolo.empty() ? s.testo : s.articolo + " " + s.testo;
}

std::string codice(const Sorgente& s) {
    return unisci(s.seg, 0, s.seg.size());
}

struct FormaTesto {
    std::string file;
    Json proposta;
    std::vector<Voce> attese;
    std::size_t uguali = 112;  // items that differ from another only by price
    // Items without their article's text: those whose heading here is a label alone, the article
    // above it left out ("su muratura di tufo, mattoni e simili: diametro foro …" under
    // "Carotaggio …"), and those the real list's codes leave without it ("2.03.a" under "2.03.2").
    std::size_t senza_testo = 300;
    std::size_t ripetuti = 5;  // items whose code another has
    // The other warnings the analysis must give, after those two: [key, count].
    Json altri_segnali = Json::array();
};

// A region's open data at its real size: "," between fields, the decimal point and the digits of
// binary floats, each level of the list as its code and its text, the price beside a column of
// texts headed as one ("Analisi") and the cost, the shares of equipment (AT), labour (RU,
// "risorse umane") and products (PR).
FormaTesto livelli_open_data(const std::string& dir) {
    FormaTesto f{dir + "/livelli_open_data.csv", {}, {}};
    RigheTesto righe = {{c("Fonte: prezzario regionale, dati aperti")},
                        {c("codice_reg"),
                         c("NP"),
                         c("codice_tipologia"),
                         c("tipologia"),
                         c("codice_capitolo"),
                         c("capitolo"),
                         c("codice_voce"),
                         c("voce"),
                         c("codice_articolo"),
                         c("articolo"),
                         c("um"),
                         c("rilev_prezzo"),
                         c("TOTALE_AT"),
                         c("TOTALE_RU"),
                         c("TOTALE_PR"),
                         c("INCIDENZA_AT"),
                         c("INCIDENZA_RU"),
                         c("INCIDENZA_PR"),
                         c("TOTALE_PARZIALE"),
                         c("SPESE_GENERALI"),
                         c("UTILE_DI_IMPRESA"),
                         c("TOTALE_GENERALE"),
                         c("TOL")}};
    for (std::size_t k = 0; k < kCopieRegionali; ++k)
        for (const Sorgente& s : sorgente()) {
            const std::string cod = std::to_string(k + 1) + "." + codice(s);
            const std::string testo = testo_copia(s.testo, k);
            const double at = (100.0 - s.mdo) / 3.0;
            righe.push_back({c("REG/" + cod),
                             c(""),
                             c(std::to_string(k + 1)),
                             c("EDILIZIA"),
                             c(std::to_string(k + 1) + "." + unisci(s.seg, 0, 2)),
                             c(s.capitolo),
                             c(std::to_string(k + 1) + "." + unisci(s.seg, 0, 3)),
                             c(s.articolo),
                             c(cod),
                             c(testo),
                             c(s.um),
                             c("Analisi"),
                             cn(per_cifre(s.prezzo * at / 126.5)),
                             cn(per_cifre(s.prezzo * s.mdo / 126.5)),
                             cn("0"),
                             cn(per_cifre(at)),
                             cn(importo(s.mdo, '.', 0)),
                             cn(per_cifre(100.0 - s.mdo - at)),
                             cn(per_cifre(s.prezzo / 1.265)),
                             cn(per_cifre(s.prezzo * 0.15 / 1.265)),
                             cn(per_cifre(s.prezzo * 0.115 / 1.265)),
                             cn(per_cifre(s.prezzo)),
                             cn("4")});
            f.attese.push_back({"REG/" + cod, s.articolo.empty() ? testo : s.articolo + " " + testo,
                                s.um, s.capitolo, s.prezzo, s.mdo});
        }
    ScritturaTesto w{',', "\n", Codifica::utf8};
    scrivi_testo(f.file, righe, w);
    f.uguali = 112 * kCopieRegionali;
    f.senza_testo = 300 * kCopieRegionali;
    f.ripetuti = 5 * kCopieRegionali;
    f.altri_segnali = Json::array({Json::array({"altraColonnaPrezzo", 1})});
    f.proposta = {{"headerRows", 2},
                  {"colCodice", 0},
                  {"colonneDescrizione", {7, 9}},
                  {"colUm", 10},
                  {"colPrezzo", 21},
                  {"colMdo", 16},
                  {"colCapitolo", 5},
                  {"decimal", "."},
                  {"mdoImporto", false},
                  {"altraColonnaPrezzo", {{"colonna", 18}, {"intestazione", "TOTALE_PARZIALE"}}}};
    return f;
}

// Every field quoted, every row an item repeating its parents' codes and texts (section, chapter,
// article), the item's own text in its sub-article column.
FormaTesto livelli_quotati(const std::string& dir) {
    FormaTesto f{dir + "/livelli_quotati.csv", {}, {}};
    RigheTesto righe = {{c("EDIZIONE"), c("CODICE_TOTALE"), c("CODICE_SEZIONE"), c("SEZIONE"),
                         c("CODICE_CAPITOLO"), c("CAPITOLO"), c("CODICE_ARTICOLO"), c("ARTICOLO"),
                         c("NOTE_ARTICOLO"), c("CODICE_SUBARTICOLO"), c("SUBARTICOLO"),
                         c("SIMBOLO"), c("PREZZO_LORDO"), c("INCIDENZA_MANODOPERA"),
                         c("SOMMA_MANODOPERA")}};
    for (std::size_t k = 0; k < kCopieRegionali; ++k)
        for (const Sorgente& s : sorgente()) {
            const std::string cod = std::to_string(k + 1) + "." + codice(s);
            const std::string testo = testo_copia(s.testo, k);
            righe.push_back({c("2023"), c(cod), c(std::to_string(k + 1)), c("Sezione"),
                             c(s.seg[0] + "." + s.seg[1]), c(s.capitolo), c(s.seg[2]),
                             c(s.articolo), c(""), c(unisci(s.seg, 3, s.seg.size())), c(testo),
                             c(s.um), c(importo(s.prezzo, ',', 0)), c(importo(s.mdo, ',', 0)),
                             c(importo(s.prezzo * s.mdo / 100.0, ',', 0))});
            f.attese.push_back({cod, s.articolo.empty() ? testo : s.articolo + " " + testo, s.um,
                                s.capitolo, due(s.prezzo), s.mdo});
        }
    ScritturaTesto w{';', "\r\n", Codifica::utf8};
    w.virgolette_ai_testi = true;
    scrivi_testo(f.file, righe, w);
    f.uguali = 112 * kCopieRegionali;
    f.senza_testo = 300 * kCopieRegionali;
    f.ripetuti = 5 * kCopieRegionali;
    f.proposta = {
        {"headerRows", 1},    {"colCodice", 1}, {"colonneDescrizione", {7, 10}}, {"colUm", 11},
        {"colPrezzo", 12},    {"colMdo", 13},   {"colonneCapitolo", {3, 5}},     {"decimal", ","},
        {"mdoImporto", false}};
    return f;
}

// Windows-1252 as a spreadsheet saves "CSV" on an Italian system: ";" between fields, CR LF,
// prices with the euro sign and thousands points, the labour share with its per cent sign.
FormaTesto cp1252_euro(const std::string& dir) {
    FormaTesto f{dir + "/cp1252_euro.csv", {}, {}};
    RigheTesto righe = {{c("Codice"), c("Descrizione"), c("U.M."), c("Prezzo"), c("Incidenza M.O."),
                         c("Capitolo")}};
    for (const Sorgente& s : sorgente()) {
        righe.push_back({c(codice(s)), c(descrizione(s)), c(s.um),
                         cn("€ " + importo(s.prezzo, ',', '.')), cn(importo(s.mdo, ',', 0) + "%"),
                         c(s.capitolo)});
        f.attese.push_back({codice(s), descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    scrivi_testo(f.file, righe, {';', "\r\n", Codifica::cp1252});
    f.proposta = {{"headerRows", 1},  {"colCodice", 0}, {"colDescrizione", 1},
                  {"colUm", 2},       {"colPrezzo", 3}, {"colMdo", 4},
                  {"colCapitolo", 5}, {"decimal", ","}, {"mdoImporto", false}};
    return f;
}

// UTF-8 with its mark, "," between fields and the decimal point, thousands grouped by commas in
// quoted amounts, the header in upper snake case; the last line has no line end.
FormaTesto bom_virgola(const std::string& dir) {
    FormaTesto f{dir + "/bom_virgola.csv", {}, {}};
    RigheTesto righe = {{c("CODICE_VOCE"), c("DESCRIZIONE_VOCE"), c("UNITA_MISURA"),
                         c("PREZZO_UNITARIO"), c("PERC_MANODOPERA"), c("CAPITOLO")}};
    for (const Sorgente& s : sorgente()) {
        righe.push_back({c(codice(s)), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, '.', ',')),
                         cn(importo(s.mdo, '.', 0)), c(s.capitolo)});
        f.attese.push_back({codice(s), descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    scrivi_testo(f.file, righe, {',', "\n", Codifica::utf8_bom, false});
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", "."}};
    return f;
}

// A spreadsheet's "Unicode text": UTF-16 with its mark, tabs, CR LF, headers on two lines of
// their cells, the article's text and the item's on two lines of one quoted cell, the labour
// share as "25%".
FormaTesto utf16_tab(const std::string& dir) {
    FormaTesto f{dir + "/utf16_tab.txt", {}, {}};
    RigheTesto righe = {{c("Capitolo"), c("Codice"), c("Descrizione"), c("Unità\ndi misura"),
                         c("Prezzo unitario\n(€)"), c("Manodopera\n%")}};
    for (const Sorgente& s : sorgente()) {
        const std::string d = s.articolo.empty() ? s.testo : s.articolo + "\n" + s.testo;
        righe.push_back({c(s.capitolo), c(codice(s)), c(d), c(s.um), cn(importo(s.prezzo, ',', 0)),
                         cn(importo(s.mdo, ',', 0) + "%")});
        f.attese.push_back({codice(s), d, s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    scrivi_testo(f.file, righe, {'\t', "\r\n", Codifica::utf16le});
    f.proposta = {{"headerRows", 1}, {"colCapitolo", 0}, {"colCodice", 1}, {"colDescrizione", 2},
                  {"colUm", 3},      {"colPrezzo", 4},   {"colMdo", 5},    {"decimal", ","}};
    return f;
}

// A sheet saved as it was printed: a title block and notes above the header, a chapter's title
// on a row of its own, every row as wide as the sheet (";;;" at the end), and a total and
// footnotes under the items.
FormaTesto titoli_e_note(const std::string& dir) {
    FormaTesto f{dir + "/titoli_e_note.csv", {}, {}};
    const std::size_t larghe = 9;
    RigheTesto righe;
    auto riga = [&](std::vector<Campo> r) {
        r.resize(larghe);
        righe.push_back(std::move(r));
    };
    for (const char* t : {"REGIONE", "ELENCO REGIONALE DEI PREZZI DELLE OPERE PUBBLICHE",
                          "Edizione 2025 - aggiornato al 31/01/2025", "",
                          "I prezzi sono comprensivi di spese generali (15%) e utile d'impresa "
                          "(10%)",
                          "Importi in euro, IVA esclusa", ""})
        riga({c(t)});
    riga({c("N.P."), c("Descrizione dell'articolo"), c("U.M."), c("Prezzo (€)"), c("% M.O.")});
    std::string ultimo, titolo;
    for (const Sorgente& s : sorgente()) {
        if (s.capitolo != ultimo) {
            ultimo = s.capitolo;
            titolo = unisci(s.seg, 0, 2) + " - " + s.capitolo;
            riga({c(titolo)});
        }
        riga({c(codice(s)), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, ',', '.')),
              cn(importo(s.mdo, ',', 0))});
        f.attese.push_back({codice(s), descrizione(s), s.um, titolo, due(s.prezzo), s.mdo});
    }
    riga({});
    riga({c("Totale voci"), cn(std::to_string(f.attese.size()))});
    riga({c("Note:")});
    riga({c("(*) Le voci contrassegnate comprendono il trasporto a discarica.")});
    riga({c("(1) Per i noli vedere il capitolo 4.")});
    scrivi_testo(f.file, righe, {';', "\r\n", Codifica::utf8});
    f.proposta = {{"headerRows", 8}, {"colCodice", 0}, {"colDescrizione", 1},     {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"capitoloDaTitoli", true}};
    // The count and the notes at the foot are left out, and named.
    f.altri_segnali = Json::array({Json::array({"righeTotale", 1}), Json::array({"notePiede", 3})});
    return f;
}

// Codes written with leading zeros ("01.01.002.a"), lines ended by a lone CR, the euro sign after
// the amount, the labour share as "25,00 %"; the last line has no line end.
FormaTesto cr_zeri(const std::string& dir) {
    FormaTesto f{dir + "/cr_zeri.csv", {}, {}};
    RigheTesto righe = {{c("Codice"), c("Descrizione"), c("Unità"), c("Prezzo"), c("Manodopera %"),
                         c("Categoria")}};
    for (const Sorgente& s : sorgente()) {
        std::string cod;
        for (std::size_t i = 0; i < s.seg.size(); ++i) {
            std::string p = s.seg[i];
            const std::size_t cifre = i == 2 ? 3 : 2;
            if (i < 3 && p.size() < cifre && p.find_first_not_of("0123456789") == std::string::npos)
                p = std::string(cifre - p.size(), '0') + p;
            cod += (i ? "." : "") + p;
        }
        righe.push_back({c(cod), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, ',', 0) + " €"),
                         cn(importo(s.mdo, ',', 0) + " %"), c(s.capitolo)});
        f.attese.push_back({cod, descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    scrivi_testo(f.file, righe, {';', "\r", Codifica::utf8, false});
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", ","}};
    return f;
}

// "," between fields and the decimal comma too, as an office program saves with every text
// quoted: amounts hold the separator inside their quotes, descriptions their doubled quotes.
FormaTesto virgola_virgola(const std::string& dir) {
    FormaTesto f{dir + "/virgola_virgola.csv", {}, {}};
    RigheTesto righe = {
        {c("Codice"), c("Descrizione"), c("UM"), c("Prezzo"), c("Inc. MdO"), c("Capitolo")}};
    for (const Sorgente& s : sorgente()) {
        righe.push_back({c(codice(s)), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, ',', 0)),
                         cn(importo(s.mdo, ',', 0)), c(s.capitolo)});
        f.attese.push_back({codice(s), descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    ScritturaTesto s{',', "\n", Codifica::utf8};
    s.virgolette_ai_testi = true;
    scrivi_testo(f.file, righe, s);
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", ","}};
    return f;
}

// A spreadsheet's hint of the separator on the first line ("sep=;"), codes written as formulas
// that keep their leading zeros (="01.02.003"), the euro sign before the figure ("€ 1.826,34").
FormaTesto formule_excel(const std::string& dir) {
    FormaTesto f{dir + "/formule_excel.csv", {}, {}};
    RigheTesto righe = {
        {c("sep=")},
        {c("Codice"), c("Descrizione"), c("U.M."), c("Prezzo"), c("% MdO"), c("Capitolo")}};
    for (const Sorgente& s : sorgente()) {
        const std::string cod = "0" + codice(s);
        righe.push_back({cn("=\"" + cod + "\""), c(descrizione(s)), c(s.um),
                         cn("\xE2\x82\xAC " + importo(s.prezzo, ',', '.')),
                         cn(importo(s.mdo, ',', 0) + "%"), c(s.capitolo)});
        f.attese.push_back({cod, descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    scrivi_testo(f.file, righe, {';', "\r\n", Codifica::utf8});
    f.proposta = {{"headerRows", 2}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", ","}};
    return f;
}

// The header over two rows, as printed columns are headed ("Prezzo" over "unitario (€)").
FormaTesto intestazione_doppia(const std::string& dir) {
    FormaTesto f{dir + "/intestazione_doppia.csv", {}, {}};
    RigheTesto righe = {
        {c("Codice"), c("Descrizione"), c("Unità"), c("Prezzo"), c("Incidenza"), c("Capitolo")},
        {c(""), c(""), c("di misura"), c("unitario (€)"), c("manodopera (%)"), c("")}};
    for (const Sorgente& s : sorgente()) {
        righe.push_back({c(codice(s)), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, ',', '.')),
                         cn(importo(s.mdo, ',', 0)), c(s.capitolo)});
        f.attese.push_back({codice(s), descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    scrivi_testo(f.file, righe, {';', "\n", Codifica::utf8});
    f.proposta = {{"headerRows", 2}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", ","}};
    return f;
}

// Written by a program that never quotes: inch marks stand inside descriptions ("Tubo 3/4""),
// some at a field's start.
FormaTesto senza_virgolette(const std::string& dir) {
    FormaTesto f{dir + "/senza_virgolette.csv", {}, {}};
    std::string testo = "Codice;Descrizione;U.M.;Prezzo;% M.O.;Capitolo\n";
    std::size_t i = 0;
    for (const Sorgente& s : sorgente()) {
        std::string d = descrizione(s);
        // Such a writer cannot keep a separator or a line break inside a field.
        std::ranges::replace(d, ';', ',');
        std::ranges::replace(d, '\n', ' ');
        if (i % 7 == 0) d += " Ø 3/4\"";
        if (i % 11 == 0) d = "\"Tipo A\" " + d;
        ++i;
        testo += codice(s) + ";" + d + ";" + s.um + ";" + importo(s.prezzo, ',', 0) + ";" +
                 importo(s.mdo, ',', 0) + ";" + s.capitolo + "\n";
        f.attese.push_back({codice(s), d, s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    std::ofstream(f.file, std::ios::binary) << testo;
    f.uguali = 76;        // the quotes added tell some apart
    f.senza_testo = 267;  // and keep some from reading alike
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", ","}};
    return f;
}

// A database's export: ";" between fields and the decimal point, a column of the safety costs'
// share standing before the labour's, both headed "Incidenza".
FormaTesto sicurezza(const std::string& dir) {
    FormaTesto f{dir + "/sicurezza.csv", {}, {}};
    RigheTesto righe = {{c("Codice"), c("Descrizione"), c("U.M."), c("Prezzo"),
                         c("Incidenza sicurezza %"), c("Incidenza manodopera %"), c("Capitolo")}};
    for (const Sorgente& s : sorgente()) {
        righe.push_back({c(codice(s)), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, '.', 0)),
                         cn(importo(3.0 + s.mdo / 20.0, '.', 0)), cn(importo(s.mdo, '.', 0)),
                         c(s.capitolo)});
        f.attese.push_back({codice(s), descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    scrivi_testo(f.file, righe, {';', "\n", Codifica::utf8});
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 5},    {"colCapitolo", 6},    {"decimal", "."}};
    return f;
}

// Tabs and windows-1252, every text quoted and every line ended by a tab too, the header in the
// words of a printed list ("Tariffa", "Designazione dei lavori").
FormaTesto tab_cp1252(const std::string& dir) {
    FormaTesto f{dir + "/tab_cp1252.txt", {}, {}};
    RigheTesto righe = {{c("Tariffa"), c("Designazione dei lavori"), c("Unità di misura"),
                         c("Prezzo unitario"), c("Incidenza manodopera"), c("Capitolo"), c("")}};
    for (const Sorgente& s : sorgente()) {
        righe.push_back({c(codice(s)), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, ',', '.')),
                         cn(importo(s.mdo, ',', 0) + " %"), c(s.capitolo), c("")});
        f.attese.push_back({codice(s), descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    ScritturaTesto s{'\t', "\r\n", Codifica::cp1252};
    s.virgolette_ai_testi = true;
    scrivi_testo(f.file, righe, s);
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", ","}};
    return f;
}

// UTF-8 with every seventh line in windows-1252, as a list pasted together from two exports is.
FormaTesto utf8_misto(const std::string& dir) {
    FormaTesto f{dir + "/utf8_misto.csv", {}, {}};
    RigheTesto righe = {
        {c("Codice"), c("Descrizione"), c("U.M."), c("Prezzo €"), c("% M.O."), c("Capitolo")}};
    for (const Sorgente& s : sorgente()) {
        righe.push_back({c(codice(s)), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, ',', '.')),
                         cn(importo(s.mdo, ',', 0)), c(s.capitolo)});
        f.attese.push_back({codice(s), descrizione(s), s.um, s.capitolo, due(s.prezzo), s.mdo});
    }
    ScritturaTesto s{';', "\r\n", Codifica::utf8};
    s.cp1252_ogni = 7;
    scrivi_testo(f.file, righe, s);
    f.proposta = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                  {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", ","}};
    return f;
}

// Installations' part of a regional list: each article's text on a row without a code above its
// items, some under an article code whose items write it whole with their letter ("E01002a"),
// chapters as titles in capitals, prices as "€ 1 826,34".
FormaTesto articoli_sopra(const std::string& dir) {
    FormaTesto f{dir + "/articoli_sopra.csv", {}, {}};
    RigheTesto righe = {{c("PARTE E - IMPIANTI"), c(""), c(""), c(""), c("")}, {c("")}};
    std::string capitolo, articolo, codice_art;
    std::size_t articoli = 0;
    char lettera = 'a';
    for (const Sorgente& s : sorgente()) {
        if (s.articolo.empty() || maiuscolo(s.articolo) || !maiuscolo(s.capitolo)) continue;
        if (s.capitolo != capitolo) {
            capitolo = s.capitolo;
            righe.push_back({c(""), c(capitolo), c(""), c(""), c("")});
            articolo.clear();
        }
        std::string testa = s.articolo;
        if (s.articolo != articolo || lettera > 'z') {
            articolo = s.articolo;
            ++articoli;
            char b[16];
            std::snprintf(b, sizeof b, "E%05zu", articoli);
            codice_art = b;
            lettera = 'a';
            righe.push_back({c(""), c(articolo), c(""), c(""), c("")});
            if (articoli % 2 == 0)
                righe.push_back({c(codice_art), c("serie:"), c(""), c(""), c("")});
        }
        if (articoli % 2 == 0) testa += " serie:";
        const std::string cod = codice_art + lettera++;
        std::string prezzo = "\xE2\x82\xAC " + importo(s.prezzo, ',', ' ');
        righe.push_back({c(cod), c(s.testo), c(s.um), cn(prezzo), c("")});
        f.attese.push_back({cod, testa + " " + s.testo, s.um, capitolo, due(s.prezzo), 0.0});
    }
    scrivi_testo(f.file, righe, {';', "\n", Codifica::utf8});
    std::set<std::string> viste;
    f.uguali = 0;
    // The articles here are the real list's nearest headings: some are labels alone ("su
    // muratura di tufo, mattoni e simili:"), whose items lack the text above them.
    f.senza_testo = 241;
    for (const Voce& v : f.attese) f.uguali += !viste.insert(v.descrizione + "|" + v.um).second;
    f.ripetuti = 0;
    f.altri_segnali = Json::array({Json::array({"manodoperaAssente", f.attese.size()})});
    f.proposta = {{"colCodice", 0},          {"colDescrizione", 1},  {"colUm", 2},
                  {"colPrezzo", 3},          {"struttura", "righe"}, {"articoliPerRighe", true},
                  {"capitoloDaTitoli", true}};
    return f;
}

// No header, codes written with leading zeros ("00001", "00002" …): codes, never a running
// number.
FormaTesto codici_con_zeri(const std::string& dir) {
    FormaTesto f{dir + "/codici_con_zeri.csv", {}, {}};
    RigheTesto righe;
    for (const Sorgente& s : sorgente()) {
        char b[16];
        std::snprintf(b, sizeof b, "%05zu", righe.size() + 1);
        righe.push_back({c(b), c(descrizione(s)), c(s.um), cn(importo(s.prezzo, ',', '.'))});
        f.attese.push_back({b, descrizione(s), s.um, "", due(s.prezzo), 0.0});
    }
    scrivi_testo(f.file, righe, {';', "\n", Codifica::utf8});
    f.ripetuti = 0;
    f.senza_testo = 0;  // running codes tell no article
    f.altri_segnali = Json::array({Json::array({"manodoperaAssente", f.attese.size()}),
                                   Json::array({"capitoliAssenti", f.attese.size()})});
    f.proposta = {{"headerRows", 0}, {"colCodice", 0}, {"colDescrizione", 1},
                  {"colUm", 2},      {"colPrezzo", 3}, {"decimal", ","}};
    return f;
}

// Each form of delimited text: the proposal names its columns, the analysis warns of nothing
// the list does not hold, and pressing Next stores every item as the list writes it.
TEST(FormePrezzario, EachTextFormImportsWithTheProposalUnchanged) {
    Backend b;
    const std::string dir = b.dir.path().string();
    for (FormaTesto (*fa)(const std::string&) :
         {cp1252_euro, bom_virgola, utf16_tab, titoli_e_note, cr_zeri, virgola_virgola,
          formule_excel, intestazione_doppia, senza_virgolette, sicurezza, tab_cp1252, utf8_misto,
          livelli_open_data, livelli_quotati, articoli_sopra, codici_con_zeri}) {
        const FormaTesto f = fa(dir);
        SCOPED_TRACE(f.file);
        ASSERT_GE(f.attese.size(), 1000u);
        const Json proposta = b.ok_json("import_guess_mapping", Json{{"path", f.file}}.dump());
        for (const auto& [k, v] : f.proposta.items())
            EXPECT_EQ(proposta[k], v) << k << ": " << proposta.dump();
        const Json a =
            b.ok_json("import_analyze", Json{{"path", f.file}, {"mapping", proposta}}.dump());
        EXPECT_EQ(a["valid"], f.attese.size());
        // Only the real list's own repeats are named: its 5 codes written twice, its items that
        // differ from another only by price.
        Json segnali = Json::array();
        for (const Json& x : a["segnali"]) segnali.push_back({x["chiave"], x["conteggio"]});
        Json attesi = Json::array();
        if (f.ripetuti > 0) attesi.push_back({"codiciRipetuti", f.ripetuti});
        if (f.uguali > 0) attesi.push_back({"descrizioniUguali", f.uguali});
        if (f.senza_testo > 0) attesi.push_back({"articoloSenzaTesto", f.senza_testo});
        for (const Json& x : f.altri_segnali) attesi.push_back(x);
        std::sort(segnali.begin(), segnali.end());
        std::sort(attesi.begin(), attesi.end());
        EXPECT_EQ(segnali, attesi) << a["segnali"].dump();
        const std::vector<Voce> lette = salvate(b, f.file, proposta);
        EXPECT_EQ(lette.size(), f.attese.size()) << proposta.dump();
        for (std::size_t i = 0; i < lette.size() && i < f.attese.size(); ++i)
            if (!(lette[i] == f.attese[i])) {
                ADD_FAILURE() << "item " << i << "\n stored:   " << lette[i]
                              << "\n expected: " << f.attese[i];
                break;
            }
    }
}

// The analysis says over the whole file what was read, and warns of what looks misread: codes on
// several items, items that read alike, no labour share, no chapters in a long list, another
// column that could be the price, sheets not read.
TEST(FormePrezzario, AnalysisSummarisesTheFileAndWarns) {
    Backend b;
    std::string csv = "Codice;Descrizione;U.M.;Prezzo 2024;Prezzo 2025\n";
    for (int i = 1; i <= 250; ++i) {
        const int codice = i == 11 ? 10 : i;  // the eleventh item repeats the tenth's code
        const std::string testo = i == 21 ? "Voce 20" : "Voce " + std::to_string(i);
        csv += "A." + std::to_string(codice) + ";" + testo + ";m;" + std::to_string(i) + ",00;" +
               std::to_string(i) + ",50\n";
    }
    const std::string path = (b.dir / "segnali.csv").string();
    std::ofstream(path, std::ios::binary) << csv;
    const Json m = b.ok_json("import_guess_mapping", Json{{"path", path}}.dump());
    EXPECT_EQ(m["colPrezzo"], 4) << m.dump();
    const Json a = b.ok_json("import_analyze", Json{{"path", path}, {"mapping", m}}.dump());
    EXPECT_EQ(a["capitoliLetti"], false);
    EXPECT_EQ(a["riepilogo"], Json::parse(R"({"codici":250,"codiciDistinti":249,"conManodopera":0,
        "capitoli":0,"fogli":1,"righeNascoste":0,"colonneNascoste":0})"));
    EXPECT_EQ(a["segnali"], Json::parse(R"([
        {"chiave":"codiciRipetuti","conteggio":1,"esempi":["A.10"]},
        {"chiave":"descrizioniUguali","conteggio":1,"esempi":["A.21"]},
        {"chiave":"manodoperaAssente","conteggio":250,"esempi":[]},
        {"chiave":"capitoliAssenti","conteggio":250,"esempi":[]},
        {"chiave":"altraColonnaPrezzo","conteggio":1,"esempi":["Prezzo 2024"]}])"))
        << a["segnali"].dump();
    // Read by the other price, the warning goes: the user chose it.
    Json altra = m;
    altra["colPrezzo"] = 3;
    const Json b2 = b.ok_json("import_analyze", Json{{"path", path}, {"mapping", altra}}.dump());
    for (const Json& s : b2["segnali"]) EXPECT_NE(s["chiave"], "altraColonnaPrezzo");
    EXPECT_EQ(b2["sample"][0]["prezzo"], 1.0);
}

// What reads wrong without breaking the reading is named: each field held against what it should
// look like, apart from the rules that chose it.
TEST(FormePrezzario, WrongReadingsAreNamed) {
    Backend b;
    // 30 items "A.1" … "A.30" priced 1 … 30, with `riga` in front of them and `coda` after.
    const auto lista = [](const std::string& testa, const std::string& coda) {
        std::string csv = testa + "\n";
        for (int i = 1; i <= 30; ++i)
            csv += "A." + std::to_string(i) + ";Voce " + std::to_string(i) + ";m;" +
                   std::to_string(i) + ",00;" + std::to_string(i % 7 + 1) + "\n";
        return csv + coda;
    };
    const Json base = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1},
                       {"colUm", 2},      {"colPrezzo", 3}, {"decimal", ","}};
    struct Caso {
        std::string nome, csv;
        Json mapping;
        Json segnale;           // {"chiave","conteggio","esempi"}
        std::size_t voci = 30;  // the items read, and stored
    };
    Json mdo = base;
    mdo["colMdo"] = 4;
    Json costo = base;
    costo["colPrezzo"] = 4;
    Json continua = base;
    continua["struttura"] = "continua";
    const std::string testa = "Codice;Descrizione;U.M.;Prezzo;% M.O.";
    // Each level in a column of its own, the article's text repeated on its items, as regions
    // publish open data: three articles of three items.
    std::string a_colonne;
    for (const auto& [articolo, testo] : std::vector<std::pair<std::string, std::string>>{
             {"08.P25.F82", "Fornitura tubazioni in PEAD strutturato di tipo spiralato"},
             {"08.P25.F83", "Pozzetti di compensazione in polietilene per tratti in pendenza"},
             {"08.P25.F84", "Pozzetto di ispezione di linea in polietilene o polipropilene"}})
        for (const char* voce : {"020;DN 1000", "025;DN 1200", "030;DN 1500"})
            a_colonne += articolo + "." + std::string(voce).substr(0, 3) + ";" + testo + ";" +
                         std::string(voce).substr(4) + ";m;318,46;25\n";
    const Json voce_sola = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 2},
                            {"colUm", 3},      {"colPrezzo", 4}, {"colMdo", 5},
                            {"decimal", ","}};
    Json articolo_e_voce = voce_sola;
    articolo_e_voce["colonneDescrizione"] = {1, 2};
    articolo_e_voce["colDescrizione"] = 1;
    const std::vector<Caso> casi = {
        {"labour from a column not named so",
         lista("Codice;Descrizione;U.M.;Prezzo;Sconto %", ""),
         mdo,
         {{"chiave", "manodoperaSenzaNome"}, {"conteggio", 30}, {"esempi", {"Sconto %"}}}},
        {"the price from a cost's column",
         lista("Codice;Descrizione;U.M.;Prezzo;Costo", ""),
         costo,
         {{"chiave", "prezzoCosto"}, {"conteggio", 30}, {"esempi", {"Costo"}}}},
        {"texts in the price column",
         lista("Codice;Descrizione;U.M.;Prezzo;% M.O.", "B.1;Voce;m;Analisi;\nB.2;Voce;m;n.d.;\n"),
         base,
         {{"chiave", "prezzoTesto"}, {"conteggio", 2}, {"esempi", {"B.1", "B.2"}}}},
        {"a total's words at the foot",
         lista("Codice;Descrizione;U.M.;Prezzo;% M.O.", ";TOTALE ELENCO PREZZI;;465,00;\n"),
         base,
         {{"chiave", "righeTotale"}, {"conteggio", 1}, {"esempi", {"TOTALE ELENCO PREZZI"}}}},
        {"the column's sum at the foot",
         lista("Codice;Descrizione;U.M.;Prezzo;% M.O.", "Z.1;Elenco;;465,00;\n"),
         base,
         {{"chiave", "righeTotale"}, {"conteggio", 1}, {"esempi", {"Z.1"}}}},
        {"a subtotal among the items, a grand total and a count at the foot",
         lista(testa,
               ";Totale capitolo A;;465,00;\nB.1;Voce B;m;1,00;\n;;;;\n"
               "TOT.;Totale generale;;466,00;\n;Numero voci;;31;\n"),
         base,
         {{"chiave", "righeTotale"},
          {"conteggio", 3},
          {"esempi", {"Totale capitolo A", "TOT. Totale generale", "Numero voci"}}},
         31},
        {"notes at the foot",
         lista(testa, ";Note:;;;\n;(*) I prezzi comprendono il trasporto a discarica.;;;\n"),
         base,
         {{"chiave", "notePiede"},
          {"conteggio", 2},
          {"esempi", {"Note:", "(*) I prezzi comprendono il trasporto a discarica."}}}},
        {"items of one article without its text",
         lista(testa,
               "B.1.a;per spessore fino a 10 cm;m2;5,00;\nB.1.b;per spessore oltre "
               "10 cm;m2;8,00;\nB.1.c;Sovrapprezzo per finitura;m2;1,00;\n"),
         base,
         {{"chiave", "articoloSenzaTesto"}, {"conteggio", 2}, {"esempi", {"B.1.a", "B.1.b"}}},
         33},
        {"items of one article sharing only a label, without its text",
         lista(testa,
               "B.1.a;serie leggera: diametro 15 mm;m;5,00;\nB.1.b;serie leggera: diametro 20 "
               "mm;m;8,00;\n"),
         base,
         {{"chiave", "articoloSenzaTesto"}, {"conteggio", 2}, {"esempi", {"B.1.a", "B.1.b"}}},
         32},
        {"the article's text in a column not read",
         "Codice;Articolo;Voce;U.M.;Prezzo;% M.O.\n" + a_colonne,
         voce_sola,
         {{"chiave", "articoloSenzaTesto"},
          {"conteggio", 9},
          {"esempi",
           {"08.P25.F82.020", "08.P25.F82.025", "08.P25.F82.030", "08.P25.F83.020",
            "08.P25.F83.025"}}},
         9},
        {"a title glued at the end of a text",
         lista(testa,
               "B.1;Muratura in mattoni pieni;m2;40,00;\n;Intonaci e rasature;;;\n"
               "C.1;Intonaco civile;m2;20,00;\n"),
         continua,
         {{"chiave", "titoloInCoda"}, {"conteggio", 1}, {"esempi", {"Intonaci e rasature"}}},
         32},
        {"a title glued at the end of a text, codes naming no article",
         "Codice;Descrizione;U.M.;Prezzo;% M.O.\n001;Muratura in mattoni pieni;m2;40,00;\n"
         ";Intonaci e rasature;;;\n002;Intonaco civile per interni;m2;20,00;\n"
         "003;Rasatura a gesso su intonaco;m2;9,00;\n",
         continua,
         {{"chiave", "titoloInCoda"}, {"conteggio", 1}, {"esempi", {"Intonaci e rasature"}}},
         3},
        {"a title of many words glued at the end of a text",
         lista(testa,
               "B.1;Muratura in mattoni pieni;m2;40,00;\n;Opere di consolidamento e di "
               "risanamento delle strutture murarie in elevazione;;;\nC.1;Iniezioni di "
               "malta;m2;20,00;\n"),
         continua,
         {{"chiave", "titoloInCoda"},
          {"conteggio", 1},
          {"esempi",
           {"Opere di consolidamento e di risanamento delle strutture murarie in elevazione"}}},
         32},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const std::string path = (b.dir / "segnale.csv").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.csv;
        const Json a =
            b.ok_json("import_analyze", Json{{"path", path}, {"mapping", c.mapping}}.dump());
        Json trovato;
        for (const Json& x : a["segnali"])
            if (x["chiave"] == c.segnale["chiave"]) trovato = x;
        EXPECT_EQ(trovato, c.segnale) << a["segnali"].dump();
        // What is no item is neither counted nor stored: the page's button reads the items.
        if (c.segnale["chiave"] == "righeTotale" || c.segnale["chiave"] == "notePiede") {
            EXPECT_EQ(a["total"], c.voci);
            EXPECT_EQ(a["valid"], c.voci);
            EXPECT_EQ(salvate(b, path, c.mapping).size(), c.voci);
        }
    }
    // Read as the publisher meant, none of them is named.
    Json giusta = base;
    giusta["colMdo"] = 4;
    for (const auto& [csv, mapping] : std::vector<std::pair<std::string, Json>>{
             {lista("Codice;Descrizione;U.M.;Prezzo;% M.O.", ""), giusta},
             {"Codice;Articolo;Voce;U.M.;Prezzo;% M.O.\n" + a_colonne, articolo_e_voce}}) {
        const std::string path = (b.dir / "giusta.csv").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << csv;
        const Json a =
            b.ok_json("import_analyze", Json{{"path", path}, {"mapping", mapping}}.dump());
        EXPECT_EQ(a["segnali"], Json::array()) << a["segnali"].dump();
    }
}

// The same wrong readings at a region's size, on the real rows: each counted by its warning
// before anything is stored, and the foot's total neither counted nor stored.
TEST(FormePrezzario, WrongReadingsAtSizeAreCounted) {
    Backend b;
    const std::string dir = b.dir.path().string();
    const auto analisi = [&](const std::string& file, const Json& mapping) {
        return b.ok_json("import_analyze", Json{{"path", file}, {"mapping", mapping}}.dump());
    };
    const auto segnale = [](const Json& a, const std::string& chiave) {
        for (const Json& x : a["segnali"])
            if (x["chiave"] == chiave) return x["conteggio"].get<std::size_t>();
        return std::size_t{0};
    };
    // Articles on rows of their own above their items, read without them: the items of an
    // article keep only their own texts, which open mid-sentence (those opening with a capital,
    // "Sovrapprezzo …", are not told from an article's own).
    const FormaTesto sopra = articoli_sopra(dir);
    Json senza = b.ok_json("import_guess_mapping", Json{{"path", sopra.file}}.dump());
    senza["articoliPerRighe"] = false;
    EXPECT_GE(segnale(analisi(sopra.file, senza), "articoloSenzaTesto"),
              sopra.attese.size() * 3 / 4);

    // Each level in a column of its own, read from the item's column alone: every item whose
    // article has a text lacks it, whatever its own text opens with.
    const FormaTesto quotati = livelli_quotati(dir);
    Json sola = quotati.proposta;
    sola.erase("colonneDescrizione");
    sola["colDescrizione"] = 10;
    std::size_t con_articolo = 0;
    for (const Sorgente& s : sorgente())
        con_articolo += split_white_space(s.articolo).size() >= kParoleArticoloInColonna;
    EXPECT_GT(con_articolo * kCopieRegionali, quotati.attese.size() * 3 / 4);
    EXPECT_EQ(segnale(analisi(quotati.file, sola), "articoloSenzaTesto"),
              con_articolo * kCopieRegionali);

    // Chapter titles in mixed case on rows of their own in a list whose items go on over rows,
    // every other one of many words: each title after the first is glued to the item above.
    std::string csv = "Codice;Descrizione;U.M.;Prezzo\n";
    std::string capitolo;
    std::size_t titoli = 0, voci = 0;
    double somma = 0;
    for (std::size_t k = 0; k < kCopieRegionali; ++k)
        for (const Sorgente& s : sorgente()) {
            if (s.capitolo != capitolo) {
                capitolo = s.capitolo;
                std::string titolo = minuscole(capitolo);
                titolo[0] = static_cast<char>(std::toupper(titolo[0]));
                // Every other title of many words.
                if (titoli % 2 == 1)
                    titolo = "Lavori di " + minuscole(capitolo) +
                             " compresi gli oneri per dare l'opera finita a regola d'arte";
                csv += ";" + titolo + ";;\n";
                ++titoli;
            }
            std::string testo = "\"";
            for (const char c : testo_copia(descrizione(s), k))
                testo += c == '"' ? std::string("\"\"") : std::string(1, c);
            csv += std::to_string(k + 1) + "." + codice(s) + ";" + testo + "\";" + s.um + ";" +
                   virgola(s.prezzo) + "\n";
            somma += due(s.prezzo);
            ++voci;
        }
    const std::string titoli_csv = dir + "/titoli_incollati.csv";
    std::ofstream(titoli_csv, std::ios::binary) << csv;
    const Json continua = {
        {"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1},    {"colUm", 2},
        {"colPrezzo", 3},  {"decimal", ","}, {"struttura", "continua"}};
    EXPECT_EQ(segnale(analisi(titoli_csv, continua), "titoloInCoda"), titoli - 1);

    // The list's total at its foot, as a region prints it.
    const std::string totale = dir + "/totale.csv";
    std::ofstream(totale, std::ios::binary)
        << csv << ";TOTALE ELENCO PREZZI;;" << importo(somma, ',', '.') << "\n";
    Json righe = continua;
    righe["struttura"] = "righe";
    const Json a = analisi(totale, righe);
    EXPECT_EQ(segnale(a, "righeTotale"), 1u);
    EXPECT_EQ(a["valid"], voci);
    EXPECT_EQ(salvate(b, totale, righe).size(), voci);
}

// Sheets that share one header are one list; the user may keep one, and the analysis then names
// the sheets it does not read.
TEST(FormePrezzario, SheetsSharingAHeaderAreOneListOrOneKept) {
    Backend b;
    const std::string path = (b.dir / "fogli.xlsx").string();
    const std::vector<Cella> testa = {t("Codice"), t("Descrizione"), t("U.M."), t("Prezzo")};
    scrivi_xlsx(path, {{"Note", {{t("Elenco prezzi")}}},
                       {"Scavi", {testa, {t("S.1"), t("Scavo"), t("m3"), n(8.28)}}},
                       {"Murature",
                        {testa,
                         {t("M.1"), t("Muro"), t("m2"), n(45)},
                         {t("M.2"), t("Tramezzo"), t("m2"), n(30)}}}});
    const Json m = b.ok_json("import_guess_mapping", Json{{"path", path}}.dump());
    EXPECT_EQ(m["fogli"], Json::parse(R"(["Scavi","Murature"])")) << m.dump();
    const Json tutti = b.ok_json("import_analyze", Json{{"path", path}, {"mapping", m}}.dump());
    EXPECT_EQ(tutti["total"], 3);
    EXPECT_EQ(tutti["riepilogo"]["fogli"], 2);
    EXPECT_EQ(tutti["sample"][2]["capitolo"], "Murature");
    EXPECT_EQ(tutti["segnali"].back(),
              Json::parse(R"({"chiave":"fogliNonLetti","conteggio":1,"esempi":["Note"]})"));
    // The page keeps one sheet by naming it: the others are not read.
    Json uno = m;
    uno["sheet"] = "Murature";
    const Json solo = b.ok_json("import_analyze", Json{{"path", path}, {"mapping", uno}}.dump());
    EXPECT_EQ(solo["total"], 2);
    EXPECT_EQ(solo["segnali"].back(),
              Json::parse(R"({"chiave":"fogliNonLetti","conteggio":2,"esempi":["Note","Scavi"]})"));
    // Sheets under another header are no list beside a sheet as long as all of them, even when
    // together they hold more rows: a price list and its analyses, one a sheet.
    const std::string analisi = (b.dir / "analisi.xlsx").string();
    std::vector<std::pair<std::string, Righe>> fogli = {{"Elenco", {testa}}};
    for (int i = 1; i <= 30; ++i)
        fogli[0].second.push_back({t("S." + std::to_string(i)), t("Scavo"), t("m3"), n(i)});
    for (int a = 1; a <= 12; ++a) {
        fogli.push_back({"AP." + std::to_string(a),
                         {{t("Elemento"), t("Descrizione"), t("Quantità"), t("Importo")}}});
        for (int r = 1; r <= 4; ++r)
            fogli.back().second.push_back({t("E" + std::to_string(r)), t("Operaio"), n(r), n(30)});
    }
    scrivi_xlsx(analisi, fogli);
    const Json r = b.ok_json("import_guess_mapping", Json{{"path", analisi}}.dump());
    EXPECT_EQ(r["sheet"], "Elenco") << r.dump();
    EXPECT_EQ(r["fogli"], nullptr);
}

// A field over several columns is read so only while its first is the field's own column: a page
// that changes the code's column alone reads that column alone; the same for the sheets.
// Items whose own words stand in a column headed as a dimension, by the header's words and the
// layouts lists use: each pressed through with the proposal, "code|text" of each item stored.
TEST(FormePrezzario, DimensionColumnsGoOnWithTheItemsText) {
    const struct {
        const char* nome;
        const char* csv;
        std::vector<std::string> voci;
    } casi[] = {
        {"variants under their article, \"Formato\"",
         "Codice;Descrizione;Formato;U.M.;Prezzo\n01;PAVIMENTAZIONI;;;\n"
         "01.001;Piastrelle in gres porcellanato;;;\n"
         "01.001.a;;30x30 cm;mq;24,50\n01.001.b;;60x60 cm;mq;31,00\n",
         {"01.001.a|Piastrelle in gres porcellanato 30x30 cm",
          "01.001.b|Piastrelle in gres porcellanato 60x60 cm"}},
        {"the item's own text and its size, \"Dimensioni\"",
         "Codice;Descrizione;Dimensioni;U.M.;Prezzo\n"
         "T.01;Tubo in PVC rigido;DN 50;m;5,20\nT.02;Tubo in PVC rigido;DN 63;m;6,10\n"
         "T.03;Curva a 90 gradi;;cad;2,00\n",
         {"T.01|Tubo in PVC rigido DN 50", "T.02|Tubo in PVC rigido DN 63",
          "T.03|Curva a 90 gradi"}},
        {"a size printed as a number, \"Dim. (mm)\", left of the text",
         "Codice;Dim. (mm);Descrizione;U.M.;Prezzo\nB;;ACCIAI PER CEMENTO ARMATO;;\n"
         "B.01;;Barre in acciaio B450C;;\nB.01.a;12;;kg;1,10\nB.01.b;16;;kg;1,05\n",
         {"B.01.a|Barre in acciaio B450C 12", "B.01.b|Barre in acciaio B450C 16"}},
    };
    Backend b;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const std::string path = (b.dir / "dimensioni.csv").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.csv;
        const Json proposta = b.ok_json("import_guess_mapping", Json{{"path", path}}.dump());
        std::vector<std::string> voci;
        for (const Voce& v : salvate(b, path, proposta))
            voci.push_back(v.codice + "|" + v.descrizione);
        EXPECT_EQ(voci, c.voci) << proposta.dump();
    }
}

TEST(FormePrezzario, ChangingAFieldsColumnReadsItAlone) {
    Backend b;
    const std::string path = (b.dir / "parti.csv").string();
    std::ofstream(path, std::ios::binary) << "Cap;Art;Descrizione;Prezzo\n1.01;1;Scavo;8,00\n"
                                             "1.01;2;Rinterro;5,00\n1.02;1;Muro;40,00\n";
    Json m = {{"headerRows", 1},         {"colCodice", 0},      {"colonneCodice", {0, 1}},
              {"separatoreCodice", "-"}, {"colDescrizione", 2}, {"colPrezzo", 3}};
    Json a = b.ok_json("import_analyze", Json{{"path", path}, {"mapping", m}}.dump());
    EXPECT_EQ(a["sample"][1]["codice"], "1.01-2") << a.dump();
    m["colCodice"] = 1;
    a = b.ok_json("import_analyze", Json{{"path", path}, {"mapping", m}}.dump());
    EXPECT_EQ(a["sample"][1]["codice"], "2");
    m["colonneCodice"] = {1, -1};
    EXPECT_NE(b.error("import_analyze", Json{{"path", path}, {"mapping", m}}.dump())
                  .find("colonneCodice"),
              std::string::npos);
}

}  // namespace
