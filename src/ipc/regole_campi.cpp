/*
 * One constexpr table holds a rule for each checked column (dates, months, choices from a list,
 * numbers, whole numbers, text lengths), and the functions below judge values against it. A value
 * on its way in goes through a `controlla_campo` overload, which picks the rule by `Campo` and
 * hands the value back or an error; a value from an archive goes through `rifiuto_da_archivio`,
 * which returns the refusal's text or nothing. Both paths end in the same private checks, but the
 * archive path skips wrong types and text lengths and cuts the words about the page's field. The
 * remaining functions check numbers against limits passed by the caller, build refusals for
 * figures past a limit, and compare a linked record's project with the expected one, the one check
 * that reads the database.
 */
#include "ipc/regole_campi.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "db/rows.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "ipc/campi.h"
#include "ipc/rifiuti.h"
#include "text/citazione.h"
#include "text/iso_date.h"
#include "text/white_space.h"

namespace {

// Both years are allowed: 1900 and 2100 pass, 1899 and 2101 do not. `controlla_data` also prints
// these constants in its refusal, so the text follows a change made here.
constexpr int kAnnoMinimo = 1900;
constexpr int kAnnoMassimo = 2100;

using namespace std::string_view_literals;

// Values are compared byte for byte, so case and surrounding blanks count. The rule for this
// column is marked `RifiutaRecord`: dropping a value from the list makes archived rows of that
// type refusable as a whole, not just their field.
constexpr std::array kTipiAtto = {
    "verbale_consegna"sv,
    "consegna_mezzi"sv,
    "perizia_variante"sv,
    "atto_sottomissione"sv,
    "atto_aggiuntivo"sv,
    "nuovi_prezzi"sv,
    "ordine_servizio"sv,
    "riserva"sv,
    "accordo_bonario"sv,
    "sospensione"sv,
    "ripresa"sv,
    "sinistro"sv,
    "relazione_risoluzione"sv,
    "rup_invito_firma"sv,
    "rup_relazione_conto_finale"sv,
    "rup_riservata"sv,
    "rup_avviso_creditori"sv,
    "rup_determina_ripresa"sv,
    "rup_anac"sv,
    "verbale_accertamento"sv,
    "dichiarazione_collaudo"sv,
    "proroga"sv,
    "verbale"sv,
    "giornale"sv,
    "comunicazione"sv,
};
constexpr std::array kTipiCertificato = {"ultimazione"sv, "regolare_esecuzione"sv,
                                         "consistenza_risoluzione"sv, "consistenza_recesso"sv,
                                         "consistenza_consegna"sv};
// `crono_righe.genere` is the one choice in the table built with `vuota`, so a blank is accepted
// there besides these two values; the other choices need a listed value.
constexpr std::array kGeneriLegame = {"FS"sv, "SS"sv};
constexpr std::array kInizi = {"consegna"sv, "data"sv, "legame"sv};
constexpr std::array kScale = {"auto"sv, "settimane"sv, "mesi"sv, "trimestri"sv};
constexpr std::array kMetodologie = {"B"sv, "C"sv};
constexpr std::array kProfili = {"it"sv, "intl"sv};
constexpr std::array kStati = {"bozza"sv, "in_corso"sv, "concluso"sv};

// `vuota` decides what a blank means: under `DataOVuota` the optional overload of
// `controlla_campo` turns it into no value, under `Data` it is judged as a date like any other
// text.
constexpr RegolaCampo data(Campo c, std::string_view nome, bool vuota,
                           Archivio archivio = Archivio::Svuota) {
    return {c, nome, vuota ? Regola::DataOVuota : Regola::Data, {}, archivio};
}
// A template on the array's size, because the lists above differ in length. A blank is refused
// unless `vuota` is passed, since no list contains an empty text.
template <std::size_t N>
constexpr RegolaCampo scelta(Campo c, std::string_view nome,
                             const std::array<std::string_view, N>& valori, bool vuota = false,
                             Archivio archivio = Archivio::Svuota) {
    return {c, nome, vuota ? Regola::SceltaOVuota : Regola::Scelta, valori, archivio};
}
// Carries no bounds or list: `controlla_mese` does the judging, and a blank is accepted before it
// is asked.
constexpr RegolaCampo mese(Campo c, std::string_view nome) {
    return {c, nome, Regola::MeseOVuoto, {}};
}
// A percentage of an amount: 0–100.
constexpr RegolaCampo percentuale(Campo c, std::string_view nome) {
    // Both ends are accepted: 0 and 100 pass, while 100.5 is refused with the range written as
    // "0–100".
    return {c, nome, Regola::Numero, {}, Archivio::Svuota, 0, 100};
}
// The rule keeps one pair of bounds as doubles for all its kinds, so the whole bounds are
// converted here and `intervallo_di` converts them back. That round trip is exact for bounds up to
// 2^53 in magnitude.
constexpr RegolaCampo intero(Campo c, std::string_view nome, Intervallo intervallo) {
    return {c,
            nome,
            Regola::Intero,
            {},
            Archivio::Svuota,
            static_cast<double>(intervallo.minimo),
            static_cast<double>(intervallo.massimo)};
}
// A quantity as typed: three decimals, within the limit of a stored number, or from 0 where it
// counts pieces.
constexpr RegolaCampo quantita(Campo c, std::string_view nome, bool positiva = false) {
    // With `positiva` zero still passes and −0.001 does not. Through `controlla_campo` a fourth
    // decimal is refused too: 1.234 passes, 1.2345 does not.
    return {c,
            nome,
            Regola::Numero,
            {},
            Archivio::Svuota,
            positiva ? 0 : -kLimiteNumeroCampo,
            kLimiteNumeroCampo,
            kDecimaliQuantita};
}

// A figure of the ledger of payments: an amount in cents, as its certificate printed it, within
// the limit of a stored number. A row of the ledger with one figure gone would deduct another
// payment than the one made, so a figure refused refuses the row.
constexpr RegolaCampo importo_pagato(Campo c, std::string_view nome) {
    // The empty braces near the end stand for the label, which `controlla_valore` reads for texts.
    // The closing `true` makes `rifiuto_da_archivio` count decimals as well as check the range: a
    // stored 10.05 passes, 10.005 is refused.
    return {c,
            nome,
            Regola::Numero,
            {},
            Archivio::RifiutaRecord,
            -kLimiteNumeroCampo,
            kLimiteNumeroCampo,
            2,
            {},
            true};
}

// A name or a description: at most `massimo` characters.
constexpr RegolaCampo regola_testo(Campo c, std::string_view nome, std::size_t massimo,
                                   std::string_view etichetta) {
    // The length limit travels in the same `massimo` that numbers use. The 0 beside it is not
    // checked for texts, so an empty text passes. `etichetta` is how the refusal names the field
    // to the user.
    return {c,
            nome,
            Regola::Testo,
            {},
            Archivio::Svuota,
            0,
            static_cast<double>(massimo),
            kDecimaliLiberi,
            etichetta};
}

// In the order of `Campo`: `regola_di` indexes it.
constexpr std::array kRegole = {
    data(Campo::AttoData, "dl_atti.data", true),
    data(Campo::AttoSinDenuncia, "dl_atti.sin_denuncia", true),
    data(Campo::AttoRisTermine, "dl_atti.ris_termine", true),
    data(Campo::AttoProDetermina, "dl_atti.pro_determina", true),
    data(Campo::CertificatoData, "certificati.data", true),
    data(Campo::CertificatoDataConsegna, "certificati.data_consegna", true),
    data(Campo::CertificatoDataUltimazione, "certificati.data_ultimazione", true),
    data(Campo::CertificatoTermineResidue, "certificati.termine_residue", true),
    data(Campo::CronoConsegna, "cronoprogrammi.consegna", true),
    data(Campo::CronoInizioData, "crono_righe.inizio_data", true),
    data(Campo::EconomiaData, "liste_economia.data", true),
    data(Campo::FatturaData, "fatture.data", true),
    data(Campo::FatturaDataVisto, "fatture.data_visto", true),
    data(Campo::GiornaleData, "giornale_giorni.data", false, Archivio::RifiutaRecord),
    data(Campo::LibrettoData, "libretto_misure.data", false, Archivio::RifiutaRecord),
    data(Campo::PrezzarioValidoFino, "prezzari.valido_fino", true),
    data(Campo::PreventivoData, "preventivi.data", true),
    data(Campo::ProgettoAvvioProcedura, "projects.avvio_procedura", true),
    data(Campo::RevisioneAvvio, "regime_revisione.avvio", true),
    data(Campo::SalData, "sal.data", true),
    data(Campo::SettimanaleDataInizio, "liste_settimanali.data_inizio", false,
         Archivio::RifiutaRecord),
    data(Campo::SubappaltoDataInizio, "subappalti.data_inizio", true),
    data(Campo::SubappaltoDataTrasmissione, "subappalti.data_trasmissione", true),
    scelta(Campo::AttoTipo, "dl_atti.tipo", kTipiAtto, false, Archivio::RifiutaRecord),
    scelta(Campo::CertificatoTipo, "certificati.tipo", kTipiCertificato, false,
           Archivio::RifiutaRecord),
    scelta(Campo::CronoGenere, "crono_righe.genere", kGeneriLegame, true),
    scelta(Campo::CronoInizioTipo, "crono_righe.inizio_tipo", kInizi),
    scelta(Campo::CronoScala, "cronoprogrammi.scala", kScale),
    scelta(Campo::ProgettoMetodologia, "projects.metodologia_revisione", kMetodologie),
    scelta(Campo::ProgettoProfilo, "projects.profilo", kProfili),
    scelta(Campo::ProgettoStatus, "projects.status", kStati),
    mese(Campo::ProgettoMeseAggiudicazione, "projects.mese_aggiudicazione"),
    percentuale(Campo::AnalisiSpeseGeneraliPct, "analisi.spese_generali_pct"),
    percentuale(Campo::AnalisiUtilePct, "analisi.utile_pct"),
    percentuale(Campo::DetrazioneAliquota, "detrazione.aliquota"),
    percentuale(Campo::FatturaIva, "fatture.iva"),
    percentuale(Campo::PreventivoIva, "preventivi.iva"),
    percentuale(Campo::PreventivoScontoPct, "preventivi.sconto_pct"),
    percentuale(Campo::ProgettoAnticipazionePct, "projects.anticipazione_pct"),
    percentuale(Campo::ProgettoEconomiaSpeseGeneraliPct, "projects.economia_spese_generali_pct"),
    percentuale(Campo::ProgettoEconomiaUtilePct, "projects.economia_utile_pct"),
    percentuale(Campo::ProgettoIvaDefault, "projects.iva_default"),
    percentuale(Campo::ProgettoRitenutaPct, "projects.ritenuta_pct"),
    // The tender discount, kept with the decimals typed (12.345 % stays 12.345 %).
    RegolaCampo{Campo::ProgettoRibassoPct,
                "projects.ribasso_pct",
                Regola::Numero,
                {},
                Archivio::Svuota,
                0,
                100,
                5,
                {},
                true},
    percentuale(Campo::QeSommaIvaPct, "qe_somme.iva_pct"),
    percentuale(Campo::RigaIncidenzaMdo, "righe_computo.incidenza_mdo"),
    percentuale(Campo::RigaIva, "righe_computo.iva"),
    percentuale(Campo::RigaQuotaRifiuti, "righe_computo.quota_rifiuti"),
    percentuale(Campo::SubappaltoQuotaPct, "subappalto_voci.quota_pct"),
    percentuale(Campo::VocePrezzoIncidenzaMdo, "voci_prezzo.incidenza_mdo"),
    intero(Campo::AttoProGiorniChiesti, "dl_atti.pro_giorni_chiesti", kGiorni),
    intero(Campo::AttoProGiorniConcessi, "dl_atti.pro_giorni_concessi", kGiorni),
    intero(Campo::CertificatoGiorniContratto, "certificati.giorni_contratto", kGiorni),
    intero(Campo::CertificatoGiorniProroga, "certificati.giorni_proroga", kGiorni),
    intero(Campo::CertificatoGiorniSospensione, "certificati.giorni_sospensione", kGiorni),
    intero(Campo::CronoDurataGg, "crono_righe.durata_gg", kGiorni),
    intero(Campo::CronoScartoGg, "crono_righe.scarto_gg", kGiorni),
    intero(Campo::CronoTempoUtileGg, "cronoprogrammi.tempo_utile_gg", kGiorniNonNegativi),
    intero(Campo::DetrazioneAnno, "detrazione.anno", kAnno),
    intero(Campo::DetrazioneRate, "detrazione.rate", kConteggio),
    intero(Campo::FerroDiametro, "ferri_voci.diametro", kMisuraPositiva),
    intero(Campo::GiornaleOperaiN, "giornale_giorni.operai_n", kConteggio),
    intero(Campo::PrezzarioAnno, "prezzari.anno", kAnno),
    intero(Campo::PreventivoValiditaGiorni, "preventivi.validita_giorni", kGiorni),
    quantita(Campo::ComponenteQuantita, "analisi_componenti.quantita"),
    quantita(Campo::EconomiaQty, "voci_economia.qty"),
    quantita(Campo::FerroNumero, "ferri_voci.numero", true),
    quantita(Campo::FerroDim1, "ferri_voci.dim1"),
    quantita(Campo::FerroDim2, "ferri_voci.dim2"),
    quantita(Campo::FerroDim3, "ferri_voci.dim3"),
    // A line of the measurements book is measured, never negative: a deduction is `negativo`.
    quantita(Campo::LibrettoParti, "libretto_misure.parti", true),
    quantita(Campo::LibrettoLung, "libretto_misure.lung", true),
    quantita(Campo::LibrettoLarg, "libretto_misure.larg", true),
    quantita(Campo::LibrettoHpeso, "libretto_misure.hpeso", true),
    quantita(Campo::LibrettoQuantita, "libretto_misure.quantita_diretta", true),
    quantita(Campo::PreventivoVoceQty, "preventivo_voci.qty"),
    quantita(Campo::SettimanaleG1, "liste_settimanali_righe.g1"),
    quantita(Campo::SettimanaleG2, "liste_settimanali_righe.g2"),
    quantita(Campo::SettimanaleG3, "liste_settimanali_righe.g3"),
    quantita(Campo::SettimanaleG4, "liste_settimanali_righe.g4"),
    quantita(Campo::SettimanaleG5, "liste_settimanali_righe.g5"),
    quantita(Campo::SettimanaleG6, "liste_settimanali_righe.g6"),
    quantita(Campo::SettimanaleG7, "liste_settimanali_righe.g7"),
    // A statement without its number has no place in its account: the record goes.
    RegolaCampo{Campo::SalNumero,
                "sal.numero",
                Regola::Intero,
                {},
                Archivio::RifiutaRecord,
                static_cast<double>(kNumeroSal.minimo),
                static_cast<double>(kNumeroSal.massimo)},
    // Its decimals depend on the bill (a lump-sum row keeps a percentage of its quantity): judged
    // with the statement's bill, over the whole archive.
    quantita(Campo::SalRigaEseguita, "sal_righe.qta_eseguita", true),
    RegolaCampo{Campo::PagamentoSalNumero,
                "pagamenti_emessi.sal_numero",
                Regola::Intero,
                {},
                Archivio::RifiutaRecord,
                static_cast<double>(kNumeroSal.minimo),
                static_cast<double>(kNumeroSal.massimo)},
    RegolaCampo{Campo::PagamentoRitenutaPct,
                "pagamenti_emessi.ritenuta_pct",
                Regola::Numero,
                {},
                Archivio::RifiutaRecord,
                0,
                100},
    importo_pagato(Campo::PagamentoLavori, "pagamenti_emessi.lavori"),
    importo_pagato(Campo::PagamentoRibasso, "pagamenti_emessi.ribasso"),
    importo_pagato(Campo::PagamentoMaturato, "pagamenti_emessi.maturato"),
    importo_pagato(Campo::PagamentoRitenute, "pagamenti_emessi.ritenute"),
    importo_pagato(Campo::PagamentoNetto, "pagamenti_emessi.netto"),
    importo_pagato(Campo::PagamentoPrecedente, "pagamenti_emessi.precedente"),
    importo_pagato(Campo::PagamentoAccontiPrecedenti, "pagamenti_emessi.acconti_precedenti"),
    importo_pagato(Campo::PagamentoAnticipazione, "pagamenti_emessi.anticipazione"),
    importo_pagato(Campo::PagamentoRecupero, "pagamenti_emessi.recupero"),
    importo_pagato(Campo::PagamentoRecuperato, "pagamenti_emessi.recuperato"),
    importo_pagato(Campo::PagamentoResiduo, "pagamenti_emessi.residuo"),
    importo_pagato(Campo::PagamentoAcconto, "pagamenti_emessi.acconto"),
    regola_testo(Campo::AllegatoNome, "allegati.nome", kLunghezzaNome, "nome dell’allegato"),
    regola_testo(Campo::AnalisiNome, "analisi.nome", kLunghezzaNome, "nome dell’analisi"),
    regola_testo(Campo::AttoOggetto, "dl_atti.oggetto", kLunghezzaDescrizione, "oggetto dell’atto"),
    regola_testo(Campo::ComponenteDescrizione, "analisi_componenti.descrizione",
                 kLunghezzaDescrizione, "descrizione del componente"),
    regola_testo(Campo::ComputoTitolo, "computi.titolo", kLunghezzaNome, "titolo del computo"),
    regola_testo(Campo::EconomiaTitolo, "liste_economia.titolo", kLunghezzaNome,
                 "titolo della lista in economia"),
    regola_testo(Campo::EconomiaVoceDescrizione, "voci_economia.descrizione", kLunghezzaDescrizione,
                 "descrizione della voce in economia"),
    regola_testo(Campo::FatturaDescrizione, "fatture.descrizione", kLunghezzaDescrizione,
                 "descrizione della fattura"),
    regola_testo(Campo::FerriTitolo, "ferri_liste.titolo", kLunghezzaNome, "titolo della distinta"),
    regola_testo(Campo::FerroDescrizione, "ferri_voci.descrizione", kLunghezzaDescrizione,
                 "descrizione del ferro"),
    regola_testo(Campo::MisuraDescrizione, "misure.descrizione", kLunghezzaDescrizione,
                 "descrizione della misura"),
    regola_testo(Campo::ProfiloImportNome, "import_profiles.nome", kLunghezzaNome,
                 "nome del profilo di importazione"),
    regola_testo(Campo::ProgettoNome, "projects.name", kLunghezzaNome, "nome del progetto"),
    regola_testo(Campo::ProgettoOggetto, "projects.oggetto", kLunghezzaDescrizione,
                 "oggetto del progetto"),
    regola_testo(Campo::QeSommaDescrizione, "qe_somme.descrizione", kLunghezzaDescrizione,
                 "descrizione della somma"),
    regola_testo(Campo::RelazioneTitolo, "relazioni.titolo", kLunghezzaNome,
                 "titolo della relazione"),
    regola_testo(Campo::RigaDescrizione, "righe_computo.descrizione", kLunghezzaDescrizione,
                 "descrizione della riga"),
    regola_testo(Campo::VocePrezzoDescrizione, "voci_prezzo.descrizione", kLunghezzaDescrizione,
                 "descrizione della voce"),
    regola_testo(Campo::PreventivoOggetto, "preventivi.oggetto", kLunghezzaDescrizione,
                 "oggetto del preventivo"),
    regola_testo(Campo::PreventivoVoceDescrizione, "preventivo_voci.descrizione",
                 kLunghezzaDescrizione, "descrizione della voce del preventivo"),
    regola_testo(Campo::RipartoTitolo, "riparti.titolo", kLunghezzaNome, "titolo del riparto"),
    regola_testo(Campo::RubricaEtichetta, "rubrica_anagrafiche.label", kLunghezzaNome,
                 "nome nella rubrica"),
    regola_testo(Campo::SchedaElemento, "manutenzione_schede.elemento", kLunghezzaNome,
                 "elemento della scheda"),
    regola_testo(Campo::SchedaDescrizione, "manutenzione_schede.descrizione", kLunghezzaDescrizione,
                 "descrizione della scheda"),
    regola_testo(Campo::UnitaNome, "condominio_unita.nome", kLunghezzaNome, "nome dell’unità"),
};

// Runs at compile time and requires row i to belong to the field whose enum value is i. Without it
// a row put in the wrong place would silently give one field another field's rule.
constexpr bool in_ordine() {
    for (std::size_t i = 0; i < kRegole.size(); ++i)
        if (static_cast<std::size_t>(kRegole[i].campo) != i) return false;
    return true;
}
static_assert(in_ordine(), "the table follows the order of Campo");
// `in_ordine` walks just the rows that exist, so rows missing at the tail would pass it; this
// count catches them. It relies on `UnitaNome` being the last enumerator: a field added after it
// must take its place here too.
static_assert(kRegole.size() == static_cast<std::size_t>(Campo::UnitaNome) + 1);

// The message is built in Italian whatever language the interface shows.
AppError rifiuto(std::string_view chiave, std::initializer_list<std::string> argomenti) {
    return AppError::other(translate_fmt(Lingua::It, chiave, argomenti));
}

// Parsing comes first because the year is known only afterwards, and the two failures have
// different refusals: a text that is no date, and a real date such as 1899-12-31 that lies outside
// the years allowed.
Status controlla_data(std::string_view testo) {
    const std::optional<IsoDate> d = parse_iso_date(testo);
    if (!d) return fail(rifiuto_data_non_valida(testo));
    if (d->year < kAnnoMinimo || d->year > kAnnoMassimo)
        return fail(rifiuto(
            "com.dataFuoriIntervallo",
            {cita(testo), std::to_string(kAnnoMinimo) + "–" + std::to_string(kAnnoMassimo)}));
    return {};
}

// A whole bound of a range as the user writes it: the minus sign "−", and the thousands grouped
// with "." from five digits on ("−1.000.000", "36.525", "2100").
std::string testo_intero(std::int64_t n) {
    // Negating the smallest 64-bit integer directly would overflow. Adding 1 first keeps the
    // negation in range, and the 1 is given back in unsigned arithmetic: for −5, −(−4) is 4, plus
    // 1 is 5.
    const std::uint64_t assoluto =
        n < 0 ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
    std::string cifre = std::to_string(assoluto);
    // Works from the right so that an inserted dot does not shift the positions still to come:
    // "1000000" becomes "1000.000" at position 4, then "1.000.000" at position 1. Four digits are
    // left alone, so a year reads "2100".
    if (cifre.size() > 4)
        for (std::size_t at = cifre.size(); at > 3; at -= 3) cifre.insert(at - 3, ".");
    return n < 0 ? "\u2212" + cifre : cifre;
}

// A bound of a range as a refusal writes it: the limit of a stored number as "10¹⁵", a whole
// bound as the user writes it, any other as its shortest writing.
std::string testo_limite(double limite) {
    // Exact comparison of doubles is enough, because the rules store this very constant and no
    // arithmetic touches it on the way.
    if (limite == kLimiteNumeroCampo) return "10¹⁵";
    if (limite == -kLimiteNumeroCampo) return "\u221210¹⁵";
    // The size test keeps the cast within 64 bits; converting a larger double or an infinity to an
    // integer is undefined behaviour.
    if (limite == std::trunc(limite) && std::fabs(limite) < kLimiteNumeroCampo)
        return testo_intero(static_cast<std::int64_t>(limite));
    char testo[32];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
    // error code is not consulted. `to_chars` writes no terminating zero, hence the string built
    // from two pointers.
    const auto fine = std::to_chars(testo, testo + sizeof testo, limite).ptr;
    return std::string(testo, fine);
}

// A range symmetric about zero up to the limit is written once as "±10¹⁵"; others show both
// bounds, such as "0–100", or "0–10¹⁵" for a quantity that cannot be negative.
std::string testo_intervallo(const RegolaCampo& r) {
    if (r.minimo == -kLimiteNumeroCampo && r.massimo == kLimiteNumeroCampo) return "±10¹⁵";
    return testo_limite(r.minimo) + "–" + testo_limite(r.massimo);
}

// The range of a number field (`Numero`, `Intero`); `testo` is the number as it was written.
Status controlla_intervallo(const RegolaCampo& r, double n, const std::string& testo) {
    // Both bounds are included. The test asks for being inside rather than outside, so a NaN,
    // which fails every comparison, is refused.
    if (n >= r.minimo && n <= r.massimo) return {};
    return fail(rifiuto("com.numeroFuoriIntervallo", {cita(testo), testo_intervallo(r)}));
}

// The shortest writing of `n`, as the number was typed ("-1", "100.5", "1e+16").
std::string testo_numero(double n) {
    // Whole numbers come out without a fraction ("100"), unlike `append_json_number`, which keeps
    // ".0".
    char testo[32];
    const auto fine = std::to_chars(testo, testo + sizeof testo, n).ptr;
    return std::string(testo, fine);
}

// A field's refusal says what the page's field does ("il campo torna al valore precedente");
// an archive's report says what became of the field instead, so the refusal goes without it.
std::string senza_esito_del_campo(std::string perche) {
    // The same words appear in messages either after a colon or as a sentence of their own, and
    // are cut just at the end of the text. They must match the Italian messages exactly: reword
    // one there and its ending stays in the archive's report.
    for (std::string_view esito :
         {": il campo torna al valore precedente", ". Il campo torna al valore precedente"})
        if (perche.ends_with(esito)) {
            perche.resize(perche.size() - esito.size());
            break;
        }
    return perche;
}

// Judges the rules whose value is a text. A numeric rule must not come here: its list is empty, so
// every text would fall through to the refusal at the end.
Status controlla_valore(const RegolaCampo& r, std::string_view testo) {
    if (r.regola == Regola::Testo) {
        const auto caratteri =
            static_cast<std::int64_t>(std::count_if(testo.begin(), testo.end(), [](char c) {
                // Counts UTF-8 characters by skipping continuation bytes, those of the form
                // 10xxxxxx: "perché" is 7 bytes but 6 characters. A combining accent stored
                // separately counts as one more.
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }));
        // A text of exactly the maximum length passes.
        if (static_cast<double>(caratteri) <= r.massimo) return {};
        return fail(
            rifiuto("com.testoTroppoLungo",
                    {std::string(r.etichetta), testo_intero(static_cast<std::int64_t>(r.massimo)),
                     testo_intero(caratteri)}));
    }
    // Blanks are not excused here even for `DataOVuota`; callers that accept an empty field must
    // return before this call.
    if (r.regola == Regola::Data || r.regola == Regola::DataOVuota) return controlla_data(testo);
    if (r.regola == Regola::MeseOVuoto) {
        TRY(controlla_mese(std::string(testo)));
        return {};
    }
    for (std::string_view v : r.valori)
        if (v == testo) return {};
    return fail(rifiuto("com.valoreNonAmmesso", {cita(testo)}));
}

}  // namespace

std::span<const RegolaCampo> regole_campi() {
    return kRegole;
}

// There is no range check: the two assertions under the table are what make the index valid. The
// reference points into static storage and stays valid for the whole run.
const RegolaCampo& regola_di(Campo campo) {
    return kRegole[static_cast<std::size_t>(campo)];
}

// Matches "table.column" without building the joined string. The size test must come first: it
// puts the dot's index in range and leaves no room between the parts, so "sal" and "data" match
// "sal.data" (3 + 1 + 4 = 8). Null means that the column has no rule.
const RegolaCampo* regola_colonna(std::string_view tabella, std::string_view colonna) {
    for (const RegolaCampo& r : kRegole) {
        const std::string_view nome = r.nome;
        if (nome.size() == tabella.size() + 1 + colonna.size() && nome.starts_with(tabella) &&
            nome[tabella.size()] == '.' && nome.ends_with(colonna))
            return &r;
    }
    return nullptr;
}

// No value returned means either that the value is acceptable or that it is not judged here, as
// with null or a wrong type. The function does not read `r.archivio`: what happens to the field or
// its record after a refusal is left to the caller.
std::optional<std::string> rifiuto_da_archivio(const RegolaCampo& r, const Json& valore) {
    if (r.regola == Regola::Numero || r.regola == Regola::Intero) {
        if (!valore.is_number()) return std::nullopt;  // null, or the column's wrong type
        const double n = valore.get<double>();
        // An integer is quoted from its JSON form, because a double cannot hold every integer
        // beyond 2^53 and the refusal would show other digits than those stored.
        const std::string testo = valore.is_number_float() ? testo_numero(n) : valore.dump();
        if (Status ok = controlla_intervallo(r, n, testo); !ok)
            return senza_esito_del_campo(std::move(ok).error().cause);
        // Uses the tolerant `decimali_entro`, not the strict count applied to typed values: a
        // stored sum such as 0.30000000000000004 still passes as two decimals.
        if (r.decimali_in_archivio && r.decimali != kDecimaliLiberi &&
            !decimali_entro(n, r.decimali))
            return rifiuto_decimali_da_archivio(n, r.decimali);
        return std::nullopt;
    }
    // The texts an archive brings back are kept as they were stored.
    if (r.regola == Regola::Testo || !valore.is_string()) return std::nullopt;
    // `get_ref` throws on another type, so the string test above has to stay ahead of it.
    const std::string& testo = valore.get_ref<const std::string&>();
    const bool vuota_ammessa = r.regola == Regola::DataOVuota || r.regola == Regola::SceltaOVuota ||
                               r.regola == Regola::MeseOVuoto;
    // Trimming serves just to recognise a blank; a text with other content is judged with its
    // surrounding spaces.
    if (vuota_ammessa && trim_white_space(testo).empty()) return std::nullopt;
    if (Status ok = controlla_valore(r, testo); !ok)
        return senza_esito_del_campo(std::move(ok).error().cause);
    return std::nullopt;
}

// A blank in a field that may be empty comes back as no value, so "" and "  " end up the same as a
// missing one. Under the other rules a missing value is judged as an empty text: a choice refuses
// it, while a text field accepts it and returns it still missing.
Result<std::optional<std::string>> controlla_campo(Campo campo, std::optional<std::string> valore) {
    const RegolaCampo& r = regola_di(campo);
    const bool vuota_ammessa = r.regola == Regola::DataOVuota || r.regola == Regola::SceltaOVuota ||
                               r.regola == Regola::MeseOVuoto;
    if (vuota_ammessa && (!valore || trim_white_space(*valore).empty()))
        return std::optional<std::string>();
    TRY(controlla_valore(r, valore ? std::string_view(*valore) : std::string_view()));
    return valore;
}

// Has no way to answer "no value", so a blank is judged like any other text, even when the rule
// allows an empty field; such fields need the optional overload.
Result<std::string> controlla_campo(Campo campo, std::string valore) {
    TRY(controlla_valore(regola_di(campo), valore));
    return valore;
}

Result<double> controlla_campo(Campo campo, double valore) {
    const RegolaCampo& r = regola_di(campo);
    // The range goes first because it also stops NaN and infinities, which `controlla_decimali`
    // lets through.
    TRY(controlla_intervallo(r, valore, testo_numero(valore)));
    if (r.decimali != kDecimaliLiberi) TRY(controlla_decimali(valore, r.decimali));
    return valore;
}

// A missing number passes under any rule. Dereferencing selects the overload for a plain double,
// so this does not call itself.
Result<std::optional<double>> controlla_campo(Campo campo, std::optional<double> valore) {
    if (!valore) return valore;
    return std::optional<double>(TRY(controlla_campo(campo, *valore)));
}

// Meant for rules with whole bounds, such as those made by `intero`; a fractional bound would be
// cut towards zero.
Intervallo intervallo_di(Campo campo) {
    const RegolaCampo& r = regola_di(campo);
    return {static_cast<std::int64_t>(r.minimo), static_cast<std::int64_t>(r.massimo)};
}

// `value` must already be known to be a number, since `get<double>` throws on a string or null.
// The limit itself is accepted, on both sides of zero.
Status controlla_numero(const Json& value) {
    const double n = value.get<double>();
    if (std::fabs(n) <= kLimiteNumeroCampo) return {};
    std::string testo;
    // A float is written as the program writes its JSON; an integer keeps all its digits through
    // `dump`, which the conversion to double might have rounded.
    if (value.is_number_float())
        append_json_number(testo, n);
    else
        testo = value.dump();
    return fail(rifiuto("com.numeroFuoriIntervallo", {cita(testo), "±10¹⁵"}));
}

Status controlla_decimali_quantita(double quantita) {
    return controlla_decimali(quantita, kDecimaliQuantita);
}

Status controlla_decimali(double valore, std::uint32_t massimi) {
    if (!std::isfinite(valore)) return {};  // the bound of a number refuses it
    // The shortest decimal writing that reads back as the number, never in exponent form: the
    // decimals typed, and the text the refusal quotes.
    char buf[400];
    // Fixed notation can need over 300 characters, 309 digits for the largest double and some 325
    // places for the smallest, which is why the buffer is far bigger than the one for shortest
    // forms.
    const auto [fine, esito] =
        std::to_chars(buf, buf + sizeof buf, valore, std::chars_format::fixed);
    if (esito != std::errc()) return {};
    const std::string_view testo(buf, static_cast<std::size_t>(fine - buf));
    // In "12.345" the point is at index 2 of 6 characters, so 6 − 2 − 1 gives 3 decimals; without
    // a point there are none. The count is strict: 0.1 + 0.2 reads 0.30000000000000004 and has 17.
    const std::size_t punto = testo.find('.');
    const std::size_t cifre = punto == std::string_view::npos ? 0 : testo.size() - punto - 1;
    if (cifre <= massimi) return {};
    return fail(rifiuto("com.numeroDecimali", {cita(testo), std::to_string(massimi)}));
}

// The tolerant counterpart of `controlla_decimali`, for numbers that may come from arithmetic. It
// scales by 10^`massimi` and asks whether the result is whole: with two decimals 10.05 gives about
// 1005 and passes, 10.055 gives about 1005.5 and does not.
bool decimali_entro(double valore, std::uint32_t massimi) {
    // 10^massimi is exact up to 10^22; beyond 17 digits a double has no decimal left to count.
    if (!std::isfinite(valore) || massimi > 17) return true;
    const double scalato = valore * std::pow(10.0, static_cast<double>(massimi));
    // With at most 17 decimals asked for, only a number far too large to have a fraction can
    // overflow here, so there is nothing to refuse.
    if (!std::isfinite(scalato)) return true;
    // A few units in the last place of the scaled figure are the residue of a floating sum or
    // product, never a decimal typed.
    return std::fabs(scalato - std::nearbyint(scalato)) <=
           std::fabs(scalato) * 8 * std::numeric_limits<double>::epsilon();
}

// Builds the text of a refusal already decided by the caller and returns one in every case. The
// strict check is tried first because it quotes the number without an exponent; the second message
// serves when that check finds nothing to refuse.
std::string rifiuto_decimali_da_archivio(double valore, std::uint32_t massimi) {
    if (Status ok = controlla_decimali(valore, massimi); !ok)
        return senza_esito_del_campo(std::move(ok).error().cause);
    return senza_esito_del_campo(
        rifiuto("com.numeroDecimali", {cita(testo_numero(valore)), std::to_string(massimi)}).cause);
}

// Compares as 64-bit integers, so it stays exact where the double bounds of a rule might round.
// The refusal groups the thousands of the bounds but quotes the number itself plainly: "40000"
// against "0–36.525".
Status controlla_intero(const Json& value, Intervallo intervallo) {
    // The reader has taken only integers within signed 64 bits.
    const std::int64_t n = value.get<std::int64_t>();
    if (n >= intervallo.minimo && n <= intervallo.massimo) return {};
    return fail(rifiuto("com.numeroFuoriIntervallo",
                        {cita(std::to_string(n)), testo_intero(intervallo.minimo) + "–" +
                                                      testo_intero(intervallo.massimo)}));
}

namespace {

std::string testo_del_valore(double n) {
    std::string testo;
    append_json_number(testo, n);
    return testo;
}

}  // namespace

// This and the next two functions build the error without comparing anything: the caller has
// already found the figure to be past its limit.
AppError rifiuto_quantita_oltre_limite(double quantita) {
    return rifiuto("comp.misura.oltreLimite", {testo_del_valore(quantita)});
}

AppError rifiuto_analisi_oltre_limite(std::string_view analisi, double prezzo) {
    return rifiuto("com.analisiOltreLimite", {cita(analisi), testo_del_valore(prezzo)});
}

AppError rifiuto_componente_oltre_limite(std::string_view componente, double valore) {
    return rifiuto("com.componenteOltreLimite", {cita(componente), testo_del_valore(valore)});
}

// Refuses a link to a record that belongs to a project other than `progetto`. Each query returns
// the owning project in its first column and takes the id as a bound parameter, which a new kind
// of link must do as well.
Status controlla_collegamento(sqlite3* conn, std::string_view progetto, Collegamento tipo,
                              std::string_view id) {
    std::string_view sql;
    switch (tipo) {
        case Collegamento::Computo:
            sql = "SELECT project_id FROM computi WHERE id=?1";
            break;
        case Collegamento::RigaComputo:
            // A row of a computo does not carry its project, so the join reaches it through the
            // computo. If that computo does not exist, the query returns nothing, just as for an
            // unknown id.
            sql =
                "SELECT c.project_id FROM righe_computo r JOIN computi c ON c.id = r.computo_id "
                "WHERE r.id=?1";
            break;
        case Collegamento::UnitaCondominio:
            sql = "SELECT project_id FROM condominio_unita WHERE id=?1";
            break;
    }
    // `TRY` passes a database error on to the caller, so a failed query is not mistaken for an id
    // without a record.
    const std::vector<std::string> progetti = TRY(
        db::query_all(conn, sql, {id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    if (!progetti.empty() && progetti.front() != progetto)
        return fail(rifiuto("com.altroProgetto", {cita(id)}));
    // An id that finds no record also ends here and is accepted: this check concerns ownership,
    // not existence.
    return {};
}
