# A table drawn with ReportLab in a box, with rules down between its columns
# and a rule under its head only: its rows stand one line each between two
# rules across. The words in reading order are in reportlab-box-table.txt.
# Usage: python3 reportlab-box-table.py OUTPUT.pdf
import sys
from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas
from reportlab.platypus import Table, TableStyle

W, H = A4
c = canvas.Canvas(sys.argv[1], pagesize=A4)

c.setFont("Helvetica-Bold", 14)
c.drawString(72, H - 72, "Parts for the pumping station")
c.setFont("Helvetica", 10)
c.drawString(72, H - 92, "Prices agreed with each supplier for the spring order.")
parts = Table([["Item", "Supplier", "Units", "Price"],
               ["Valve", "Jansen", "40", "12.50"],
               ["Gasket", "Moreau", "300", "0.75"],
               ["Pump", "Tanaka", "2", "480.00"],
               ["Steel widgets", "Okafor and Sons", "25", "9.90"]])
parts.setStyle(TableStyle([("BOX", (0, 0), (-1, -1), 0.5, colors.black),
                           ("LINEAFTER", (0, 0), (-2, -1), 0.5, colors.black),
                           ("LINEBELOW", (0, 0), (-1, 0), 0.5, colors.black),
                           ("ALIGN", (2, 0), (3, -1), "RIGHT")]))
_, height = parts.wrapOn(c, W, H)
parts.drawOn(c, 72, H - 110 - height)
c.drawString(72, H - 130 - height, "The order goes out on Monday, and the parts should arrive within three weeks.")
c.showPage()
c.save()
