// The card of the project's certificates: one line per certificate, in the program's order, with
// its PDF and Word buttons. Listed while the works-direction section is on, the profile allows it
// and the project has at least one certificate (a failed list counts as none). A kind outside
// the five is labelled and named as a completion certificate, as it prints.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Certificato } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import { titoloCertificato } from '../dl/certificati';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { useEsportaDocumento } from './esportaDocumento';
import { testiDocumento } from '../../lib/testiDocumento';

/** The line's label: the two certificates by their short names, the statements by their title. */
function etichetta(tipo: string): string {
  if (tipo === 'regolare_esecuzione') return 'elab.certificati.regolare';
  if (tipo.startsWith('consistenza_')) return titoloCertificato(tipo);
  return 'elab.certificati.ultimazione';
}

export function CartaCertificati({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const esporta = useEsportaDocumento();
  const certificati = useSignal<Certificato[]>([]);
  useCaricamento(
    () => UiApi.listCertificati(progetto.id),
    { applica: (c) => (certificati.value = c), errore: false },
    [progetto.id],
  );

  if (
    !sezioneVisibile(sezioni.value, 'dl') ||
    !profiloMostraDocumento(progetto.profilo, 'certificati') ||
    certificati.value.length === 0
  )
    return null;

  const bottone = (c: Certificato, formato: 'pdf' | 'docx', testo: string) => {
    const titolo = t(titoloCertificato(c.tipo));
    return (
      <button
        type="button"
        class="btn btn-sm"
        name={`certificato-${formato}`}
        disabled={occupato}
        onClick={() =>
          void esporta({
            nome: `${td(titoloCertificato(c.tipo))} - ${progetto.name}`,
            formato,
            comando: formato === 'pdf' ? 'export_certificato_pdf' : 'export_certificato_docx',
            argomenti: { id: c.id },
            fatto: formato === 'pdf' ? t('elab.msg.pdf') : t('elab.msg.docGenerato', titolo),
          })
        }
      >
        {testo}
      </button>
    );
  };

  return (
    <CartaDocumento
      id="certificati"
      titolo={t('elab.certificati.tit')}
      pill="All. II.14 art. 28"
      pillSempre
      descrizione={t('elab.certificati.desc')}
      progetto={progetto}
    >
      {certificati.value.map((c) => (
        <div class="elab-linea" data-certificato={c.id} key={c.id}>
          <span class="elab-linea-nome">{t(etichetta(c.tipo))}</span>
          <div class="riga-bottoni">
            {bottone(c, 'pdf', 'PDF')}
            {bottone(c, 'docx', 'Word')}
          </div>
        </div>
      ))}
    </CartaDocumento>
  );
}
