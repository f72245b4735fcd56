// Draws arrows, circles and rectangles over a picture of a rich text. Shapes are kept as
// fractions of the picture, so the same list draws the small preview and the full-size result.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Modal } from '../Modal';
import { useLingua } from '../../hooks/useLingua';
import {
  COLORI_ANNOTAZIONE,
  TRATTI_ANNOTAZIONE,
  disegnaForme,
  esportaTela,
  type FormaAnnotazione,
} from '../../lib/annotazioni';
import { trascina, usaImmagine } from './usaImmagine';
import './immagini.css';

interface Props {
  dataUrl: string;
  forme: readonly FormaAnnotazione[];
  onCancel: () => void;
  onApply: (dataUrl: string, forme: FormaAnnotazione[]) => void;
}

const MINIMO = 0.02;
const frazione = (v: number) => Math.min(1, Math.max(0, v));

type Punto = { x: number; y: number };

/** The handles of a shape, by name, as fractions of the picture. */
function maniglie(f: FormaAnnotazione): Record<string, Punto> {
  if (f.type === 'ellipse')
    return { e: { x: f.cx + f.rx, y: f.cy }, s: { x: f.cx, y: f.cy + f.ry }, se: { x: f.cx + f.rx, y: f.cy + f.ry } };
  if (f.type === 'rect')
    return { e: { x: f.x + f.w, y: f.y + f.h / 2 }, s: { x: f.x + f.w / 2, y: f.y + f.h }, se: { x: f.x + f.w, y: f.y + f.h } };
  return { p1: { x: f.x1, y: f.y1 }, p2: { x: f.x2, y: f.y2 } };
}

/** The shape with handle `nome` dragged to `p`. */
function tiraManiglia(f: FormaAnnotazione, nome: string, p: Punto): FormaAnnotazione {
  if (f.type === 'ellipse') {
    const rx = Math.max(MINIMO, Math.abs(p.x - f.cx));
    const ry = Math.max(MINIMO, Math.abs(p.y - f.cy));
    return { ...f, rx: nome === 's' ? f.rx : rx, ry: nome === 'e' ? f.ry : ry };
  }
  if (f.type === 'rect') {
    const w = Math.max(MINIMO, p.x - f.x);
    const h = Math.max(MINIMO, p.y - f.y);
    return { ...f, w: nome === 's' ? f.w : w, h: nome === 'e' ? f.h : h };
  }
  return nome === 'p1' ? { ...f, x1: p.x, y1: p.y } : { ...f, x2: p.x, y2: p.y };
}

/** The shape moved by (dx, dy), every coordinate kept within the picture. */
function muoviForma(f: FormaAnnotazione, dx: number, dy: number): FormaAnnotazione {
  if (f.type === 'ellipse') return { ...f, cx: frazione(f.cx + dx), cy: frazione(f.cy + dy) };
  if (f.type === 'rect') return { ...f, x: frazione(f.x + dx), y: frazione(f.y + dy) };
  return { ...f, x1: frazione(f.x1 + dx), y1: frazione(f.y1 + dy), x2: frazione(f.x2 + dx), y2: frazione(f.y2 + dy) };
}

/** True when `p` (fractions) falls on shape `f` shown `lw` × `lh` pixels. */
function colpisce(f: FormaAnnotazione, p: Punto, lw: number, lh: number): boolean {
  const tolleranza = 8;
  if (f.type === 'ellipse') {
    const nx = ((p.x - f.cx) * lw) / (f.rx * lw + tolleranza);
    const ny = ((p.y - f.cy) * lh) / (f.ry * lh + tolleranza);
    return nx * nx + ny * ny <= 1;
  }
  if (f.type === 'rect') {
    const [x, y] = [p.x * lw, p.y * lh];
    return x >= f.x * lw - tolleranza && x <= (f.x + f.w) * lw + tolleranza &&
      y >= f.y * lh - tolleranza && y <= (f.y + f.h) * lh + tolleranza;
  }
  const [ax, ay, bx, by] = [f.x1 * lw, f.y1 * lh, f.x2 * lw, f.y2 * lh];
  const [px, py] = [p.x * lw, p.y * lh];
  const lungo = (bx - ax) ** 2 + (by - ay) ** 2;
  const k = lungo === 0 ? 0 : Math.min(1, Math.max(0, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / lungo));
  return Math.hypot(px - (ax + k * (bx - ax)), py - (ay + k * (by - ay))) <= tolleranza;
}

export function ImageAnnotator({ dataUrl, forme: iniziali, onCancel, onApply }: Props) {
  const t = useLingua();
  const area = useRef<HTMLDivElement>(null);
  const tela = useRef<HTMLCanvasElement>(null);
  const immagine = usaImmagine(dataUrl, () => ({
    larghezza: Math.min(820, window.innerWidth * 0.82),
    altezza: window.innerHeight * 0.62,
  }));
  const [forme, setForme] = useState<FormaAnnotazione[]>(() => [...iniziali]);
  const [scelta, setScelta] = useState<number | null>(null);
  const [colore, setColore] = useState(COLORI_ANNOTAZIONE[0]!);
  const [tratto, setTratto] = useState<number>(TRATTI_ANNOTAZIONE[1].valore);

  useEffect(() => {
    const c = tela.current;
    if (!c || !immagine) return;
    const ctx = c.getContext('2d')!;
    ctx.clearRect(0, 0, c.width, c.height);
    disegnaForme(ctx, forme, immagine.larghezza, immagine.altezza);
  }, [forme, immagine]);

  const elimina = () => {
    if (scelta === null) return;
    setForme(forme.filter((_, i) => i !== scelta));
    setScelta(null);
  };

  useEffect(() => {
    const tasto = (e: KeyboardEvent) => {
      if (e.key !== 'Delete' && e.key !== 'Backspace') return;
      if ((e.target as HTMLElement | null)?.closest('input, textarea, select')) return;
      e.preventDefault();
      elimina();
    };
    window.addEventListener('keydown', tasto);
    return () => window.removeEventListener('keydown', tasto);
  });

  const aggiungi = (tipo: FormaAnnotazione['type']) => {
    if (!immagine) return;
    const rapporto = immagine.larghezza / immagine.altezza;
    let nuova: FormaAnnotazione;
    if (tipo === 'arrow') nuova = { type: 'arrow', x1: 0.35, y1: 0.6, x2: 0.6, y2: 0.4, color: colore, stroke: tratto };
    else if (tipo === 'ellipse')
      nuova = { type: 'ellipse', cx: 0.5, cy: 0.5, rx: 0.18, ry: 0.18 * rapporto, color: colore, stroke: tratto };
    else {
      const h = 0.3 * rapporto;
      nuova = { type: 'rect', x: 0.35, y: 0.5 - h / 2, w: 0.3, h, color: colore, stroke: tratto };
    }
    setForme([...forme, nuova]);
    setScelta(forme.length);
  };

  const cambiaScelta = (modifica: Partial<Pick<FormaAnnotazione, 'color' | 'stroke'>>) => {
    if (scelta === null) return;
    setForme(forme.map((f, i) => (i === scelta ? ({ ...f, ...modifica } as FormaAnnotazione) : f)));
  };

  const inFrazioni = (x: number, y: number): Punto => ({
    x: frazione(x / immagine!.larghezza),
    y: frazione(y / immagine!.altezza),
  });

  const premiTela = (e: PointerEvent) => {
    if (!immagine || !area.current) return;
    const rett = area.current.getBoundingClientRect();
    const p = inFrazioni(e.clientX - rett.left, e.clientY - rett.top);
    let i = forme.length - 1;
    while (i >= 0 && !colpisce(forme[i]!, p, immagine.larghezza, immagine.altezza)) i--;
    if (i < 0) {
      setScelta(null);
      return;
    }
    setScelta(i);
    const partenza = forme[i]!;
    const prima = forme;
    trascina(e, area.current, (x, y) => {
      const q = inFrazioni(x, y);
      setForme(prima.map((f, j) => (j === i ? muoviForma(partenza, q.x - p.x, q.y - p.y) : f)));
    });
  };

  const premiManiglia = (nome: string) => (e: PointerEvent) => {
    if (scelta === null || !area.current) return;
    const prima = forme;
    const partenza = forme[scelta]!;
    const indice = scelta;
    trascina(e, area.current, (x, y) =>
      setForme(prima.map((f, j) => (j === indice ? tiraManiglia(partenza, nome, inFrazioni(x, y)) : f))),
    );
  };

  const applica = () => {
    if (!immagine) return;
    const c = document.createElement('canvas');
    c.width = immagine.img.naturalWidth;
    c.height = immagine.img.naturalHeight;
    const ctx = c.getContext('2d')!;
    ctx.drawImage(immagine.img, 0, 0);
    disegnaForme(ctx, forme, c.width, c.height);
    onApply(esportaTela(c, dataUrl), forme);
  };

  const selezionata = scelta === null ? null : forme[scelta];
  return (
    <Modal titolo={t('img.ann.titolo')} descrizione={t('img.ann.desc')} onClose={onCancel} larghezza={880}
      class="img-dialogo"
    >
      <div class="img-strumenti">
        <button type="button" class="btn btn-sm" name="freccia" onClick={() => aggiungi('arrow')}>
          {t('img.ann.freccia')}
        </button>
        <button type="button" class="btn btn-sm" name="cerchio" onClick={() => aggiungi('ellipse')}>
          {t('img.ann.cerchio')}
        </button>
        <button type="button" class="btn btn-sm" name="quadrato" onClick={() => aggiungi('rect')}>
          {t('img.ann.quadrato')}
        </button>
        <span class="img-colori">
          {COLORI_ANNOTAZIONE.map((c) => (
            <button key={c} type="button" class={`img-colore${c === colore ? ' attivo' : ''}`} title={c}
              aria-label={c} style={{ background: c }}
              onClick={() => {
                setColore(c);
                cambiaScelta({ color: c });
              }}
            />
          ))}
        </span>
        {TRATTI_ANNOTAZIONE.map(({ chiave, valore }) => (
          <button key={chiave} type="button" class={`btn btn-sm${valore === tratto ? ' attivo' : ''}`}
            onClick={() => {
              setTratto(valore);
              cambiaScelta({ stroke: valore });
            }}
          >
            {t(chiave)}
          </button>
        ))}
        <button type="button" class="btn btn-sm" name="eliminaForma" disabled={scelta === null} onClick={elimina}>
          {t('img.ann.eliminaForma')}
        </button>
      </div>
      {immagine && (
        <div ref={area} class="img-area" style={{ width: `${immagine.larghezza}px`, height: `${immagine.altezza}px` }}
          onPointerDown={premiTela}
        >
          <img src={dataUrl} alt="" width={immagine.larghezza} height={immagine.altezza} draggable={false} />
          <canvas ref={tela} width={immagine.larghezza} height={immagine.altezza} />
          {selezionata &&
            Object.entries(maniglie(selezionata)).map(([nome, p]) => (
              <span key={nome} class="img-maniglia" data-maniglia={nome}
                style={{ left: `${p.x * immagine.larghezza}px`, top: `${p.y * immagine.altezza}px` }}
                onPointerDown={premiManiglia(nome)}
              />
            ))}
        </div>
      )}
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onCancel}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-primary" name="applicaAnnotazione" disabled={!immagine} onClick={applica}>
          {t('img.ann.applica')}
        </button>
      </div>
    </Modal>
  );
}
