// Runs every browser and window walk of this folder, as many files at a time as asked, and
// writes the TAP stream to standard output and the readable summary to a report file.
// The files start longest first, the walks in the desktop window leading: node's own runner
// starts them in alphabetical order, and a long file that starts last keeps the whole machine
// waiting for it alone.
import { run } from 'node:test';
import { spec, tap } from 'node:test/reporters';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [report, asked] = process.argv.slice(2);
// As many files as the cores this run may use (a run held to some cores by taskset counts only
// those), and never fewer than eight: a walk spends much of its time waiting on the page, and
// eight files at once kept two cores busy. More files than cores made eight cores slower.
const concurrency = Number(asked) || Math.max(8, os.availableParallelism());
const dir = path.dirname(fileURLToPath(import.meta.url));
const lunghi = ['computo', 'testi-interi-finestra-1200', 'testi-interi-finestra-1280',
  'campi-fedeli-finestra', 'finestra-testi', 'copie-interrotte', 'testi-interi-finestra'];
const finestra = (nome) => nome.includes('finestra') || nome.startsWith('desktop-');
const tutti = fs.readdirSync(dir).filter((f) => f.endsWith('.test.mjs')).sort();
const rango = (f) => {
  const nome = f.slice(0, -'.test.mjs'.length);
  const i = lunghi.indexOf(nome);
  if (i >= 0) return i;
  return finestra(nome) ? lunghi.length : lunghi.length + 1;
};
const files = tutti
  .map((f, i) => ({ f, i }))
  .sort((a, b) => rango(a.f) - rango(b.f) || a.i - b.i)
  .map(({ f }) => path.join(dir, f));

const stream = run({ files, concurrency });
stream.on('test:fail', () => { process.exitCode = 1; });
stream.compose(tap).pipe(process.stdout);
stream.compose(new spec()).pipe(fs.createWriteStream(report));
