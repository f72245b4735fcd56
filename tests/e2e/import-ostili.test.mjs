// Hostile files sent through the browser front to a freshly started program, one program per
// file: sheets whose one text fills millions of cells, a CSV of one very wide line, analyses
// files of one huge header or line or of millions of empty lines, catalogue packages of
// millions of empty items (served by an HTTPS server of this test) and an XPWE bill whose rows
// share one long analysis. Each command, on a program of its own, answers as a small file would
// or with its refusal, the rise of the program's peak resident memory over the command stays
// under the figure of its file, the program answers the next command, and nothing is stored but
// what a commit allowed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { createServer } from 'node:https';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import zlib from 'node:zlib';
import { ipc, limite, postIpc, startServer, tempDir } from './harness.mjs';

// ---- Files written piece by piece: a ZIP whose members are pieces repeated at will ----

/**
 * A deflated member made of `pezzi`, each { data, volte } (a string or Buffer, written `volte`
 * times, default once). Each distinct piece is deflated once, ended by a full flush so that it
 * stands alone and may be repeated: a gigabyte of text costs its compressed size only.
 */
function membro(nome, pezzi) {
  let crc = 0;
  let size = 0;
  const parti = [];
  for (const { data, volte = 1 } of pezzi) {
    const bytes = Buffer.from(data);
    const compresso = zlib.deflateRawSync(bytes, { finishFlush: zlib.constants.Z_FULL_FLUSH });
    for (let i = 0; i < volte; i++) {
      crc = zlib.crc32(bytes, crc);
      parti.push(compresso);
    }
    size += bytes.length * volte;
  }
  parti.push(zlib.deflateRawSync(Buffer.alloc(0)));
  return { nome: Buffer.from(nome), dati: Buffer.concat(parti), crc, size };
}

function zip(membri) {
  const locali = [];
  const centrali = [];
  let offset = 0;
  for (const m of membri) {
    const comune = Buffer.alloc(26);
    comune.writeUInt16LE(20, 0); // version needed
    comune.writeUInt16LE(8, 4); // deflate
    comune.writeUInt16LE(0x21, 8); // 1980-01-01
    comune.writeUInt32LE(m.crc >>> 0, 10);
    comune.writeUInt32LE(m.dati.length, 14);
    comune.writeUInt32LE(m.size, 18);
    comune.writeUInt16LE(m.nome.length, 22);
    const locale = Buffer.concat([u32(0x04034b50), comune, m.nome, m.dati]);
    const coda = Buffer.alloc(14); // comment, disk, attributes, then the local header's offset
    coda.writeUInt32LE(offset, 10);
    centrali.push(u32(0x02014b50), u16(20), comune, coda, m.nome);
    locali.push(locale);
    offset += locale.length;
  }
  const centrale = Buffer.concat(centrali);
  const fine = Buffer.alloc(22);
  fine.writeUInt32LE(0x06054b50, 0);
  fine.writeUInt16LE(membri.length, 8);
  fine.writeUInt16LE(membri.length, 10);
  fine.writeUInt32LE(centrale.length, 12);
  fine.writeUInt32LE(offset, 16);
  return Buffer.concat([...locali, centrale, fine]);
}

const u16 = (v) => {
  const b = Buffer.alloc(2);
  b.writeUInt16LE(v);
  return b;
};
const u32 = (v) => {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(v >>> 0);
  return b;
};

// ---- Workbooks ----

const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const relazioni = (corpo) =>
  `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${corpo}</Relationships>`;

/** The members of a one-sheet workbook: package, workbook and its relationships. */
function membriCartella(workbookPart, workbook, sheetPart, sstPart) {
  const dir = workbookPart.slice(0, workbookPart.lastIndexOf('/') + 1);
  const rels = `${dir}_rels/${workbookPart.slice(dir.length)}.rels`;
  return [
    membro('_rels/.rels', [{ data: relazioni(`<Relationship Id="rId1" Type="${REL}/officeDocument" Target="${workbookPart}"/>`) }]),
    membro(workbookPart, [{ data: workbook }]),
    membro(rels, [
      {
        data: relazioni(
          `<Relationship Id="rId1" Type="${REL}/worksheet" Target="${sheetPart.slice(dir.length)}"/>` +
            `<Relationship Id="rId9" Type="${REL}/sharedStrings" Target="${sstPart.slice(dir.length)}"/>`,
        ),
      },
    ]),
  ];
}

/** An XLSX whose one shared string, `volte` × `testo`, fills `righe` × `colonne` cells. */
function xlsx(testo, volte, righe, colonne) {
  const ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
  const riga = (r) => `<row r="${r}">${'<c t="s"><v>0</v></c>'.repeat(colonne)}</row>`;
  const celle = [];
  for (let r = 1; r <= righe; r++) celle.push(riga(r));
  return zip([
    ...membriCartella(
      'xl/workbook.xml',
      `<workbook xmlns="${ns}" xmlns:r="${REL}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>`,
      'xl/worksheets/sheet1.xml',
      'xl/sharedStrings.xml',
    ),
    membro('xl/worksheets/sheet1.xml', [{ data: `<worksheet xmlns="${ns}"><sheetData>${celle.join('')}</sheetData></worksheet>` }]),
    membro('xl/sharedStrings.xml', [
      { data: `<sst xmlns="${ns}"><si><t>` },
      { data: testo, volte },
      { data: '</t></si></sst>' },
    ]),
  ]);
}

const varint = (v) => {
  const out = [];
  do {
    out.push((v & 0x7f) | (v > 0x7f ? 0x80 : 0));
    v >>>= 7;
  } while (v !== 0);
  return Buffer.from(out);
};
const record = (tipo, data = Buffer.alloc(0)) => Buffer.concat([varint(tipo), varint(data.length), data]);
const largo = (testo) => Buffer.concat([u32(testo.length), Buffer.from(testo, 'utf16le')]);

/** An XLSB whose one shared string `testo` fills `righe` × `colonne` cells. */
function xlsb(testo, righe, colonne) {
  const celle = [record(129), record(145)];
  for (let r = 0; r < righe; r++) {
    celle.push(record(0, Buffer.concat([u32(r), Buffer.alloc(8)])));
    for (let c = 0; c < colonne; c++) celle.push(record(7, Buffer.concat([u32(c), u32(0), u32(0)])));
  }
  celle.push(record(146), record(130));
  const workbook = Buffer.concat([
    record(131),
    record(143),
    record(156, Buffer.concat([u32(0), u32(1), largo('rId1'), largo('S')])),
    record(144),
    record(132),
  ]);
  return zip([
    ...membriCartella('xl/workbook.bin', workbook, 'xl/worksheets/sheet1.bin', 'xl/sharedStrings.bin'),
    membro('xl/worksheets/sheet1.bin', [{ data: Buffer.concat(celle) }]),
    membro('xl/sharedStrings.bin', [
      { data: Buffer.concat([record(159, Buffer.concat([u32(1), u32(1)])), record(19, Buffer.concat([Buffer.alloc(1), largo(testo)])), record(160)]) },
    ]),
  ]);
}

const biff = (tipo, data) => Buffer.concat([u16(tipo), u16(data.length), data]);
const bof = (tipo) => biff(0x0809, Buffer.concat([u16(0x0600), u16(tipo), Buffer.alloc(12)]));

/** An XLS whose one shared string `testo` (one record: at most 8,213 bytes) fills `righe` × `colonne` cells. */
function xls(testo, righe, colonne) {
  const sst = biff(0x00fc, Buffer.concat([u32(righe * colonne), u32(1), u16(testo.length), Buffer.alloc(1), Buffer.from(testo, 'latin1')]));
  const globali = (offset) =>
    Buffer.concat([bof(0x0005), biff(0x0085, Buffer.concat([u32(offset), Buffer.from([0, 0, 1, 0]), Buffer.from('S')])), sst, biff(0x000a, Buffer.alloc(0))]);
  const parti = [globali(globali(0).length), bof(0x0010)];
  for (let r = 0; r < righe; r++)
    for (let c = 0; c < colonne; c++) parti.push(biff(0x00fd, Buffer.concat([u16(r), u16(c), u16(0), u32(0)])));
  parti.push(biff(0x000a, Buffer.alloc(0)));
  return ole2(Buffer.concat(parti));
}

/**
 * A compound file (version 3, 512-byte sectors) holding the one stream "Workbook", of at least
 * 4,096 bytes so that it lives in ordinary sectors: the stream, one directory sector, then the
 * allocation table.
 */
function ole2(stream) {
  const S = 512;
  const FINE = 0xfffffffe;
  const LIBERO = 0xffffffff;
  const n = Math.ceil(stream.length / S);
  let fat = 1;
  while (n + 1 + fat > fat * 128) fat++;
  assert.ok(stream.length >= 4096 && fat <= 109);
  const out = Buffer.alloc(S * (2 + n + fat));
  const settore = (i) => S * (1 + i);
  Buffer.from('d0cf11e0a1b11ae1', 'hex').copy(out, 0);
  out.writeUInt16LE(0x3e, 24);
  out.writeUInt16LE(3, 26);
  out.writeUInt16LE(0xfffe, 28);
  out.writeUInt16LE(9, 30);
  out.writeUInt16LE(6, 32);
  out.writeUInt32LE(fat, 44);
  out.writeUInt32LE(n, 48);
  out.writeUInt32LE(4096, 56);
  out.writeUInt32LE(FINE, 60);
  out.writeUInt32LE(FINE, 68);
  for (let i = 0; i < 109; i++) out.writeUInt32LE(i < fat ? n + 1 + i : LIBERO, 76 + 4 * i);
  stream.copy(out, settore(0));
  const voce = (k, nome, tipo, figlio, inizio, size) => {
    const o = settore(n) + 128 * k;
    out.writeUInt32LE(LIBERO, o + 68);
    out.writeUInt32LE(LIBERO, o + 72);
    out.writeUInt32LE(figlio, o + 76);
    if (!nome) return;
    const nomeBytes = Buffer.from(`${nome}\0`, 'utf16le');
    nomeBytes.copy(out, o);
    out.writeUInt16LE(nomeBytes.length, o + 64);
    out[o + 66] = tipo;
    out[o + 67] = 1;
    out.writeUInt32LE(inizio, o + 116);
    out.writeUInt32LE(size, o + 120);
  };
  voce(0, 'Root Entry', 5, 1, FINE, 0);
  voce(1, 'Workbook', 2, LIBERO, 0, stream.length);
  voce(2, '', 0, LIBERO);
  voce(3, '', 0, LIBERO);
  for (let i = 0; i < fat * 128; i++) {
    let v = LIBERO;
    if (i < n) v = i + 1 < n ? i + 1 : FINE;
    else if (i === n) v = FINE;
    else if (i <= n + fat) v = 0xfffffffd;
    out.writeUInt32LE(v, settore(n + 1) + 4 * i);
  }
  return out;
}

/** An ODS whose one cell `testo` is repeated over `colonne` columns, its row `righe` times. */
function ods(testo, colonne, righe) {
  return zip([
    membro('mimetype', [{ data: 'application/vnd.oasis.opendocument.spreadsheet' }]),
    membro('content.xml', [
      {
        data:
          '<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" ' +
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">' +
          `<office:body><office:spreadsheet><table:table table:name="S"><table:table-row table:number-rows-repeated="${righe}">` +
          `<table:table-cell office:value-type="string" table:number-columns-repeated="${colonne}"><text:p>${testo}</text:p>` +
          '</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>',
      },
    ]),
  ]);
}

/** A catalogue package whose "voci" is `voce` written `volte` times. */
function pacchetto(voce, volte) {
  const mille = `${voce},`.repeat(1000);
  return zip([
    membro('prezzario.json', [
      { data: '{"formato":1,"listinoId":"X","edizione":"2026","revisione":1,"meta":{"nome":"X"},"voci":[' },
      { data: mille, volte: Math.floor(volte / 1000) },
      { data: `${voce}]}` },
    ]),
  ]);
}

/** One price item with an analysis of `componenti` components, used by `righe` bill rows. */
function xpweAnalisi(componenti, righe) {
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n<PweDocumento><PweMisurazioni><PweElencoPrezzi>' +
    "<EPItem ID='1'><TipoEP>1</TipoEP><DesEstesa>Operaio</DesEstesa><UnMisura>h</UnMisura><Prezzo1>10</Prezzo1><IncMDO>100</IncMDO></EPItem>" +
    "<EPItem ID='2'><Tariffa>E.01</Tariffa><DesEstesa>Muratura</DesEstesa><Prezzo1>30</Prezzo1><PweEPAnalisi><PweEPAR>" +
    '<EPARItem><IDEP>1</IDEP><Qt>1</Qt></EPARItem>'.repeat(componenti) +
    '</PweEPAR></PweEPAnalisi></EPItem></PweElencoPrezzi><PweVociComputo>' +
    '<VCItem><IDEP>2</IDEP><Quantita>1</Quantita></VCItem>'.repeat(righe) +
    '</PweVociComputo></PweMisurazioni></PweDocumento>\n'
  );
}

// ---- The table ----

const MEMORIA = 'errore: il foglio supera il limite di memoria di 64 MiB più il doppio del foglio decompresso';
const TESTO = 'errore: il foglio supera il limite di 256 MiB di testo';
const CELLE = 'errore: il foglio supera il limite di 10.000.000 celle';
const INTESTAZIONE = 'CodiceVoce;Tipo;Quantita;PrezzoUnitario\n';
const X = (n) => 'x'.repeat(n);
const righeX = (n) => 'x\n'.repeat(n);

/** The answer of an import_preview: its size and the rows it holds. */
const anteprima = (righe, colonne, totale) => (a) => {
  assert.equal(a.nCols, colonne);
  assert.equal(a.totalRows, totale);
  assert.equal(a.rows.length, righe);
  for (const r of a.rows) assert.equal(r.length, colonne);
};

// Each row: the file, the commands and what each answers (the error, or a check of the value),
// and the most the peak may rise over one command, in MiB.
const TABELLA = [
  {
    nome: 'XLSX: a 32,767-character shared string in 10,000 × 100 cells',
    file: 'condivisa.xlsx',
    scrivi: () => xlsx(X(32767), 1, 10000, 100),
    passi: [['import_preview', MEMORIA], ['import_analyze', TESTO], ['import_commit', TESTO]],
    MiB: 66,
  },
  {
    nome: 'XLSB: a 10,000-character shared string in 1,000 × 100 cells',
    file: 'condivisa.xlsb',
    scrivi: () => xlsb(X(10000), 1000, 100),
    passi: [['import_preview', TESTO], ['import_commit', TESTO]],
    MiB: 66,
  },
  {
    nome: 'XLS: an 8,000-character shared string in 400 × 250 cells',
    file: 'condivisa.xls',
    scrivi: () => xls(X(8000), 400, 250),
    passi: [['import_preview', TESTO], ['import_commit', TESTO]],
    MiB: 66,
  },
  {
    nome: 'ODS: a 100,000-character cell over 1,000 columns, its row repeated 10,000 times',
    file: 'ripetuta.ods',
    scrivi: () => ods(X(100000), 1000, 10000),
    passi: [['import_preview', MEMORIA], ['import_commit', MEMORIA]],
    MiB: 66,
  },
  {
    nome: 'XLSX: one shared string of 1,000,000,000 "x" in A1 and B1',
    file: 'gigante.xlsx',
    scrivi: () => xlsx(X(1_000_000), 1000, 1, 2),
    passi: [['import_preview', TESTO]],
    // Its shared strings inflate 256 MiB of text before the text limit refuses them: the bound
    // of that reading is 64 MiB plus twice what it inflated.
    MiB: 64 + 2 * 256,
  },
  {
    nome: 'XLSX: a 100-character shared string in 2,000 × 100 cells',
    file: 'anteprima.xlsx',
    scrivi: () => xlsx(X(100), 1, 2000, 100),
    passi: [['import_preview', anteprima(25, 100, 2000)]],
    MiB: 66,
  },
  {
    nome: 'CSV: a line of 1,000,000 separators, then 24 lines "x"',
    file: 'larga.csv',
    scrivi: () => `${';'.repeat(1_000_000)}\n${righeX(24)}`,
    passi: [['import_preview', CELLE], ['import_analyze', CELLE]],
    MiB: 128,
  },
  {
    nome: 'CSV: a line of 400,000 fields, then 24 lines "x"',
    file: 'larga.csv',
    scrivi: () => `${';'.repeat(399_999)}\n${righeX(24)}`,
    // A row's run of empty fields at its end is counted, not kept: the sheet is one column wide.
    passi: [['import_preview', anteprima(25, 1, 25)]],
    MiB: 256,
  },
  {
    nome: 'analyses: a header of 60,000,000 separators',
    file: 'intestazione.csv',
    scrivi: () => Buffer.alloc(60_000_000, ';'),
    passi: [
      [
        'import_analisi_preview',
        `errore: nel file delle analisi manca la colonna «CodiceVoce»: l'intestazione trovata è «${';'.repeat(200)}…»`,
      ],
    ],
    MiB: 320,
  },
  {
    nome: 'analyses: a header, then "A.1;altro;1;1" and 60,000,000 separators',
    file: 'riga.csv',
    scrivi: () => Buffer.concat([Buffer.from(`${INTESTAZIONE}A.1;altro;1;1`), Buffer.alloc(60_000_000, ';'), Buffer.from('\n')]),
    passi: [
      [
        'import_analisi_preview',
        (a) => assert.deepEqual(a.voci.map((v) => [v.codice, v.componenti.length]), [['A.1', 1]]),
      ],
    ],
    MiB: 320,
  },
  {
    nome: 'analyses: a header, then 60,000,000 empty lines',
    file: 'vuote.csv',
    scrivi: () => Buffer.concat([Buffer.from(INTESTAZIONE), Buffer.alloc(60_000_000, '\n')]),
    passi: [['import_analisi_preview', 'errore: il file non contiene nessuna analisi con componenti']],
    MiB: 320,
  },
  {
    nome: 'package: "voci" of 100 MB of "[],"',
    file: 'liste.zip',
    scrivi: () => pacchetto('[]', 100_000_000 / 3),
    passi: [['scarica_prezzario', 'errore: pacchetto del prezzario non valido: voci[0] non è un oggetto']],
    MiB: 512,
  },
  {
    nome: 'package: "voci" of 250 MB of "{},"',
    file: 'oggetti.zip',
    scrivi: () => pacchetto('{}', 250_000_000 / 3),
    passi: [['scarica_prezzario', 'errore: pacchetto del prezzario non valido: manca "descrizione" in voci[0]']],
    MiB: 512,
  },
  {
    nome: 'XPWE: one price item with a 5,000-component analysis, used by 5,000 rows',
    file: 'analisi.xpwe',
    scrivi: () => xpweAnalisi(5000, 5000),
    passi: [
      [
        'import_xpwe_preview',
        (a) => {
          assert.equal(a.nRighe, 5000);
          assert.equal(a.nComponenti, 25_000_000);
          assert.equal(a.campione[29].analisi.componenti.length, 5000);
        },
      ],
      ['import_xpwe_commit', (a) => assert.equal(a.righe, 5000)],
    ],
    MiB: 256,
  },
];

const MAPPING = { colDescrizione: 0, colPrezzo: 1 };

/** A field of /proc/<pid>/status, in KiB. */
function stato(pid, campo) {
  const riga = readFileSync(`/proc/${pid}/status`, 'utf8')
    .split('\n')
    .find((r) => r.startsWith(`${campo}:`));
  return Number.parseInt(riga.slice(campo.length + 1), 10);
}

describe('hostile files through the browser front', { timeout: limite(900_000) }, () => {
  let cartella;
  let https;
  const serviti = new Map(); // path → bytes

  before(async () => {
    cartella = await tempDir('ostili');
    execFileSync(
      'sh',
      [
        '-c',
        [
          `cd '${cartella}'`,
          "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj '/CN=Prova' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign",
          "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj '/CN=127.0.0.1'",
          "printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf",
          'openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext.cnf',
        ].join(' && '),
      ],
      { stdio: 'ignore' },
    );
    https = createServer(
      { key: readFileSync(join(cartella, 'server.key')), cert: readFileSync(join(cartella, 'server.pem')) },
      (req, res) => {
        const body = serviti.get(req.url);
        res.writeHead(body ? 200 : 404, { 'Content-Type': 'application/zip' });
        res.end(body ?? '');
      },
    );
    await new Promise((r) => https.listen(0, '127.0.0.1', r));
  });

  after(async () => {
    await new Promise((r) => (https ? https.close(r) : r()));
    if (cartella) await rm(cartella, { recursive: true, force: true });
  });

  for (const riga of TABELLA) {
    test(riga.nome, async (t) => {
      const path = join(cartella, riga.file);
      const bytes = Buffer.from(riga.scrivi());
      writeFileSync(path, bytes);
      serviti.set(`/${riga.file}`, bytes);
      try {
        // Each command on a program of its own: memory a command freed but the allocator kept
        // would hide the next command's needs.
        for (const [comando, atteso] of riga.passi) {
          const server = await startServer({ env: { TARVOMELIN_CA_FILE: join(cartella, 'ca.pem') } });
          try {
            const progetto = await ipc(server, 'create_project', { input: { name: 'Ostile' } });
            const listini = (await ipc(server, 'list_prezzari')).length;
            const argomenti = {
              import_preview: { path },
              import_analyze: { path, mapping: MAPPING },
              import_commit: { path, mapping: MAPPING, meta: { nome: 'Ostile' } },
              import_analisi_preview: { path },
              import_xpwe_preview: { path },
              import_xpwe_commit: { path, projectId: progetto.id },
              scarica_prezzario: {
                url: `https://127.0.0.1:${https.address().port}/${riga.file}`,
                sha256: createHash('sha256').update(bytes).digest('hex'),
                byte: bytes.length,
              },
            }[comando];
            // The peak is set back to the resident size, so it measures this command alone.
            writeFileSync(`/proc/${server.pid}/clear_refs`, '5');
            const prima = stato(server.pid, 'VmRSS');
            // Reading up to a gibibyte of inflated text is seconds of work, many more on a machine
            // that runs the other browser files beside it.
            const risposta = await postIpc(server, comando, argomenti, { timeout: 240_000 });
            const picco = (stato(server.pid, 'VmHWM') - prima) / 1024;
            t.diagnostic(`${comando}: the peak rose by ${picco.toFixed(1)} MiB (at most ${riga.MiB})`);
            assert.ok(risposta.json, `${comando}: ${risposta.text.slice(0, 300)}`);
            if (typeof atteso === 'string') {
              assert.equal(risposta.json.err?.slice(0, 1000), atteso, comando);
            } else {
              assert.ok('ok' in risposta.json, `${comando}: ${risposta.text.slice(0, 300)}`);
              atteso(risposta.json.ok);
            }
            assert.ok(picco < riga.MiB, `${comando}: the peak rose by ${picco.toFixed(0)} MiB, more than ${riga.MiB}`);
            // Still alive and answering; no list stored, and a bill only by the commit that succeeds.
            assert.ok(Array.isArray(await ipc(server, 'list_projects', { includeArchived: false })));
            assert.equal((await ipc(server, 'list_prezzari')).length, listini, comando);
            const computi = await ipc(server, 'list_computi', { projectId: progetto.id });
            assert.equal(computi.length, comando === 'import_xpwe_commit' ? 1 : 0, comando);
          } finally {
            await server.stop();
          }
        }
      } finally {
        serviti.delete(`/${riga.file}`);
        await rm(path, { force: true });
      }
    });
  }

  test('a bill of 80,000 rows, each in its own chapter, previews them in file order', async () => {
    const categorie = [];
    const righe = [];
    for (let i = 1; i <= 80_000; i++) {
      categorie.push(`<DGCategorieItem ID='${i}'><DesSintetica>C${i}</DesSintetica></DGCategorieItem>`);
      righe.push(`<VCItem><IDEP>1</IDEP><Quantita>1</Quantita><IDCat>${i}</IDCat></VCItem>`);
    }
    const path = join(cartella, 'capitoli.xpwe');
    writeFileSync(
      path,
      '<?xml version="1.0" encoding="UTF-8"?>\n<PweDocumento><PweDatiGenerali><PweDGCapitoliCategorie><PweDGCategorie>' +
        `${categorie.join('')}</PweDGCategorie></PweDGCapitoliCategorie></PweDatiGenerali><PweMisurazioni><PweElencoPrezzi>` +
        "<EPItem ID='1'><DesEstesa>Voce</DesEstesa><Prezzo1>1</Prezzo1></EPItem></PweElencoPrezzi><PweVociComputo>" +
        `${righe.join('')}</PweVociComputo></PweMisurazioni></PweDocumento>\n`,
    );
    const server = await startServer();
    try {
      const risposta = await postIpc(server, 'import_xpwe_preview', { path });
      assert.ok(risposta.json?.ok, risposta.text.slice(0, 300));
      const { capitoli, nRighe } = risposta.json.ok;
      assert.equal(nRighe, 80_000);
      assert.deepEqual(capitoli, Array.from({ length: 80_000 }, (_, i) => `C${i + 1}`));
    } finally {
      await server.stop();
    }
  });
});
