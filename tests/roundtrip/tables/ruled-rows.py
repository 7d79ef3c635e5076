# A price list as a ReportLab Table ruled by GRID, its cells padded closely,
# in DejaVu Sans, embedded. Usage: python3 ruled-rows.py OUT.pdf
import sys

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import SimpleDocTemplate, Table, TableStyle

pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))

rows = [
    ["Item", "Quantity", "Price", "Total", "Note"],
    ["Steel widgets", "1,250", "12.50", "15,625.00", "paid"],
    ["Rubber gaskets", "12", "50.00", "600.00", "open"],
    ["Returns", "-3", "8.40", "-25.20", "credit"],
    ["Μαύρες ελιές", "300", "2.10", "630.00", "paid"],
    ["Гайки стальные", "75", "1.20", "90.00", "open"],
]


def build(path, rules):
    """Prints the price list to `path`, ruled by `rules` (TableStyle commands)."""
    table = Table(rows)
    table.setStyle(TableStyle([
        ("FONT", (0, 0), (-1, -1), "DejaVuSans", 10),
        *rules,
        ("ALIGN", (1, 0), (3, -1), "RIGHT"),
        ("LEFTPADDING", (0, 0), (-1, -1), 2),
        ("RIGHTPADDING", (0, 0), (-1, -1), 2),
    ]))
    SimpleDocTemplate(path, pagesize=A4).build([table])


if __name__ == "__main__":
    build(sys.argv[1], [("GRID", (0, 0), (-1, -1), 0.5, colors.black)])
