#include "foglio/anteprima_import.h"

#include <algorithm>
#include <cstdint>

#include "core/json.h"

ImportPreview build_import_preview(std::vector<VoceImportata> items) {
    ImportPreview preview;
    preview.total = items.size();
    preview.valid = static_cast<std::size_t>(
        std::ranges::count_if(items, [](const VoceImportata& v) { return v.valid; }));
    preview.invalid = preview.total - preview.valid;
    if (items.size() > kCampioneAnteprimaImport) items.resize(kCampioneAnteprimaImport);
    preview.sample = std::move(items);
    return preview;
}

void append_json(std::string& out, const VoceImportata& v) {
    JsonObjectWriter w(out);
    campi_voce_json(w, v).flag("valid", v.valid).opt_text("error", v.error);
}

void append_json(std::string& out, const ImportPreview& preview) {
    JsonObjectWriter w(out);
    w.integer("total", static_cast<std::int64_t>(preview.total))
        .integer("valid", static_cast<std::int64_t>(preview.valid))
        .integer("invalid", static_cast<std::int64_t>(preview.invalid));
    if (preview.prezzi_dubbi)
        w.integer("prezziDubbi", static_cast<std::int64_t>(*preview.prezzi_dubbi));
    w.array("sample", preview.sample);
}
