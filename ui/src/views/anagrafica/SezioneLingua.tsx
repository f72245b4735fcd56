import { useLingua } from '../../hooks/useLingua';
import { LINGUE_INTERFACCIA } from '../../lib/lingue';
import { Sezione } from './Sezione';
import type { CambiaValori, ValoriAnagrafica } from './valori';

interface Props {
  valori: ValoriAnagrafica;
  cambia: CambiaValori;
}

/** The language of the project's documents and its profile, which decides what the tab shows. */
export function SezioneLingua({ valori, cambia }: Props) {
  const t = useLingua();
  return (
    <Sezione titolo={t('lingua.titolo')} id="lingua">
      <div class="due-colonne">
        <label class="campo">
          <span>{t('lingua.documenti')}</span>
          <select name="docLang" value={valori.docLang} onChange={(e) => cambia({ docLang: e.currentTarget.value })}>
            <option value="">{t('lingua.comeInterfaccia')}</option>
            {LINGUE_INTERFACCIA.map((l) => (
              <option value={l.id}>{l.nome}</option>
            ))}
          </select>
        </label>
        <label class="campo">
          <span>{t('profilo.progetto')}</span>
          <select name="profilo" value={valori.profilo} onChange={(e) => cambia({ profilo: e.currentTarget.value })}>
            <option value="it">{t('profilo.it')}</option>
            <option value="intl">{t('profilo.intl')}</option>
          </select>
          <span class="nota">{t(valori.profilo === 'intl' ? 'profilo.intl.desc' : 'profilo.it.desc')}</span>
        </label>
      </div>
    </Sezione>
  );
}
