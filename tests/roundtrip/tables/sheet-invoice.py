# An invoice as a ReportLab Table: its item rows ruled as a grid, one of
# them without a quantity or a price, then total rows without rules whose
# label stands under Description and whose amount under Amount, the last in
# bold; a line of text above and below. Usage: python3 sheet-invoice.py OUT.pdf
import sys

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import Paragraph, SimpleDocTemplate, Spacer, Table, TableStyle

pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
pdfmetrics.registerFont(TTFont("DejaVuSans-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"))
text = ParagraphStyle("text", fontName="DejaVuSans", fontSize=10, leading=13)

rows = [["Code", "Description", "Qty", "Unit price", "Amount"],
        ["A-100", "Steel bollards", "1,250", "12.50", "15,625.00"],
        ["B-220", "Brass hinges", "300", "2.10", "630.00"],
        ["C-310", "Harbour survey", "", "", "2,487,644.80"],
        ["D-415", "Mooring ropes", "75", "16.00", "1,200.00"],
        ["", "Loyalty discount 5%", "", "", "(124,382.24)"],
        ["", "Subtotal", "", "", "2,375,717.56"],
        ["", "VAT 20%", "", "", "475,143.51"],
        ["", "Total due", "", "", "2,850,861.07"]]
table = Table(rows, colWidths=[50, 150, 50, 70, 90])
table.setStyle(TableStyle([
    ("FONT", (0, 0), (-1, -1), "DejaVuSans", 10),
    ("FONT", (0, -1), (-1, -1), "DejaVuSans-Bold", 10),
    ("ALIGN", (2, 0), (-1, -1), "RIGHT"),
    ("GRID", (0, 0), (-1, 4), 0.5, colors.black),
]))
SimpleDocTemplate(sys.argv[1], pagesize=A4).build([
    Paragraph("Invoice 2026-117 to the Port of Mersin", text), Spacer(1, 12), table, Spacer(1, 12),
    Paragraph("Payment is due within thirty days of the invoice date.", text)])
