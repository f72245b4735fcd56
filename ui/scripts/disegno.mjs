// The program's mark, drawn from code at any size: a navy tile with a faint drafting grid, a
// white "T" and a gold base line. Shapes are in unit coordinates (0 to 1 across the tile), so
// the 256-pixel icon and the 1024-pixel logo are the same drawing. Output is deterministic.
import { crc32, deflateSync } from 'node:zlib';

const NAVY_TOP = [36, 48, 74];
const NAVY_BOTTOM = [20, 26, 40];
const GRID = [96, 165, 250];
const WHITE = [255, 255, 255];
const GOLD = [231, 178, 76];
const SKY = [96, 165, 250];

function inRoundedRect(x, y, left, top, right, bottom, r) {
  if (x < left || x > right || y < top || y > bottom) return false;
  const cx = Math.min(Math.max(x, left + r), right - r);
  const cy = Math.min(Math.max(y, top + r), bottom - r);
  return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
}

function mix(a, b, k) {
  return [0, 1, 2].map((i) => a[i] + (b[i] - a[i]) * k);
}

// The colour at a unit point, or null outside the tile. `fine` adds the details that only
// show at large sizes (the grid).
function colourAt(x, y, fine) {
  if (!inRoundedRect(x, y, 0.03, 0.03, 0.97, 0.97, 0.19)) return null;
  if (inRoundedRect(x, y, 0.22, 0.2, 0.78, 0.33, 0.035)) return WHITE; // the T's bar
  if (inRoundedRect(x, y, 0.435, 0.2, 0.565, 0.7, 0.035)) return WHITE; // the T's stem
  if (inRoundedRect(x, y, 0.22, 0.76, 0.78, 0.81, 0.025)) return GOLD; // the base line
  // Three rising marks on the right of the stem: the measures of a bill of quantities.
  if (inRoundedRect(x, y, 0.62, 0.6, 0.67, 0.7, 0.012)) return SKY;
  if (inRoundedRect(x, y, 0.69, 0.52, 0.74, 0.7, 0.012)) return SKY;
  let c = mix(NAVY_TOP, NAVY_BOTTOM, y);
  if (fine) {
    const step = 1 / 24;
    const gx = Math.abs(((x + step / 2) % step) - step / 2);
    const gy = Math.abs(((y + step / 2) % step) - step / 2);
    if (Math.min(gx, gy) < 0.0012) c = mix(c, GRID, 0.12);
  }
  return c;
}

function pixels(size, samples) {
  const fine = size >= 512;
  const stride = 1 + size * 4;
  const rows = Buffer.alloc(size * stride);
  for (let py = 0; py < size; py++) {
    rows[py * stride] = 0; // filter type None
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const c = colourAt((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size, fine);
          if (!c) continue;
          r += c[0]; g += c[1]; b += c[2]; a += 1;
        }
      }
      const o = py * stride + 1 + px * 4;
      // Colours are averaged over the covered samples only: edges fade through alpha alone.
      rows[o] = a ? Math.round(r / a) : 0;
      rows[o + 1] = a ? Math.round(g / a) : 0;
      rows[o + 2] = a ? Math.round(b / a) : 0;
      rows[o + 3] = Math.round((255 * a) / (samples * samples));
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

/** The mark as an RGBA PNG of `size` × `size` pixels. */
export function markPng(size, samples = 4) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // colour type RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(pixels(size, samples), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
