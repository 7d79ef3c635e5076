# A form drawn with ReportLab's canvas: labels, and the values of its fields
# in drawn boxes, its last row a field on each side, a line of text under
# it. The words in reading order are in reportlab-form.txt.
# Usage: python3 reportlab-form.py OUTPUT.pdf
import sys
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

W, H = A4
c = canvas.Canvas(sys.argv[1], pagesize=A4)

c.setFont("Helvetica-Bold", 14)
c.drawString(72, H - 72, "Mooring permit application")
c.setFont("Helvetica", 10)


def boxed(label, value, x, y, width):
    c.drawString(x, y, label)
    c.rect(x + 78, y - 5, width, 18)
    c.drawString(x + 82, y, value)


y = H - 120
for label, value in [("Name", "Margaret Holloway"), ("Address", "Rose Cottage, Mill Lane"), ("Boat", "Kittiwake")]:
    boxed(label, value, 72, y, 220)
    y -= 36
boxed("Employer", "Harbour Board", 72, y, 120)
boxed("Annual income", "41,500", 290, y, 100)
c.drawString(72, y - 46, "Send the form to the harbour office by the end of March.")
c.showPage()
c.save()
