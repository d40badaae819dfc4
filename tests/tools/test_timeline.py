"""The reading of the fusion's trace: overlaps per frame, the first frame where
the output leaves the object, the decision named for it, and the axis ticks of
the report's plots."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "eval"))

import plots  # noqa: E402
import regions  # noqa: E402
import timeline  # noqa: E402

OBJECT = [0, 0, 10, 0, 10, 10, 0, 10]
ELSEWHERE = [50, 50, 60, 50, 60, 60, 50, 60]
TRUTH = [regions.parse_region(",".join(map(str, OBJECT)))] * 8
# Likelihoods by state, all-correct first; the state of FoT alone (100) is 3.
FAVOUR_FLOCK = [None, None, None, 4.0, None, 1.0, 1.0, 2.0]
FAVOUR_FILTER = [None, None, None, 1.0, None, 4.0, 1.0, 2.0]
SHARES = [0, 0, 0, 0.1, 0, 0.8, 0, 0.1]


def tracking(state, output, detection=None, use="none", likelihoods=FAVOUR_FLOCK, **extra):
    record = {"kind": "tracking", "detection": detection, "detection_use": use,
              "trackers": [OBJECT, ELSEWHERE, ELSEWHERE], "state": state, "output": output,
              "likelihoods": likelihoods, "posterior": SHARES, "marginals": [0.1, 0.8, 0.1],
              "output_from": "state", "output_trackers": state}
    record.update(extra)
    return record


RECORDS = [
    {"kind": "start", "output": OBJECT},
    tracking([1, 0, 0], OBJECT),                                   # on the object
    {"kind": "detection", "detection": ELSEWHERE, "detection_use": "used", "state": [1, 1, 1],
     "trackers": [OBJECT, ELSEWHERE, ELSEWHERE], "verified": [0, 0, 0], "output": ELSEWHERE},
    tracking([1, 0, 0], ELSEWHERE, detection=OBJECT, use="skipped"),
    tracking([0, 1, 0], ELSEWHERE),                                 # the flock's state is likelier
    tracking([0, 1, 0], ELSEWHERE, likelihoods=FAVOUR_FILTER),
    tracking([0, 0, 0], ELSEWHERE, output_from="marginal", output_trackers=[0, 1, 0]),
    dict(tracking([0, 0, 1], ELSEWHERE), trackers=[OBJECT, OBJECT, ELSEWHERE]),  # 110 excluded
]


class Timeline(unittest.TestCase):
    def setUp(self):
        self.line = timeline.Timeline([dict(r, frame=k) for k, r in enumerate(RECORDS)], TRUTH, (100, 100))

    def test_overlaps_of_the_output_the_detection_and_each_tracker(self):
        self.assertEqual(self.line.output[:3], [1.0, 1.0, 0.0])
        self.assertEqual(self.line.detection[2:4], [0.0, 1.0])
        self.assertEqual([t[1] for t in self.line.trackers], [1.0, 0.0, 0.0])
        self.assertIsNone(self.line.decided(0))

    def test_first_departure_and_the_decision_named_for_each_kind_of_frame(self):
        self.assertEqual(self.line.first_departure(), 2)
        expected = {
            2: "detection use: a detection with overlap 0.00 was used while FoT stayed on",
            3: "detection use: a detection on the object (overlap 1.00) was skipped",
            4: "transition: the observations favour 100 (4 against 1) but its forward share is 0.1 "
               "against 0.8 for 010; the last detection, at frame 3, anchored 000",
            5: "observation: the likelihood of 100 (1) is not above that of 010 (4)",
            6: "holding no tracker correct, the marginal rule took KCF",
            7: "observation: the trackers' agreement excludes 110, the state of FoT+KCF; the model "
               "holds 001",
        }
        for frame, text in expected.items():
            with self.subTest(frame=frame):
                self.assertIn(text, timeline.explain(self.line, frame))

    def test_records_beyond_the_ground_truth_and_a_late_start_are_placed_by_frame(self):
        line = timeline.Timeline([dict(r, frame=k) for k, r in enumerate(RECORDS)], TRUTH[:4], (100, 100),
                                 first=2)
        self.assertEqual(line.output, [None, None, 1.0, 1.0])

    def test_slot_evidence_weighs_each_observation_by_the_last_densities(self):
        # Correct densities peak near 0.8, wrong ones near 0.2; the flock is on the
        # object, the others off it. Frames before the first densities count not.
        beta = [[8, 2]] * 9 + [[2, 8]] * 9
        seen = [0.8, 0.8, 0.0, 0.2, 0.2, 0.2, 0.8, 0.2, 0.2]
        records = [{"kind": "start", "output": OBJECT},
                   tracking([1, 0, 0], OBJECT, observations=seen),
                   {"kind": "detection", "detection": OBJECT, "detection_use": "used", "state": [1, 1, 1],
                    "trackers": [OBJECT, ELSEWHERE, ELSEWHERE], "verified": [1, 0, 0], "output": OBJECT,
                    "beta": beta},
                   tracking([1, 0, 0], OBJECT, observations=seen),
                   tracking([1, 0, 0], OBJECT, observations=seen)]
        line = timeline.Timeline([dict(r, frame=k) for k, r in enumerate(records)], TRUTH[:5], (100, 100))
        evidence = timeline.slot_evidence(line)
        self.assertEqual(sorted(evidence), [("ASMS", False, False), ("FoT", True, False), ("KCF", False, True)])
        flock = evidence[("FoT", True, False)]  # marginal 0.1: held wrong
        self.assertEqual(flock[0], 2)
        self.assertEqual(flock[1][:2], [0.8, 0.8])
        self.assertIsNone(flock[1][2])  # the point mass at 0 is left out
        self.assertGreater(flock[2][0], 2)
        filter_ = evidence[("KCF", False, True)]  # marginal 0.8: held correct while off
        self.assertLess(max(filter_[2]), -2)
        colour = evidence[("ASMS", False, False)]
        self.assertGreater(colour[2][0], 2)
        self.assertLess(colour[2][1], -2)

    def test_a_trace_cut_in_the_middle_of_a_line_reads_up_to_it(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "trace.jsonl")
            with open(path, "w") as f:
                f.write(json.dumps(dict(RECORDS[0], frame=0)) + "\n" + '{"frame":1,"kind":"trac')
            self.assertEqual(len(timeline.read_trace(path)), 1)


class LogAxisTicks(unittest.TestCase):
    def test_at_least_two_round_ticks_whatever_the_range(self):
        cases = [((1.3, 180), [2, 5, 10, 20, 50, 100]), ((0.05, 0.2), [0.05, 0.1, 0.2]),
                 (plots.log_limits([2.1, 2.2]), [2, 3]), (plots.log_limits([40]), [30, 40, 50, 60])]
        for (low, high), ticks in cases:
            with self.subTest(low=low, high=high):
                self.assertEqual([round(t, 6) for t in plots.log_ticks(low, high)], ticks)


if __name__ == "__main__":
    unittest.main()
