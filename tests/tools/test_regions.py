import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "eval"))

import regions  # noqa: E402


def square(x, y, side):
    return [(x, y), (x + side, y), (x + side, y + side), (x, y + side)]


class OverlapOfPolygons(unittest.TestCase):
    def test_known_overlaps(self):
        diamond = [(1, 0), (2, 1), (1, 2), (0, 1)]        # inside square(0, 0, 2), half its area
        dart = [(0, 0), (4, 0), (2, 1), (0, 4)]           # not convex: reflex corner at (2, 1)
        cases = [
            ("identical", square(0, 0, 2), square(0, 0, 2), 1.0),
            ("shifted by half", square(0, 0, 2), square(1, 0, 2), 2 / 6),
            ("corner quarter", square(0, 0, 2), square(1, 1, 2), 1 / 7),
            ("disjoint", square(0, 0, 1), square(5, 5, 1), 0.0),
            ("touching edges", square(0, 0, 1), square(1, 0, 1), 0.0),
            ("rotated inside", diamond, square(0, 0, 2), 0.5),
            ("reversed corner order", diamond[::-1], square(0, 0, 2), 0.5),
            # The dart covers 6 of the 4x4 square's 16; the unit square at the origin lies inside it.
            ("not convex", dart, square(0, 0, 1), 1 / 6),
            ("not convex, other way round", square(0, 0, 1), dart, 1 / 6),
            ("not convex against its hull", dart, [(0, 0), (4, 0), (0, 4)], 6 / 8),
        ]
        for name, a, b, expected in cases:
            with self.subTest(name):
                self.assertAlmostEqual(regions.overlap(a, b), expected, places=9)

    def test_regions_are_cut_to_the_image_before_overlap(self):
        bounds = regions.image_bounds(10, 10)
        # Half of the ground truth lies left of the image; the tracker covers the visible half.
        truth = [(-4, 0), (4, 0), (4, 4), (-4, 4)]
        visible = square(0, 0, 4)
        self.assertAlmostEqual(regions.overlap(truth, visible), 0.5)
        self.assertAlmostEqual(regions.overlap(truth, visible, bounds), 1.0)
        self.assertEqual(regions.overlap(square(20, 20, 3), square(20, 20, 3), bounds), 0.0)

    def test_missing_region_overlaps_nothing(self):
        self.assertEqual(regions.overlap(None, square(0, 0, 1)), 0.0)
        self.assertEqual(regions.overlap(square(0, 0, 1), None), 0.0)


# Lines and whether each holds a region, as the C++ region reader decides.
REGION_LINES = [
    # Separators: commas, blanks (C's: space, tab, vertical tab, form feed,
    # carriage return) or both; a comma may end the line.
    ("1,2,3,4", True),
    ("1 2\t3 4", True),
    (" 1 , 2\t,3,\t4 ,\r", True),
    ("1\v2\f3 4", True),
    ("1,2,3,4,5,6,7,8", True),
    ("1,,2,3,4", False),
    (",1,2,3,4", False),
    ("1,2,3,4,,", False),
    ("1;2;3;4", False),
    ("1\u00a02 3 4", False),           # a blank of Unicode, not of C
    ("1\x1c2 3 4", False),
    ("1 2 3-4", False),                 # a sign straight after a number
    ("1,2,3,4,5,6", False),
    ("", False),
    (" ,", False),
    # Numbers: decimal only.
    ("+1.,.5,-2e+1,3E-2", True),
    ("1.5e+06,0,1,1", True),
    ("1_0,2,3,4", False),
    ("0x10,1,2,3", False),
    ("inf,1,2,3", False),
    ("nan,nan,nan,nan", False),
    ("1e,2,3,4", False),
    ("1.2.3,1,2,3", False),
    ("\u0661,1,2,3", False),           # a digit of Unicode, not 0-9
    ("1,2,x,4", False),
    # The float range: a number that reads as infinity, or a corner x + w beyond it.
    ("3.4028234e38,0,1,1", True),
    ("1e-50,0,1,1", True),              # too small for a float: 0
    ("1e99999999999999999999,0,1,1", False),
    ("1e39,0,1,1", False),
    ("340282356779733661637539395458142568448,0,1,1", False),   # halfway to 2**128
    ("-340282356779733661637539395458142568447,0,1,1", True),
    ("3e38,0,3e38,1", False),
    ("3e38,0,3e38,1,0,0,0,0", True),    # corners as given: no sum
]

SCORE_SEQUENCE = os.environ.get("SCORE_SEQUENCE", "")


class RegionLines(unittest.TestCase):
    def test_corners(self):
        cases = [
            ("1,2,3,4", [(1, 2), (4, 2), (4, 6), (1, 6)]),
            ("1,2,3,2,3,4,1,4", [(1, 2), (3, 2), (3, 4), (1, 4)]),
            ("1 2\t3 4", [(1, 2), (4, 2), (4, 6), (1, 6)]),
            ("-1.5e1, .5, 2., +3e-1,", [(-15, 0.5), (-13, 0.5), (-13, 0.8), (-15, 0.8)]),
        ]
        for line, expected in cases:
            with self.subTest(line):
                self.assertEqual(regions.parse_region(line), expected)

    def test_lines_hold_a_region_as_for_the_tracker(self):
        for line, region in REGION_LINES:
            with self.subTest(line):
                self.assertEqual(regions.parse_region(line) is not None, region)

    @unittest.skipUnless(SCORE_SEQUENCE, "SCORE_SEQUENCE names no score-sequence program")
    def test_the_lines_read_so_by_score_sequence(self):
        # A ground truth of the one line is scored only when it holds a region.
        with tempfile.TemporaryDirectory() as folder:
            truth, output = os.path.join(folder, "truth.txt"), os.path.join(folder, "output.txt")
            with open(output, "w") as f:
                f.write("0,0,1,1\n")
            for line, region in REGION_LINES:
                with self.subTest(line):
                    with open(truth, "w", encoding="utf-8") as f:
                        f.write(line + "\n")
                    run = subprocess.run([SCORE_SEQUENCE, truth, output], capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0 if region else 1, run.stderr)


if __name__ == "__main__":
    unittest.main()
