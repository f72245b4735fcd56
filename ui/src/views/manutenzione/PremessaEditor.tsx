// The plan's introduction: its heading and explanation, and the rich-text editor once the
// stored text has arrived (an editor opened earlier would save an empty text over it).
import { EditorRicco } from '../../components/editor/EditorRicco';
import type { EditorRiccoStato } from '../../components/editor/useEditorRicco';
import { useLingua } from '../../hooks/useLingua';

interface Props {
  editor: EditorRiccoStato;
  html: string;
  pronto: boolean;
}

export function PremessaEditor({ editor, html, pronto }: Props) {
  const t = useLingua();
  return (
    <>
      <h2>{t('man.premessa.tit')}</h2>
      <p class="nota">{t('man.premessa.desc')}</p>
      {pronto && <EditorRicco editor={editor} html={html} etichetta={t('man.premessa.tit')} />}
      <p class="nota man-autosalva">{t('man.autosalva')}</p>
    </>
  );
}
