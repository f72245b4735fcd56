// Crops a picture of a rich text. The box starts inset by 6 % of the shorter displayed side,
// moves by its body and resizes by eight handles, always within the picture and never smaller
// than 24 display pixels a side. Apply cuts the box out of the picture at its natural size.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Modal } from '../Modal';
import { useLingua } from '../../hooks/useLingua';
import { esportaTela } from '../../lib/annotazioni';
import { trascina, usaImmagine } from './usaImmagine';
import './immagini.css';

interface Props {
  dataUrl: string;
  onCancel: () => void;
  onApply: (dataUrl: string) => void;
}

interface Riquadro {
  x: number;
  y: number;
  w: number;
  h: number;
}

const LATO_MINIMO = 24;
const MANIGLIE = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'] as const;
type Maniglia = (typeof MANIGLIE)[number];

const limita = (v: number, min: number, max: number) => Math.min(max, Math.max(min, v));

/** The box after dragging handle `m` to (px, py) in a picture `lw` × `lh`. */
export function ridimensiona(r: Riquadro, m: Maniglia, px: number, py: number, lw: number, lh: number): Riquadro {
  let [sx, sy, dx, dy] = [r.x, r.y, r.x + r.w, r.y + r.h];
  if (m.includes('w')) sx = limita(px, 0, dx);
  if (m.includes('e')) dx = limita(px, sx, lw);
  if (m.includes('n')) sy = limita(py, 0, dy);
  if (m.includes('s')) dy = limita(py, sy, lh);
  // A side too short grows back to the minimum from the edge that did not move.
  if (dx - sx < LATO_MINIMO) {
    if (m.includes('w')) sx = dx - LATO_MINIMO;
    else dx = sx + LATO_MINIMO;
  }
  if (dy - sy < LATO_MINIMO) {
    if (m.includes('n')) sy = dy - LATO_MINIMO;
    else dy = sy + LATO_MINIMO;
  }
  return { x: sx, y: sy, w: dx - sx, h: dy - sy };
}

export function ImageCropDialog({ dataUrl, onCancel, onApply }: Props) {
  const t = useLingua();
  const area = useRef<HTMLDivElement>(null);
  const immagine = usaImmagine(dataUrl, () => ({
    larghezza: Math.min(760, window.innerWidth * 0.8),
    altezza: window.innerHeight * 0.6,
  }));
  const [box, setBox] = useState<Riquadro | null>(null);

  useEffect(() => {
    if (!immagine) return;
    const margine = Math.round(Math.min(immagine.larghezza, immagine.altezza) * 0.06);
    setBox({
      x: margine,
      y: margine,
      w: immagine.larghezza - 2 * margine,
      h: immagine.altezza - 2 * margine,
    });
  }, [immagine]);

  const sposta = (e: PointerEvent) => {
    if (!box || !immagine || !area.current) return;
    const inizio = { x: e.clientX, y: e.clientY };
    const rett = area.current.getBoundingClientRect();
    trascina(e, area.current, (x, y) => {
      const dx = x + rett.left - inizio.x;
      const dy = y + rett.top - inizio.y;
      setBox({
        ...box,
        x: limita(box.x + dx, 0, immagine.larghezza - box.w),
        y: limita(box.y + dy, 0, immagine.altezza - box.h),
      });
    });
  };

  const tiraManiglia = (m: Maniglia) => (e: PointerEvent) => {
    if (!box || !immagine || !area.current) return;
    trascina(e, area.current, (x, y) =>
      setBox(ridimensiona(box, m, x, y, immagine.larghezza, immagine.altezza)),
    );
  };

  const applica = () => {
    if (!box || !immagine) return;
    const scala = immagine.img.naturalWidth / immagine.larghezza;
    const sinistra = Math.round(box.x * scala);
    const alto = Math.round(box.y * scala);
    const larghezza = Math.max(1, Math.round(box.w * scala));
    const altezza = Math.max(1, Math.round(box.h * scala));
    const tela = document.createElement('canvas');
    tela.width = larghezza;
    tela.height = altezza;
    tela.getContext('2d')!.drawImage(immagine.img, sinistra, alto, larghezza, altezza, 0, 0, larghezza, altezza);
    onApply(esportaTela(tela, dataUrl));
  };

  return (
    <Modal titolo={t('img.crop.titolo')} descrizione={t('img.crop.desc')} onClose={onCancel} larghezza={820}
      class="img-dialogo"
    >
      {immagine && (
        <div ref={area} class="img-area" style={{ width: `${immagine.larghezza}px`, height: `${immagine.altezza}px` }}>
          <img src={dataUrl} alt="" width={immagine.larghezza} height={immagine.altezza} draggable={false} />
          {box && (
            <div
              class="img-ritaglio"
              style={{ left: `${box.x}px`, top: `${box.y}px`, width: `${box.w}px`, height: `${box.h}px` }}
              onPointerDown={sposta}
            >
              {MANIGLIE.map((m) => (
                <span key={m} class={`img-maniglia img-maniglia-${m}`} data-maniglia={m}
                  onPointerDown={tiraManiglia(m)}
                />
              ))}
            </div>
          )}
        </div>
      )}
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onCancel}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-primary" name="applicaRitaglio" disabled={!box} onClick={applica}>
          {t('img.crop.applica')}
        </button>
      </div>
    </Modal>
  );
}
