// The price-lists toolbar's "Importa un listino XPWE" button and its dialog; `onImported`
// lets the host reload its lists.
import { useSignal } from '@preact/signals';
import { useLingua } from '../../hooks/useLingua';
import type { EsitoImportPrezzarioXpwe } from '../../lib/xpwe';
import { XpwePrezzarioImportDialog } from './XpwePrezzarioImportDialog';

export function ImportaXpwePrezzario({ onImported }: { onImported: (esito: EsitoImportPrezzarioXpwe) => void }) {
  const t = useLingua();
  const aperto = useSignal(false);
  return (
    <>
      <button type="button" class="btn btn-sm" name="importaListinoXpwe" onClick={() => (aperto.value = true)}>
        {t('xprz.tit')}
      </button>
      {aperto.value && (
        <XpwePrezzarioImportDialog
          onClose={() => (aperto.value = false)}
          onImported={(esito) => {
            aperto.value = false;
            onImported(esito);
          }}
        />
      )}
    </>
  );
}
