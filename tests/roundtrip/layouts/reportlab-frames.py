# A gazette laid out by ReportLab's page templates: a frame across the top
# of each page for the heading and its lead, and two frames side by side
# below it that the paragraphs flow through, left then right, then onto the
# next page; a drawing with its caption stands in a column. Latin, Greek and
# Cyrillic in Noto Sans, embedded; Chinese and Japanese in the CID fonts the
# reader supplies. The text, in reading order, is reportlab-frames.txt
# beside this file: its first paragraph is the heading, its second the
# lead, and a drawing goes before the paragraph that starts with "Figure".
# Usage: python3 reportlab-frames.py OUT.pdf
import os
import sys

from reportlab.graphics.shapes import Circle, Drawing, Rect
from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import BaseDocTemplate, Frame, FrameBreak, PageTemplate, Paragraph

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "reportlab-frames.txt"), encoding="utf-8") as f:
    paragraphs = [" ".join(p.split()) for p in f.read().split("\n\n") if p.strip()]

pdfmetrics.registerFont(TTFont("NotoSans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"))
pdfmetrics.registerFont(TTFont("NotoSansBold", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"))
for cid in ("STSong-Light", "HeiseiMin-W3"):
    pdfmetrics.registerFont(UnicodeCIDFont(cid))


def style(text, **extra):
    font = "NotoSans"
    if any("\u3040" <= c <= "\u30ff" for c in text):
        font = "HeiseiMin-W3"
    elif any("\u4e00" <= c <= "\u9fff" for c in text):
        font = "STSong-Light"
    wrap = "CJK" if font != "NotoSans" else None
    values = dict(fontName=font, fontSize=10, leading=13, spaceAfter=8, alignment=4, wordWrap=wrap)
    values.update(extra)
    return ParagraphStyle("p", **values)


width, height = A4
MARGIN, GAP, TOP = 56, 24, 120
column = (width - 2 * MARGIN - GAP) / 2
body = 300  # the columns' height: the text runs through both, then onto the next page
frames = [
    Frame(MARGIN, height - MARGIN - TOP, width - 2 * MARGIN, TOP, id="top"),
    Frame(MARGIN, height - MARGIN - TOP - body, column, body, id="left"),
    Frame(MARGIN + column + GAP, height - MARGIN - TOP - body, column, body, id="right"),
]
doc = BaseDocTemplate(sys.argv[1], pagesize=A4, pageTemplates=[PageTemplate(id="page", frames=frames)])

story = [
    Paragraph(paragraphs[0], style(paragraphs[0], fontName="NotoSansBold", fontSize=20, leading=26, alignment=0)),
    Paragraph(paragraphs[1], style(paragraphs[1], fontSize=12, leading=16, alignment=0)),
    FrameBreak(),
]
for paragraph in paragraphs[2:]:
    if paragraph.startswith("Figure"):
        picture = Drawing(column, 70)
        picture.add(Rect(0, 0, column, 70, fillColor=colors.HexColor("#99cccc"), strokeColor=colors.HexColor("#336666")))
        picture.add(Circle(column / 2, 35, 24, fillColor=colors.white, strokeColor=colors.HexColor("#336666")))
        story.append(picture)
        story.append(Paragraph(paragraph, style(paragraph, fontSize=8, leading=10, alignment=0)))
    else:
        story.append(Paragraph(paragraph, style(paragraph)))
doc.build(story)
