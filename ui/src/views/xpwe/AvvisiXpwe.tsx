import { useLingua } from '../../hooks/useLingua';

/** The box of what to check after an import; nothing when the file raised no warning. */
export function AvvisiXpwe({ avvisi }: { avvisi: string[] }) {
  const t = useLingua();
  if (avvisi.length === 0) return null;
  return (
    <div class="avviso xpwe-avvisi" role="note">
      <div class="avviso-testi">
        <strong class="avviso-titolo">{t('xpwe.avvisi.tit')}</strong>
        <ul>
          {avvisi.map((a, i) => (
            <li key={i}>{a}</li>
          ))}
        </ul>
      </div>
    </div>
  );
}

/** "Lettura del file in corso…" or "Importazione…", with the latest percentage when known. */
export function testoAttesa(testo: string, percento: number | null): string {
  return percento === null ? testo : `${testo} ${percento} %`;
}
