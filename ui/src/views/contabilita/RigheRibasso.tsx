// The tender discount's lines as every paper of the accounts prints them ("Lavori a base d'asta",
// the safety and, when kept out, the labour outside the discount, "Importo soggetto a ribasso",
// "Ribasso d'asta del r %", "Importo netto dei lavori"), and the certificate's row they are made
// of. The SAL tab and the subcontracts tab show them alike, from the program's figures.
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import type { ImportiLavori, RibassoContratto } from '../../lib/tipi';
import './contabilita.css';

export function RigheRibasso({ ribasso, importi }: { ribasso: RibassoContratto; importi: ImportiLavori }) {
  const t = useLingua();
  return (
    <div class="sal-ribasso" data-ribasso>
      <RigaCert testo={t('stampa.rib.base')} valore={UiFormat.eur(importi.lavori)} chiave="lavori" />
      <RigaCert testo={t('stampa.rib.sicurezza')} valore={UiFormat.eur(importi.sicurezza)} chiave="sicurezza" />
      {ribasso.manodoperaEsclusa && (
        <RigaCert testo={t('stampa.rib.manodopera')} valore={UiFormat.eur(importi.manodopera)} chiave="manodopera" />
      )}
      <RigaCert testo={t('stampa.rib.soggetto')} valore={UiFormat.eur(importi.soggetto)} chiave="soggetto" />
      <RigaCert
        testo={t('stampa.rib.ribasso', UiFormat.cifra(ribasso.pct, 'aliquota'))}
        valore={`−\u00A0${UiFormat.eur(importi.ribasso)}`}
        chiave="ribasso"
      />
      <RigaCert testo={t('stampa.rib.netto')} valore={UiFormat.eur(importi.netto)} forte chiave="netto" />
    </div>
  );
}

export function RigaCert({
  testo,
  valore,
  forte = false,
  chiave,
}: {
  testo: string;
  valore: string;
  forte?: boolean;
  chiave?: string;
}) {
  return (
    <div class={`sal-cert-riga ${forte ? 'forte' : ''}`} data-riga-ribasso={chiave}>
      <span>{testo}</span>
      <span class="numero">{valore}</span>
    </div>
  );
}
