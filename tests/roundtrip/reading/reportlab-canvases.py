# Pages drawn with ReportLab's canvas, each a layout of known reading order
# (the words in that order are in reportlab-canvases.txt):
#  1. three columns of lines whose sentences run down each column;
#  2. two short blocks side by side, five lines each;
#  3. a table whose column heads are turned to read up the page, and a
#     turned label in the margin;
#  4. a filled form: labels and the values of its fields;
#  5. one line of text far down an otherwise empty page.
# Usage: python3 reportlab-canvases.py OUTPUT.pdf
import sys
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

W, H = A4
c = canvas.Canvas(sys.argv[1], pagesize=A4)


def column(x, y, lines, size=10, leading=13):
    c.setFont("Helvetica", size)
    for line in lines:
        c.drawString(x, y, line)
        y -= leading


columns = [
    ["The river rises in the hills", "above the old lead mines and", "runs east through a wooded", "valley where otters have", "returned after fifty years.", "Anglers report good catches", "of brown trout below the weir", "at the mill and above the", "bridge at the lower village."],
    ["The railway reached the town", "in the summer of eighteen", "forty seven and brought coal", "and visitors in equal number.", "The station building is now", "a museum of the line, run by", "volunteers who open it on", "Saturdays from Easter until", "the end of the harvest."],
    ["The market hall was rebuilt", "after a fire in the winter of", "nineteen hundred and three.", "Its clock came from a church", "in the next county and still", "keeps good time, though it", "strikes thirteen at noon on", "the first day of every month", "for reasons nobody recalls."],
]
c.setFont("Helvetica-Bold", 16)
c.drawString(56, H - 60, "Three columns of local history")
for k, lines in enumerate(columns):
    column(56 + k * 170, H - 90, lines)
c.showPage()

blocks = [
    ["Walkers should keep to the", "marked paths across the", "farm, close every gate", "behind them and keep dogs", "on a lead near the sheep."],
    ["Cyclists may use the old", "railway line as far as the", "viaduct, where the track", "narrows and riders are", "asked to walk their bikes."],
]
c.setFont("Helvetica-Bold", 14)
c.drawString(72, H - 80, "Notes for visitors")
for k, lines in enumerate(blocks):
    column(72 + k * 240, H - 110, lines, leading=14)
c.setFont("Helvetica", 10)
c.drawString(72, H - 200, "The car park by the church is free on weekdays.")
c.showPage()

c.setFont("Helvetica-Bold", 14)
c.drawString(72, H - 72, "Rainfall by station")
c.setFont("Helvetica", 10)
c.drawString(72, H - 92, "Monthly totals in millimetres for the spring quarter.")
xs = [72, 200, 260, 320]
top = H - 110
for x, head in zip(xs, ["Station", "March", "April", "May"]):
    c.saveState()
    c.translate(x + 8, top - 50)
    c.rotate(90)
    c.drawString(0, 0, head)
    c.restoreState()
c.line(72, top - 56, 360, top - 56)
y = top - 70
for row in [("Northfield", "61", "48", "52"), ("Millbrook", "73", "55", "49"), ("Quarry End", "58", "44", "61")]:
    for x, value in zip(xs, row):
        c.drawString(x, y, value)
    y -= 16
c.drawString(72, y - 10, "Totals were checked against the county record.")
c.saveState()
c.translate(40, 300)
c.rotate(90)
c.setFont("Helvetica", 8)
c.drawString(0, 0, "Draft report for the parish council")
c.restoreState()
c.showPage()

c.setFont("Helvetica-Bold", 14)
c.drawString(72, H - 72, "Allotment application")
c.setFont("Helvetica", 10)
fields = [("Name", "Margaret Holloway"), ("Address", "Rose Cottage, Mill Lane"), ("Plot wanted", "Lower field"), ("Years gardening", "Twelve")]
y = H - 120
for label, value in fields:
    c.drawString(72, y, label)
    c.acroForm.textfield(name=label, value=value, x=200, y=y - 5, width=220, height=18, borderWidth=1,
                         fontName="Helvetica", fontSize=10)
    y -= 36
c.drawString(72, y - 10, "Send the form to the clerk by the end of March.")
c.showPage()

c.setFont("Helvetica", 12)
c.drawString(90, H - 400, "A single line of text stands here on the page.")
c.showPage()
c.save()
