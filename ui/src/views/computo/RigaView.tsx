// One row of the bill editor: its fields, actions, categories and, when expanded, its details
// and measurement lines. Every change goes up to the editor, which saves it.
import { AutoTextarea } from '../../components/AutoTextarea';
import { IvaSelect } from '../../components/IvaSelect';
import { NumberInput } from '../../components/NumberInput';
import { Simbolo } from '../../components/Simbolo';
import { TestoInput } from '../../components/TestoInput';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import { linguaAttiva } from '../../lib/testi';
import { TolCategorie } from '../../lib/tolCategorie';
import type { RigaComputo } from '../../lib/tipi';
import { TOL_CON_RIFIUTI, TOL_SPECIALIZZATE, importoRiga, manodoperaRiga } from './calcoli';
import { MisureTable } from './MisureTable';
import { DECIMALI_QUANTITA } from '../../lib/numeri';

const LETTERE_SIC = ['a', 'b', 'c', 'd', 'e', 'f', 'g'];

export interface AzioniRiga {
  /** Saves the row as changed; settles once the save has answered (or failed). */
  salva: (nuova: RigaComputo) => Promise<void>;
  /** The row as shown changes without a save (a reply of the measurement lines). */
  aggiorna: (nuova: RigaComputo) => void;
  sposta: (riga: RigaComputo, su: boolean) => void;
  elimina: (riga: RigaComputo) => void;
  tol: (riga: RigaComputo, tol: number | null) => void;
  sicVoce: (riga: RigaComputo, voce: string | null) => void;
  quotaRifiuti: (riga: RigaComputo, quota: number | null) => void;
  espandi: (riga: RigaComputo) => void;
}

interface Props {
  riga: RigaComputo;
  espansa: boolean;
  /** Just inserted from the search panel: marked so that the eye finds it. */
  inserita?: boolean;
  conTol: boolean;
  conSic: boolean;
  trascinabile: boolean;
  colonne: number;
  azioni: AzioniRiga;
}

const testoONull = (s: string) => (s === '' ? null : s);
const limita = (v: number | null) => Math.min(100, Math.max(0, v ?? 0));

function titoloTol(tol: number | null, t: (k: string) => string): string {
  if (tol === null) return t('computo.tol.nessuna');
  const tipo = TOL_SPECIALIZZATE.has(tol) ? 'tol.specializzata' : 'tol.generale';
  return `${TolCategorie.etichetta(tol, linguaAttiva.value)} — ${t(tipo)}`;
}

export function RigaView({ riga: r, espansa, inserita = false, conTol, conSic, trascinabile, colonne, azioni }: Props) {
  const t = useLingua();
  const derivata = r.misureCount > 0;
  return (
    <>
      <tr
        class={`riga${r.sicurezza ? ' riga-sicurezza' : ''}${inserita ? ' riga-inserita' : ''}`}
        data-riga={r.id}
        data-voce={r.id}
      >
        <td class="riga-maniglie">
          {trascinabile && (
            <span
              class="maniglia"
              draggable
              title={t('computo.riga.trascina')}
              onDragStart={(e) => {
                e.dataTransfer?.setData('text/x-riga', r.id);
                e.dataTransfer?.setData('text/plain', r.id);
              }}
            >
              ⠿
            </span>
          )}
          <button
            type="button"
            class="btn-icona espandi"
            title={t('computo.riga.misureSezione')}
            aria-expanded={espansa}
            onClick={() => azioni.espandi(r)}
          >
            {espansa ? '▾' : '▸'}
          </button>
        </td>
        <td class="riga-cella-codice">
          <TestoInput
            name="codice"
            class="riga-codice"
            value={r.codice ?? ''}
            title={r.codice ?? undefined}
            onLascia={(testo) => {
              const v = testoONull(testo);
              if (v !== r.codice) return azioni.salva({ ...r, codice: v });
            }}
          />
        </td>
        <td>
          <AutoTextarea
            differita
            name="descrizione"
            value={r.descrizione}
            placeholder={t('computo.riga.descrizione.ph')}
            onLascia={(v) => {
              if (v !== r.descrizione) return azioni.salva({ ...r, descrizione: v });
            }}
          />
        </td>
        <td>
          <TestoInput
            name="um"
            class="riga-um"
            value={r.um ?? ''}
            onLascia={(testo) => {
              const v = testoONull(testo);
              if (v !== r.um) return azioni.salva({ ...r, um: v });
            }}
          />
        </td>
        <td>
          {derivata ? (
            <span class="numero derivata" data-campo="qty" title={t('computo.riga.qtyDerivata')}>
              {UiFormat.cifra(r.qty, 'quantita')}
            </span>
          ) : (
            <NumberInput
              name="qty"
              value={r.qty}
              decimaliMassimi={DECIMALI_QUANTITA}
              onCommit={(v) => {
                if ((v ?? 0) !== r.qty) void azioni.salva({ ...r, qty: v ?? 0 });
              }}
            />
          )}
        </td>
        <td>
          <NumberInput
            name="prezzo"
            value={r.prezzoUnitario}
            onCommit={(v) => {
              if ((v ?? 0) !== r.prezzoUnitario) void azioni.salva({ ...r, prezzoUnitario: v ?? 0 });
            }}
          />
        </td>
        <td class="riga-importo">
          <span class="numero" data-campo="importo">
            {UiFormat.eur(importoRiga(r))}
          </span>
          <span class="riga-azioni">
            <button
              type="button"
              class={`btn-icona${r.sicurezza ? ' attivo' : ''}`}
              title={t(r.sicurezza ? 'computo.riga.sicurezza.on' : 'computo.riga.sicurezza.off')}
              onClick={() => void azioni.salva({ ...r, sicurezza: !r.sicurezza })}
            >
              <Simbolo nome="scudo" />
            </button>
            <button type="button" class="btn-icona" title={t('computo.riga.su')} onClick={() => azioni.sposta(r, true)}>
              ▲
            </button>
            <button type="button" class="btn-icona" title={t('computo.riga.giu')} onClick={() => azioni.sposta(r, false)}>
              ▼
            </button>
            <button type="button" class="btn-icona" title={t('computo.riga.elimina')} onClick={() => azioni.elimina(r)}>
              ✕
            </button>
          </span>
        </td>
        {conTol && (
          <td>
            <select
              name="tol"
              class={r.tol === null ? 'avviso-campo' : ''}
              title={titoloTol(r.tol, t)}
              value={r.tol === null ? '' : String(r.tol)}
              onChange={(e) => {
                const v = e.currentTarget.value;
                azioni.tol(r, v === '' ? null : Number(v));
              }}
            >
              <option value="">—</option>
              {TolCategorie.numeri.map((n) => (
                <option value={String(n)}>{TOL_SPECIALIZZATE.has(n) ? `${n} •` : String(n)}</option>
              ))}
            </select>
          </td>
        )}
        {conSic && (
          <td>
            {r.sicurezza && (
              <select
                name="sic-voce"
                class={r.sicVoce === null ? 'avviso-campo' : ''}
                title={r.sicVoce ? t(`sic.voce.${r.sicVoce}`) : t('computo.sic.voce.nessuna')}
                value={r.sicVoce ?? ''}
                onChange={(e) => {
                  const v = e.currentTarget.value;
                  azioni.sicVoce(r, v === '' ? null : v);
                }}
              >
                <option value="">—</option>
                {LETTERE_SIC.map((l) => (
                  <option value={l}>{l}</option>
                ))}
              </select>
            )}
          </td>
        )}
      </tr>
      {espansa && (
        <tr class="riga-dettagli" data-dettagli={r.id} data-voce={r.id}>
          <td />
          <td colSpan={colonne - 1}>
            <div class="riga-dettagli-campi">
              <label class="campo">
                <span>{t('computo.riga.sezione')}</span>
                <TestoInput
                  name="capitolo"
                  value={r.capitolo ?? ''}
                  placeholder={t('computo.riga.sezione.ph')}
                  onLascia={(testo) => {
                    const v = testoONull(testo);
                    if (v !== r.capitolo) return azioni.salva({ ...r, capitolo: v });
                  }}
                />
              </label>
              <label class="campo">
                <span>{t('computo.riga.incidenzaMdo')}</span>
                <span>
                  <NumberInput
                    name="incidenza"
                    value={r.incidenzaMdo}
                    formatta={(n) => UiFormat.cifra(n, 'percentuale')}
                    onCommit={(v) => {
                      const n = limita(v);
                      if (n !== r.incidenzaMdo) void azioni.salva({ ...r, incidenzaMdo: n });
                    }}
                  />{' '}
                  %
                </span>
              </label>
              <label class="campo">
                <span>{t('computo.iva')}</span>
                <IvaSelect value={r.iva} onChange={(iva) => void azioni.salva({ ...r, iva })} />
              </label>
              {r.tol !== null && TOL_CON_RIFIUTI.has(r.tol) && (
                <label class="campo" title={t('computo.riga.rifiuti.aiuto')}>
                  <span>{t('computo.riga.rifiuti')}</span>
                  <NumberInput
                    name="rifiuti"
                    value={r.quotaRifiuti ?? 0}
                    onCommit={(v) => {
                      const n = limita(v);
                      if (n !== (r.quotaRifiuti ?? 0)) azioni.quotaRifiuti(r, n === 0 ? null : n);
                    }}
                  />
                </label>
              )}
              <span class="riga-manodopera">
                {t('computo.riga.manodopera', UiFormat.eur(manodoperaRiga(r)))}
              </span>
            </div>
            <MisureTable
              rigaId={r.id}
              onQuantita={(qty, righe) => azioni.aggiorna({ ...r, qty, misureCount: righe })}
            />
          </td>
        </tr>
      )}
    </>
  );
}
