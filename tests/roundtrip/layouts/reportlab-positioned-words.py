# A page set word by word with ReportLab: a heading across the page and two
# justified columns, every word drawn where it stands and no blank ever
# drawn, so the font subset holds no blank glyph and the word spaces are
# positioning alone. The text, in reading order, is
# reportlab-positioned-words.txt beside this file: its first paragraph is
# the heading. Usage: python3 reportlab-positioned-words.py OUT.pdf
import os
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "reportlab-positioned-words.txt"), encoding="utf-8") as f:
    paragraphs = [" ".join(p.split()) for p in f.read().split("\n\n") if p.strip()]

pdfmetrics.registerFont(TTFont("Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
pdfmetrics.registerFont(TTFont("SansBold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"))
page = canvas.Canvas(sys.argv[1], pagesize=A4)
width, height = A4
SIZE, LEADING = 10, 13
LEFT, COLUMN, GAP = 56, 226, 30


def draw_words(words, x, y, font, size, measure=None):
    """Draws one line a word at a time; a measure justifies it to that width."""
    widths = [pdfmetrics.stringWidth(w, font, size) for w in words]
    space = pdfmetrics.stringWidth(" ", font, size)
    if measure and len(words) > 1:
        space = (measure - sum(widths)) / (len(words) - 1)
    page.setFont(font, size)
    for word, w in zip(words, widths):
        page.drawString(x, y, word)
        x += w + space


draw_words(paragraphs[0].split(), LEFT, height - 70, "SansBold", 16)

# The columns' lines, filled paragraph by paragraph.
lines = []
space = pdfmetrics.stringWidth(" ", "Sans", SIZE)
for paragraph in paragraphs[1:]:
    line = []
    for word in paragraph.split():
        trial = line + [word]
        if line and pdfmetrics.stringWidth(" ".join(trial), "Sans", SIZE) > COLUMN:
            lines.append((line, True))
            line = [word]
        else:
            line = trial
    lines.append((line, False))
    lines.append(None)  # white between paragraphs

per_column = (len(lines) + 1) // 2
top = height - 105
for k, entry in enumerate(lines):
    column, row = divmod(k, per_column)
    if entry is None:
        continue
    words, justified = entry
    x = LEFT + column * (COLUMN + GAP)
    draw_words(words, x, top - row * LEADING, "Sans", SIZE, COLUMN if justified else None)
page.showPage()
page.save()
