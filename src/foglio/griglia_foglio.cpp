#include "foglio/griglia_foglio.h"

#include <algorithm>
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

Status TestiCondivisi::add(std::string_view text) {
    if (text.size() > max_testo - std::min(max_testo, data.size())) return fail(troppo_testo());
    data += text;
    return chiudi();
}

Status TestiCondivisi::chiudi() {
    if (n_ >= kLimiteCelleFoglio) return fail(AppError::other("troppi testi condivisi nel file"));
    // Ends are kept in 32 bits: the budget of text must fit there.
    static_assert(kLimiteTestoFoglio <= UINT32_MAX);
    if (data.size() > max_testo || data.size() > UINT32_MAX) return fail(troppo_testo());
    if (n_ % kBlocco == 0)
        ends_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kBlocco));
    ends_[n_ / kBlocco][n_ % kBlocco] = static_cast<std::uint32_t>(data.size());
    ++n_;
    return {};
}

std::optional<std::string_view> TestiCondivisi::at(std::uint64_t index) const {
    if (index >= n_) return std::nullopt;
    const auto end_of = [&](std::uint64_t i) -> std::size_t {
        return ends_[i / kBlocco][i % kBlocco];
    };
    const std::size_t start = index == 0 ? 0 : end_of(index - 1);
    return std::string_view(data).substr(start, end_of(index) - start);
}

RaccoltaCelle raccolta_per(const LimitiFoglio& limiti, std::size_t testo) {
    RaccoltaCelle r;
    r.max_cells = limiti.max_cells;
    r.max_testo = limiti.max_testo;
    r.max_righe = limiti.righe;
    r.testo = testo;
    return r;
}

namespace {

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

// Widens the rectangle to hold rows `row`..`last_row` and columns `col`..`last_col`, unless
// it would then pass the limit.
Status allarga(RaccoltaCelle& r, std::uint64_t row, std::uint64_t last_row, std::uint64_t col,
               std::uint64_t last_col) {
    const bool first = r.rows.empty();
    const std::uint64_t top = first ? row : std::min(r.top, row);
    const std::uint64_t bottom = first ? last_row : std::max(r.bottom, last_row);
    const std::uint64_t left = first ? col : std::min(r.left, col);
    const std::uint64_t right = first ? last_col : std::max(r.right, last_col);
    const std::uint64_t height = bottom - top + 1, width = right - left + 1;
    if (last_row < row || last_col < col || height > r.max_cells || width > r.max_cells ||
        height * width > r.max_cells)
        return fail(troppe_celle());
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

}  // namespace

Status aggiungi_cella(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t col,
                      CellaFoglio value, std::uint64_t cols) {
    if (cols == 0) return {};
    if (col > UINT64_MAX - cols) return fail(troppe_celle());
    TRY(allarga(raccolta, row, row, col, col + cols - 1));
    TRY(conta_testo(raccolta, byte_testo(value), cols));
    // A row past the kept ones is held only while it is the last: a cell out of order there
    // has been counted, and is let go at once.
    if (row >= fine_righe_tenute(raccolta) && !raccolta.rows.empty() &&
        raccolta.rows.back().row > row)
        return {};
    RigaRaccolta& r = riga(raccolta, row, col);
    if (col < r.first_col) {
        r.cells.insert(r.cells.begin(), r.first_col - col, CellaFoglio{});
        r.first_col = col;
    }
    const std::size_t from = col - r.first_col, to = from + cols;
    if (r.cells.size() < to) r.cells.resize(to);
    for (std::size_t k = from; k + 1 < to; ++k) r.cells[k] = value;
    r.cells[to - 1] = std::move(value);
    pota(raccolta);
    return {};
}

Status ripeti_riga(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t count) {
    if (count <= 1 || raccolta.rows.empty() || raccolta.rows.back().row != row) return {};
    if (row > UINT64_MAX - count) return fail(troppe_celle());
    const RigaRaccolta& source = raccolta.rows.back();
    TRY(allarga(raccolta, row, row + count - 1, source.first_col,
                source.first_col + source.cells.size() - 1));
    std::uint64_t bytes = 0;
    for (const CellaFoglio& c : source.cells) bytes += byte_testo(c);
    TRY(conta_testo(raccolta, bytes, count - 1));
    const std::uint64_t fine = fine_righe_tenute(raccolta);
    const std::uint64_t copies = row + 1 >= fine ? 0 : std::min(count, fine - row) - 1;
    for (std::uint64_t i = 1; i <= copies; ++i) {
        RigaRaccolta copy = raccolta.rows.back();
        copy.row = row + i;
        raccolta.rows.push_back(std::move(copy));
    }
    return {};
}

GrigliaFoglio griglia_da_celle(RaccoltaCelle&& raccolta) {
    GrigliaFoglio out;
    if (raccolta.rows.empty()) return out;
    out.total_rows = raccolta.bottom - raccolta.top + 1;
    out.n_cols = raccolta.right - raccolta.left + 1;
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
