#!/usr/bin/python3
"""Prints what python-docx reads from a DOCX file, as JSON, for the unit tests.

Body blocks in order: {"p": paragraph} or {"tbl": {"grid", "width", "rows": [[[paragraph]]]}};
a paragraph is {"jc": null | "CENTER" | "RIGHT" ..., "runs": [{"t", "sz", "szCs", "b", "bCs", "i"}]},
where "t" is the run's text with a line break read as "\\n" and sizes are half-points.
"""
import json
import sys

import docx
from docx.oxml.ns import qn
from docx.table import Table
from docx.text.paragraph import Paragraph


def flag(rpr, tag):
    if rpr is None:
        return False
    el = rpr.find(qn(tag))
    return el is not None and el.get(qn("w:val")) in (None, "1", "true", "on")


def size(rpr, tag):
    if rpr is None:
        return None
    el = rpr.find(qn(tag))
    return None if el is None else int(el.get(qn("w:val")))


def paragraph(p):
    runs = []
    for r in p.runs:
        rpr = r._r.rPr
        runs.append({
            "t": r.text,
            "sz": None if r.font.size is None else round(r.font.size.pt * 2),
            "szCs": size(rpr, "w:szCs"),
            "b": bool(r.bold),
            "bCs": flag(rpr, "w:bCs"),
            "i": bool(r.italic),
        })
    jc = None if p.alignment is None else str(p.alignment).split(" ")[0]
    return {"jc": jc, "runs": runs}


def main():
    d = docx.Document(sys.argv[1])
    body = []
    for el in d.element.body.iterchildren():
        if el.tag == qn("w:p"):
            body.append({"p": paragraph(Paragraph(el, d))})
        elif el.tag == qn("w:tbl"):
            t = Table(el, d)
            grid = [int(c.get(qn("w:w"))) for c in el.tblGrid.gridCol_lst]
            tblw = el.tblPr.find(qn("w:tblW"))
            width = None
            if tblw is not None and tblw.get(qn("w:type")) == "dxa":
                width = int(tblw.get(qn("w:w")))
            rows = [[[paragraph(p) for p in c.paragraphs] for c in row.cells] for row in t.rows]
            body.append({"tbl": {"grid": grid, "width": width, "rows": rows}})
    sec = d.sections[0]
    out = {
        "body": body,
        "page": [sec.page_width.twips, sec.page_height.twips, sec.left_margin.twips],
    }
    print(json.dumps(out, ensure_ascii=False))


main()
