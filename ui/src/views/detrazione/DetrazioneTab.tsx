// The project's tax-deduction tab: where the prices come from, the bonus with its year, rate,
// cap, instalments and VAT choice, the deduction worked out by the program, and who certifies.
// The statement itself is printed from the documents tab.
import type { ComponentChildren } from 'preact';
import { Avviso } from '../../components/Avviso';
import { CampoAnno } from '../../components/CampoAnno';
import { NumberInput } from '../../components/NumberInput';
import type { PropsScheda } from '../../frame/schede';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import { formattatore } from '../../lib/numeri';
import { useDetrazione } from './useDetrazione';
import './detrazione.css';
import { tPlurale } from '../../lib/testi';

const BONUS = ['det.bonus.ristrutturazione', 'det.bonus.ecobonus', 'det.bonus.sismabonus', 'det.bonus.mobili'];

/** The rate as the statement writes it: up to three decimals, trailing zeros dropped. */
function aliquotaTesto(n: number): string {
  return formattatore('aliquota', { minimumFractionDigits: 0, maximumFractionDigits: 3 }).format(n);
}

function Riga({ etichetta, valore, forte }: { etichetta: string; valore: number; forte?: boolean }) {
  const cella = (x: ComponentChildren) => (forte ? <strong>{x}</strong> : x);
  return (
    <tr>
      <td>{cella(etichetta)}</td>
      <td class="numero">{cella(UiFormat.eur(valore))}</td>
    </tr>
  );
}

export function DetrazioneTab({ progetto }: PropsScheda) {
  const t = useLingua();
  const { dati, quadro, salva, scegliBonus } = useDetrazione(progetto.id);
  const d = dati.value;
  if (!d) return <p class="nota">…</p>;
  const q = quadro.value;

  const testo = (campo: 'tecnico' | 'albo', etichetta: string) => (
    <label class="det-campo">
      <span>{t(etichetta)}</span>
      <input
        type="text"
        value={d[campo]}
        onInput={(e) => (dati.value = { ...d, [campo]: e.currentTarget.value })}
        onBlur={() => void salva({})}
      />
    </label>
  );

  return (
    <div class="det">
      <section class="card">
        <h3 class="card-titolo">{t('det.tit')}</h3>
        <p class="nota">{t('det.desc')}</p>

        <h4>{t('det.fonti')}</h4>
        {q && q.prezzari.length === 0 ? (
          <Avviso grado="danger" titolo={t('det.fonti')} testo={t('det.fonti.nessuna')} />
        ) : (
          <ul class="det-fonti">
            {(q?.prezzari ?? []).map((p) => (
              <li key={p}>{p}</li>
            ))}
          </ul>
        )}
        {q && q.righeSenzaFonte > 0 && (
          <Avviso
            grado="warn"
            titolo={`${q.righeSenzaFonte} / ${q.righeConFonte + q.righeSenzaFonte}`}
            testo={tPlurale('det.fonti.aMano', q.righeSenzaFonte, UiFormat.eur(q.importoSenzaFonte))}
          />
        )}

        <h4>{t('det.bonus')}</h4>
        <div class="det-campi">
          <label class="det-campo">
            <span>{t('det.bonus')}</span>
            <select value={d.bonus} onChange={(e) => void scegliBonus(e.currentTarget.value)}>
              {BONUS.map((b) => (
                <option key={b} value={b}>
                  {t(b)}
                </option>
              ))}
            </select>
          </label>
          <label class="det-campo">
            <span>{t('det.anno')}</span>
            <CampoAnno value={d.anno} onCommit={(v) => void salva({ anno: v ?? 0 })} />
          </label>
          <label class="det-campo">
            <span>{`${t('det.aliquota')} %`}</span>
            <NumberInput value={d.aliquota} decimali={2} consentiVuoto onCommit={(v) => void salva({ aliquota: v ?? 0 })} />
          </label>
          <label class="det-campo">
            <span>{t('det.massimale')}</span>
            <NumberInput value={d.massimale} decimali={2} consentiVuoto centesimi onCommit={(v) => void salva({ massimale: v ?? 0 })} />
          </label>
          <label class="det-campo">
            <span>{t('det.rate')}</span>
            <NumberInput value={d.rate} decimali={0} consentiVuoto onCommit={(v) => void salva({ rate: v ?? 10 })} />
          </label>
        </div>
        <p class="nota">{t('det.massimale.aiuto')}</p>
        <label class="spunta">
          <input type="checkbox" checked={d.conIva} onChange={(e) => void salva({ conIva: e.currentTarget.checked })} />
          <span>{t('det.conIva')}</span>
        </label>

        {q && (
          <>
            <Avviso grado="warn" titolo={String(q.annoDeiValori)} testo={t('det.avviso.anno', q.annoDeiValori)} />
            <table class="det-conto">
              <tbody>
                {q.computi.map((c, i) => (
                  <Riga key={i} etichetta={t('det.computo', c.titolo)} valore={c.importo} />
                ))}
                <Riga etichetta={t('det.imponibile')} valore={q.imponibile} />
                <Riga etichetta={t('det.iva')} valore={q.iva} />
                <Riga etichetta={t('det.spesa')} valore={q.spesa} forte />
                {q.massimale > 0 && <Riga etichetta={t('det.massimale')} valore={q.massimale} />}
                <Riga etichetta={t('det.ammissibile')} valore={q.ammissibile} />
                {q.eccedenza > 0 && <Riga etichetta={t('det.eccedenza')} valore={q.eccedenza} />}
                <Riga
                  etichetta={`${t('det.detrazione')} (${aliquotaTesto(q.aliquota)}%)`}
                  valore={q.detrazione}
                  forte
                />
                <Riga etichetta={`${t('det.rata')} × ${q.rate}`} valore={q.rata} />
                {q.ultimaRata !== q.rata && <Riga etichetta={t('det.ultimaRata')} valore={q.ultimaRata} />}
              </tbody>
            </table>
            {q.eccedenza > 0 && (
              <Avviso
                grado="warn"
                titolo={UiFormat.eur(q.eccedenza)}
                testo={t('det.avviso.eccedenza', UiFormat.eur(q.eccedenza))}
              />
            )}
          </>
        )}

        <h4>{t('det.tecnico')}</h4>
        {testo('tecnico', 'det.tecnico')}
        {testo('albo', 'det.albo')}
        <label class="det-campo">
          <span>{t('det.note')}</span>
          <textarea
            rows={3}
            value={d.note}
            onInput={(e) => (dati.value = { ...d, note: e.currentTarget.value })}
            onBlur={() => void salva({})}
          />
        </label>
        <p class="nota">{t('det.limiti')}</p>
      </section>
    </div>
  );
}
