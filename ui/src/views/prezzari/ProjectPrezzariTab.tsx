// The project's price lists: which ones its searches use, and in which order. Every change shows
// at once and sends the whole order; a refused change puts the previous order back. Nothing can
// be changed until the project's order has been read.
import { useSignal } from '@preact/signals';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import type { PrezzariProgetto } from '../../hooks/usePrezzariProgetto';
import { UiApi } from '../../lib/api';
import type { Prezzario, Project } from '../../lib/tipi';
import { secondaRiga, TipoPill } from './righePrezzario';
import './prezzari.css';

interface Props {
  progetto: Project;
  prezzari: PrezzariProgetto;
}

/** `ordine` with the id at `da` moved to the place of the id `a`, the others shifting. */
export function sposta(ordine: readonly string[], da: string, a: string): string[] {
  const i = ordine.indexOf(da);
  const j = ordine.indexOf(a);
  if (i < 0 || j < 0 || i === j) return [...ordine];
  const out = [...ordine];
  out.splice(i, 1);
  out.splice(j, 0, da);
  return out;
}

export function ProjectPrezzariTab({ progetto, prezzari: { tutti, scelti, sceltaNota } }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const trascinato = useSignal<string | null>(null);

  const nota = sceltaNota.value;
  const attivi = scelti.value.map((p) => p.id);
  const perId = new Map(tutti.value.map((p) => [p.id, p]));
  for (const p of scelti.value) if (!perId.has(p.id)) perId.set(p.id, p);
  const righe: Prezzario[] = [
    ...attivi.map((id) => perId.get(id)!),
    ...tutti.value.filter((p) => !attivi.includes(p.id)),
  ];

  async function imposta(ordine: string[]) {
    if (!sceltaNota.peek()) return;
    const prima = scelti.peek();
    scelti.value = ordine.map((id) => perId.get(id)!).filter(Boolean);
    try {
      await UiApi.setProjectPrezzari(progetto.id, ordine);
    } catch (messaggio) {
      scelti.value = prima;
      erroreToast(messaggio);
    }
  }

  const attive = righe.filter((p) => attivi.includes(p.id));
  const vociDisp = attive.reduce((s, p) => s + (p.vociCount ?? 0), 0);

  return (
    <section class="card prz-lista" data-testid="prezzari-progetto">
      <div class="prz-barra">
        <span class="nota">{t('prog.prz.intro')}</span>
      </div>
      {tutti.value.length === 0 ? (
        <p class="prz-vuoto">{t('prog.prz.vuoto')}</p>
      ) : (
        <table class="tabella prz-tabella">
          <thead>
            <tr>
              <th style={{ width: '48px' }} />
              <th style={{ width: '24px' }} title={t('prog.prz.priorita')} />
              <th>{t('prog.prz.col.listino')}</th>
              <th style={{ width: '96px' }}>{t('prog.prz.col.tipo')}</th>
              <th style={{ width: '50px' }}>{t('prog.prz.col.anno')}</th>
              <th class="destra" style={{ width: '84px' }}>{t('prog.prz.col.voci')}</th>
            </tr>
          </thead>
          <tbody>
            {righe.map((p) => {
              const attivo = attivi.includes(p.id);
              return (
                <tr
                  key={p.id}
                  data-prezzario={p.id}
                  data-attivo={attivo ? '' : undefined}
                  class={`${attivo ? '' : 'prz-inattivo'} ${trascinato.value === p.id ? 'prz-trascinato' : ''}`}
                  draggable={attivo && nota}
                  onDragStart={(e) => {
                    if (!attivo || !nota) return;
                    trascinato.value = p.id;
                    e.dataTransfer?.setData('text/plain', p.id);
                  }}
                  onDragEnd={() => (trascinato.value = null)}
                  onDragOver={(e) => {
                    if (attivo && trascinato.value) e.preventDefault();
                  }}
                  onDrop={(e) => {
                    e.preventDefault();
                    const da = trascinato.value;
                    trascinato.value = null;
                    if (!attivo || !da || da === p.id) return;
                    void imposta(sposta(attivi, da, p.id));
                  }}
                >
                  <td>
                    <label class="interruttore" title={attivo ? t('prog.prz.off') : t('prog.prz.on')}>
                      <input
                        type="checkbox"
                        role="switch"
                        name="attivo"
                        checked={attivo}
                        disabled={!nota}
                        onChange={() => void imposta(attivo ? attivi.filter((id) => id !== p.id) : [...attivi, p.id])}
                      />
                      <span />
                    </label>
                  </td>
                  <td class="prz-maniglia" title={attivo ? t('prog.prz.trascina') : undefined}>
                    {attivo ? '⋮' : ''}
                  </td>
                  <td>
                    <span class="prz-nome">{p.nome}</span>
                    <div class="nota prz-fonte">{secondaRiga(p)}</div>
                  </td>
                  <td>
                    <TipoPill p={p} />
                  </td>
                  <td>{p.anno ?? '—'}</td>
                  <td class={`destra ${attivo ? '' : 'nota'}`}>{p.vociCount}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <p class="nota prz-piede" data-testid="piede-prezzari">
        {t('prog.prz.attivi')} {attive.length} {t('prog.prz.suTot')} {tutti.value.length} · {t('prog.prz.vociDisp')}{' '}
        {vociDisp}
        <br />
        {t('prog.prz.nota')}
      </p>
    </section>
  );
}
