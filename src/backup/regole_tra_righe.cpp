#include "backup/regole_tra_righe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "backup/table_rows.h"
#include "export/registro_emessi.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "ipc/regole_campi.h"
#include "text/citazione.h"

namespace {

std::string testo_regola(std::string_view chiave,
                         std::initializer_list<std::string_view> argomenti) {
    return translate_fmt(Lingua::It, chiave, argomenti);
}

// A figure as a report writes it: its shortest exact writing.
std::string numero_json(double n) {
    std::string testo;
    append_json_number(testo, n);
    return testo;
}

// Two figures that differ only by the residue of a floating product.
bool stessa_cifra(double a, double b) {
    return std::fabs(a - b) <=
           std::max(std::fabs(a), std::fabs(b)) * 8 * std::numeric_limits<double>::epsilon();
}

// Why an executed quantity is not one the statement's editor makes, or nothing: its decimals,
// and its amount, which a certificate prints and the ledger of payments keeps, within the limit
// of a stored number.
std::optional<std::string> rifiuto_eseguita(double eseguita, double totale, double prezzo,
                                            bool a_corpo) {
    if (const double importo = calc_importo_sal(a_corpo, eseguita, totale, prezzo);
        oltre_limite(importo))
        return testo_regola("archivio.importoOltre", {numero_json(importo)});
    // A quantity as typed, carried over or summed from the measurements book.
    if (decimali_entro(eseguita, kDecimaliQuantita)) return std::nullopt;
    if (!a_corpo || totale == 0) return rifiuto_decimali_da_archivio(eseguita, kDecimaliQuantita);
    // A lump-sum row keeps the percentage typed as that share of its contract quantity.
    if (stessa_cifra(eseguita, quantita_corpo(percentuale_corpo(eseguita, totale), totale)))
        return std::nullopt;
    return rifiuto_decimali_da_archivio(eseguita / totale * 100, kDecimaliPercentualeCorpo);
}

}  // namespace

bool letta_tra_righe(std::string_view tabella) {
    return tabella == "computi" || tabella == "sal" || tabella == "sal_righe" ||
           tabella == "pagamenti_emessi" || tabella == "documenti_emessi";
}

void raccogli_riga(RigheTraLoro& righe, std::string_view tabella, std::size_t riga,
                   std::size_t posto,
                   const std::function<const SqlValue*(std::string_view colonna)>& valore) {
    // Each value copied out at once: `valore` may answer the next column in the same place.
    const auto testo = [&](std::string_view colonna) -> std::optional<std::string> {
        const SqlValue* v = valore(colonna);
        const auto* t = v ? std::get_if<std::string>(v) : nullptr;
        return t ? std::optional<std::string>(*t) : std::nullopt;
    };
    const auto intero = [&](std::string_view colonna) -> std::optional<std::int64_t> {
        const SqlValue* v = valore(colonna);
        const auto* i = v ? std::get_if<std::int64_t>(v) : nullptr;
        return i ? std::optional<std::int64_t>(*i) : std::nullopt;
    };
    const auto cifra = [&](std::string_view colonna) -> std::optional<double> {
        const SqlValue* v = valore(colonna);
        if (!v) return std::nullopt;
        if (const auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(v)) return *d;
        return std::nullopt;
    };
    if (tabella == "computi") {
        std::optional<std::string> id = testo("id");
        std::optional<std::string> progetto = testo("project_id");
        if (!id || !progetto) return;
        const std::optional<double> corpo = cifra("a_corpo");
        righe.computi.push_back({std::move(*id), std::move(*progetto), testo("computo_variato_id"),
                                 corpo && *corpo != 0, riga, posto});
    } else if (tabella == "sal") {
        std::optional<std::string> id = testo("id");
        std::optional<std::string> computo = testo("computo_id");
        const std::optional<std::int64_t> numero = intero("numero");
        if (!id || !computo || !numero) return;
        righe.sal.push_back({std::move(*id), std::move(*computo), *numero, riga, posto});
    } else if (tabella == "sal_righe") {
        std::optional<std::string> id = testo("id");
        std::optional<std::string> sal = testo("sal_id");
        if (!id || !sal) return;
        const double totale = cifra("qta_totale").value_or(0);
        const double prezzo = cifra("prezzo").value_or(0);
        // A statement of the contract keeps each row's own kind: a lump-sum row may stand in a
        // statement made from a measured bill.
        const std::optional<double> corpo = cifra("a_corpo");
        righe.sal_righe.push_back({std::move(*id), std::move(*sal), totale, prezzo,
                                   cifra("qta_eseguita"), riga, posto,
                                   corpo ? std::optional<bool>(*corpo != 0) : std::nullopt});
    } else if (tabella == "pagamenti_emessi") {
        if (const std::optional<std::string> progetto = testo("project_id"))
            ++righe.pagamenti[*progetto];
        if (std::optional<std::string> sal = testo("sal_id")) righe.sal_emessi.insert(*sal);
    } else if (tabella == "documenti_emessi") {
        const std::optional<std::string> progetto = testo("project_id");
        const std::optional<std::string> tipo = testo("tipo");
        if (!progetto || !tipo || !e_certificato_di_pagamento(*tipo)) return;
        if (cifra("sal_numero")) ++righe.certificati[*progetto];
        if (std::optional<std::string> sal = testo("sal_id")) righe.sal_emessi.insert(*sal);
    }
}

std::set<std::pair<std::string, std::size_t>> GiudizioTraRighe::rifiutate() const {
    std::set<std::pair<std::string, std::size_t>> out;
    for (std::size_t posto : sal_rifiutati) out.emplace("sal", posto);
    for (std::size_t posto : righe_sal_rifiutate) out.emplace("sal_righe", posto);
    return out;
}

std::map<std::pair<std::string, std::size_t>, std::vector<std::string>> GiudizioTraRighe::svuotati()
    const {
    std::map<std::pair<std::string, std::size_t>, std::vector<std::string>> out;
    for (std::size_t posto : varianti_tolte)
        out[{"computi", posto}].push_back("computo_variato_id");
    for (std::size_t posto : eseguite_tolte) out[{"sal_righe", posto}].push_back("qta_eseguita");
    return out;
}

bool e_certificato_di_pagamento(std::string_view tipo) {
    return tipo == kTipoCertificatoSal || tipo == kTipoCertificatoSalPrivato;
}

GiudizioTraRighe giudica_tra_righe(const RigheTraLoro& righe) {
    GiudizioTraRighe out;

    // The links of the variants: each kept only when it leads to another bill of the same
    // project. Of a loop no link can be told the wrong one: every link on it goes.
    std::unordered_map<std::string, std::size_t> computo_di;
    for (std::size_t i = 0; i < righe.computi.size(); ++i)
        computo_di.try_emplace(righe.computi[i].id, i);
    std::vector<std::optional<std::size_t>> varia(righe.computi.size());
    std::vector<std::optional<std::string>> perche_variante(righe.computi.size());
    for (std::size_t i = 0; i < righe.computi.size(); ++i) {
        const ComputoLetto& c = righe.computi[i];
        if (!c.variato) continue;
        const auto trovato = computo_di.find(*c.variato);
        if (*c.variato == c.id)
            perche_variante[i] = testo_regola("archivio.varianteSeStessa", {});
        else if (trovato == computo_di.end())
            perche_variante[i] = testo_regola("archivio.varianteAssente", {cita(*c.variato)});
        else if (righe.computi[trovato->second].project_id != c.project_id)
            perche_variante[i] = testo_regola("com.altroProgetto", {cita(*c.variato)});
        else
            varia[i] = trovato->second;
    }
    // Each bill links to one at most: a walk from any bill ends, or comes back into a loop.
    enum Stato : char { kDaVedere, kInCammino, kVisto };
    std::vector<Stato> stato(righe.computi.size(), kDaVedere);
    for (std::size_t i = 0; i < righe.computi.size(); ++i) {
        std::vector<std::size_t> cammino;
        std::optional<std::size_t> k = i;
        while (k && stato[*k] == kDaVedere) {
            stato[*k] = kInCammino;
            cammino.push_back(*k);
            k = varia[*k];
        }
        if (k && stato[*k] == kInCammino)  // back on this walk: the loop from *k on
            for (auto it = std::find(cammino.begin(), cammino.end(), *k); it != cammino.end(); ++it)
                perche_variante[*it] = testo_regola("archivio.varianteGiro", {});
        for (std::size_t visto : cammino) stato[visto] = kVisto;
    }
    for (std::size_t i = 0; i < righe.computi.size(); ++i) {
        if (!perche_variante[i]) continue;
        varia[i].reset();
        out.varianti_tolte.insert(righe.computi[i].posto);
        out.avvisi.push_back(avviso_campo_rifiutato(
            "computi", "computo_variato_id", righe.computi[i].riga, *perche_variante[i], false));
    }
    const auto contratto = [&](std::size_t i) {
        while (varia[i]) i = *varia[i];
        return i;
    };

    // The statements' numbers: within the count of what the project numbered, once a contract.
    std::map<std::string, std::int64_t> sal_del_progetto;
    for (const SalLetto& s : righe.sal)
        if (const auto c = computo_di.find(s.computo_id); c != computo_di.end())
            ++sal_del_progetto[righe.computi[c->second].project_id];
    const auto conta = [](const std::map<std::string, std::int64_t>& m, const std::string& k) {
        const auto it = m.find(k);
        return it == m.end() ? std::int64_t{0} : it->second;
    };
    // Of two statements of one contract with one number, the one whose certificate was issued
    // keeps it, else the one nearer the contract bill, else the first in the file.
    const auto profondita = [&](std::size_t i) {
        std::size_t n = 0;
        while (varia[i]) i = *varia[i], ++n;
        return n;
    };
    std::vector<std::tuple<bool, std::size_t, std::size_t>> ordine;  // (not issued, depth, index)
    std::vector<std::optional<std::size_t>> computo_del_sal(righe.sal.size());
    for (std::size_t i = 0; i < righe.sal.size(); ++i) {
        const auto c = computo_di.find(righe.sal[i].computo_id);
        if (c == computo_di.end()) continue;  // the links' own check refuses it
        computo_del_sal[i] = c->second;
        ordine.emplace_back(!righe.sal_emessi.contains(righe.sal[i].id), profondita(c->second), i);
    }
    std::sort(ordine.begin(), ordine.end());
    std::set<std::pair<std::size_t, std::int64_t>> numeri;  // (contract, number)
    std::vector<std::optional<std::string>> perche_sal(righe.sal.size());
    for (const auto& [non_emesso, profondo, i] : ordine) {
        const SalLetto& s = righe.sal[i];
        const std::string& progetto = righe.computi[*computo_del_sal[i]].project_id;
        const std::int64_t massimo = sal_del_progetto[progetto] + conta(righe.pagamenti, progetto) +
                                     conta(righe.certificati, progetto) + 1;
        if (s.numero > massimo)
            perche_sal[i] = testo_regola("archivio.salOltre",
                                         {std::to_string(s.numero), std::to_string(massimo)});
        else if (!numeri.emplace(contratto(*computo_del_sal[i]), s.numero).second)
            perche_sal[i] = testo_regola("archivio.salDoppio", {std::to_string(s.numero)});
    }
    std::set<std::string> sal_rifiutati;
    for (std::size_t i = 0; i < righe.sal.size(); ++i) {
        if (!perche_sal[i]) continue;
        const SalLetto& s = righe.sal[i];
        out.sal_rifiutati.insert(s.posto);
        out.id_rifiutati.insert(s.id);
        sal_rifiutati.insert(s.id);
        out.avvisi.push_back(avviso_campo_rifiutato("sal", "numero", s.riga, *perche_sal[i], true));
    }

    // The rows of a refused statement go with it; the others keep only a quantity the editor
    // makes.
    std::unordered_map<std::string, bool> corpo_del_sal;
    for (const SalLetto& s : righe.sal)
        if (const auto c = computo_di.find(s.computo_id); c != computo_di.end())
            corpo_del_sal.try_emplace(s.id, righe.computi[c->second].a_corpo);
    for (const RigaSalLetta& r : righe.sal_righe) {
        if (sal_rifiutati.contains(r.sal_id)) {
            out.righe_sal_rifiutate.insert(r.posto);
            out.id_rifiutati.insert(r.id);
            out.avvisi.push_back(avviso_record_dipendente("sal_righe", r.riga));
            continue;
        }
        if (!r.qta_eseguita) continue;
        const auto corpo = corpo_del_sal.find(r.sal_id);
        const bool a_corpo = r.a_corpo.value_or(corpo != corpo_del_sal.end() && corpo->second);
        if (const std::optional<std::string> perche =
                rifiuto_eseguita(*r.qta_eseguita, r.qta_totale, r.prezzo, a_corpo)) {
            out.eseguite_tolte.insert(r.posto);
            out.avvisi.push_back(
                avviso_campo_rifiutato("sal_righe", "qta_eseguita", r.riga, *perche, false));
        }
    }
    return out;
}
