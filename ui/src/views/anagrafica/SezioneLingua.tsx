import { useLingua } from '../../hooks/useLingua';
import { LinguaDocumentiSelect } from '../../components/LinguaDocumentiSelect';
import { ProfiloSelect } from '../../components/ProfiloSelect';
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
          <LinguaDocumentiSelect value={valori.docLang} onChange={(docLang) => cambia({ docLang })} />
        </label>
        <label class="campo">
          <span>{t('profilo.progetto')}</span>
          <ProfiloSelect value={valori.profilo} onChange={(profilo) => cambia({ profilo })} />
          <span class="nota">{t(valori.profilo === 'intl' ? 'profilo.intl.desc' : 'profilo.it.desc')}</span>
        </label>
      </div>
    </Sezione>
  );
}
