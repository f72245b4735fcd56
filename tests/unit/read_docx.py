#!/usr/bin/python3
"""Prints what python-docx reads from a DOCX file, as JSON, for the unit tests.

Body blocks in order: {"p": paragraph} or {"tbl": {"grid", "width", "rows": [[[paragraph]]]}};
a paragraph is {"jc": null | "CENTER" | "RIGHT" ..., "runs": [{"t", "sz", "szCs", "b", "bCs", "i"}]},
where "t" is the run's text with a line break read as "\\n" and sizes are half-points; a run also
has "u" (the underline kind), "color", "font" (the ASCII font, with "fontHAnsi") and "img" (an
inline picture: [cx, cy, content type of its part, width and height in pixels]) when it sets them.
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


def attr(rpr, tag, name):
    if rpr is None:
        return None
    el = rpr.find(qn(tag))
    return None if el is None else el.get(qn(name))


def picture(p, r):
    blips = r._r.findall(".//" + qn("a:blip"))
    if not blips:
        return None
    extent = r._r.find(".//" + qn("wp:extent"))
    part = p.part.related_parts[blips[0].get(qn("r:embed"))]
    blob = part.blob
    px = [int.from_bytes(blob[16:20], "big"), int.from_bytes(blob[20:24], "big")]
    return [int(extent.get("cx")), int(extent.get("cy")), part.content_type] + px


def paragraph(p):
    runs = []
    for r in p.runs:
        rpr = r._r.rPr
        extra = {}
        for key, tag, name in (("u", "w:u", "w:val"), ("color", "w:color", "w:val"),
                               ("font", "w:rFonts", "w:ascii"),
                               ("fontHAnsi", "w:rFonts", "w:hAnsi")):
            value = attr(rpr, tag, name)
            if value is not None:
                extra[key] = value
        img = picture(p, r)
        if img is not None:
            extra["img"] = img
        runs.append({
            "t": r.text,
            "sz": None if r.font.size is None else round(r.font.size.pt * 2),
            "szCs": size(rpr, "w:szCs"),
            "b": bool(r.bold),
            "bCs": flag(rpr, "w:bCs"),
            "i": bool(r.italic),
        } | extra)
    jc = None if p.alignment is None else str(p.alignment).split(" ")[0]
    return {"jc": jc, "runs": runs}


def main(argv=None):
    argv = sys.argv if argv is None else argv
    d = docx.Document(argv[1])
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


if __name__ == "__main__":
    main()
