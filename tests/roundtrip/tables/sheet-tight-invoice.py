# An invoice as a ReportLab Table without rules or cell padding: the
# description wraps in its paragraph cell, every other cell standing at the
# top of its row, the quantity and amount set flush right a point apart;
# the total row leaves the item and the quantity empty.
# Usage: python3 sheet-tight-invoice.py OUT.pdf
import sys

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import Paragraph, SimpleDocTemplate, Spacer, Table, TableStyle

pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
text = ParagraphStyle("text", fontName="DejaVuSans", fontSize=10, leading=12)

rows = [["Item", "Description", "Quantity", "Amount"],
        ["A-100", "Steel hinges for the east gate, galvanised, with screws and plates", "12", "1,240.50"],
        ["A-220", "Oak planks", "40", "3,600.00"],
        ["B-310", "Paint for the railings, two coats, marine grade and slow drying in cold weather", "8", "512.75"],
        ["C-005", "Delivery", "1", "95.00"],
        ["", "Total", "", "5,448.25"]]
rows = [[Paragraph(cell, text) if c == 1 else cell for c, cell in enumerate(row)] for row in rows]
table = Table(rows, colWidths=[34, 150, 48, 50], hAlign="LEFT")
table.setStyle(TableStyle([
    ("FONT", (0, 0), (-1, -1), "DejaVuSans", 10),
    ("ALIGN", (2, 0), (-1, -1), "RIGHT"),
    ("VALIGN", (0, 0), (-1, -1), "TOP"),
    ("LEFTPADDING", (0, 0), (-1, -1), 0),
    ("RIGHTPADDING", (0, 0), (-1, -1), 1),
    ("TOPPADDING", (0, 0), (-1, -1), 0),
    ("BOTTOMPADDING", (0, 0), (-1, -1), 1),
]))
SimpleDocTemplate(sys.argv[1], pagesize=A4).build([Paragraph("Invoice 2041", text), Spacer(1, 12), table])
