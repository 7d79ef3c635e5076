# Lays out a text as ReportLab sets it: paragraphs apart by blank lines, and
# a last block of price-list rows (an item and its amount apart by a tab) as a
# ruled table. Latin, Greek and Cyrillic in Noto Sans, embedded; Chinese,
# Japanese and Korean in the CID fonts the reader supplies. RULES is "grid"
# (the default: every cell ruled around), "across" (a rule above and below
# every row) or "none" (amounts flush right, no rules).
# Usage: python3 reportlab-scripts.py SOURCE.txt OUT.pdf [RULES]
import sys

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import Paragraph, SimpleDocTemplate, Table, TableStyle

pdfmetrics.registerFont(TTFont("NotoSans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"))
for cid in ("STSong-Light", "HeiseiMin-W3", "HYSMyeongJo-Medium"):
    pdfmetrics.registerFont(UnicodeCIDFont(cid))


def font_of(text):
    if any("\uac00" <= c <= "\ud7a3" for c in text):
        return "HYSMyeongJo-Medium"
    if any("\u3040" <= c <= "\u30ff" for c in text):
        return "HeiseiMin-W3"
    if any("\u4e00" <= c <= "\u9fff" for c in text):
        return "STSong-Light"
    return "NotoSans"


def style(text, alignment=0):
    return ParagraphStyle("p", fontName=font_of(text), fontSize=11, leading=15, spaceAfter=11, alignment=alignment)


rules = sys.argv[3] if len(sys.argv) > 3 else "grid"
blocks = [b for b in open(sys.argv[1], encoding="utf-8").read().split("\n\n") if b.strip()]
story = [Paragraph(" ".join(b.split()), style(b)) for b in blocks[:-1]]
# An amount stands flush right (alignment 2) under rules that leave its
# column unboxed.
rows = [[Paragraph(cell, style(cell, 2 if k == 1 and rules != "grid" else 0)) for k, cell in enumerate(line.split("\t"))]
        for line in blocks[-1].splitlines()]
table = Table(rows, colWidths=[200, 100])
table.setStyle(TableStyle({
    "grid": [("GRID", (0, 0), (-1, -1), 0.75, "black")],
    "across": [("LINEABOVE", (0, 0), (-1, -1), 0.75, "black"), ("LINEBELOW", (0, -1), (-1, -1), 0.75, "black")],
    "none": [],
}[rules]))
story.append(table)
SimpleDocTemplate(sys.argv[2], pagesize=A4).build(story)
