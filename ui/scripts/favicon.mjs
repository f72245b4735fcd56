// Draws the page icon, a 256 × 256 RGBA PNG, from code: a rounded teal square with a white "T"
// standing on an amber bar. The output is deterministic, so regenerating it changes no byte.
// Usage: node scripts/favicon.mjs OUT.png
import { writeFileSync } from 'node:fs';
import { crc32, deflateSync } from 'node:zlib';

const SIZE = 256;
const SAMPLES = 4; // 4 × 4 samples per pixel smooth the curved and slanted edges

const TEAL = [31, 95, 91];
const WHITE = [255, 255, 255];
const AMBER = [232, 163, 61];

// Inside a rectangle with rounded corners of radius r.
function inRoundedRect(x, y, left, top, right, bottom, r) {
  if (x < left || x > right || y < top || y > bottom) return false;
  const cx = Math.min(Math.max(x, left + r), right - r);
  const cy = Math.min(Math.max(y, top + r), bottom - r);
  return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
}

// The colour at a point of the icon, or null where the icon is transparent.
function colourAt(x, y) {
  if (!inRoundedRect(x, y, 8, 8, 248, 248, 48)) return null;
  if (inRoundedRect(x, y, 60, 56, 196, 92, 10)) return WHITE; // the T's bar
  if (inRoundedRect(x, y, 110, 56, 146, 178, 10)) return WHITE; // the T's stem
  if (inRoundedRect(x, y, 60, 192, 196, 208, 8)) return AMBER; // the base line
  return TEAL;
}

function pixels() {
  const rows = Buffer.alloc(SIZE * (1 + SIZE * 4));
  for (let py = 0; py < SIZE; py++) {
    const rowStart = py * (1 + SIZE * 4);
    rows[rowStart] = 0; // filter type None
    for (let px = 0; px < SIZE; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < SAMPLES; sy++) {
        for (let sx = 0; sx < SAMPLES; sx++) {
          const c = colourAt(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES);
          if (!c) continue;
          r += c[0]; g += c[1]; b += c[2]; a += 1;
        }
      }
      const o = rowStart + 1 + px * 4;
      const n = SAMPLES * SAMPLES;
      // Colours are averaged over the covered samples only, so the edge keeps its hue and
      // fades through alpha alone.
      rows[o] = a ? Math.round(r / a) : 0;
      rows[o + 1] = a ? Math.round(g / a) : 0;
      rows[o + 2] = a ? Math.round(b / a) : 0;
      rows[o + 3] = Math.round((255 * a) / n);
    }
  }
  return rows;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

function png() {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(SIZE, 0);
  ihdr.writeUInt32BE(SIZE, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // colour type RGBA
  ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(pixels(), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const out = process.argv[2];
if (!out) {
  console.error('usage: node scripts/favicon.mjs OUT.png');
  process.exit(2);
}
writeFileSync(out, png());
