import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "eval"))

import measures  # noqa: E402


class SuccessCurve(unittest.TestCase):
    def test_area_of_a_constant_overlap(self):
        # Thresholds 0, 0.01, ..., 1: a constant 0.5 exceeds the 50 thresholds below it.
        for overlap, exceeded in [(0.5, 50), (0.755, 76), (1.0, 100), (0.0, 0)]:
            with self.subTest(overlap=overlap):
                curve = measures.success_curve([overlap] * 7)
                self.assertEqual(curve, [1.0] * exceeded + [0.0] * (101 - exceeded))
                self.assertAlmostEqual(measures.success_area(curve), exceeded / 101)

    def test_pass_without_reset_leaves_out_the_first_frame_and_unknown_frames(self):
        m = measures.without_reset([1.0, 0.8, None, 0.0, 0.4, 0.0])
        self.assertEqual(m["frames_counted"], 4)
        self.assertAlmostEqual(m["average_overlap"], 0.3)
        self.assertAlmostEqual(m["lost_share"], 0.5)
        self.assertAlmostEqual(m["success_curve"][0], 0.5)


class SupervisedPass(unittest.TestCase):
    """A made-up tracker whose overlap is given per frame for each start."""

    def run_pass(self, frames, lost_from, known=None):
        # From a start s the tracker has overlap 0.6, and 0 from frame lost_from[s] on.
        def run_from(start):
            fail = lost_from.get(start)
            return [None if known and not known[f] else
                    (1.0 if f == start else 0.0 if fail is not None and f >= fail else 0.6)
                    for f in range(start, frames)]
        self.starts = []

        def recorded(start):
            self.starts.append(start)
            return run_from(start)
        return measures.supervised(known or [True] * frames, recorded)

    def test_two_failures_restart_five_frames_later_and_accuracy_skips_burn_in(self):
        # Fails at 20 and at 45 (restarts at 25 and 50), then runs to frame 69.
        result = self.run_pass(70, {0: 20, 25: 45})
        self.assertEqual(result["failures"], [20, 45])
        self.assertEqual(result["starts"], [0, 25, 50])
        self.assertEqual(self.starts, [0, 25, 50])
        # Counted: 11..19, 36..44 and 61..69, each after the ten frames following a start.
        self.assertEqual(result["accuracy_frames"], 9 + 9 + 9)
        self.assertAlmostEqual(result["accuracy"], 0.6)
        self.assertTrue(result["complete"])

    def test_failure_inside_burn_in_counts_and_nothing_else_does(self):
        result = self.run_pass(30, {0: 3})
        self.assertEqual(result["failures"], [3])
        self.assertEqual(result["starts"], [0, 8])
        self.assertEqual(result["accuracy_frames"], 30 - 19)

    def test_restart_past_the_end_ends_the_pass(self):
        result = self.run_pass(24, {0: 20})
        self.assertEqual(result["failures"], [20])
        self.assertEqual(result["starts"], [0])

    def test_restart_moves_on_to_the_next_frame_with_ground_truth(self):
        known = [True] * 40
        known[15] = known[16] = False
        result = self.run_pass(40, {0: 10}, known)
        self.assertEqual(result["starts"], [0, 17])

    def test_unknown_first_frames_are_skipped(self):
        known = [False, False] + [True] * 20
        self.assertEqual(self.run_pass(22, {}, known)["starts"], [2])

    def test_first_run_already_made_is_reused(self):
        first = [1.0] + [0.6] * 4 + [0.0] * 10
        result = measures.supervised([True] * 15, lambda start: None, first)
        self.assertEqual(result["failures"], [5])
        self.assertFalse(result["complete"])

    def test_short_run_counts_as_lost_where_it_stopped(self):
        result = measures.supervised([True] * 20, lambda start: [1.0, 0.5, 0.5] if start == 0 else
                                     [1.0] + [0.5] * (19 - start))
        self.assertEqual(result["failures"], [3])


if __name__ == "__main__":
    unittest.main()
