/*
 * Decodes the report body from JSON into typed blocks, descending from the array to each block and
 * on to its runs or cells. `TRY` passes the first error straight up, so a refused list yields no
 * partial result. Every decoder takes its `Json` by mutable reference because strings are moved
 * out of it: a request can be decoded once only, and after a refusal the texts already read are
 * gone from it. The list marker at the end keeps no state and relies on the caller for its count.
 */
#include "export/relazione_blocchi.h"

#include <utility>

#include "ipc/args.h"

namespace {

std::string invalid(const Json& value, const char* expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + expected;
}

// The texts are moved out of the request rather than copied: a picture's Base64 may be most of
// an 80 MB body. A value of the wrong type goes to `field_text` for its refusal.
Result<std::string> testo(Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) return std::string();
    if (!it->is_string()) return field_text(o, key);
    return std::move(it->get_ref<std::string&>());
}

Result<RelRun> decode_run(Json& o) {
    // Runs reach this function unchecked, so the object test is made here; the paragraph, picture
    // and table decoders rely on the one in `decode_block`.
    if (!o.is_object()) return fail(AppError::other(invalid(o, "struct RelRun")));
    RelRun run;
    run.text = TRY(testo(o, "text"));
    run.bold = TRY(field_or(o, "bold", false, field_bool));
    run.italic = TRY(field_or(o, "italic", false, field_bool));
    run.underline = TRY(field_or(o, "underline", false, field_bool));
    run.size_pt = TRY(field_f64_or(o, "sizePt", 0));
    run.font = TRY(testo(o, "font"));
    return run;
}

Result<RelParagrafo> decode_paragrafo(Json& o) {
    RelParagrafo p;
    p.style = TRY(testo(o, "style"));
    p.align = TRY(testo(o, "align"));
    p.list = TRY(testo(o, "list"));
    if (auto it = o.find("runs"); it != o.end()) {
        if (!it->is_array()) return fail(AppError::other(invalid(*it, "a sequence")));
        for (Json& r : *it) p.runs.push_back(TRY(decode_run(r)));
    }
    return p;
}

Result<RelImmagine> decode_immagine(Json& o) {
    RelImmagine img;
    img.data = TRY(testo(o, "data"));
    img.pct = TRY(field_f64_or(o, "pct", 0));
    img.align = TRY(testo(o, "align"));
    return img;
}

// Rows keep their own lengths: [["a","b"],["c"]] gives a row of two cells and a row of one, so a
// reader of `rows` must not assume a rectangle.
Result<RelTabella> decode_tabella(Json& o) {
    RelTabella t;
    auto it = o.find("rows");
    if (it == o.end()) return t;
    if (!it->is_array()) return fail(AppError::other(invalid(*it, "a sequence")));
    for (Json& row : *it) {
        if (!row.is_array()) return fail(AppError::other(invalid(row, "a sequence")));
        std::vector<std::string> celle;
        for (Json& cell : row) {
            if (!cell.is_string()) return fail(AppError::other(invalid(cell, "a string")));
            celle.push_back(std::move(cell.get_ref<std::string&>()));
        }
        t.rows.push_back(std::move(celle));
    }
    return t;
}

Result<RelBlock> decode_block(Json& o) {
    if (!o.is_object()) return fail(AppError::other(invalid(o, "internally tagged enum RelBlock")));
    const std::string kind = TRY(field_text(o, "kind"));
    if (kind == "paragraph") return RelBlock(TRY(decode_paragrafo(o)));
    if (kind == "image") return RelBlock(TRY(decode_immagine(o)));
    if (kind == "table") return RelBlock(TRY(decode_tabella(o)));
    std::string cause = "unknown variant `" + clip_for_message(kind) +
                        "`, expected one of `paragraph`, `image`, `table`";
    return fail(AppError::other(std::move(cause)));
}

}  // namespace

Result<std::vector<RelBlock>> decode_rel_blocks(Json& value) {
    if (!value.is_array()) return fail(AppError::other(invalid(value, "a sequence")));
    std::vector<RelBlock> blocks;
    blocks.reserve(value.size());
    for (Json& element : value) blocks.push_back(TRY(decode_block(element)));
    return blocks;
}

std::string marcatore_elenco(const std::string& list, std::int64_t conteggio,
                             std::string_view dopo_numero, std::string_view dopo_lettera) {
    if (list == "number") return std::to_string(conteggio) + std::string(dopo_numero);
    // The count starts at 1: 1 gives 'a', 26 gives 'z', and 27 gives (27 - 1) % 26 = 0, 'a' again.
    // A count of 0 would leave a remainder of -1 and a character before 'a'. Any `list` other than
    // "number" lands here.
    std::string out(1, static_cast<char>('a' + (conteggio - 1) % 26));
    out += dopo_lettera;
    return out;
}
