/*
 * Produces the plain Word report in three stages: read everything from the database, assemble and
 * pack the bytes in memory, then write them. The middle stage takes no connection, and the output
 * path is touched only after the other two have succeeded.
 */
#include "export/relazione_docx.h"

#include "db/load.h"
#include "export/docx_blocchi.h"
#include "files/output_file.h"
#include "text/maiuscole.h"

Result<std::string> build_relazione_docx(const Relazione& relazione, std::string_view nome,
                                         const IntestazioneDocumento& intestazione) {
    const Lingua lingua = parse_lingua(intestazione.lingua);
    DocxDocument doc;
    doc.section = SEZIONE_RELAZIONE_DOCX;
    add_intestazione_docx(doc, intestazione, nome, to_upper_unicode(relazione.titolo), lingua);
    // The size is in half-points, so 20 is 10 pt.
    add_docx_testo_righe(doc, relazione.corpo, 20);
    add_firme_docx(doc, intestazione, lingua);
    return pack_documento_docx(doc, "generazione relazione: ");
}

Result<DatiRelazione> load_dati_relazione(sqlite3* conn, std::string_view relazione_id) {
    DatiRelazione d;
    // The report is read first because its `project_id` selects the project, whose record then
    // supplies the name and the header.
    d.relazione = TRY(load_relazione(conn, relazione_id));
    const Project progetto = TRY(load_project(conn, d.relazione.project_id));
    d.nome = progetto.name;
    d.intestazione = build_intestazione_documento(conn, progetto);
    return d;
}

Status export_relazione_docx(sqlite3* conn, std::string_view relazione_id,
                             const std::filesystem::path& out_path) {
    const DatiRelazione d = TRY(load_dati_relazione(conn, relazione_id));
    const std::string bytes = TRY(build_relazione_docx(d.relazione, d.nome, d.intestazione));
    return write_output_file(out_path, bytes);
}
