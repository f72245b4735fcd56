#include "foglio/griglia_foglio.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "text/white_space.h"

AppError troppe_celle() {
    return AppError::other("il foglio supera il limite di 10.000.000 celle");
}

AppError troppo_testo() {
    return AppError::other("il foglio supera il limite di 256 MiB di testo");
}

CellaFoglio cella_testo_foglio(std::string_view text) {
    return std::string(trim_white_space(text));
}

AppError troppa_memoria() {
    return AppError::other(
        "il foglio supera il limite di memoria di 64 MiB più il doppio del foglio decompresso");
}

Status TestiCondivisi::add(std::string_view text) {
    TRY(aggiungi(text));
    return chiudi();
}

Status TestiCondivisi::spazio(std::size_t more) {
    if (!blocchi_.empty() && blocchi_.back().capacity - inizio_ - aperto_ >= more) return {};
    // A new block takes the entry being written whole; the block it leaves keeps its room
    // unless the entry was all it held.
    const std::size_t needed = aperto_ + more;
    const std::size_t capacity = std::max(kTesto, needed + needed / 2);
    const bool sola = !blocchi_.empty() && blocchi_.back().first == n_;
    if (capacity > max_memoria - std::min(max_memoria, memoria_)) return fail(troppa_memoria());
    Blocco b{std::make_unique_for_overwrite<char[]>(capacity), capacity, n_};
    if (aperto_ > 0) std::memcpy(b.data.get(), aperto(), aperto_);
    memoria_ += capacity;
    if (sola) {
        memoria_ -= blocchi_.back().capacity;
        blocchi_.back() = std::move(b);
    } else {
        blocchi_.push_back(std::move(b));
    }
    inizio_ = 0;
    return {};
}

Status TestiCondivisi::aggiungi(std::string_view piece) {
    if (piece.empty()) return {};
    if (piece.size() > max_testo - std::min(max_testo, testo_ + aperto_))
        return fail(troppo_testo());
    TRY(spazio(piece.size()));
    std::memcpy(aperto() + aperto_, piece.data(), piece.size());
    aperto_ += piece.size();
    return {};
}

Status TestiCondivisi::chiudi() {
    if (n_ >= kLimiteCelleFoglio) return fail(AppError::other("troppi testi condivisi nel file"));
    if (testo_ + aperto_ > max_testo) return fail(troppo_testo());
    // Ends are kept in 32 bits, each within its block: a block is never that large.
    static_assert(kLimiteTestoFoglio <= UINT32_MAX);
    if (n_ % kFini == 0) {
        const std::size_t bytes = kFini * sizeof(std::uint32_t);
        if (bytes > max_memoria - std::min(max_memoria, memoria_)) return fail(troppa_memoria());
        ends_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kFini));
        memoria_ += bytes;
    }
    inizio_ += aperto_;
    testo_ += aperto_;
    aperto_ = 0;
    ends_[n_ / kFini][n_ % kFini] = static_cast<std::uint32_t>(inizio_);
    ++n_;
    return {};
}

std::optional<std::string_view> TestiCondivisi::at(std::uint64_t index) const {
    if (index >= n_) return std::nullopt;
    const auto end_of = [&](std::uint64_t i) -> std::size_t { return ends_[i / kFini][i % kFini]; };
    // The first block is opened by the first entry with text: the ones before it are empty.
    if (blocchi_.empty() || index < blocchi_.front().first) return std::string_view();
    // The block of the entry: the last whose first entry is not after it.
    const auto b = std::upper_bound(blocchi_.begin(), blocchi_.end(), index,
                                    [](std::uint64_t i, const Blocco& x) { return i < x.first; }) -
                   1;
    const std::size_t start = index == b->first ? 0 : end_of(index - 1);
    return std::string_view(b->data.get() + start, end_of(index) - start);
}

RaccoltaCelle raccolta_per(const LimitiFoglio& limiti, std::size_t testo, std::size_t memoria) {
    RaccoltaCelle r;
    r.max_cells = limiti.max_cells;
    r.max_testo = limiti.max_testo;
    r.max_memoria = limiti.max_memoria;
    // A sheet handed over row by row is first measured, none of its rows kept.
    r.max_righe = limiti.visita ? 0 : limiti.righe;
    r.righe_se_stanno = limiti.righe_se_stanno && !limiti.visita;
    r.testo = testo;
    r.memoria = memoria;
    return r;
}

std::size_t limite_memoria(const RaccoltaCelle& r) {
    if (r.max_memoria == SIZE_MAX) return SIZE_MAX;
    const std::uint64_t letti = r.letti ? *r.letti - std::min(*r.letti, r.letti_da) : 0;
    const std::uint64_t in_piu = letti > SIZE_MAX / 2 ? SIZE_MAX : 2 * letti;
    return in_piu > SIZE_MAX - 1 - r.max_memoria ? SIZE_MAX - 1 : r.max_memoria + in_piu;
}

namespace {

// What is left of the budget beside what is counted and the row being read.
std::size_t memoria_libera(const RaccoltaCelle& r) {
    const std::size_t limite = limite_memoria(r);
    const std::size_t usata = r.memoria + r.memoria_riga;
    return limite - std::min(limite, usata);
}

}  // namespace

bool memoria_basta(const RaccoltaCelle& r, std::uint64_t bytes) {
    return r.max_memoria == SIZE_MAX || bytes <= memoria_libera(r);
}

Status conta_memoria(RaccoltaCelle& r, std::uint64_t bytes) {
    return conta_memoria(r, bytes, 1);
}

Status conta_memoria(RaccoltaCelle& r, std::uint64_t bytes, std::uint64_t times) {
    if (r.max_memoria == SIZE_MAX) return {};
    if (bytes != 0 && times > memoria_libera(r) / bytes) return fail(troppa_memoria());
    r.memoria += bytes * times;
    return {};
}

namespace {

// Writes down what the gathering is told, while its log stays within what is left of the budget
// beside everything counted; past that the log is let go, and the sheet will be read again.
void registra(RaccoltaCelle& r, EventoCelle::Tipo tipo, std::uint64_t row, std::uint64_t col,
              std::uint64_t cols, const CellaFoglio& value = {}, bool evidenziata = false,
              bool se_unita = false, std::string_view stabile = {}) {
    if (!r.registro) return;
    if (r.max_memoria != SIZE_MAX) {
        const std::size_t limite = limite_memoria(r);
        const std::size_t usata = r.memoria + r.memoria_riga;
        if (usata > limite || r.registro->memoria_dopo(value, stabile) > limite - usata) {
            r.registro.reset();
            return;
        }
    }
    r.registro->scrivi(tipo, row, col, cols, value, evidenziata, se_unita, stabile);
}

}  // namespace

namespace {

using Intervalli = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Adds `first`..`last` to sorted, apart ranges and their counts before each; ranges mostly come
// in order, so the usual case appends or widens the last one.
void aggiungi_intervallo(Intervalli& ranges, std::vector<std::uint64_t>& prima, std::uint64_t first,
                         std::uint64_t last) {
    if (ranges.empty() || first > ranges.back().second + 1) {
        const std::uint64_t before =
            ranges.empty() ? 0 : prima.back() + ranges.back().second - ranges.back().first + 1;
        ranges.emplace_back(first, last);
        prima.push_back(before);
        return;
    }
    if (first >= ranges.back().first) {
        ranges.back().second = std::max(ranges.back().second, last);
        return;
    }
    // Out of order: merged in, the counts made again.
    ranges.emplace_back(first, last);
    std::ranges::sort(ranges);
    Intervalli merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    ranges = std::move(merged);
    prima.assign(ranges.size(), 0);
    for (std::size_t i = 1; i < ranges.size(); ++i)
        prima[i] = prima[i - 1] + ranges[i - 1].second - ranges[i - 1].first + 1;
}

// The range holding `x`, or the first after it (`ranges.size()` when none).
std::size_t intervallo_di(const Intervalli& ranges, std::uint64_t x) {
    if (!ranges.empty() && ranges.back().second < x) return ranges.size();
    return static_cast<std::size_t>(
        std::ranges::lower_bound(ranges, x, {}, &std::pair<std::uint64_t, std::uint64_t>::second) -
        ranges.begin());
}

bool in_intervalli(const Intervalli& ranges, std::uint64_t x) {
    const std::size_t i = intervallo_di(ranges, x);
    return i < ranges.size() && ranges[i].first <= x;
}

// How many of `ranges` lie before `x` (`x` itself not hidden).
std::uint64_t nascoste_prima(const Intervalli& ranges, const std::vector<std::uint64_t>& prima,
                             std::uint64_t x) {
    const std::size_t i = intervallo_di(ranges, x);
    if (i == ranges.size())
        return ranges.empty() ? 0 : prima.back() + ranges.back().second - ranges.back().first + 1;
    return prima[i];
}

// Each range adds a few words to the budget: a sheet of millions of alternating hidden rows
// cannot grow them unseen.
constexpr std::uint64_t kCostoIntervallo = 3 * sizeof(std::uint64_t);

}  // namespace

Status nascondi_righe(RaccoltaCelle& r, std::uint64_t first, std::uint64_t last) {
    if (last < first) return {};
    registra(r, EventoCelle::Tipo::NascondiRighe, first, last, 1);
    const std::size_t prima = r.nascoste.righe.size();
    aggiungi_intervallo(r.nascoste.righe, r.nascoste.righe_prima, first, last);
    if (r.nascoste.righe.size() > prima) TRY(conta_memoria(r, kCostoIntervallo));
    return {};
}

Status nascondi_colonne(RaccoltaCelle& r, std::uint64_t first, std::uint64_t last) {
    if (last < first) return {};
    registra(r, EventoCelle::Tipo::NascondiColonne, first, last, 1);
    const std::size_t prima = r.nascoste.colonne.size();
    aggiungi_intervallo(r.nascoste.colonne, r.nascoste.colonne_prima, first, last);
    if (r.nascoste.colonne.size() > prima) TRY(conta_memoria(r, kCostoIntervallo));
    return {};
}

namespace {

// An empty place of a row as a grid holds it.
constexpr std::uint64_t kCostoVuota = sizeof(CellaFoglio);

// The first row past the kept ones.
std::uint64_t fine_righe_tenute(const RaccoltaCelle& r) {
    return r.max_righe > UINT64_MAX - r.top ? UINT64_MAX : r.top + r.max_righe;
}

// Lets go of the rows past the kept ones, all but the last.
void pota(RaccoltaCelle& r) {
    const std::size_t n = r.rows.size();
    if (n < 2 || r.rows[n - 2].row < fine_righe_tenute(r)) return;
    auto from =
        std::lower_bound(r.rows.begin(), r.rows.end() - 1, fine_righe_tenute(r),
                         [](const RigaRaccolta& x, std::uint64_t row) { return x.row < row; });
    r.rows.erase(from, r.rows.end() - 1);
}

// The rows a grid keeps, each as wide as the rectangle, must fit in what is left of the budget
// beside what was counted for them: the first `kRigheInsieme` with the width, and an item for
// each that holds a value. With `righe_se_stanno` fewer are kept instead.
Status verifica_tenute(RaccoltaCelle& r) {
    if (r.consegna || r.vuota || r.max_righe <= kRigheInsieme) return {};
    const std::uint64_t height = r.bottom - r.top + 1, width = r.right - r.left + 1;
    const std::uint64_t kept = std::min<std::uint64_t>(height, r.max_righe);
    if (kept <= kRigheInsieme) return {};
    const std::uint64_t per_riga = width * kCostoVuota + sizeof(RigaFoglio);
    const std::uint64_t contate = kRigheInsieme * width * kCostoVuota;
    const std::uint64_t tenute = kept * per_riga;
    if (tenute <= contate || memoria_basta(r, tenute - contate)) return {};
    if (!r.righe_se_stanno) return fail(troppa_memoria());
    r.max_righe = kRigheInsieme + static_cast<std::size_t>(memoria_libera(r) / per_riga);
    pota(r);
    return {};
}

// Widens the rectangle to hold rows `row`..`last_row` and columns `col`..`last_col`, unless
// it would then pass the limit. A wider rectangle is counted as the rows held at once.
Status allarga(RaccoltaCelle& r, std::uint64_t row, std::uint64_t last_row, std::uint64_t col,
               std::uint64_t last_col) {
    const bool first = r.vuota;
    const std::uint64_t top = first ? row : std::min(r.top, row);
    const std::uint64_t bottom = first ? last_row : std::max(r.bottom, last_row);
    const std::uint64_t left = first ? col : std::min(r.left, col);
    const std::uint64_t right = first ? last_col : std::max(r.right, last_col);
    const std::uint64_t height = bottom - top + 1, width = right - left + 1;
    if (last_row < row || last_col < col || height > r.max_cells || width > r.max_cells ||
        height * width > r.max_cells)
        return fail(troppe_celle());
    if (width > r.larghezza_contata) {
        TRY(conta_memoria(r, kCostoVuota * kRigheInsieme, width - r.larghezza_contata));
        r.larghezza_contata = width;
    }
    r.vuota = false;
    r.top = top;
    r.bottom = bottom;
    r.left = left;
    r.right = right;
    return {};
}

// The gathered row `row`, made when missing; rows arrive in order, so it is mostly the last.
RigaRaccolta& riga(RaccoltaCelle& r, std::uint64_t row, std::uint64_t col) {
    if (r.rows.empty() || r.rows.back().row < row) {
        // Rows of one sheet mostly have the same width: the next row is allocated once.
        const std::size_t width = r.rows.empty() ? 0 : r.rows.back().cells.size();
        r.rows.push_back({row, col, {}});
        r.rows.back().cells.reserve(width);
        return r.rows.back();
    }
    auto at = std::lower_bound(r.rows.begin(), r.rows.end(), row,
                               [](const RigaRaccolta& x, std::uint64_t n) { return x.row < n; });
    if (at == r.rows.end() || at->row != row) at = r.rows.insert(at, {row, col, {}});
    return *at;
}

// Counts `bytes` of text held `times` over against the budget, before anything is copied.
Status conta_testo(RaccoltaCelle& r, std::uint64_t bytes, std::uint64_t times) {
    const std::size_t left = r.max_testo - std::min(r.max_testo, r.testo);
    if (bytes != 0 && times > left / bytes) return fail(troppo_testo());
    r.testo += bytes * times;
    return {};
}

std::uint64_t byte_testo(const CellaFoglio& cell) {
    const std::string* text = std::get_if<std::string>(&cell);
    return text ? text->size() : 0;
}

// A value as the field of an item holds it.
std::uint64_t costo_valore(const CellaFoglio& cell) {
    const std::uint64_t bytes = byte_testo(cell);
    return bytes > kTestoInPosto ? bytes + kCostoTesto : 0;
}

// Puts `value` in the columns `col`..`col + cols - 1` of the row; a text that stands out marks it.
void metti(RigaRaccolta& r, std::uint64_t col, CellaFoglio value, std::uint64_t cols,
           bool evidenziata) {
    if (evidenziata && std::holds_alternative<std::string>(value)) r.cells.evidenziata = true;
    if (col < r.first_col) {
        r.cells.insert(r.cells.begin(), r.first_col - col, CellaFoglio{});
        r.first_col = col;
    }
    const std::size_t from = col - r.first_col, to = from + cols;
    if (r.cells.size() < to) r.cells.resize(to);
    for (std::size_t k = from; k + 1 < to; ++k) r.cells[k] = value;
    r.cells[to - 1] = std::move(value);
}

// Hands over the empty rows before the current one, then the current one `times` over, each as
// wide as the rectangle.
void consegna_corrente(ConsegnaRighe& c, std::uint64_t times) {
    RigaRaccolta& current = *c.current;
    for (; c.next < current.row; ++c.next) {
        RigaFoglio empty(c.width);
        (*c.riga)(empty);
    }
    RigaFoglio cells = std::move(current.cells);
    if (current.first_col > c.left)
        cells.insert(cells.begin(), current.first_col - c.left, CellaFoglio{});
    cells.resize(c.width);
    for (std::uint64_t i = 1; i < times; ++i) {
        RigaFoglio copy = cells;
        (*c.riga)(copy);
    }
    (*c.riga)(cells);
    c.next = current.row + times;
    c.current.reset();
}

}  // namespace

namespace {

// Leaves out what the sheet hides of the cell at `row`, `col` repeated over `cols` columns: false
// when nothing of it is seen (its hidden row or columns counted); otherwise `row`, `col` and
// `cols` become the place of its seen part in the grid, the hidden rows and columns before it
// left out.
bool senza_nascoste(Nascoste& n, std::uint64_t& row, std::uint64_t& col, std::uint64_t& cols) {
    if (!n.righe.empty()) {
        if (in_intervalli(n.righe, row)) {
            if (n.ultima_piena != row) {
                ++n.righe_piene;
                n.ultima_piena = row;
            }
            return false;
        }
        row -= nascoste_prima(n.righe, n.righe_prima, row);
    }
    if (n.colonne.empty()) return true;
    const std::uint64_t last = col + cols - 1;
    std::uint64_t seen = cols, first_seen = col;
    for (std::size_t i = intervallo_di(n.colonne, col);
         i < n.colonne.size() && n.colonne[i].first <= last; ++i) {
        const std::uint64_t a = std::max(n.colonne[i].first, col);
        const std::uint64_t b = std::min(n.colonne[i].second, last);
        seen -= b - a + 1;
        if (a == first_seen) first_seen = b + 1;
        // Counted once: the same columns come back on every row.
        const std::size_t j = intervallo_di(n.colonne_piene, a);
        if (j == n.colonne_piene.size() || n.colonne_piene[j].first > a ||
            n.colonne_piene[j].second < b)
            aggiungi_intervallo(n.colonne_piene, n.colonne_piene_prima, a, b);
    }
    if (seen == 0) return false;
    col = first_seen - nascoste_prima(n.colonne, n.colonne_prima, first_seen);
    cols = seen;
    return true;
}

}  // namespace

Status aggiungi_cella(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t col,
                      CellaFoglio value, std::uint64_t cols, bool evidenziata, bool se_unita,
                      std::string_view stabile) {
    if (cols == 0) return {};
    if (col > UINT64_MAX - cols) return fail(troppe_celle());
    registra(raccolta, EventoCelle::Tipo::Cella, row, col, cols, value, evidenziata, se_unita,
             stabile);
    if (!senza_nascoste(raccolta.nascoste, row, col, cols)) return {};
    TRY(allarga(raccolta, row, row, col, col + cols - 1));
    const bool nuova = raccolta.righe_piene == 0 || row != raccolta.ultima_riga;
    // The row before has ended: kept (and counted so), or handed over and let go.
    if (nuova) raccolta.memoria_riga = 0;
    // A value is counted where a row holds it: for good in a row the grid keeps, until its row
    // ends otherwise. A shared string only pointed to is counted once, with its table.
    const std::uint64_t costo = costo_valore(value);
    const bool tenuta = !raccolta.consegna && row < fine_righe_tenute(raccolta);
    if (tenuta) {
        TRY(conta_memoria(raccolta, costo, cols));
    } else if (raccolta.max_memoria != SIZE_MAX) {
        if (costo != 0 && cols > memoria_libera(raccolta) / costo) return fail(troppa_memoria());
        raccolta.memoria_riga += costo * cols;
        raccolta.memoria_riga_massima =
            std::max(raccolta.memoria_riga_massima, raccolta.memoria_riga);
    }
    TRY(conta_testo(raccolta, byte_testo(value), cols));
    if (nuova && raccolta.righe_piene > 0 && row < raccolta.ultima_riga) raccolta.in_ordine = false;
    if (nuova) ++raccolta.righe_piene;
    raccolta.ultima_riga = row;
    TRY(verifica_tenute(raccolta));
    if (raccolta.consegna) {
        ConsegnaRighe& c = *raccolta.consegna;
        if (c.current && c.current->row != row) {
            if (row < c.current->row) return fail(AppError::other("celle fuori ordine"));
            consegna_corrente(c, 1);
        }
        if (row < c.next) return fail(AppError::other("celle fuori ordine"));
        if (!c.current) c.current = RigaRaccolta{row, col, {}};
        metti(*c.current, col, std::move(value), cols, evidenziata);
        return {};
    }
    // A row past the kept ones is held only while it is the last: a cell out of order there
    // has been counted, and is let go at once.
    if (row >= fine_righe_tenute(raccolta) && !raccolta.rows.empty() &&
        raccolta.rows.back().row > row)
        return {};
    metti(riga(raccolta, row, col), col, std::move(value), cols, evidenziata);
    pota(raccolta);
    return {};
}

Status ripeti_riga(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t count) {
    if (count <= 1) return {};
    registra(raccolta, EventoCelle::Tipo::RipetiRiga, row, 0, count);
    Nascoste& n = raccolta.nascoste;
    if (in_intervalli(n.righe, row)) {
        if (n.ultima_piena == row) n.righe_piene += count - 1;
        return {};
    }
    row -= nascoste_prima(n.righe, n.righe_prima, row);
    const RigaRaccolta* source = nullptr;
    if (raccolta.consegna) {
        if (raccolta.consegna->current && raccolta.consegna->current->row == row)
            source = &*raccolta.consegna->current;
    } else if (!raccolta.rows.empty() && raccolta.rows.back().row == row) {
        source = &raccolta.rows.back();
    }
    if (source == nullptr) return {};
    if (row > UINT64_MAX - count) return fail(troppe_celle());
    TRY(allarga(raccolta, row, row + count - 1, source->first_col,
                source->first_col + source->cells.size() - 1));
    std::uint64_t bytes = 0, costo = 0;
    for (const CellaFoglio& c : source->cells) {
        bytes += byte_testo(c);
        costo += costo_valore(c);
    }
    // The copies a grid keeps are counted before their text, as a cell's are.
    const auto copie = [&] {
        const std::uint64_t fine = fine_righe_tenute(raccolta);
        return row + 1 >= fine ? 0 : std::min(count, fine - row) - 1;
    };
    if (!raccolta.consegna) TRY(conta_memoria(raccolta, costo, copie()));
    TRY(conta_testo(raccolta, bytes, count - 1));
    raccolta.righe_piene += count - 1;
    raccolta.ultima_riga = row + count - 1;
    TRY(verifica_tenute(raccolta));
    if (raccolta.consegna) {
        // Each repetition is a copy handed over and let go before the next.
        if (!memoria_basta(raccolta, costo)) return fail(troppa_memoria());
        consegna_corrente(*raccolta.consegna, count);
        raccolta.memoria_riga = 0;
        return {};
    }
    const std::uint64_t copies = copie();
    for (std::uint64_t i = 1; i <= copies; ++i) {
        RigaRaccolta copy = raccolta.rows.back();
        copy.row = row + i;
        raccolta.rows.push_back(std::move(copy));
    }
    return {};
}

GrigliaFoglio griglia_da_celle(RaccoltaCelle&& raccolta) {
    GrigliaFoglio out;
    out.righe_nascoste = raccolta.nascoste.righe_piene;
    for (const auto& [first, last] : raccolta.nascoste.colonne_piene)
        out.colonne_nascoste += last - first + 1;
    if (raccolta.vuota) return out;
    out.total_rows = raccolta.bottom - raccolta.top + 1;
    out.n_cols = raccolta.right - raccolta.left + 1;
    if (raccolta.rows.empty()) return out;
    const std::size_t width = out.n_cols;
    const std::uint64_t fine = fine_righe_tenute(raccolta);
    std::vector<RigaFoglio>& grid = out.rows;
    grid.reserve(std::min<std::uint64_t>(out.total_rows, fine - raccolta.top));
    for (RigaRaccolta& r : raccolta.rows) {
        if (r.row >= fine) break;
        while (grid.size() < r.row - raccolta.top) grid.emplace_back(width);
        if (r.first_col > raccolta.left)
            r.cells.insert(r.cells.begin(), r.first_col - raccolta.left, CellaFoglio{});
        r.cells.resize(width);
        grid.push_back(std::move(r.cells));
    }
    return out;
}

namespace {

// Gathers again into `raccolta` what `registro` wrote down, letting it go as it is passed.
Status rigioca(RegistroCelle& registro, RaccoltaCelle& raccolta, const ApreUnione& unita) {
    return registro.leggi_tutti([&](EventoCelle& e) -> Status {
        switch (e.tipo) {
            case EventoCelle::Tipo::RipetiRiga:
                return ripeti_riga(raccolta, e.row, e.cols);
            case EventoCelle::Tipo::NascondiRighe:
                return nascondi_righe(raccolta, e.row, e.col);
            case EventoCelle::Tipo::NascondiColonne:
                return nascondi_colonne(raccolta, e.row, e.col);
            case EventoCelle::Tipo::Cella:
                break;
        }
        const bool evidenziata = e.evidenziata || (e.se_unita && unita && unita(e.row, e.col));
        return aggiungi_cella(raccolta, e.row, e.col, std::move(e.value), e.cols, evidenziata);
    });
}

}  // namespace

Result<GrigliaFoglio> consegna_misurata(const LimitiFoglio& limiti, std::size_t testo,
                                        std::size_t memoria, RaccoltaCelle&& misura,
                                        const std::function<Status(RaccoltaCelle&)>& leggi,
                                        const ApreUnione& unita) {
    const bool in_ordine = misura.in_ordine;
    const std::uint64_t top = misura.top, left = misura.left, piene = misura.righe_piene;
    // What was written down is handed over when it fits beside what the handing over counts: at
    // most what the measure counted, and its longest row.
    std::optional<RegistroCelle> registro = std::move(misura.registro);
    const std::size_t limite = limite_memoria(misura);
    if (registro && limite != SIZE_MAX) {
        const std::size_t serve = misura.memoria_riga_massima;
        if (misura.memoria > limite || registro->memoria() > limite - misura.memoria ||
            serve > limite - misura.memoria - registro->memoria())
            registro.reset();
    }
    GrigliaFoglio out = griglia_da_celle(std::move(misura));
    out.rows.clear();
    if (limiti.al_piu) (*limiti.al_piu)(static_cast<std::size_t>(piene));
    if (out.total_rows == 0) return out;
    if (!in_ordine) {
        // Cells that come back to an earlier row can only be placed once all are read.
        registro.reset();
        RaccoltaCelle tutta = raccolta_per(limiti, testo, memoria);
        tutta.max_righe = SIZE_MAX;
        tutta.righe_se_stanno = false;
        TRY(leggi(tutta));
        GrigliaFoglio grid = griglia_da_celle(std::move(tutta));
        for (RigaFoglio& row : grid.rows) (*limiti.visita)(row);
        return out;
    }
    RaccoltaCelle consegna = raccolta_per(limiti, testo, memoria);
    consegna.consegna = ConsegnaRighe{limiti.visita, top, left, out.n_cols, top, std::nullopt};
    if (registro) {
        // Nothing is inflated any more: the budget is the one the whole sheet gave, and the log
        // is counted as held until it has all been handed over.
        consegna.max_memoria = limite;
        consegna.memoria += registro->memoria();
        TRY(rigioca(*registro, consegna, unita));
    } else {
        TRY(leggi(consegna));
    }
    if (consegna.consegna->current) consegna_corrente(*consegna.consegna, 1);
    return out;
}

Result<GrigliaFoglio> raccogli_foglio(const LimitiFoglio& limiti, std::size_t testo,
                                      std::size_t memoria,
                                      const std::function<Status(RaccoltaCelle&)>& leggi,
                                      const ApreUnione& unita) {
    RaccoltaCelle misura = raccolta_per(limiti, testo, memoria);
    if (limiti.visita == nullptr) {
        TRY(leggi(misura));
        return griglia_da_celle(std::move(misura));
    }
    // Measured first, nothing kept: the rectangle tells where each row's cells go. What the
    // reading gathers is written down meanwhile, so that the file is read once.
    misura.registro.emplace();
    TRY(leggi(misura));
    return consegna_misurata(limiti, testo, memoria, std::move(misura), leggi, unita);
}
