# Lays out a text as ReportLab sets it: paragraphs apart by blank lines, and
# a last block of price-list rows (an item and its amount apart by a tab) as a
# ruled table. Latin, Greek and Cyrillic in Noto Sans, embedded; Chinese,
# Japanese and Korean in the CID fonts the reader supplies.
# Usage: python3 reportlab-scripts.py SOURCE.txt OUT.pdf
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


def style(text):
    return ParagraphStyle("p", fontName=font_of(text), fontSize=11, leading=15, spaceAfter=11)


blocks = [b for b in open(sys.argv[1], encoding="utf-8").read().split("\n\n") if b.strip()]
story = [Paragraph(" ".join(b.split()), style(b)) for b in blocks[:-1]]
rows = [[Paragraph(cell, style(cell)) for cell in line.split("\t")] for line in blocks[-1].splitlines()]
table = Table(rows, colWidths=[200, 100])
table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.75, "black")]))
story.append(table)
SimpleDocTemplate(sys.argv[2], pagesize=A4).build(story)
