# The price list of ruled-rows.py as a ReportLab Table ruled across only, by
# LINEABOVE over its head and LINEBELOW under every row, its cells padded
# closely. Usage: python3 ruled-across.py OUT.pdf
import os
import runpy
import sys

from reportlab.lib import colors

# Its file name is no module name, so it is run for its definitions.
build = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "ruled-rows.py"))["build"]
build(sys.argv[1], [
    ("LINEABOVE", (0, 0), (-1, 0), 0.5, colors.black),
    ("LINEBELOW", (0, 0), (-1, -1), 0.5, colors.black),
])
