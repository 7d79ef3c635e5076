# The price list of ruled-rows.py as a ReportLab Table ruled across only, by
# LINEABOVE over its head and LINEBELOW under every row, its cells padded
# closely. Usage: python3 ruled-across.py OUT.pdf
import importlib.util
import os
import sys

from reportlab.lib import colors

spec = importlib.util.spec_from_file_location(
    "ruled_rows", os.path.join(os.path.dirname(os.path.abspath(__file__)), "ruled-rows.py"))
ruled_rows = importlib.util.module_from_spec(spec)
spec.loader.exec_module(ruled_rows)
ruled_rows.build(sys.argv[1], [
    ("LINEABOVE", (0, 0), (-1, 0), 0.5, colors.black),
    ("LINEBELOW", (0, 0), (-1, -1), 0.5, colors.black),
])
