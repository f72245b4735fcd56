// The SALs of one bill: a tab per SAL, the button that creates the next one on the date beside
// it (today unless another day is chosen), the deletion after confirmation, and the editor of
// the chosen SAL. The list is read again whenever another SAL
// is chosen, so the amounts the editor takes from the previous SAL are fresh.
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { DataInput } from '../../components/DataInput';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { oggiLocale } from '../../lib/oggi';
import type { Computo, Project, Sal } from '../../lib/tipi';
import { SalEditor } from './SalEditor';

interface Props {
  progetto: Project;
  computo: Computo;
}

/**
 * The highest SAL number of the perizie di variante made from `computoId` (and from those made
 * from them), 0 without one: their SALs carry this bill's numbering on, so its last SAL goes only
 * while none of theirs follows it. A reading that fails counts as none: the command refuses.
 */
async function ultimoNumeroDelleVarianti(projectId: string, computoId: string): Promise<number> {
  const computi = await UiApi.listComputi(projectId).catch(() => [] as Computo[]);
  const varianti = new Set<string>();
  for (let nuove = true; nuove; ) {
    nuove = false;
    for (const c of computi)
      if (c.varianteDi && (c.varianteDi === computoId || varianti.has(c.varianteDi)) && !varianti.has(c.id)) {
        varianti.add(c.id);
        nuove = true;
      }
  }
  const elenchi = await Promise.all([...varianti].map((id) => UiApi.listSal(id).catch(() => [] as Sal[])));
  return elenchi.flat().reduce((n, s) => Math.max(n, s.numero), 0);
}

/** The SAL of `elenco` just before `sal`: the highest number lower than its own. */
function salPrecedente(elenco: Sal[], sal: Sal): Sal | null {
  let precedente: Sal | null = null;
  for (const s of elenco) {
    if (s.numero < sal.numero && (precedente === null || s.numero > precedente.numero)) precedente = s;
  }
  return precedente;
}

export function SalList({ progetto, computo }: Props) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const elenco = useSignal<Sal[]>([]);
  const scelto = useSignal<string | null>(null);
  const dataNuovo = useSignal<string | null>(oggiLocale());
  // Null until read: no ✕ is shown before it is known that the SAL can go.
  const numeroVarianti = useSignal<number | null>(null);

  useCaricamento(() => UiApi.listSal(computo.id), {
    applica: (sal) => {
      elenco.value = sal;
      if (!sal.some((s) => s.id === scelto.value)) scelto.value = sal[sal.length - 1]?.id ?? null;
    },
  }, [computo.id, scelto.value]);
  useCaricamento(() => ultimoNumeroDelleVarianti(progetto.id, computo.id), {
    applica: (n) => (numeroVarianti.value = n),
    errore: false,
  }, [progetto.id, computo.id, elenco.value.length]);

  // A SAL of the project's contract: a bill outside it is refused, saying why.
  const nuovo = async () => {
    try {
      const sal = await UiApi.createSal(computo.id, dataNuovo.value, false);
      elenco.value = [...elenco.value, sal];
      scelto.value = sal.id;
      dataNuovo.value = oggiLocale();
      toast(t('sal.creato', sal.numero), 'success');
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (sal: Sal) => {
    // The last SAL whose certificate was issued can go, but the dialog says what that leaves.
    const emesso = sal.certificatoEmesso;
    const si = await conferma({
      titolo: t('sal.elimina.tit', sal.numero),
      testo: emesso
        ? t('sal.elimina.emesso', emesso.nomeFile, UiFormat.date(emesso.emessoIl.slice(0, 10)))
        : t('sal.elimina.testo'),
      etichettaOk: t('sal.elimina.ok', sal.numero),
    });
    if (!si) return;
    try {
      await UiApi.deleteSal(sal.id, emesso !== null && emesso !== undefined);
      const resto = elenco.value.filter((s) => s.id !== sal.id);
      elenco.value = resto;
      if (scelto.value === sal.id) scelto.value = resto[resto.length - 1]?.id ?? null;
    } catch (e) {
      erroreToast(e);
    }
  };

  // The SALs read again after a change in the editor; only the latest reading is kept, so a
  // slower earlier one never replaces it.
  const letture = useRef(0);
  const ricarica = async () => {
    const lettura = ++letture.current;
    try {
      const sal = await UiApi.listSal(computo.id);
      if (lettura === letture.current) elenco.value = sal;
    } catch (e) {
      if (lettura === letture.current) erroreToast(e);
    }
  };

  const sal = elenco.value.find((s) => s.id === scelto.value) ?? null;
  const ultimo = elenco.value.reduce<Sal | null>((u, s) => (u === null || s.numero > u.numero ? s : u), null);

  return (
    <section class="card sal-elenco">
      <div class="sal-testa">
        <h2 class="card-titolo">{t('sal.titolo', computo.titolo)}</h2>
        <div class="sal-nuovo">
          <label class="sal-data">
            <span>{t('sal.nuovo.data')}</span>
            <DataInput name="dataNuovoSal" value={dataNuovo.value} onChange={(v) => (dataNuovo.value = v)} />
          </label>
          <button type="button" class="btn btn-primary btn-sm" onClick={() => void nuovo()}>
            {t('sal.nuovo')}
          </button>
        </div>
      </div>
      {elenco.value.length === 0 ? (
        <p class="nota">{t('sal.vuoto')}</p>
      ) : (
        <div class="sal-schede" role="tablist">
          {elenco.value.map((s) => (
            <div key={s.id} class={`sal-scheda ${s.id === scelto.value ? 'attiva' : ''}`} data-sal={s.numero}>
              <button
                type="button"
                role="tab"
                class="sal-scheda-nome"
                aria-selected={s.id === scelto.value}
                onClick={() => (scelto.value = s.id)}
              >
                {t('elab.sal.n', s.numero)}
                {s.data ? ` · ${UiFormat.date(s.data)}` : ''}
                {s.certificatoEmesso && (
                  <span class="sal-scheda-emesso" data-sal-emesso title={t('sal.tab.emesso')} aria-label={t('sal.tab.emesso')}>
                    {' '}🔒
                  </span>
                )}
              </button>
              {/* Only the last SAL can go, and only while no variant's SAL follows it: a later one
                  deducts what an earlier one certified. */}
              {s.id === ultimo?.id && numeroVarianti.value !== null && numeroVarianti.value < s.numero && (
                <button
                  type="button"
                  class="sal-elimina"
                  title={t('sal.elimina.hint')}
                  aria-label={t('sal.elimina.hint')}
                  onClick={() => void elimina(s)}
                >
                  ✕
                </button>
              )}
            </div>
          ))}
        </div>
      )}
      {sal && (
        <SalEditor
          key={sal.id}
          sal={sal}
          computo={computo}
          progetto={progetto}
          precedente={salPrecedente(elenco.value, sal)}
          onAggiornato={(nuovo) => (elenco.value = elenco.value.map((s) => (s.id === nuovo.id ? nuovo : s)))}
          onRicarica={() => void ricarica()}
          ultimo={ultimo?.id === sal.id}
        />
      )}
    </section>
  );
}
