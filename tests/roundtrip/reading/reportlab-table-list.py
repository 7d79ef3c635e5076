# A ReportLab story whose table stands in the text's flow: a paragraph, a
# 4 x 4 table ruled by GRID set right under it, a list numbered without
# stops ("1", "2", "3"), and a closing paragraph.
# Usage: python3 reportlab-table-list.py OUTPUT.pdf
import sys

from reportlab.lib import colors
from reportlab.lib.pagesizes import letter
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.platypus import ListFlowable, ListItem, Paragraph, SimpleDocTemplate, Table, TableStyle

body = getSampleStyleSheet()["BodyText"]
table = Table([["Cell %d,%d" % (r, c) for c in range(4)] for r in range(4)])
table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 1, colors.black)]))
items = ["First item", "Second item", "Third item"]
story = [
    Paragraph("Text above the table.", body),
    table,
    ListFlowable([ListItem(Paragraph(item, body)) for item in items], bulletType="1"),
    Paragraph("Text below the list.", body),
]
SimpleDocTemplate(sys.argv[1], pagesize=letter).build(story)
