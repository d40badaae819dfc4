"""Tracking precision, recall and F-score on hand-made runs, and presence read from traces."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "eval"))

import longterm  # noqa: E402

# Frame 0 is the start; frames 3 and 4 have no ground truth (the object is out of view).
OVERLAPS = [None, 0.8, 0.6, None, None, 0.4, 0.0]
PRESENCE = [None, (True, 0.9), (True, 0.5), (True, 0.2), (False, 0.9), (False, 0.0), (True, 0.7)]


def run(overlaps, presence):
    return longterm.Frames(overlaps, presence)


class OneSequence(unittest.TestCase):
    def test_curve_over_the_confidences_of_the_frames_reported_present(self):
        # Four visible frames (1, 2, 5, 6); frame 4 is confident but not present.
        # At 0.5 the frames 1, 6 and 2 are reported: overlaps 0.8 + 0 + 0.6.
        expected = [(0.9, 0.8, 0.2), (0.7, 0.4, 0.2), (0.5, 1.4 / 3, 0.35), (0.2, 0.35, 0.35)]
        points = longterm.curve([run(OVERLAPS, PRESENCE)])
        self.assertEqual([p[0] for p in points], [t for t, _, _ in expected])
        for (t, precision, recall), point in zip(expected, points):
            with self.subTest(threshold=t):
                self.assertAlmostEqual(point[1], precision)
                self.assertAlmostEqual(point[2], recall)
                self.assertAlmostEqual(point[3], 2 * precision * recall / (precision + recall))
        best = longterm.measures([run(OVERLAPS, PRESENCE)])
        self.assertEqual(best["threshold"], 0.5)
        self.assertAlmostEqual(best["f_score"], 0.4)

    def test_a_tracker_always_present_is_scored_by_its_overlaps(self):
        always = [None] + [(True, 1.0)] * 6
        m = longterm.measures([run(OVERLAPS, always)])
        # Precision over all six frames, the absent ones counting 0; recall over the four visible.
        self.assertAlmostEqual(m["precision"], 1.8 / 6)
        self.assertAlmostEqual(m["recall"], 1.8 / 4)
        self.assertEqual(m["threshold"], 1.0)

    def test_edge_cases(self):
        never = [None] + [(False, 1.0)] * 6
        # At 0.8 precision 1 and recall 0.5; at 0.3 precision 0.5 and recall 1: the same F.
        tie = run([None, 1.0, 1.0, None, None], [None, (True, 0.8)] + [(True, 0.3)] * 3)
        cases = [
            ("never reported present", [run(OVERLAPS, never)], (None, 0.0, 0.0)),
            ("object never visible", [run([None, None, None], [None, (True, 1.0), (True, 1.0)])],
             (None, None, None)),
            ("no runs", [], (None, None, None)),
            ("ties keep the highest threshold", [tie], (1.0, 0.5, 2 / 3)),
        ]
        for name, runs, (precision, recall, f) in cases:
            with self.subTest(name):
                m = longterm.measures(runs)
                for key, value in (("precision", precision), ("recall", recall), ("f_score", f)):
                    if value is None:
                        self.assertIsNone(m[key], key)
                    else:
                        self.assertAlmostEqual(m[key], value, msg=key)


class ManySequences(unittest.TestCase):
    def test_sequences_are_averaged_at_every_threshold(self):
        # A long sequence reported at 0.9 throughout, a short one at 0.4.
        long = run([None] + [0.5] * 99, [None] + [(True, 0.9)] * 99)
        short = run([None, 1.0, None], [None, (True, 0.4), (True, 0.4)])
        points = {t: (p, r) for t, p, r, _ in longterm.curve([long, short])}
        # At 0.9 the short sequence reports nothing: its precision is undefined
        # and left out, its recall is 0.
        self.assertAlmostEqual(points[0.9][0], 0.5)
        self.assertAlmostEqual(points[0.9][1], 0.25)
        self.assertAlmostEqual(points[0.4][0], (0.5 + 0.5) / 2)
        self.assertAlmostEqual(points[0.4][1], (0.5 + 1.0) / 2)


class PresenceFromTrace(unittest.TestCase):
    def test_flags_and_confidences_by_frame(self):
        records = [{"frame": 0, "kind": "start", "present": True, "confidence": 1},
                   {"frame": 1, "present": True, "confidence": 0.25},
                   {"frame": 2, "present": False, "confidence": 0.75},
                   {"frame": 3, "present": True, "confidence": 7},
                   {"frame": 4, "present": True, "confidence": None},
                   {"frame": 5}]
        # The run starts at frame 1 of a sequence of 9; the trace stops at frame 6.
        got = longterm.presence(records, 9, 1)
        self.assertEqual(got, [None, None, (True, 0.25), (False, 0.75), (True, 1.0), (True, 1.0),
                               (False, 0.0), (False, 0.0), (False, 0.0)])

    def test_a_trace_without_presence_counts_as_present_and_sure(self):
        for records in ([], [{"frame": 0, "kind": "start"}, {"frame": 1, "kind": "tracking"}]):
            with self.subTest(records=len(records)):
                self.assertEqual(longterm.presence(records, 4, 0), [None] + [(True, 1.0)] * 3)


if __name__ == "__main__":
    unittest.main()
