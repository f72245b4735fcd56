// The "Computo metrico estimativo" card: all the project's bills in the quadro economico in one
// PDF/A file, one Word document or one workbook.
import type { PropsCarta } from './carte';
import { CartaDocumentoProgetto } from './CartaDocumento';

export function CartaComputo({ progetto, occupato }: PropsCarta) {
  return (
    <CartaDocumentoProgetto
      id="computo"
      chiaveTitolo="elab.computo.tit"
      pill="Allegato I.7 al D.Lgs. 36/2023"
      comandi={{ pdf: 'export_project_pdf', docx: 'export_project_docx', xlsx: 'export_project_xlsx' }}
      progetto={progetto}
      occupato={occupato}
    />
  );
}
