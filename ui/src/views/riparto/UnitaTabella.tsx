// The condominium's units with their thousandths, thousandths of use and floor heights: one
// table for every riparto of the project. Names save when the field is left, figures when
// committed; after a save the selected riparto is shared again.
import { Avviso } from '../../components/Avviso';
import { NumberInput } from '../../components/NumberInput';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { fuocoFermo, mostraRiga } from '../../lib/fuoco';
import { roundImporto } from '../../lib/numeri';
import type { CondominioUnita } from '../../lib/tipi';
import type { StatoRiparto } from './useRiparto';

interface Props {
  projectId: string;
  stato: StatoRiparto;
  /** The selected riparto's criterion, or none: it decides which columns are in use. */
  criterio: string | null;
}

/** The sum of the property thousandths of `unita`, to three places as the check takes it. */
export function sommaMillesimi(unita: CondominioUnita[]): number {
  return roundImporto(
    unita.reduce((s, u) => s + u.millesimi, 0),
    3,
  );
}

export function UnitaTabella({ projectId, stato: { unita, caricaSelezionato }, criterio }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const inSequenza = useInSequenza();

  const cambia = (u: CondominioUnita) => (unita.value = unita.value.map((x) => (x.id === u.id ? u : x)));

  const salva = async (u: CondominioUnita) => {
    cambia(u);
    try {
      const { nome, proprietario, millesimi, millesimiUso, altezza } = u;
      await inSequenza(() => UiApi.updateUnita(u.id, { nome, proprietario, millesimi, millesimiUso, altezza }));
    } catch (e) {
      erroreToast(e);
      return;
    }
    await caricaSelezionato();
  };

  const nuova = async () => {
    const fermo = fuocoFermo();
    try {
      const u = await UiApi.createUnita(projectId);
      unita.value = [...unita.value, u];
      mostraRiga('data-unita', u.id, fermo);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (u: CondominioUnita) => {
    const si = await conferma({
      titolo: t('rip.unita.elimina.tit', u.nome.trim() || t('rip.unita.nome')),
      testo: t('rip.unita.elimina.testo'),
      etichettaOk: t('com.elimina'),
    });
    if (!si) return;
    try {
      await UiApi.deleteUnita(u.id);
    } catch (e) {
      erroreToast(e);
      return;
    }
    unita.value = unita.value.filter((x) => x.id !== u.id);
    await caricaSelezionato();
  };

  const somma = sommaMillesimi(unita.value);
  const usoAttenuato = criterio !== 'uso' ? 'rip-attenuata' : '';
  const altezzaAttenuata = criterio !== 'scale' ? 'rip-attenuata' : '';

  return (
    <section class="card rip-unita">
      <div class="rip-testa">
        <h2>{t('rip.unita.tit')}</h2>
        <button type="button" class="btn btn-sm" onClick={() => void nuova()}>
          {t('rip.unita.nuova')}
        </button>
      </div>
      <p class="nota">{t('rip.unita.desc')}</p>
      <table class="tabella-righe">
        <thead>
          <tr>
            <th>{t('rip.unita.nome')}</th>
            <th>{t('rip.unita.proprietario')}</th>
            <th class="numero">{t('rip.unita.millesimi')}</th>
            <th class={`numero ${usoAttenuato}`}>{t('rip.unita.millesimiUso')}</th>
            <th class={`numero ${altezzaAttenuata}`}>{t('rip.unita.altezza')}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {unita.value.length === 0 && (
            <tr>
              <td colSpan={6} class="vuoto">
                {t('rip.unita.vuoto')}
              </td>
            </tr>
          )}
          {unita.value.map((u) => (
            <tr key={u.id} data-unita={u.id}>
              <td>
                <input
                  type="text"
                  aria-label={t('rip.unita.nome')}
                  value={u.nome}
                  onInput={(e) => cambia({ ...u, nome: e.currentTarget.value })}
                  onBlur={() => void salva(u)}
                />
              </td>
              <td>
                <input
                  type="text"
                  aria-label={t('rip.unita.proprietario')}
                  value={u.proprietario}
                  onInput={(e) => cambia({ ...u, proprietario: e.currentTarget.value })}
                  onBlur={() => void salva(u)}
                />
              </td>
              <td class="numero">
                <NumberInput
                  aria-label={t('rip.unita.millesimi')}
                  value={u.millesimi}
                  onCommit={(v) => void salva({ ...u, millesimi: v ?? 0 })}
                />
              </td>
              <td class={`numero ${usoAttenuato}`}>
                <NumberInput
                  aria-label={t('rip.unita.millesimiUso')}
                  value={u.millesimiUso}
                  onCommit={(v) => void salva({ ...u, millesimiUso: v ?? 0 })}
                />
              </td>
              <td class={`numero ${altezzaAttenuata}`}>
                <NumberInput
                  aria-label={t('rip.unita.altezza')}
                  value={u.altezza}
                  onCommit={(v) => void salva({ ...u, altezza: v ?? 0 })}
                />
              </td>
              <td>
                <button type="button" class="btn-icona" title={t('com.elimina')} aria-label={t('com.elimina')} onClick={() => void elimina(u)}>
                  ✕
                </button>
              </td>
            </tr>
          ))}
        </tbody>
        {unita.value.length > 0 && (
          <tfoot>
            <tr>
              <td colSpan={2}>{t('rip.unita.somma')}</td>
              <td class="numero" data-campo="sommaMillesimi">
                {UiFormat.num(somma, 2, 3)}
              </td>
              <td colSpan={3} />
            </tr>
          </tfoot>
        )}
      </table>
      {unita.value.length > 0 && Math.abs(somma - 1000) > 0.001 && (
        <Avviso grado="warn" titolo={`${UiFormat.num(somma, 2, 3)} / 1.000`} testo={t('rip.avviso.millesimi')} />
      )}
    </section>
  );
}
