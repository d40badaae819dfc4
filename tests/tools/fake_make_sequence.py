#!/usr/bin/python3
"""A stand-in for make-sequence in the model table's tests: writes a sequence of
four tiny frames with the object still into the folder given first, whatever
the options."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from test_evaluate import NEAR, make_sequence  # noqa: E402

folder = os.path.abspath(sys.argv[1])
os.rmdir(folder)
make_sequence(os.path.dirname(folder), os.path.basename(folder), 4, [NEAR] * 4)
