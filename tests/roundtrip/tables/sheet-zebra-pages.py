# Sixty lots as a ReportLab Table that runs onto a second page, its head
# repeated there, ruled only under the head (LINEBELOW), its rows told apart
# by alternating backgrounds. Lot n: an item of four in turn, quantity 13n,
# price 1.25n, total their product with thousands commas, negative every
# seventh lot. Usage: python3 sheet-zebra-pages.py OUT.pdf
import sys

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import SimpleDocTemplate, Table, TableStyle

pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))

items = ["Steel bollards", "Μαύρες ελιές", "Гайки стальные", "Brass hinges"]
rows = [["Lot", "Item", "Quantity", "Price", "Total"]]
for n in range(1, 61):
    total = 13 * n * 1.25 * n
    rows.append([str(n), items[n % 4], str(13 * n), f"{1.25 * n:.2f}",
                 f"{-total if n % 7 == 0 else total:,.2f}"])

table = Table(rows, repeatRows=1)
table.setStyle(TableStyle([
    ("FONT", (0, 0), (-1, -1), "DejaVuSans", 10),
    ("LINEBELOW", (0, 0), (-1, 0), 1, colors.black),
    ("ROWBACKGROUNDS", (0, 1), (-1, -1), [colors.white, colors.Color(0.88, 0.9, 0.95)]),
    ("ALIGN", (2, 0), (-1, -1), "RIGHT"),
    ("TOPPADDING", (0, 0), (-1, -1), 4),
    ("BOTTOMPADDING", (0, 0), (-1, -1), 4),
]))
SimpleDocTemplate(sys.argv[1], pagesize=A4).build([table])
