#!/usr/bin/python3
"""Every figure of a job's papers checked by hand, in decimal arithmetic.

Reads the folder written by conti_a_mano_test.cpp: lavoro.json (the job's inputs), every paper
in each language ("sl_", "it_") and what the screens listed. The figures are worked out by hand
from the inputs (each line's partial at three decimals, amounts to the cent, half away from zero)
and every printed figure is read back with pdftotext, python-docx and openpyxl and held against
them and against the other printed figures. Prints each check that fails and exits 1 if any.
"""
import json
import os
import re
import subprocess
import sys
from decimal import ROUND_HALF_UP, Decimal as D

import docx
import openpyxl
from docx.oxml.ns import qn

CARTELLA = sys.argv[1]
LAVORO = json.load(open(os.path.join(CARTELLA, "lavoro.json")))
guasti = []
controlli = 0


def r(x, n):
    """Rounded to n places, half away from zero (ROUND_HALF_UP works on the absolute value)."""
    return x.quantize(D(1).scaleb(-n), rounding=ROUND_HALF_UP)


def dec(x):
    return D(repr(x)) if isinstance(x, float) else D(x)


def controlla(cosa, visto, atteso):
    global controlli
    controlli += 1
    if visto != atteso:
        guasti.append(f"{cosa}: printed {visto}, by hand {atteso}")


NUM = r"[-\u2212]?\d{1,3}(?:\.\d{3})*(?:,\d+)?"
IMPORTO = r"[-\u2212]?\d{1,3}(?:\.\d{3})*,\d{2}"


def num(testo):
    """A number as the papers print it (1.941,64; -1,68; − 442,46; the sign glued by a no-break space)."""
    t = testo.replace("\u2212", "-").replace(" ", "").replace("\u00a0", "").replace(".", "").replace(",", ".")
    return D(t)


def pdf(nome):
    out = subprocess.run(["pdftotext", "-layout", os.path.join(CARTELLA, nome), "-"],
                         capture_output=True, text=True, check=True).stdout
    return [re.sub(r"\s+", " ", l).strip() for l in out.splitlines() if l.strip()]


def docx_righe(nome):
    """Paragraphs as text and table rows as lists of cell texts, in the body's order."""
    out = []
    for el in docx.Document(os.path.join(CARTELLA, nome)).element.body.iterchildren():
        if el.tag == qn("w:p"):
            t = "".join(x.text or "" for x in el.iter(qn("w:t")))
            if t:
                out.append(t)
        elif el.tag == qn("w:tbl"):
            for tr in el.iter(qn("w:tr")):
                out.append(["".join(x.text or "" for x in tc.iter(qn("w:t")))
                            for tc in tr.iter(qn("w:tc"))])
    return out


def xlsx_righe(nome):
    wb = openpyxl.load_workbook(os.path.join(CARTELLA, nome))
    return [row for ws in wb.worksheets for row in ws.iter_rows(values_only=True)
            if any(v is not None for v in row)]


# ---- the job worked out by hand ----------------------------------------------------------------

righe = LAVORO["righe"]
for v in righe:
    v["prezzo"] = dec(v["prezzo"])
    parziali = []
    for l in v["linee"]:
        fattori = [dec(l[k]) for k in ("parti", "lung", "larg", "hpeso") if k in l]
        prodotto = D(1)
        for f in fattori:
            prodotto *= f
        parziali.append(-r(prodotto, 3) if l["negativo"] else r(prodotto, 3))
    v["parziali"] = parziali
    v["q"] = sum(parziali, D(0)) if parziali else dec(v["qty"])
    v["importo"] = r(v["q"] * v["prezzo"], 2)
    # An executed quantity is printed and priced at three decimals, however it was sent.
    v["sal_q"] = [r(dec(q), 3).normalize() for q in v["sal"]]
    v["sal_importi"] = [r(q * v["prezzo"], 2) for q in v["sal_q"]]
PER_CODICE = {v["codice"]: v for v in righe}
PER_DESCRIZIONE = {v["descrizione"]: v for v in righe}
capitoli = []
for v in righe:
    if v["capitolo"] not in capitoli:
        capitoli.append(v["capitolo"])
totale_capitolo = {c: sum((v["importo"] for v in righe if v["capitolo"] == c), D(0))
                   for c in capitoli}
contratto = sum((v["importo"] for v in righe), D(0))
manodopera = sum((r(v["importo"] * dec(v["mdo"]) / 100, 2) for v in righe), D(0))
sicurezza = sum((v["importo"] for v in righe if v["sicurezza"]), D(0))
iva = r(contratto * D(10) / 100, 2)

ANT = dec(LAVORO["anticipazione"])
RIT = dec(LAVORO["ritenuta"])


def netto_ritenute(x):
    return r(x * (100 - RIT) / 100, 2)


anticipazione = r(contratto * ANT / 100, 2)
sal = []
recuperato = D(0)
for n in range(3):
    maturato = sum((v["sal_importi"][n] for v in righe), D(0))
    ritenute = r(maturato * RIT / 100, 2)
    netto = maturato - ritenute
    precedente = sal[-1] if sal else None
    # Already paid: the previous works net of the retention, rounded on the net. On a half cent
    # this is a cent more than the net the previous statement printed (rounded on the retention),
    # as the certificate's rules intend.
    gia = netto_ritenute(precedente["maturato"]) if precedente else D(0)
    delta = maturato - (precedente["maturato"] if precedente else D(0))
    recupero = min(r(delta * ANT / 100, 2), anticipazione - recuperato)
    recuperato += recupero
    sal.append({"maturato": maturato, "ritenute": ritenute, "netto": netto, "gia": gia,
                "recupero": recupero, "acconto": netto - gia - recupero,
                "residuo": anticipazione - recuperato})
# The final account, with the three certificates issued: the works, less the advance paid and
# what each certificate paid; what the certificates left of the advance is recovered there.
conto = {"ammontare": sal[2]["maturato"], "anticipazione": anticipazione,
         "pagati": [x["acconto"] for x in sal], "residuo": anticipazione - recuperato}
conto["credito"] = conto["ammontare"] - conto["anticipazione"] - sum(conto["pagati"], D(0))
sconto = r(contratto * dec(LAVORO["sconto"]) / 100, 2)
preventivo = [contratto, sconto, contratto - sconto, r((contratto - sconto) * D(10) / 100, 2)]
preventivo.append(preventivo[2] + preventivo[3])
offerte = [[r(v["q"] * r(v["prezzo"] * dec(f), 2), 2) for v in righe] for f in LAVORO["offerte"]]


# ---- what the papers print ---------------------------------------------------------------------

RIGA_PDF = re.compile(rf"^(.*?) (\S+) ({NUM}) ({NUM}) ({IMPORTO})$")


def righe_pdf(linee, chiave):
    """The printed rows: {code or description: (quantity, price, amount)}; each row's quantity ×
    price checked against its amount."""
    out = {}
    for l in linee:
        m = RIGA_PDF.match(l)
        if not m:
            continue
        testa = m.group(1)
        for nome in (PER_CODICE if chiave == "codice" else PER_DESCRIZIONE):
            if re.search(rf"(^|\s){re.escape(nome)}(\s|$)", testa):
                q, p, a = num(m.group(3)), num(m.group(4)), num(m.group(5))
                out[nome] = (q, p, a)
    return out


def prodotti(cosa, trovate):
    for nome, (q, p, a) in trovate.items():
        controlla(f"{cosa} {nome}: {q} × {p}", a, r(q * p, 2))


def importi_finali(linee, quanti):
    """The last `quanti` amounts printed alone at the end of a line, after the rows."""
    valori = []
    for l in linee:
        if isinstance(l, list):
            continue
        if RIGA_PDF.match(l):
            valori = []
            continue
        m = re.search(rf"(?:^|[\s:])[-\u2212]?\s?({IMPORTO})$", l)
        if m:
            valori.append(num(m.group(0).replace(":", "").strip()))
    return [abs(x) for x in valori[-quanti:]] if quanti else [abs(x) for x in valori]


def righe_tabella_docx(linee, chiave, colonne):
    """Table rows of a Word paper: {name: (quantity, price, amount)} from the cells at the
    indices `colonne` (quantity, price, amount), the name at `chiave`."""
    out = {}
    for l in linee:
        if isinstance(l, list) and len(l) > max(colonne + [chiave]):
            nome = l[chiave]
            if nome in PER_CODICE or nome in PER_DESCRIZIONE:
                try:
                    out[nome] = tuple(num(l[i]) for i in colonne)
                except Exception:
                    pass
    return out


def atteso_sal(n, nome):
    v = PER_CODICE.get(nome) or PER_DESCRIZIONE[nome]
    return v["sal_q"][n], v["prezzo"], v["sal_importi"][n]


def atteso_computo(nome):
    v = PER_CODICE.get(nome) or PER_DESCRIZIONE[nome]
    return v["q"], v["prezzo"], v["importo"]


def tutte_le_righe(cosa, trovate, atteso, quali=None):
    nomi = quali if quali is not None else [v["codice"] for v in righe]
    for nome in nomi:
        controlla(f"{cosa} {nome}", trovate.get(nome), atteso(nome))


def catena(s, con_gia=True):
    seq = [s["maturato"], s["ritenute"], s["netto"]]
    if con_gia:
        seq.append(s["gia"])
    return seq + [s["recupero"], s["acconto"]]


def senza_zeri(seq):
    return [x for x in seq if x != 0]


for lingua in ("sl", "it"):
    L = lingua + " "
    # The bill: PDF, Word, Excel.
    linee = pdf(f"{lingua}_computo.pdf")
    trovate = righe_pdf(linee, "codice")
    prodotti(L + "computo.pdf", trovate)
    tutte_le_righe(L + "computo.pdf", trovate, atteso_computo)
    for c in capitoli:
        stampati = [num(m.group(1)) for l in linee if c in l
                    for m in [re.search(rf" ({IMPORTO})(?: {NUM})?$", l)] if m]
        somma = sum((trovate[v["codice"]][2] for v in righe
                     if v["capitolo"] == c and v["codice"] in trovate), D(0))
        controlla(L + f"computo.pdf chapter {c} (total, summary)", stampati,
                  [totale_capitolo[c]] * 2)
        controlla(L + f"computo.pdf chapter {c} = its printed rows", somma, totale_capitolo[c])
        quota = [num(m.group(1)) for l in linee if l.startswith(c)
                 for m in [re.search(rf" {IMPORTO} ({NUM})$", l)] if m]
        controlla(L + f"computo.pdf chapter {c} share of the works", quota,
                  [r(totale_capitolo[c] / contratto * 100, 3)])
    finali = [contratto, manodopera, sicurezza, iva, contratto + iva]
    controlla(L + "computo.pdf totals (works, labour, safety, VAT, total)",
              importi_finali(linee, 5), finali)
    w = docx_righe(f"{lingua}_computo.docx")
    trovate = righe_tabella_docx(w, 1, [5, 6, 7])
    prodotti(L + "computo.docx", trovate)
    tutte_le_righe(L + "computo.docx", trovate, atteso_computo)
    controlla(L + "computo.docx totals", importi_finali(w, 5), finali)
    x = xlsx_righe(f"{lingua}_computo.xlsx")
    trovate = {row[1]: (dec(row[5]), dec(row[6]), dec(row[7])) for row in x
               if row[1] in PER_CODICE}
    prodotti(L + "computo.xlsx", trovate)
    tutte_le_righe(L + "computo.xlsx", trovate, atteso_computo)
    controlla(L + "computo.xlsx totals",
              [dec(row[7]) for row in x if row[6] is not None and row[1] is None][-5:], finali)

    # The measurements book: each line's partial, the partials' sum, the quantity billed.
    linee = pdf(f"{lingua}_libretto.pdf")
    corrente, libretto = None, {}
    for l in linee:
        testa = l.split(" ")[0]
        if testa in PER_CODICE:
            corrente = testa
            libretto[corrente] = {"parziali": [], "somma": None}
        elif corrente and re.search(rf"= ({NUM})$", l):
            valore = num(re.search(rf"= ({NUM})$", l).group(1))
            if l.startswith("misura"):
                libretto[corrente]["parziali"].append(valore)
            else:
                libretto[corrente]["somma"] = valore
    for v in righe:
        b = libretto.get(v["codice"], {})
        controlla(L + f"libretto.pdf {v['codice']} partials", b.get("parziali"), v["parziali"])
        controlla(L + f"libretto.pdf {v['codice']} partials add to the sum",
                  sum(b.get("parziali", []), D(0)) if v["parziali"] else b.get("somma"),
                  b.get("somma"))
        controlla(L + f"libretto.pdf {v['codice']} sum", b.get("somma"), v["q"])
    w = docx_righe(f"{lingua}_libretto.docx")
    corrente, libretto = None, {}
    for l in w:
        if isinstance(l, str):
            m = re.match(r"\d+\) \[(.*?)\]", l)
            if m:
                corrente = m.group(1)
                libretto[corrente] = {"parziali": []}
            elif corrente:
                valori = re.findall(rf"(?<![\w.,])({NUM})(?![\w])", l)
                if len(valori) == 3:
                    libretto[corrente]["riga"] = tuple(num(x) for x in valori)
        elif corrente and l[0] == "misura":
            libretto[corrente]["parziali"].append(num(l[-1]))
    for v in righe:
        b = libretto.get(v["codice"], {})
        controlla(L + f"libretto.docx {v['codice']} partials", b.get("parziali"), v["parziali"])
        controlla(L + f"libretto.docx {v['codice']} quantity, price, amount", b.get("riga"),
                  (v["q"], v["prezzo"], v["importo"]))
        if v["parziali"]:
            controlla(L + f"libretto.docx {v['codice']} partials add up",
                      sum(b.get("parziali", []), D(0)), b.get("riga", (None,))[0])
    x = xlsx_righe(f"{lingua}_libretto.xlsx")
    for v in righe:
        parziali = [dec(row[8]) for row in x if len(row) > 8 and row[0] == v["codice"] and row[8] is not None]
        controlla(L + f"libretto.xlsx {v['codice']} partials", parziali, v["parziali"])

    # The quote and the offers compared.
    linee = pdf(f"{lingua}_preventivo.pdf")
    trovate = righe_pdf(linee, "codice")
    prodotti(L + "preventivo.pdf", trovate)
    tutte_le_righe(L + "preventivo.pdf", trovate, atteso_computo)
    controlla(L + "preventivo.pdf totals (works, discount, net, VAT, total)",
              importi_finali(linee, 5), preventivo)
    linee = pdf(f"{lingua}_confronto.pdf")
    stampate = {}
    for l in linee:
        m = re.match(rf"^(.*) \S+ ({NUM}) ({IMPORTO}) ({IMPORTO})$", l)
        if m and m.group(1) in PER_DESCRIZIONE:
            stampate[m.group(1)] = tuple(num(m.group(i)) for i in (2, 3, 4))
    for i, v in enumerate(righe):
        controlla(L + f"confronto.pdf {v['codice']}", stampate.get(v["descrizione"]),
                  (v["q"], offerte[0][i], offerte[1][i]))
    totali = [num(m.group(1)) for l in linee for m in [re.search(rf" ({IMPORTO})$", l)]
              if m and l.split(" ")[0] not in PER_DESCRIZIONE and "—" in l]
    controlla(L + "confronto.pdf offers' totals", totali,
              [sum(o, D(0)) for o in offerte])
    controlla(L + "confronto.pdf offers' totals = their printed rows", totali,
              [sum((s[k] for s in stampate.values()), D(0)) for k in (1, 2)])

    # Each statement: certificate and short private statement, PDF and Word, the register.
    for n in range(3):
        k = str(n + 1)
        s = sal[n]
        eseguite = [v["codice"] for v in righe if v["sal_q"][n] != 0]
        linee = pdf(f"{lingua}_sal{k}.pdf")
        trovate = righe_pdf(linee, "codice")
        prodotti(L + f"sal{k}.pdf", trovate)
        tutte_le_righe(L + f"sal{k}.pdf", trovate, lambda c: atteso_sal(n, c))
        controlla(L + f"sal{k}.pdf works = its printed rows", s["maturato"],
                  sum((t[2] for t in trovate.values()), D(0)))
        stampati = importi_finali(linee, 0)
        controlla(L + f"sal{k}.pdf chain", senza_zeri(stampati), senza_zeri(catena(s)))
        w = docx_righe(f"{lingua}_sal{k}.docx")
        trovate = righe_tabella_docx(w, 0, [3, 4, 5])
        prodotti(L + f"sal{k}.docx", trovate)
        tutte_le_righe(L + f"sal{k}.docx", trovate, lambda c: atteso_sal(n, c))
        controlla(L + f"sal{k}.docx chain in the PDF's order",
                  senza_zeri(importi_finali(w, 0)), senza_zeri(catena(s)))
        linee = pdf(f"{lingua}_salprivato{k}.pdf")
        trovate = righe_pdf(linee, "descrizione")
        prodotti(L + f"salprivato{k}.pdf", trovate)
        descr = [PER_CODICE[c]["descrizione"] for c in eseguite]
        tutte_le_righe(L + f"salprivato{k}.pdf", trovate, lambda c: atteso_sal(n, c), descr)
        controlla(L + f"salprivato{k}.pdf chain (same as the certificate)",
                  senza_zeri(importi_finali(linee, 0)), senza_zeri(catena(s)))
        w = docx_righe(f"{lingua}_salprivato{k}.docx")
        trovate = righe_tabella_docx(w, 0, [2, 3, 4])
        prodotti(L + f"salprivato{k}.docx", trovate)
        tutte_le_righe(L + f"salprivato{k}.docx", trovate, lambda c: atteso_sal(n, c), descr)
        controlla(L + f"salprivato{k}.docx chain",
                  senza_zeri(importi_finali(w, 0)), senza_zeri(catena(s)))

        linee = pdf(f"{lingua}_registro{k}.pdf")
        trovate = righe_pdf(linee, "codice")
        prodotti(L + f"registro{k}.pdf", trovate)
        tutte_le_righe(L + f"registro{k}.pdf", trovate, lambda c: atteso_sal(n, c))
        sommario = [(m.group(1), int(m.group(2)), num(m.group(3))) for l in linee
                    for m in [re.search(rf"— (.*) \((\d+) \S+\) ({IMPORTO})$", l)] if m]
        controlla(L + f"registro{k}.pdf chapter summary in the bill's order, every row", sommario,
                  [(c, sum(1 for v in righe if v["capitolo"] == c and v["sal_q"][n] != 0),
                    sum((v["sal_importi"][n] for v in righe if v["capitolo"] == c), D(0)))
                   for c in capitoli])
        controlla(L + f"registro{k}.pdf statements and total",
                  importi_finali(linee, n + 2),
                  [x["maturato"] for x in sal[:n + 1]] + [s["maturato"]])

        schermo = json.load(open(os.path.join(CARTELLA, f"{lingua}_schermo_sal{k}.json")))
        controlla(L + f"screen of SAL {k}: rows' quantities and amounts",
                  [(r(dec(x["qtaEseguita"]), 3).normalize(), dec(x["importo"])) for x in schermo],
                  [(v["sal_q"][n], v["sal_importi"][n]) for v in righe])
        elenco = json.load(open(os.path.join(CARTELLA, f"{lingua}_schermo_sal.json")))[n]
        controlla(L + f"screen of SAL {k}: amount and advance left",
                  (dec(elenco["importo"]), dec(elenco["anticipazioneDaRecuperare"])),
                  (s["maturato"], s["residuo"]))

    w = docx_righe(f"{lingua}_registro3.docx")
    sommario = [(l[0], int(l[1]), num(l[2])) for l in w
                if isinstance(l, list) and len(l) == 3 and l[0] in capitoli]
    controlla(L + "registro3.docx chapter summary", sommario,
              [(c, sum(1 for v in righe if v["capitolo"] == c and v["sal_q"][2] != 0),
                totale_capitolo[c])
               for c in capitoli])
    trovate = righe_tabella_docx(w, 1, [4, 5, 6])
    prodotti(L + "registro3.docx", trovate)
    tutte_le_righe(L + "registro3.docx", trovate, lambda c: atteso_sal(2, c))
    x = xlsx_righe(f"{lingua}_registro3.xlsx")
    trovate = {row[1]: (dec(row[4]), dec(row[5]), dec(row[6])) for row in x
               if row[1] in PER_CODICE}
    prodotti(L + "registro3.xlsx", trovate)
    tutte_le_righe(L + "registro3.xlsx", trovate, lambda c: atteso_sal(2, c))
    controlla(L + "registro3.xlsx total", dec(x[-1][6]), sal[2]["maturato"])

    # The final account: works, advance paid, each certificate's payment, what is left of the
    # advance (when anything is), credit.
    finale = ([conto["ammontare"], conto["anticipazione"]] + conto["pagati"] +
              ([conto["residuo"]] if conto["residuo"] else []) + [conto["credito"]])
    linee = pdf(f"{lingua}_contofinale.pdf")
    trovate = righe_pdf(linee, "codice")
    prodotti(L + "contofinale.pdf", trovate)
    tutte_le_righe(L + "contofinale.pdf", trovate, lambda c: atteso_sal(2, c))
    stampati = importi_finali(linee, len(finale))
    controlla(L + "contofinale.pdf", stampati, finale)
    if len(stampati) == len(finale):
        controlla(L + "contofinale.pdf credit = works − advance − paid", stampati[-1],
                  stampati[0] - stampati[1] - sum(stampati[2:5], D(0)))
    w = docx_righe(f"{lingua}_contofinale.docx")
    controlla(L + "contofinale.docx", importi_finali(w, len(finale)), finale)
    trovate = righe_tabella_docx(w, 1, [4, 5, 6])
    prodotti(L + "contofinale.docx", trovate)
    tutte_le_righe(L + "contofinale.docx", trovate, lambda c: atteso_sal(2, c))
    stati = [num(l[2]) for l in w if isinstance(l, list) and len(l) == 3 and l[0] in ("1", "2", "3")]
    controlla(L + "contofinale.docx statements issued", stati, [x["maturato"] for x in sal])

    # The final account's bundle lists each statement with its amount.
    for nome, linee in ((f"{lingua}_fascicolo.pdf", pdf(f"{lingua}_fascicolo.pdf")),
                        (f"{lingua}_fascicolo.docx", docx_righe(f"{lingua}_fascicolo.docx"))):
        stati = [num(m.group(1)) for l in linee if isinstance(l, str)
                 for m in [re.search(rf"n\. \d+ — .* € ({IMPORTO})$", l)] if m]
        controlla(L + nome + " statements", stati, [x["maturato"] for x in sal])

# Across the job: the advance comes back whole.
controlla("advance recovered", sum((s["recupero"] for s in sal), D(0)), anticipazione)

print(f"{controlli} checks; contract {contratto}, labour {manodopera}, safety {sicurezza}, "
      f"advance {anticipazione}; to pay " +
      ", ".join(f"SAL {i + 1} {s['acconto']}" for i, s in enumerate(sal)) +
      f"; final credit {conto['credito']}")
for g in guasti:
    print("MISMATCH", g)
sys.exit(1 if guasti else 0)
