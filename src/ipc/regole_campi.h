// The rule of every field a command stores that is more than its JSON type: dates, choices,
// months, the ranges and decimals of numbers (percentages, days, counts, years, quantities),
// links to another record and the bound of numbers. One table names the fields and their rule;
// the commands check each field through it before they write anything, and what a project
// backup or a safety copy brings back is checked through the same table.
//
// Owns: `Campo` and the table (`regole_campi`), `controlla_campo`, `intervallo_di`,
// `controlla_numero`, `controlla_collegamento`, `kLimiteNumeroCampo`, and the refusals made here.
// Guarantees: (0) a name or a description holds at most its field's characters; (1) a date field
// holds a calendar day "YYYY-MM-DD" of a year from 1900 to 2100, or null where the field may be
// empty (a blank text there is null); (2) a choice field holds one of its values, exactly, and a
// month field a month "YYYY-MM" of those years; (3) a number field holds a number within its range
// and, as typed, with at most its decimals; any number is at most 10^15 in absolute value, the
// bound every number read from a file has and the one a safety copy's restore applies, so a stored
// number never makes a copy unrestorable; (4) each refusal is an `AppError` of kind Other whose
// text `rifiuto_noto` recognises, quoting the refused value as refusals quote (`cita`); (5) nothing
// is written: the callers check before they change anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "core/json.h"
#include "db/sqlite.h"

// The limit of a number a command stores: 10^15 in absolute value.
inline constexpr double kLimiteNumeroCampo = 1e15;

// Whether `n` is beyond the limit of a stored number (a value that is not finite is).
inline bool oltre_limite(double n) {
    return !(n <= kLimiteNumeroCampo && n >= -kLimiteNumeroCampo);
}

// The range of a whole number a command takes, by what it counts. Any other whole number keeps
// within the limit of a stored number.
struct Intervallo {
    std::int64_t minimo;
    std::int64_t massimo;
};
// Days (a duration, a time for completion, a delay, a shift): up to a century either way (what
// computes with a span takes a negative one as none).
inline constexpr Intervallo kGiorni{-36'525, 36'525};
// Days that cannot be negative (a time for completion): from none to a century.
inline constexpr Intervallo kGiorniNonNegativi{0, 36'525};
// A count of things (workers, instalments), or a size in millimetres: up to a million either way
// (stored as given; what computes with a count takes a negative one as none).
inline constexpr Intervallo kConteggio{-1'000'000, 1'000'000};
// A year, as dates have it.
inline constexpr Intervallo kAnno{1900, 2100};
// A size or a number of pieces that cannot be negative (a rebar's diameter in millimetres).
inline constexpr Intervallo kMisuraPositiva{0, 1'000'000};
// The number of a statement: from 1, within the limit of a stored number.
inline constexpr Intervallo kNumeroSal{1, 1'000'000'000'000'000};

enum class Campo {
    // Dates.
    AttoData,
    AttoSinDenuncia,
    AttoRisTermine,
    AttoProDetermina,
    CertificatoData,
    CertificatoDataConsegna,
    CertificatoDataUltimazione,
    CertificatoTermineResidue,
    CronoConsegna,
    CronoInizioData,
    EconomiaData,
    FatturaData,
    FatturaDataVisto,
    GiornaleData,
    LibrettoData,
    PrezzarioValidoFino,
    PreventivoData,
    ProgettoAvvioProcedura,
    RevisioneAvvio,
    SalData,
    SettimanaleDataInizio,
    SubappaltoDataInizio,
    SubappaltoDataTrasmissione,
    // Choices.
    AttoTipo,
    CertificatoTipo,
    CronoGenere,
    CronoInizioTipo,
    CronoScala,
    ProgettoMetodologia,
    ProgettoProfilo,
    ProgettoStatus,
    // A month "YYYY-MM".
    ProgettoMeseAggiudicazione,
    // Percentages of an amount, 0–100.
    AnalisiSpeseGeneraliPct,
    AnalisiUtilePct,
    DetrazioneAliquota,
    FatturaIva,
    PreventivoIva,
    PreventivoScontoPct,
    ProgettoAnticipazionePct,
    ProgettoEconomiaSpeseGeneraliPct,
    ProgettoEconomiaUtilePct,
    ProgettoIvaDefault,
    ProgettoRitenutaPct,
    ProgettoRibassoPct,
    QeSommaIvaPct,
    RigaIncidenzaMdo,
    RigaIva,
    RigaQuotaRifiuti,
    SubappaltoQuotaPct,
    VocePrezzoIncidenzaMdo,
    // Whole numbers: days, counts, sizes and years.
    AttoProGiorniChiesti,
    AttoProGiorniConcessi,
    CertificatoGiorniContratto,
    CertificatoGiorniProroga,
    CertificatoGiorniSospensione,
    CronoDurataGg,
    CronoScartoGg,
    CronoTempoUtileGg,
    DetrazioneAnno,
    DetrazioneRate,
    FerroDiametro,
    GiornaleOperaiN,
    PrezzarioAnno,
    PreventivoValiditaGiorni,
    // Quantities typed by the user: three decimals (a number of bars cannot be negative).
    ComponenteQuantita,
    EconomiaQty,
    FerroNumero,
    FerroDim1,
    FerroDim2,
    FerroDim3,
    LibrettoParti,
    LibrettoLung,
    LibrettoLarg,
    LibrettoHpeso,
    LibrettoQuantita,
    PreventivoVoceQty,
    SettimanaleG1,
    SettimanaleG2,
    SettimanaleG3,
    SettimanaleG4,
    SettimanaleG5,
    SettimanaleG6,
    SettimanaleG7,
    // What the commands work out and only an archive brings back as it stands: a statement's
    // number and executed quantity, and the figures of the ledger of payments (amounts in cents,
    // as their certificate printed them).
    SalNumero,
    SalRigaEseguita,
    PagamentoSalNumero,
    PagamentoRitenutaPct,
    PagamentoLavori,
    PagamentoRibasso,
    PagamentoMaturato,
    PagamentoRitenute,
    PagamentoNetto,
    PagamentoPrecedente,
    PagamentoAccontiPrecedenti,
    PagamentoAnticipazione,
    PagamentoRecupero,
    PagamentoRecuperato,
    PagamentoResiduo,
    PagamentoAcconto,
    // Names and descriptions: at most so many characters.
    AllegatoNome,
    AnalisiNome,
    AttoOggetto,
    ComponenteDescrizione,
    ComputoTitolo,
    EconomiaTitolo,
    EconomiaVoceDescrizione,
    FatturaDescrizione,
    FerriTitolo,
    FerroDescrizione,
    MisuraDescrizione,
    ProfiloImportNome,
    ProgettoNome,
    ProgettoOggetto,
    QeSommaDescrizione,
    RelazioneTitolo,
    RigaDescrizione,
    VocePrezzoDescrizione,
    PreventivoOggetto,
    PreventivoVoceDescrizione,
    RipartoTitolo,
    RubricaEtichetta,
    SchedaElemento,
    SchedaDescrizione,
    UnitaNome,
};

enum class Regola {
    Data,          // a calendar day, required
    DataOVuota,    // a calendar day, or null
    Scelta,        // one of `valori`, required
    SceltaOVuota,  // one of `valori`, or null
    MeseOVuoto,    // a month "YYYY-MM" of a year dates may have, or null
    Numero,        // a number from `minimo` to `massimo` with at most `decimali` decimals
    Intero,        // a whole number from `minimo` to `massimo`
    Testo,         // a text of at most `massimo` characters, named `etichetta` in its refusal
};

// The bounds of a text a command stores: a name or a title, and a description (a price item's,
// whose regional lists run to a few thousand characters, with room to spare).
inline constexpr std::size_t kLunghezzaNome = 200;
inline constexpr std::size_t kLunghezzaDescrizione = 20'000;

// Any number of decimals.
inline constexpr std::uint32_t kDecimaliLiberi = 0xFFFFFFFF;

// What becomes of a record that an archive (a project backup, a safety copy) brings back with a
// value its field's rule refuses: the field is left empty (null, or the column's default), or,
// where the record means nothing without it (the kind of an act, the day of a diary page), the
// record is refused.
enum class Archivio { Svuota, RifiutaRecord };

struct RegolaCampo {
    Campo campo;
    std::string_view nome;  // "table.column", as the field is stored
    Regola regola;
    std::span<const std::string_view> valori;  // the choices; empty for a date
    Archivio archivio = Archivio::Svuota;
    // The range and the decimals of a number (`Numero`, `Intero`).
    double minimo = 0;
    double massimo = 0;
    std::uint32_t decimali = kDecimaliLiberi;
    // The field as its refusal names it (`Testo`): "nome del progetto".
    std::string_view etichetta = {};
    // An archive holds the number to `decimali` too (`decimali_entro`): a figure only ever typed
    // (the tender discount) or only ever kept rounded (an amount of the ledger of payments).
    bool decimali_in_archivio = false;
};

// The whole table, one entry per `Campo`, in the order of the enumeration.
std::span<const RegolaCampo> regole_campi();
const RegolaCampo& regola_di(Campo campo);

// The rule of the column `colonna` of `tabella`, none when it has none.
const RegolaCampo* regola_colonna(std::string_view tabella, std::string_view colonna);

// Why `valore`, read from an archive for a field with rule `r`, is not kept: none when it passes
// (a string, or a number, the rule accepts; null, or a blank text in a field that may be empty,
// and a value of the column's wrong type, which are the columns' own business); otherwise the
// refusal's text, as the command would word it. Of a number only the range is looked at, and its
// decimals where the rule says so (`decimali_in_archivio`): a figure the program worked out (a
// quantity summed, converted or imported) may carry more decimals than a user types, and it is
// kept.
std::optional<std::string> rifiuto_da_archivio(const RegolaCampo& r, const Json& valore);

// Whether `valore` has at most `massimi` decimals, its binary residue aside: a figure stored by
// an older version as a floating sum (15.869999999999997 for 15.87, 0.30000000000000004 for
// 0.3) counts as the decimal it stands for, while 1.000001 has six decimals. A value that is not
// finite has none to count.
bool decimali_entro(double valore, std::uint32_t massimi);

// The refusal of a number with more than `massimi` decimals, as an archive's report words it
// (the text of "com.numeroDecimali" without what the page's field does).
std::string rifiuto_decimali_da_archivio(double valore, std::uint32_t massimi);

// The value to store for the number field `campo` (`Regola::Numero`): `valore` when it lies
// within the field's range and has at most its decimals; otherwise the refusal "«N» è fuori
// dall’intervallo ammesso (MIN–MAX)…" (key "com.numeroFuoriIntervallo") or "«N» ha più di D
// decimali…" (key "com.numeroDecimali"), as the page's field refuses it.
Result<double> controlla_campo(Campo campo, double valore);
Result<std::optional<double>> controlla_campo(Campo campo, std::optional<double> valore);

// The range of the whole-number field `campo` (`Regola::Intero`), for the argument readers
// (`field_i64`, `arg_i64`), which refuse a number outside it with "com.numeroFuoriIntervallo".
Intervallo intervallo_di(Campo campo);

// The value to store for `campo`: `valore` when it satisfies the field's rule (a blank text in a
// field that may be empty becomes null), the field's refusal otherwise. A text longer than its
// field's bound (`Regola::Testo`, counted in characters) is refused naming the field: "nome del
// progetto: al più 200 caratteri, questo testo ne ha 201" (key "com.testoTroppoLungo"); an
// archive keeps the texts it brings back as they are (`rifiuto_da_archivio` passes them).
Result<std::optional<std::string>> controlla_campo(Campo campo, std::optional<std::string> valore);
// The same for a value that must be given, even in a field that may be empty: a blank text is
// refused.
Result<std::string> controlla_campo(Campo campo, std::string valore);

// `value` (a JSON number) when it is at most `kLimiteNumeroCampo` in absolute value; the
// refusal "«TEXT» è fuori dall’intervallo ammesso (±10¹⁵)…" (key "com.numeroFuoriIntervallo")
// otherwise.
Status controlla_numero(const Json& value);

// Nothing when `valore` has at most `massimi` decimals in its shortest exact writing; otherwise
// the field's refusal "«TEXT» ha più di N decimali, quanti ne tiene una quantità…" (key
// "com.numeroDecimali"), the one the number fields of the page give.
Status controlla_decimali(double valore, std::uint32_t massimi);
// `controlla_decimali` at `kDecimaliQuantita`.
Status controlla_decimali_quantita(double quantita);

// `value` (a JSON whole number) when it lies within `intervallo`; the refusal "«N» è fuori
// dall’intervallo ammesso (MIN–MAX)…" (key "com.numeroFuoriIntervallo") otherwise.
Status controlla_intero(const Json& value, Intervallo intervallo);

// The refusal of an analysis whose price would pass the limit: "il prezzo dell’analisi «NOME»
// sarebbe PREZZO…" (key "com.analisiOltreLimite"), when its own figures (a percentage, an older
// component) make it.
AppError rifiuto_analisi_oltre_limite(std::string_view analisi, double prezzo);
// The refusal of a component that would take its analysis's price (or its own amount, quantity
// by price) past the limit (key "com.componenteOltreLimite"), naming the component.
AppError rifiuto_componente_oltre_limite(std::string_view componente, double valore);

// The refusal of a measurement line, or of a row's quantity, whose computed quantity exceeds the
// limit ("comp.misura.oltreLimite").
AppError rifiuto_quantita_oltre_limite(double quantita);

// The record a link may point to, told by its table.
enum class Collegamento { Computo, RigaComputo, UnitaCondominio };

// Refuses a link from a record of `progetto` to the record `id` of another project ("«ID»
// appartiene a un altro progetto", key "com.altroProgetto"); a record that does not exist is
// left to the caller (and to the foreign keys).
Status controlla_collegamento(sqlite3* conn, std::string_view progetto, Collegamento tipo,
                              std::string_view id);
