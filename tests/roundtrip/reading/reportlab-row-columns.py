# The two columns of short lines of reportlab-short-columns.py drawn a row
# at a time: each row's left line, then its right line. The words in
# reading order are in reportlab-row-columns.txt, the same as the other's.
# Usage: python3 reportlab-row-columns.py OUTPUT.pdf
import os
import runpy
import sys

# Its file name is no module name, so it is run for its definitions.
build = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "reportlab-short-columns.py"))["build"]
build(sys.argv[1], by_rows=True)
