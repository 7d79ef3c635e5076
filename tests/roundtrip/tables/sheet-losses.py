# A ledger as a ReportLab Table ruled as a grid, as a plotting library sets
# a table under its chart: visitors in grouped counts and their change, a
# loss every year, as whole numbers in parentheses. Usage: python3
# sheet-losses.py OUT.pdf
import sys

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import SimpleDocTemplate, Table, TableStyle

pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
rows = [["Region", "Visitors", "Change"],
        ["North", "77,145", "(725)"],
        ["South", "61,310", "(357)"],
        ["East", "48,902", "(781)"],
        ["West", "52,077", "(477)"],
        ["Islands", "9,414", "(79)"]]
table = Table(rows, colWidths=[80, 70, 60])
table.setStyle(TableStyle([
    ("FONT", (0, 0), (-1, -1), "DejaVuSans", 10),
    ("ALIGN", (1, 0), (-1, -1), "RIGHT"),
    ("GRID", (0, 0), (-1, -1), 0.5, colors.black),
]))
SimpleDocTemplate(sys.argv[1], pagesize=A4).build([table])
