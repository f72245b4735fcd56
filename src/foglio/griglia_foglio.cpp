#include "foglio/griglia_foglio.h"

#include <algorithm>
#include <limits>

#include "text/white_space.h"

AppError troppe_celle() {
    return AppError::other("il foglio supera il limite di 10.000.000 celle");
}

CellaFoglio cella_testo_foglio(std::string_view text) {
    return std::string(trim_white_space(text));
}

Status TestiCondivisi::add(std::string_view text) {
    if (ends.size() >= kLimiteCelleFoglio)
        return fail(AppError::other("troppi testi condivisi nel file"));
    data += text;
    ends.push_back(data.size());
    return {};
}

std::optional<std::string_view> TestiCondivisi::at(std::uint64_t index) const {
    if (index >= ends.size()) return std::nullopt;
    const std::size_t start = index == 0 ? 0 : ends[index - 1];
    return std::string_view(data).substr(start, ends[index] - start);
}

Status aggiungi_cella(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t col,
                      CellaFoglio value, std::uint64_t rows, std::uint64_t cols) {
    if (raccolta.cells.size() >= kLimiteCelleFoglio) return fail(troppe_celle());
    raccolta.cells.push_back({row, col, rows, cols, std::move(value)});
    return {};
}

Result<std::vector<RigaFoglio>> griglia_da_celle(RaccoltaCelle&& raccolta, std::size_t max_cells) {
    std::vector<RigaFoglio> grid;
    if (raccolta.cells.empty()) return grid;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t top = kMax, left = kMax, bottom = 0, right = 0;  // bottom, right: past the end
    for (const CellaRaccolta& c : raccolta.cells) {
        // Positions and repeats come from the file: a sum that would wrap is over any limit.
        if (c.rows == 0 || c.cols == 0 || c.row > kMax - c.rows || c.col > kMax - c.cols)
            return fail(troppe_celle());
        top = std::min(top, c.row);
        left = std::min(left, c.col);
        bottom = std::max(bottom, c.row + c.rows);
        right = std::max(right, c.col + c.cols);
    }
    const std::uint64_t height = bottom - top, width = right - left;
    if (height > max_cells || width > max_cells || height * width > max_cells)
        return fail(troppe_celle());
    grid.assign(height, RigaFoglio(width));
    for (CellaRaccolta& c : raccolta.cells) {
        const bool repeated = c.rows != 1 || c.cols != 1;
        for (std::uint64_t r = c.row - top; r < c.row - top + c.rows; ++r) {
            RigaFoglio& row = grid[r];
            for (std::uint64_t k = c.col - left; k < c.col - left + c.cols; ++k)
                row[k] = repeated ? c.value : std::move(c.value);
        }
    }
    return grid;
}
