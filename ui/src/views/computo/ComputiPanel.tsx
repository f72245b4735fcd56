// The project's bills in the editor's side panel: the one chosen here is the one the editor
// shows. New, copy from another project, in or out of the quadro economico, lump-sum, duplicate
// and delete.
import type { ComponentChildren } from 'preact';
import { useSignal } from '@preact/signals';
import { Simbolo } from '../../components/Simbolo';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import type { ComputiProgetto } from '../../hooks/useComputiProgetto';
import { UiApi } from '../../lib/api';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { Computo } from '../../lib/tipi';
import { ImportComputoDialog } from './ImportComputoDialog';
import { fuocoFermo, fuocoFermoODialogo, mostraRiga } from '../../lib/fuoco';
import { useRef } from 'preact/hooks';

interface Props {
  projectId: string;
  /** The project's documents language: a new bill is titled in it. */
  docLang: string | null;
  computi: ComputiProgetto;
  /** Reloads the project's price lists after a copy has brought some along. */
  onPrezzariCambiati: () => void;
  /** Further actions of the toolbar (the XPWE import). */
  azioni?: ComponentChildren;
}

export function ComputiPanel({ projectId, docLang, computi: { computi, selezionato, inOrdine }, onPrezzariCambiati, azioni }: Props) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const importa = useSignal(false);
  const fermoImporta = useRef<() => boolean>(() => true);

  // A new bill or a copy opens in the editor, its title ready for typing.
  const aggiungi = (c: Computo, fermo: () => boolean) => {
    computi.value = [...computi.value, c];
    selezionato.value = c.id;
    mostraRiga('data-computo-editor', c.id, fermo);
  };
  const sostituisci = (c: Computo) => {
    computi.value = computi.value.map((x) => (x.id === c.id ? c : x));
  };
  const prova = async (azione: () => Promise<void>) => {
    try {
      await azione();
    } catch (e) {
      erroreToast(e);
    }
  };

  const nuovo = () => {
    const fermo = fuocoFermo();
    return prova(async () => {
      const td = await testiDocumentoPronti(docLang);
      aggiungi(await inOrdine(() => UiApi.createComputo(projectId, { titolo: td('prog.computo.titoloNuovo') })), fermo);
    });
  };
  const nelQe = (c: Computo) =>
    prova(async () => {
      const nelQe = c.nelQe === false;
      await UiApi.setComputoNelQe(c.id, nelQe);
      sostituisci({ ...c, nelQe });
    });
  const aCorpo = (c: Computo) =>
    prova(async () => {
      const aCorpo = !c.aCorpo;
      await UiApi.setComputoACorpo(c.id, aCorpo);
      sostituisci({ ...c, aCorpo });
      toast(t(aCorpo ? 'prog.computo.aCorpo.on' : 'prog.computo.aCorpo.off'), 'success');
    });
  // One of the bills of the contract: its works enter every SAL of the project.
  const contratto = (c: Computo) =>
    prova(async () => {
      const dentro = !c.contratto;
      sostituisci(await UiApi.updateComputo(c.id, { titolo: c.titolo, fase: c.fase ?? null, contratto: dentro }));
      toast(t(dentro ? 'prog.computo.contratto.on' : 'prog.computo.contratto.off'), 'success');
    });
  const duplica = (c: Computo) => {
    const fermo = fuocoFermo();
    return prova(async () => {
      // The copy starts outside the quadro economico (a variant must not double the works):
      // the toast says so, and ∅ puts it in with one click.
      aggiungi(await inOrdine(() => UiApi.duplicateComputo(c.id)), fermo);
      toast(t('prog.computo.duplicato.fuoriQe'), 'success');
    });
  };
  // A perizia di variante: a copy tied to the bill, whose SALs carry the bill's accounts on.
  const variante = (c: Computo) => {
    const fermo = fuocoFermo();
    return prova(async () => {
      aggiungi(await inOrdine(() => UiApi.creaVariante(c.id, projectId)), fermo);
      toast(t('prog.computo.variante.fatta', c.titolo), 'success');
    });
  };
  const elimina = async (c: Computo) => {
    // A bill whose SALs hold an issued certificate stays: the refusal, which names it, comes
    // instead of a question.
    const sal = await UiApi.listSal(c.id).catch(() => []);
    if (sal.some((s) => s.certificatoEmesso)) {
      await prova(async () => {
        await UiApi.deleteComputo(c.id);
      });
      return;
    }
    const si = await conferma({
      titolo: t('prog.computo.elimina.tit', c.titolo),
      testo: t('prog.computo.elimina.testo'),
      etichettaOk: t('prog.computo.elimina.ok'),
    });
    if (!si) return;
    await prova(async () => {
      await UiApi.deleteComputo(c.id);
      computi.value = computi.value.filter((x) => x.id !== c.id);
      if (selezionato.value === c.id) selezionato.value = computi.value[0]?.id ?? null;
    });
  };

  return (
    <div class="computi-panel">
      <div class="computi-panel-azioni">
        <button type="button" class="btn btn-primary" onClick={nuovo}>
          {t('prog.computi.nuovo')}
        </button>
        <button
          type="button"
          class="btn"
          title={t('prog.computi.importa.tit')}
          onClick={() => {
            fermoImporta.current = fuocoFermoODialogo();
            importa.value = true;
          }}
        >
          {t('prog.computi.importa')}
        </button>
        {azioni}
      </div>
      {computi.value.length === 0 && <p class="vuoto">{t('prog.computi.vuoto')}</p>}
      <ul class="computi-elenco">
        {computi.value.map((c) => (
          <li
            key={c.id}
            class={`computo-voce${c.id === selezionato.value ? ' scelto' : ''}${c.nelQe === false ? ' fuori-qe' : ''}`}
            data-computo={c.id}
          >
            <button type="button" class="computo-titolo" onClick={() => (selezionato.value = c.id)}>
              {c.titolo}
              {c.nelQe === false && <span class="badge">{t('prog.computo.fuoriQe')}</span>}
              {c.aCorpo && <span class="badge">{t('prog.computo.badge.aCorpo')}</span>}
              {c.varianteDi && <span class="badge">{t('prog.computo.badge.variante')}</span>}
              {c.contratto && <span class="badge">{t('prog.computo.badge.contratto')}</span>}
            </button>
            <span class="computo-azioni">
              <button
                type="button"
                class="btn-icona"
                title={t(c.nelQe === false ? 'prog.computo.qe.off.tit' : 'prog.computo.qe.on.tit')}
                onClick={() => nelQe(c)}
              >
                {c.nelQe === false ? '∅' : 'Σ'}
              </button>
              <button
                type="button"
                class="btn-icona"
                title={t(c.aCorpo ? 'prog.computo.tit.aCorpo' : 'prog.computo.tit.aMisura')}
                onClick={() => aCorpo(c)}
              >
                {c.aCorpo ? '%' : 'm'}
              </button>
              <button
                type="button"
                class="btn-icona"
                title={t(c.contratto ? 'prog.computo.contratto.tit.on' : 'prog.computo.contratto.tit.off')}
                aria-pressed={c.contratto === true}
                data-contratto
                onClick={() => contratto(c)}
              >
                C
              </button>
              <button type="button" class="btn-icona" title={t('prog.computo.duplica.tit')} onClick={() => duplica(c)}>
                <Simbolo nome="duplica" />
              </button>
              <button
                type="button"
                class="btn-icona"
                title={t('prog.computo.variante.tit')}
                aria-label={t('prog.computo.variante')}
                data-variante
                onClick={() => variante(c)}
              >
                PV
              </button>
              <button type="button" class="btn-icona" title={t('prog.computo.elimina.btn')} onClick={() => elimina(c)}>
                ✕
              </button>
            </span>
          </li>
        ))}
      </ul>
      {importa.value && (
        <ImportComputoDialog
          projectId={projectId}
          inOrdine={inOrdine}
          onClose={() => (importa.value = false)}
          onImportato={(c) => {
            importa.value = false;
            aggiungi(c, fermoImporta.current);
            onPrezzariCambiati();
            toast(t('prog.computo.importato'), 'success');
          }}
        />
      )}
    </div>
  );
}
