"""The calibration of the model's marginals: Brier score and ROC area on hand-made
pairs, and the pairs read from a trace."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "eval"))

import calibration  # noqa: E402
import regions  # noqa: E402

BOX = [0, 0, 10, 0, 10, 10, 0, 10]
# Overlaps with BOX: 0.3 exactly (not on the object) and 0.4.
THIRTY = [0, 0, 3, 0, 3, 10, 0, 10]
FORTY = [0, 0, 4, 0, 4, 10, 0, 10]


class Scores(unittest.TestCase):
    def test_brier_and_area_with_ties(self):
        # Positives at 0.9 and 0.5, negatives at 0.5 and 0.1: three wins and a tie of four.
        pairs = [(0.9, True), (0.5, True), (0.5, False), (0.1, False)]
        self.assertAlmostEqual(calibration.brier(pairs), (0.01 + 0.25 + 0.25 + 0.01) / 4)
        self.assertAlmostEqual(calibration.roc_auc(pairs), 3.5 / 4)

    def test_area_in_the_limits_and_where_it_is_undefined(self):
        cases = [
            ("perfect ranking", [(0.2, True), (0.1, False)], 1.0),
            ("inverted ranking", [(0.1, True), (0.2, False), (0.3, False)], 0.0),
            ("all probabilities equal", [(0.5, True), (0.5, False), (0.5, True)], 0.5),
            ("only on the object", [(0.9, True), (0.1, True)], None),
            ("only off it", [(0.9, False)], None),
            ("no pairs", [], None),
        ]
        for name, pairs, auc in cases:
            with self.subTest(name):
                self.assertEqual(calibration.roc_auc(pairs), auc)
        self.assertAlmostEqual(calibration.brier([(0.9, True), (0.1, True)]), (0.01 + 0.81) / 2)
        self.assertIsNone(calibration.brier([]))


    def test_reliability_bins(self):
        pairs = [(0.05, False), (0.15, False), (0.15, True), (0.95, True), (1.0, True)]
        self.assertEqual(calibration.reliability(pairs),
                         [[0.05, 0.0, 1], [0.15, 0.5, 2], [0.975, 1.0, 2]])


class FromTrace(unittest.TestCase):
    def test_pairs_of_decided_frames_with_known_ground_truth(self):
        truth = [regions.parse_region(",".join(map(str, BOX)))] * 6
        truth[4] = None
        records = [
            {"frame": 0, "kind": "start", "output": BOX},
            {"frame": 1, "kind": "tracking", "trackers": [BOX, THIRTY, FORTY],
             "marginals": [0.9, 0.2, 0.6]},
            {"frame": 2, "kind": "detection", "trackers": [BOX, None, BOX],
             "marginals": [0.5, 0.5, 0.5]},
            {"frame": 3, "kind": "unusable", "output": BOX},
            {"frame": 4, "kind": "tracking", "trackers": [BOX] * 3, "marginals": [1, 1, 1]},
            {"frame": 5, "kind": "tracking", "trackers": [BOX] * 3, "marginals": [None, 1, 1]},
        ]
        # The run starts at frame 0; frame 4 has no ground truth, frame 5 no usable marginals.
        marginals, on_object = calibration.model_frames(records, truth, (20, 20), 0)
        self.assertEqual(marginals, [None, [0.9, 0.2, 0.6], [0.5, 0.5, 0.5], None, None, None])
        self.assertEqual(on_object, [None, [True, False, True], [True, False, True], None, None, None])
        self.assertEqual(calibration.pairs_of(marginals, on_object, 1), [(0.2, False), (0.5, False)])
        self.assertEqual(len(calibration.pairs_of(marginals, on_object)), 6)


if __name__ == "__main__":
    unittest.main()
