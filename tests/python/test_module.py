import os
import subprocess
import tempfile
import threading
import time
import unittest

import cv2
import numpy as np

import fusiontracker
from exchange_lines import first_region, track

REFERENCE_DIR = os.environ["TRACKER_REFERENCE_DIR"]
SEQUENCES_DIR = os.environ.get("TRACKER_SEQUENCES_DIR", "")


def reference_lines(name, profile="default"):
    with open(f"{REFERENCE_DIR}/{profile}/{name}/output.txt") as output:
        return output.read().splitlines()[1:]


class SyntheticSequence(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.sequence = os.path.join(cls.folder.name, "synthetic")
        subprocess.run([os.environ["MAKE_SEQUENCE"], cls.sequence], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def frame(self, index, flags=cv2.IMREAD_COLOR):
        return cv2.imread(f"{self.sequence}/color/{index:08d}.jpg", flags)

    def test_regions_are_those_of_the_file_exchange(self):
        expected = reference_lines("synthetic")
        self.assertEqual(track(self.sequence, len(expected) + 1), expected)

    def test_profiles_give_their_references(self):
        for profile in fusiontracker.Config.profile_names():
            with self.subTest(profile):
                config = fusiontracker.Config(fot_klt_count=20, profile=profile)
                self.assertEqual(config.profile, profile)
                expected = reference_lines("synthetic", profile)[:20]
                self.assertEqual(track(self.sequence, len(expected) + 1, config), expected)
        self.assertEqual(fusiontracker.Config.specified().profile, "specified")
        with self.assertRaises(fusiontracker.Error):
            fusiontracker.Config(profile="fast")

    def test_results_carry_box_polygon_and_the_models_view(self):
        tracker = fusiontracker.Tracker()
        tracker.init(self.frame(1), first_region(self.sequence))
        result = tracker.update(self.frame(2))
        xs, ys = [p[0] for p in result.polygon], [p[1] for p in result.polygon]
        self.assertEqual(result.box, (min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)))
        self.assertTrue(result.detection)
        self.assertEqual((result.fot.correct, result.kcf.correct, result.asms.correct), (True,) * 3)
        self.assertTrue(result.present)
        self.assertGreater(result.confidence, 0.99)

    def test_grey_frames_are_tracked(self):
        tracker = fusiontracker.Tracker()
        grey = self.frame(1, cv2.IMREAD_GRAYSCALE)
        tracker.init(grey, (130, 98, 60, 44))
        for frame in (self.frame(2, cv2.IMREAD_GRAYSCALE), self.frame(3, cv2.IMREAD_GRAYSCALE)[:, :, None]):
            self.assertEqual(len(tracker.update(frame).polygon), 4)

    def test_what_is_not_a_uint8_image_is_a_value_error(self):
        frame = self.frame(1)
        tracker = fusiontracker.Tracker()
        bad_frames = [
            ("none", None),
            ("list", frame.tolist()),
            ("float", frame.astype(np.float32)),
            ("two channels", frame[:, :, :2]),
            ("one dimension", frame.ravel()),
        ]
        for name, bad in bad_frames:
            with self.subTest(name), self.assertRaises(ValueError):
                tracker.init(bad, (130, 98, 60, 44))
        for name, region in [("three numbers", (1, 2, 3)), ("text", "1234"), ("outside", (900, 900, 9, 9))]:
            with self.subTest(name), self.assertRaises(ValueError):
                tracker.init(frame, region)
        with self.assertRaises(fusiontracker.Error):
            tracker.update(frame)  # before init
        self.assertFalse(tracker.initialized)
        # A slice that is not contiguous is taken as it is.
        tracker.init(np.ascontiguousarray(frame[:, :, ::-1])[:, :, ::-1], (130, 98, 60, 44))
        self.assertTrue(tracker.initialized)

    def test_frames_decoded_reduced_go_in_with_their_own_size(self):
        config = fusiontracker.Config(fusion_trackedSide=256)
        whole, reduced = fusiontracker.Tracker(config), fusiontracker.Tracker(config)
        path = lambda index: f"{self.sequence}/color/{index:08d}.jpg"
        size = self.frame(1).shape[1::-1]
        whole.init(self.frame(1), (130, 98, 60, 44))
        reduced.init(cv2.imread(path(1), cv2.IMREAD_REDUCED_COLOR_2), (130, 98, 60, 44), frame_size=size)
        for index in range(2, 6):
            mine = reduced.update(cv2.imread(path(index), cv2.IMREAD_REDUCED_COLOR_2), size).box
            theirs = whole.update(self.frame(index)).box
            self.assertLess(max(abs(a - b) for a, b in zip(mine, theirs)), 3, index)
        for bad in [(320,), (320.5, 240), ("320", 240), (0, 240)]:
            with self.subTest(bad), self.assertRaises(ValueError):
                reduced.update(self.frame(6), bad)
        with self.assertRaises(ValueError):
            reduced.update(self.frame(6), (size[0] // 2, size[1] // 2))  # larger than the frame

    def test_settings_and_components(self):
        config = fusiontracker.Config(fot_klt_winSize=7, component="kcf")
        self.assertEqual((config.get("fot_klt_winSize"), config.component), (7, "kcf"))
        self.assertIn("detector", fusiontracker.Config.component_names())
        for settings in [{"bogus": 1}, {"component": "csrt"}, {"fot_nhThr": float("nan")}, {"fot_klt_winSize": 0}]:
            with self.subTest(settings), self.assertRaises(ValueError):
                fusiontracker.Config(**settings)
        tracker = fusiontracker.Tracker(config)
        tracker.init(self.frame(1), (130, 98, 60, 44))
        self.assertFalse(tracker.update(self.frame(2)).detection)

    def test_a_csrt_loop_ported_by_one_line_gives_the_rich_trackers_boxes(self):
        def tracking_loop(tracker):
            # As OpenCV's samples write it; the port changes only the tracker made.
            tracker.init(self.frame(1), (130, 98, 60, 44))
            return [tracker.update(self.frame(index)) for index in range(2, 12)]

        csrt = tracking_loop(cv2.TrackerCSRT_create())
        ours = tracking_loop(fusiontracker.create())
        rich = fusiontracker.Tracker()
        rich.init(self.frame(1), (130, 98, 60, 44))
        for index, (theirs, mine) in enumerate(zip(csrt, ours), start=2):
            with self.subTest(index):
                for found, box in (theirs, mine):
                    self.assertIsInstance(found, bool)
                    self.assertTrue(all(type(value) is int for value in box))
                self.assertEqual(mine, (True, tuple(round(v) for v in rich.update(self.frame(index)).box)))
        # Lost, as OpenCV's trackers say it.
        dark = np.zeros_like(self.frame(1))
        tracker = fusiontracker.create(fusiontracker.Config(profile="specified"))
        tracker.init(self.frame(1), (130, 98, 60, 44))
        self.assertEqual([tracker.update(dark) for _ in range(3)][-1], (False, (0, 0, 0, 0)))
        for box in [(1, 2, 3), (130.0, 98, 60, 44, 1), "1234", [(1, 2), (3, 4)]]:
            with self.subTest(box), self.assertRaises(ValueError):
                tracker.init(self.frame(1), box)

    def test_the_interpreter_lock_is_released_while_tracking(self):
        tracker = fusiontracker.Tracker()
        tracker.init(self.frame(1), (130, 98, 60, 44))
        frames = [self.frame(index) for index in range(2, 42)]

        def ticks_during_an_update(frame):
            done, span, ticks = threading.Event(), [], []

            def work():
                span.append(time.perf_counter())
                tracker.update(frame)
                span.append(time.perf_counter())
                done.set()

            worker = threading.Thread(target=work)
            worker.start()
            while not done.is_set():
                ticks.append(time.perf_counter())
                time.sleep(0.0005)
            worker.join()
            start, end = span
            return sum(start < t < end for t in ticks)

        # This thread wakes every half millisecond: a dozen times during an
        # update. Were the lock held, it could not run from the moment the update
        # enters the tracker until it leaves, and would wake once or twice at its
        # edges, in every update. A loaded machine may leave it asleep through
        # some updates, so the first update it wakes five times in will do.
        most = 0
        for frame in frames:
            most = max(most, ticks_during_an_update(frame))
            if most >= 5:
                break
        self.assertGreaterEqual(most, 5)


class SharedSequence(unittest.TestCase):
    def test_first_frames_of_book_are_those_of_the_file_exchange(self):
        sequence = f"{SEQUENCES_DIR}/book"
        if not os.path.exists(f"{sequence}/groundtruth.txt"):
            self.skipTest(f"no {sequence}")
        expected = reference_lines("book")[:40]
        self.assertEqual(track(sequence, len(expected) + 1), expected)


if __name__ == "__main__":
    unittest.main()
