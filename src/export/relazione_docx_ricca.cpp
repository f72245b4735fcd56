/*
 * Produces the Word report whose body comes from the caller's blocks, while title, project name
 * and header are loaded from the database. Loading and page section are shared with the plain
 * version, so a change to either affects both documents.
 */
#include "export/relazione_docx_ricca.h"

#include "export/blocchi_docx.h"
#include "export/docx_blocchi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "text/maiuscole.h"

Result<std::string> build_relazione_rich_docx(const DatiRelazione& d,
                                              const std::vector<RelBlock>& blocks) {
    const Lingua lingua = parse_lingua(d.intestazione.lingua);
    DocxDocument doc;
    doc.section = SEZIONE_RELAZIONE_DOCX;
    add_intestazione_docx(doc, d.intestazione, d.nome, to_upper_unicode(d.relazione.titolo),
                          lingua);
    // The body is taken from `blocks` alone; the report's own `corpo` is not read here.
    add_rel_blocks_docx(doc, blocks, lingua);
    add_firme_docx(doc, d.intestazione, lingua);
    return pack_documento_docx(doc, "generazione relazione: ");
}

Status export_relazione_rich_docx(sqlite3* conn, std::string_view relazione_id,
                                  const std::filesystem::path& out_path,
                                  const std::vector<RelBlock>& blocks) {
    const DatiRelazione d = TRY(load_dati_relazione(conn, relazione_id));
    const std::string bytes = TRY(build_relazione_rich_docx(d, blocks));
    return write_output_file(out_path, bytes);
}
