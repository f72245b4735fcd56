// The measurements book of the works: the lines the works director measures on site, dated and
// in the order they are written, from which every statement takes its quantities.
//
// Owns: `LibrettoMisura`, `quantita_libretto`, the page size of the book, `libro_del_computo`,
// `load_misure_libro`, `per_misura_libro`, `data_contabile`, `SalDelLibro`, `sal_del_libro`,
// `sal_della_misura` and `quantita_libretto_sal`. Guarantees: (1) a line's quantity is the
// estimate's own formula (`calc_quantita_misura`) of its factors, or the quantity typed, negated
// for a deduction; sums are exact decimal sums
// (`somma_quantita`), so the printed partials add up to the printed totals; (2) a book belongs
// to the contract bill: a variant goes on with it, and a line of a contract row counts for the
// variant's row copied from it (`origine_id`, at any depth); (3) the readers only read, on the
// caller's connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/app_error.h"
#include "importi/importi.h"

// One line of the book (`libretto_misure`).
struct LibrettoMisura {
    std::string id;
    std::string riga_id;
    std::string data;  // ISO day the measurement was taken
    std::optional<std::string> descrizione;
    std::optional<double> parti;
    std::optional<double> lung;
    std::optional<double> larg;
    std::optional<double> hpeso;
    std::optional<double> quantita_diretta;  // typed instead of the factors
    bool negativo = false;
    std::optional<std::string> assistente;  // the contractor's technician who assisted
    std::int64_t numero = 0;                // order of entry in the book, from 1
    std::int64_t pagina = 1;
    std::string created_at;
};

// Lines on one page of the book: a page is full once this many lines were written on it (a line
// deleted since leaves its place empty, as on paper).
inline constexpr std::int64_t kRighePerPaginaLibretto = 20;

// The signed quantity of a line: the estimate's formula of its factors when it has any, else
// the quantity typed (0 without one), negated when `negativo`.
double quantita_libretto(const LibrettoMisura& m);

// The bill whose book holds the lines of `computo_id`: the contract bill at the head of its
// chain of variants (itself when it varies nothing).
Result<std::string> libro_del_computo(sqlite3* conn, std::string_view computo_id);

// Every line of the book of `libro` (a contract bill, see `libro_del_computo`), of its rows and
// of the rows of every variant made from it, in the order they were written.
Result<std::vector<LibrettoMisura>> load_misure_libro(sqlite3* conn, std::string_view libro);

// The same lines one at a time, in the same order, each handed to `fai` (which may take its
// fields) as it is read: a book of 100,000 lines is never held twice. The first failure, of the
// reading or of `fai`, ends it.
Status per_misura_libro(sqlite3* conn, std::string_view libro,
                        const std::function<Status(LibrettoMisura&)>& fai);

// The line `id`; NotFound "riga del libretto <id>" when there is none.
Result<LibrettoMisura> load_libretto_misura(sqlite3* conn, std::string_view id);

// The day a statement accounts up to: its date, else the day it was made (a statement without a
// date takes what was measured by then).
std::string data_contabile(const std::optional<std::string>& data, std::string_view created_at);

// A statement as the book sees it: the lines dated up to `data` that no earlier one took.
struct SalDelLibro {
    std::string id;
    std::string computo_id;
    std::int64_t numero = 0;
    std::string data;  // `data_contabile`
};

// The statements that may book the lines of rows of `computo_id`: its own and those of every
// variant made from it, and, for a contract bill, every statement of the contract, by number.
Result<std::vector<SalDelLibro>> sal_del_libro(sqlite3* conn, std::string_view computo_id);

// The statement that books a line dated `data`: the first of `sal` (by number) dated on or after
// it; none when none is yet.
const SalDelLibro* sal_della_misura(const std::vector<SalDelLibro>& sal, std::string_view data);

// What the book gives one row of a statement: the signed sum of its lines up to the statement's
// day, how many lines that is, and the pages they are on.
struct QuantitaLibretto {
    double quantita = 0.0;
    std::int64_t righe = 0;
    std::vector<std::int64_t> pagine;  // ascending, each once
};

// For every row of the statement `sal_id` whose bill row (or a row it was copied from) has
// lines in the book, what the book gives it up to `fino_a`, keyed by the id of `sal_righe`. A row
// whose lines are all later is there with 0 and no lines: the book, not a typed figure, holds it.
Result<std::unordered_map<std::string, QuantitaLibretto>> quantita_libretto_sal(
    sqlite3* conn, std::string_view sal_id, std::string_view fino_a);

// The lines of the book dated up to `fino_a` that give the quantity of the statement row
// `sal_riga_id` (through its bill row or a row that one was copied from); none when its rows
// have no line at all, so its quantity is typed.
Result<std::optional<std::int64_t>> righe_libretto_riga_sal(sqlite3* conn,
                                                            std::string_view sal_riga_id,
                                                            std::string_view fino_a);
