// Writes the page icon, the program's mark at 256 × 256.
// Usage: node scripts/favicon.mjs OUT.png
import { writeFileSync } from 'node:fs';
import { markPng } from './disegno.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node scripts/favicon.mjs OUT.png');
  process.exit(2);
}
writeFileSync(out, markPng(256));
