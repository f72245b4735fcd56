#!/usr/bin/env python3
"""Builds the three Help documents (risorse/*.pdf) from their texts in risorse/src/*.md.

The PDFs are committed, so the program's build needs neither Python nor reportlab; run this
script again after changing a text:

    python3 tools/make_manuals.py

It needs Debian's python3-reportlab and fonts-liberation2. The output is reproducible: the same
texts give the same bytes (reportlab's invariant mode fixes the dates and the document id).

The texts use a small part of Markdown: "# " for the title, "## " for a heading, "- " for a list
item, and blank lines between paragraphs.
"""
import pathlib
import sys

from reportlab.lib.enums import TA_LEFT
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import ListFlowable, ListItem, Paragraph, SimpleDocTemplate, Spacer
from xml.sax.saxutils import escape

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = ROOT / "risorse" / "src"
OUTPUT = ROOT / "risorse"
FONTS = pathlib.Path("/usr/share/fonts/truetype/liberation2")
VERSION = "1.1.3"

pdfmetrics.registerFont(TTFont("LiberationSans", str(FONTS / "LiberationSans-Regular.ttf")))
pdfmetrics.registerFont(TTFont("LiberationSans-Bold", str(FONTS / "LiberationSans-Bold.ttf")))

BODY = ParagraphStyle("body", fontName="LiberationSans", fontSize=10.5, leading=14.5,
                      alignment=TA_LEFT, spaceAfter=6)
TITLE = ParagraphStyle("title", parent=BODY, fontName="LiberationSans-Bold", fontSize=18,
                       leading=22, spaceAfter=12)
HEADING = ParagraphStyle("heading", parent=BODY, fontName="LiberationSans-Bold", fontSize=12.5,
                         leading=16, spaceBefore=10, spaceAfter=4)


def blocks(text):
    """Yields (kind, content): ("title"|"heading"|"para", text) or ("list", [items])."""
    paragraph, items = [], []

    def flush():
        nonlocal paragraph, items
        if paragraph:
            yield ("para", " ".join(paragraph))
        if items:
            yield ("list", items)
        paragraph, items = [], []

    for raw in text.splitlines():
        line = raw.strip()
        if not line:
            yield from flush()
        elif line.startswith("# "):
            yield from flush()
            yield ("title", line[2:])
        elif line.startswith("## "):
            yield from flush()
            yield ("heading", line[3:])
        elif line.startswith("- "):
            if paragraph:
                yield from flush()
            items.append(line[2:])
        elif items:
            items[-1] += " " + line
        else:
            paragraph.append(line)
    yield from flush()


def footer(canvas, doc):
    canvas.saveState()
    canvas.setFont("LiberationSans", 8.5)
    canvas.drawString(20 * mm, 12 * mm, f"Tarvomelin {VERSION}")
    canvas.drawRightString(A4[0] - 20 * mm, 12 * mm, f"Pagina {doc.page}")
    canvas.restoreState()


def build(source):
    text = source.read_text(encoding="utf-8")
    title = next((c for k, c in blocks(text) if k == "title"), source.stem)
    story = []
    for kind, content in blocks(text):
        if kind == "title":
            story.append(Paragraph(escape(content), TITLE))
        elif kind == "heading":
            story.append(Paragraph(escape(content), HEADING))
        elif kind == "para":
            story.append(Paragraph(escape(content), BODY))
        else:
            story.append(ListFlowable(
                [ListItem(Paragraph(escape(i), BODY), leftIndent=12) for i in content],
                bulletType="bullet", bulletFontName="LiberationSans", leftIndent=12))
            story.append(Spacer(1, 4))
    target = OUTPUT / (source.stem + ".pdf")
    doc = SimpleDocTemplate(str(target), pagesize=A4, leftMargin=20 * mm, rightMargin=20 * mm,
                            topMargin=20 * mm, bottomMargin=22 * mm, title=title,
                            author="Tarvomelin", subject=title, creator="Tarvomelin",
                            lang="it-IT", invariant=1)
    doc.build(story, onFirstPage=footer, onLaterPages=footer)
    return target


def main():
    sources = sorted(SOURCES.glob("*.md"))
    if not sources:
        sys.exit(f"no texts in {SOURCES}")
    for source in sources:
        print(build(source).relative_to(ROOT))


if __name__ == "__main__":
    main()
