// A printed list's page as the reading saw it: the page drawn, with a box over each field read,
// one colour per field, and the lines that were not read marked, so that a person sees at a glance
// whether the columns fell right. The item chosen in the sample stands out from the others.
import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { Modal } from '../../components/Modal';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { CampoStampato, PaginaStampata, PdfTemplate, VoceImportata } from '../../lib/importPrezzario';

interface Props {
  path: string;
  template: PdfTemplate;
  voce: VoceImportata;
  onClose: () => void;
}

// The fields in the legend's order, with the label of each.
const CAMPI: { campo: CampoStampato; chiave: string }[] = [
  { campo: 'codice', chiave: 'doc.col.codice' },
  { campo: 'testo', chiave: 'doc.col.descrizione' },
  { campo: 'um', chiave: 'doc.col.um' },
  { campo: 'prezzo', chiave: 'doc.col.prezzo' },
  { campo: 'mdo', chiave: 'imp.map.mdo' },
  { campo: 'sicurezza', chiave: 'imp.pagina.sicurezza' },
  { campo: 'capitolo', chiave: 'imp.map.capitolo' },
  { campo: 'nonLetta', chiave: 'imp.pagina.nonLetta' },
];

const percento = (quota: number) => `${(quota * 100).toFixed(3)}%`;

export function PaginaLetta({ path, template, voce, onClose }: Props) {
  const t = useLingua();
  const pagina = useSignal<PaginaStampata | null>(null);
  const errore = useSignal<string | null>(null);

  useEffect(() => {
    let attuale = true;
    pagina.value = null;
    errore.value = null;
    UiApi.importPdfPagina(path, template, voce.pagina ?? 1).then(
      (risposta) => {
        if (attuale) pagina.value = risposta;
      },
      (e) => {
        if (attuale) errore.value = String(e);
      },
    );
    return () => {
      attuale = false;
    };
  }, [path, template, voce.pagina]);

  const p = pagina.value;
  const proprie = p ? p.caselle.filter((c) => c.riga !== undefined && c.riga === voce.rigaStampata) : [];
  return (
    <Modal
      titolo={p ? t('imp.pagina.tit', String(p.pagina), String(p.pagine)) : t('imp.pagina.apri')}
      descrizione={t('imp.pagina.desc')}
      larghezza={1000}
      class="imp-pagina-letta"
      onClose={onClose}
    >
      <div class="imp-pagina-legenda">
        {CAMPI.map(({ campo, chiave }) => (
          <span key={campo} class={`imp-legenda-voce imp-campo-${campo}`} data-legenda={campo}>
            {t(chiave)}
          </span>
        ))}
      </div>
      {errore.value !== null && (
        <p class="nota imp-pagina-errore" role="alert">
          {t('imp.err.pagina', errore.value)}
        </p>
      )}
      {p === null && errore.value === null && <p class="nota">{t('imp.pagina.caricamento')}</p>}
      {p !== null && (
        <>
          <p class="nota imp-pagina-voce">
            <span class="imp-codice">{voce.codice ?? '—'}</span> {voce.descrizione}
          </p>
          {proprie.length === 0 && (
            <p class="nota imp-pagina-avviso" data-testid="pagina-senza-caselle">
              {t('imp.pagina.senzaCaselle')}
            </p>
          )}
          <div class="imp-pagina-foglio" data-testid="pagina-letta" data-pagina={p.pagina}>
            <img src={p.immagine} alt={t('imp.pagina.tit', String(p.pagina), String(p.pagine))} draggable={false} />
            {p.caselle.map((c, i) => (
              <span
                key={i}
                class={`imp-casella imp-campo-${c.campo}${c.riga !== undefined && c.riga === voce.rigaStampata ? ' imp-casella-scelta' : ''}`}
                data-campo={c.campo}
                data-scelta={c.riga !== undefined && c.riga === voce.rigaStampata ? '' : undefined}
                style={{ left: percento(c.x), top: percento(c.y), width: percento(c.w), height: percento(c.h) }}
              />
            ))}
          </div>
        </>
      )}
    </Modal>
  );
}
