import os
import sys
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


class RegionLines(unittest.TestCase):
    def test_lines(self):
        cases = [
            ("1,2,3,4", [(1, 2), (4, 2), (4, 6), (1, 6)]),
            ("1,2,3,2,3,4,1,4", [(1, 2), (3, 2), (3, 4), (1, 4)]),
            ("1 2\t3 4", [(1, 2), (4, 2), (4, 6), (1, 6)]),
            ("1,2,3,4,5,6", None),
            ("nan,nan,nan,nan", None),
            ("1,2,x,4", None),
            ("", None),
        ]
        for line, expected in cases:
            with self.subTest(line):
                self.assertEqual(regions.parse_region(line), expected)


if __name__ == "__main__":
    unittest.main()
