import { useLingua } from '../hooks/useLingua';

const STILE: Record<string, string> = {
  bozza: 'pill-warn',
  in_corso: 'pill-info',
  concluso: 'pill-sage',
};

/** The state of a project as a coloured pill. */
export function StatusPill({ stato }: { stato: string }) {
  const t = useLingua();
  return <span class={`pill ${STILE[stato] ?? 'pill-neutral'}`}>{t(`stato.${stato}`)}</span>;
}
