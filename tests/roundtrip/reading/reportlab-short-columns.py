# Two columns of eight short lines in Times, drawn a column at a time: on
# the first page at x 72 and 320, on the next three pages the right column
# 10, 14 and 20 points right of the left one's longest line. The words in
# reading order, the left column then the right one, page by page, are in
# reportlab-short-columns.txt.
# Usage: python3 reportlab-short-columns.py OUTPUT.pdf
import sys

from reportlab.lib.pagesizes import letter
from reportlab.pdfbase.pdfmetrics import stringWidth
from reportlab.pdfgen import canvas

LEFT = ["The harbour opened", "in the spring of", "that year, and the", "first ships came",
        "from the north with", "timber and salt", "for the town.", "Later came coal"]
RIGHT = ["The market moved", "to the quay soon", "after, and traders", "set their stalls",
         "along the water", "where the boats", "were unloaded.", "Fish was sold"]
widest = max(stringWidth(line, "Times-Roman", 12) for line in LEFT)
c = canvas.Canvas(sys.argv[1], pagesize=letter)
for right in [320, 72 + widest + 10, 72 + widest + 14, 72 + widest + 20]:
    c.setFont("Times-Roman", 12)
    for x, lines in [(72, LEFT), (right, RIGHT)]:
        for k, line in enumerate(lines):
            c.drawString(x, 690 - 14 * k, line)
    c.showPage()
c.save()
