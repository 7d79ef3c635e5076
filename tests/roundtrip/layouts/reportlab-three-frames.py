# A market report laid out by ReportLab's page templates: a frame across the
# top for the heading, then three frames side by side of unequal widths (a
# narrow one, a wide one and a middling one) that the paragraphs flow
# through, left to right, then onto the next page. Latin, Greek and Cyrillic
# in Noto Sans, embedded; Chinese in a CID font the reader supplies. The
# text, in reading order, is reportlab-three-frames.txt beside this file: its
# first paragraph is the heading.
# Usage: python3 reportlab-three-frames.py OUT.pdf
import os
import sys

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import BaseDocTemplate, Frame, FrameBreak, PageTemplate, Paragraph

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "reportlab-three-frames.txt"), encoding="utf-8") as f:
    paragraphs = [" ".join(p.split()) for p in f.read().split("\n\n") if p.strip()]

pdfmetrics.registerFont(TTFont("NotoSans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"))
pdfmetrics.registerFont(TTFont("NotoSansBold", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"))
pdfmetrics.registerFont(UnicodeCIDFont("STSong-Light"))


def style(text, **extra):
    cjk = any("\u4e00" <= c <= "\u9fff" for c in text)
    values = dict(fontName="STSong-Light" if cjk else "NotoSans", fontSize=9.5, leading=12, spaceAfter=7,
                  alignment=4, wordWrap="CJK" if cjk else None)
    values.update(extra)
    return ParagraphStyle("p", **values)


width, height = A4
MARGIN, GAP, TOP = 50, 18, 60
usable = width - 2 * MARGIN - 2 * GAP
widths = [usable * 0.22, usable * 0.46, usable * 0.32]
body = 330  # the columns' height: the text runs through all three, then onto the next page
frames = [Frame(MARGIN, height - MARGIN - TOP, width - 2 * MARGIN, TOP, id="top")]
x = MARGIN
for k, w in enumerate(widths):
    frames.append(Frame(x, height - MARGIN - TOP - body, w, body, id=f"column{k}"))
    x += w + GAP
doc = BaseDocTemplate(sys.argv[1], pagesize=A4, pageTemplates=[PageTemplate(id="page", frames=frames)])

story = [
    Paragraph(paragraphs[0], style(paragraphs[0], fontName="NotoSansBold", fontSize=20, leading=26, alignment=0)),
    FrameBreak(),
]
story += [Paragraph(p, style(p)) for p in paragraphs[1:]]
doc.build(story)
