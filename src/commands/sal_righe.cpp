/*
 * Steps through the caller's query and reads columns by position, not by name, so reordering the
 * SELECT means renumbering here; a query without rows gives an empty vector.
 */
#include "commands/sal_righe.h"

Result<std::vector<RigaPerSal>> load_righe_per_sal(db::Rows& rows) {
    std::vector<RigaPerSal> out;
    while (std::optional<db::Row> row = TRY(rows.next())) {
        RigaPerSal r;
        r.id = TRY(db::get_text(*row, 0));
        r.codice = TRY(db::get_opt_text(*row, 1));
        r.descrizione = TRY(db::get_text(*row, 2));
        r.um = TRY(db::get_opt_text(*row, 3));
        r.prezzo_unitario = TRY(db::get_f64(*row, 4));
        r.qty = TRY(db::get_f64(*row, 5));
        r.posizione = TRY(db::get_i64(*row, 6));
        out.push_back(std::move(r));
    }
    return out;
}
