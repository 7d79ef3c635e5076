# Lays out a text of paragraphs (separated by blank lines) as an invoice
# with ReportLab: a paragraph that starts with "#N " is set in N-point small
# print; Chinese in the reader's own CID font, everything else in DejaVu
# Sans, embedded. Usage: python3 reportlab-invoice.py SOURCE.txt OUT.pdf
import sys

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import Paragraph, SimpleDocTemplate

pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
pdfmetrics.registerFont(UnicodeCIDFont("STSong-Light"))

story = []
for block in open(sys.argv[1], encoding="utf-8").read().split("\n\n"):
    text = " ".join(block.split())
    if not text:
        continue
    size = 11.0
    if text.startswith("#"):
        mark, text = text.split(" ", 1)
        size = float(mark[1:])
    chinese = any("\u4e00" <= c <= "\u9fff" for c in text)
    style = ParagraphStyle("p", fontName="STSong-Light" if chinese else "DejaVuSans", fontSize=size,
                           leading=size * 1.3, spaceAfter=size)
    story.append(Paragraph(text, style))
SimpleDocTemplate(sys.argv[2], pagesize=A4).build(story)
