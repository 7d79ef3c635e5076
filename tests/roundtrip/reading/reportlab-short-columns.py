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


def build(path, by_rows=False):
    """Draws the pages into `path`; `by_rows` draws each row's left line,
    then its right line, as a page laid out across its columns does."""
    widest = max(stringWidth(line, "Times-Roman", 12) for line in LEFT)
    c = canvas.Canvas(path, pagesize=letter)
    for right in [320, 72 + widest + 10, 72 + widest + 14, 72 + widest + 20]:
        c.setFont("Times-Roman", 12)
        lines = [(x, k, line) for x, column in [(72, LEFT), (right, RIGHT)] for k, line in enumerate(column)]
        if by_rows:
            lines.sort(key=lambda line: line[1])
        for x, k, line in lines:
            c.drawString(x, 690 - 14 * k, line)
        c.showPage()
    c.save()


if __name__ == "__main__":
    build(sys.argv[1])
