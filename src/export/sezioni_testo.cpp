/*
 * Puts a ready-built prose document on disk and then records it for its project. TRY leaves on the
 * first error, so the registration is reached only after the file has been written.
 */
#include "export/sezioni_testo.h"

#include <optional>
#include <string>

#include "export/docx_blocchi.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"

Status esporta_sezioni_docx(sqlite3* conn, std::string_view project_id,
                            const std::filesystem::path& out_path,
                            const DocumentoSezioni& documento, std::string_view tipo) {
    const std::string bytes =
        TRY(write_text_sections_docx(documento.progetto, documento.titolo, documento.sezioni));
    TRY(write_output_file(out_path, bytes));
    // The summary of the register passes its bill's id in the third place; these documents concern
    // the project as a whole, so it stays empty.
    register_documento_emesso(conn, project_id, std::nullopt, tipo, out_path);
    return {};
}

Status esporta_sezioni_pdf(sqlite3* conn, std::string_view project_id,
                           const std::filesystem::path& out_path, const DocumentoSezioni& documento,
                           std::string_view tipo) {
    TRY(write_text_sections_pdf(documento.titolo, documento.progetto.intestazione,
                                documento.progetto.nome, documento.sezioni, out_path));
    register_documento_emesso(conn, project_id, std::nullopt, tipo, out_path);
    return {};
}
