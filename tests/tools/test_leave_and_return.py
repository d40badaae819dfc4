"""Sequences where the object leaves and returns, made from a small made-up one:
the ground truth follows the view and the cuts, and bad requests are refused."""

import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "eval", "leave-and-return")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "eval"))

import dataset  # noqa: E402

FRAMES = 30
SIZE = (200, 100)


def object_at(k):
    """A white 10 x 10 square moving one pixel a frame to the right."""
    return 40 + k, 45


def make_source(folder, colour=(20, 20, 20)):
    os.makedirs(os.path.join(folder, "color"))
    lines = []
    for k in range(FRAMES):
        image = Image.new("RGB", SIZE, colour)
        x, y = object_at(k)
        image.paste((255, 255, 255), (x, y, x + 10, y + 10))
        image.save(os.path.join(folder, "color", f"{k + 1:08d}.png"))
        lines.append(f"{x},{y},{x + 10},{y},{x + 10},{y + 10},{x},{y + 10}")
    with open(os.path.join(folder, "groundtruth.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def white_pixels(image, box=None):
    crop = image.convert("L").crop(box) if box else image.convert("L")
    return sum(1 for v in crop.getdata() if v > 200)


class LeaveAndReturn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.root = cls.temp.name
        cls.source = os.path.join(cls.root, "source")
        make_source(cls.source)
        cls.filler = os.path.join(cls.root, "filler")
        make_source(cls.filler, colour=(0, 0, 200))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def make(self, name, *options):
        out = os.path.join(self.root, name)
        done = subprocess.run([TOOL, self.source, out, *options], capture_output=True, text=True)
        return done, dataset.load_sequence(out) if done.returncode == 0 else None

    def test_a_pan_moves_the_ground_truth_with_the_view(self):
        done, seq = self.make("pan", "--pan", "12:5", "--view", "100x50")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(seq.size, (100, 50))
        self.assertEqual(len(seq), FRAMES)
        out = [k for k, g in enumerate(seq.groundtruth) if g is None]
        # Out of view on the five frames asked for, and on a few of the slides around them.
        self.assertTrue(set(range(11, 16)) <= set(out), out)
        self.assertEqual(out, list(range(out[0], out[-1] + 1)))
        self.assertGreater(out[0], 3)
        self.assertLess(out[-1], FRAMES - 4)
        self.assertIn(f"frames {out[0] + 1}-{out[-1] + 1} ({len(out)} frames)", done.stdout)
        for k, (path, truth) in enumerate(zip(seq.frames, seq.groundtruth)):
            with self.subTest(frame=k + 1), Image.open(path) as image:
                if truth is None:
                    self.assertEqual(white_pixels(image), 0)
                else:
                    # Where the ground truth says, as much of the object as is in view.
                    xs, ys = [p[0] for p in truth], [p[1] for p in truth]
                    box = (max(0, round(min(xs))), max(0, round(min(ys))),
                           min(100, round(max(xs))), min(50, round(max(ys))))
                    self.assertGreater(white_pixels(image, box), 0.8 * (box[2] - box[0]) * (box[3] - box[1]))
                    self.assertLess(white_pixels(image) - white_pixels(image, box), 10)

    def test_cuts_run_on_beneath_the_filler_or_pause(self):
        cases = [
            ("runs on", [], FRAMES, 7),
            ("paused", ["--paused"], FRAMES + 3, 4),
        ]
        for name, options, frames, source_after in cases:
            with self.subTest(name):
                done, seq = self.make(name.replace(" ", "-"), "--cut", "5:3", "--filler", self.filler,
                                      *options)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(len(seq), frames)
                self.assertEqual([k for k, g in enumerate(seq.groundtruth) if g is None], [4, 5, 6])
                x, y = object_at(source_after)
                self.assertEqual(seq.groundtruth[7][0], (x, y))
                with Image.open(seq.frames[4]) as filler:
                    self.assertGreater(filler.convert("RGB").getpixel((5, 5))[2], 150)
        done, seq = self.make("grey", "--cut", "5:3")
        with Image.open(seq.frames[5]) as grey:
            self.assertEqual(grey.convert("L").getextrema(), (128, 128))

    def test_requests_that_cannot_be_met_are_refused(self):
        cases = [
            (["--pan", "12:5", "--view", "180x90"], "cannot pan far enough"),
            (["--pan", "5:5", "--view", "100x50"], "frames 10 to"),
            (["--pan", "12:5", "--view", "300x50"], "larger than the frames"),
            (["--pan", "12-5"], "two whole numbers"),
            (["--cut", "28:5"], "end by frame 30"),
            (["--cut", "1:5"], "start after the first frame"),
            (["--pan", "12:5", "--paused"], "go with --cut"),
            (["--cut", "5:3", "--filler", "/no/such"], "no frames"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                done, _ = self.make("refused", *options)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main()
