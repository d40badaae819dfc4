"""The evaluation command end to end, on tiny sequences made here and stand-in trackers."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "eval"))

import jobs  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EVALUATE = os.path.join(HERE, "..", "..", "tools", "eval", "evaluate")
FAKE = os.path.join(HERE, "fake_tracker.py")
VISUALISER = os.environ.get("VISUALISE_SEQUENCE", "")

NEAR = "2,2,10,2,10,10,2,10"     # the object for frames 1-12 of "jump"
FAR = "25,15,33,15,33,23,25,23"  # and for frames 13-30, sharing nothing with NEAR


def make_sequence(root, name, frames, groundtruth):
    folder = os.path.join(root, name)
    os.makedirs(os.path.join(folder, "color"))
    for k in range(frames):
        Image.new("RGB", (40, 30), (10 * k % 255, 80, 120)).save(
            os.path.join(folder, "color", f"{k + 1:08d}.png"))
    if groundtruth is not None:
        with open(os.path.join(folder, "groundtruth.txt"), "w") as f:
            f.write("".join(line + "\n" for line in groundtruth))


def evaluate(*args):
    return subprocess.run([EVALUATE, *args], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))


def tracker(mode):
    return f"{mode}={FAKE} {mode}"


class Evaluation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp()
        data = os.path.join(cls.root, "data")
        make_sequence(data, "jump", 30, [NEAR] * 12 + [FAR] * 18)
        make_sequence(data, "nogt", 5, None)
        make_sequence(data, "shortgt", 10, [NEAR] * 6)
        os.makedirs(os.path.join(data, "noframes"))
        with open(os.path.join(data, "noframes", "groundtruth.txt"), "w") as f:
            f.write(NEAR + "\n")
        cls.data = data
        cls.out = os.path.join(cls.root, "out")
        pictures = ["--visualiser", VISUALISER] if os.path.exists(VISUALISER) else ["--no-pictures"]
        cls.done = evaluate("--sequences", data, "--out", cls.out, "-j", "4", "--time-limit", "0.5",
                            *[a for m in ("still", "crash", "hang", "short", "garbage")
                              for a in ("--tracker", tracker(m))],
                            "--tracker", "missing=/no/such/tracker", *pictures)
        with open(os.path.join(cls.out, "results.json")) as f:
            cls.results = json.load(f)
        with open(os.path.join(cls.out, "report.md")) as f:
            cls.report = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def run_of(self, tracker_name, sequence):
        return next(r for r in self.results["runs"]
                    if r["tracker"] == tracker_name and r["sequence"] == sequence)

    def test_command_succeeds_and_prints_the_summary_table(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        self.assertIn("| still | 2 |", self.done.stdout)
        for name in ("report.html", "results.csv", "plots/success.png", "plots/sequences.png",
                     "plots/speed_accuracy.png", "plots/overlap-jump.png"):
            self.assertTrue(os.path.exists(os.path.join(self.out, name)), name)

    def test_a_tracker_that_keeps_a_trace_gets_a_timeline_of_the_whole_run(self):
        with open(os.path.join(self.out, "results", "still", "jump.trace.jsonl")) as f:
            self.assertEqual(len(f.read().splitlines()), 30)
        self.assertTrue(os.path.exists(os.path.join(self.out, "plots", "timeline-jump-still.png")))
        self.assertIn("jump, still: the fusion's decisions per frame; the output never leaves", self.report)
        self.assertFalse(os.path.exists(os.path.join(self.out, "plots", "timeline-jump-short.png")))

    def test_measures_of_a_tracker_that_stays_where_it_started(self):
        run = self.run_of("still", "jump")
        self.assertAlmostEqual(run["without_reset"]["average_overlap"], 11 / 29)
        self.assertAlmostEqual(run["without_reset"]["lost_share"], 18 / 29)
        # Fails when the object jumps at frame 13, restarts on it at frame 18.
        self.assertEqual(run["supervised"]["failures"], [13])
        self.assertEqual(run["supervised"]["starts"], [1, 18])
        self.assertEqual(run["supervised"]["accuracy_frames"], 3)
        self.assertAlmostEqual(run["supervised"]["accuracy"], 1.0)
        self.assertEqual(run["notes"], [])
        self.assertGreater(run["speed"]["ms_per_frame"], 0)
        self.assertGreater(run["speed"]["first_frame_share"], 0)

    def test_presence_and_calibration_from_the_trace(self):
        # Reported present on frames 2-12 of jump, where it is on the object, of the
        # 29 counted, and on all 5 of shortgt, where it is on the object throughout.
        still = self.results["summary"]["still"]
        self.assertAlmostEqual(still["longterm"]["precision"], 1.0)
        self.assertAlmostEqual(still["longterm"]["recall"], (11 / 29 + 1) / 2)
        self.assertEqual(still["longterm"]["threshold"], 0.8)
        # Its marginals (1, 0, 0) for three trackers on the object on those frames
        # and off it on the 18 other frames of jump.
        jump = self.run_of("still", "jump")
        self.assertEqual(sum(1 for m in jump["model"]["marginals"] if m), 29)
        self.assertAlmostEqual(still["calibration"]["brier"], (18 + 2 * 11 + 2 * 5) / (3 * 34))
        self.assertAlmostEqual(still["calibration"]["trackers"]["FoT"]["auc"], 0.5)
        # A trace of presence alone, as the peers write, that ends with the run.
        short = self.run_of("short", "jump")
        self.assertIsNone(short["model"])
        self.assertEqual(short["presence"][1:], [[True, 0.5]] * 14 + [[False, 0.0]] * 15)
        # Without a trace the tracker counts as present throughout.
        self.assertEqual(self.run_of("crash", "jump")["presence"][1:], [[True, 1.0]] * 29)

    def test_every_bad_run_is_reported_and_the_evaluation_goes_on(self):
        expected = [
            ("crash", "jump", "killed by SIGSEGV; wrote 3 of 30 lines"),
            ("hang", "jump", "stopped after the time limit of 0.5 s; wrote 1 of 30 lines"),
            ("hang", "jump", "supervised pass not completed"),
            ("short", "jump", "wrote 15 of 30 lines"),
            ("garbage", "jump", "29 lines hold no region"),
            ("still", "shortgt", "ground truth has 6 lines for 10 frames"),
            ("missing", "jump", "could not start /no/such/tracker"),
            ("missing", "jump", "supervised pass not completed: the tracker could not be started"),
        ]
        for name, sequence, text in expected:
            with self.subTest(tracker=name, text=text):
                self.assertTrue(any(text in note for note in self.run_of(name, sequence)["notes"]))
                self.assertIn(f"{name} on {sequence}: ", self.report)
                self.assertIn(text, self.report)
        self.assertEqual(self.run_of("crash", "jump")["status"], "done")
        self.assertIsNone(self.run_of("crash", "jump")["speed"])

    def test_unusable_sequences_are_skipped_with_the_reason(self):
        for sequence, reason in [("nogt", "no ground truth"), ("noframes", "no frames")]:
            with self.subTest(sequence):
                run = self.run_of("still", sequence)
                self.assertEqual(run["status"], "skipped")
                self.assertIn(reason, run["problem"])
                self.assertIn(f"{sequence}: not evaluated, {reason}", self.report)

    @unittest.skipUnless(os.path.exists(VISUALISER), "visualise-sequence is not built")
    def test_pictures_of_every_evaluated_sequence(self):
        for name in ("jump.mp4", "jump-sheet.png", "shortgt.mp4", "shortgt-sheet.png"):
            self.assertGreater(os.path.getsize(os.path.join(self.out, "pictures", name)), 0, name)
        self.assertIn("pictures/jump.mp4", self.report)


class TrackerCommand(unittest.TestCase):
    def test_files_of_the_current_folder_are_named_by_their_full_path(self):
        # Runs happen in scratch folders, where a relative settings file is not.
        with tempfile.TemporaryDirectory() as root:
            here = os.getcwd()
            os.chdir(root)
            try:
                open("my.yml", "w").close()
                mine = os.path.abspath("my.yml")
                t = jobs.parse_tracker("mine=bin/tracker --config my.yml --x=my.yml --y=nofile nofile")
            finally:
                os.chdir(here)
            self.assertEqual(t["argv"][1:], ["--config", mine, "--x=" + mine, "--y=nofile", "nofile"])
            self.assertEqual(t["argv"][0], os.path.join(os.path.dirname(mine), "bin", "tracker"))


class JobList(unittest.TestCase):
    def test_jobs_run_apart_merge_into_one_report(self):
        with tempfile.TemporaryDirectory() as root:
            data = os.path.join(root, "data")
            make_sequence(data, "jump", 30, [NEAR] * 12 + [FAR] * 18)
            out = os.path.join(root, "out")
            planned = evaluate("plan", "--sequences", data, "--out", out,
                               "--tracker", tracker("still"), "--tracker", tracker("short"))
            self.assertEqual(planned.returncode, 0, planned.stderr)
            with open(os.path.join(out, "jobs.txt")) as f:
                commands = f.read().splitlines()
            self.assertEqual(len(commands), 2)
            self.assertTrue(os.path.exists(os.path.join(out, "slurm-array.sh")))
            # Only the first job runs, as if the second were lost on its machine.
            ran = subprocess.run(["bash", "-c", commands[0]], capture_output=True, text=True)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            merged = evaluate("report", out, "--no-pictures")
            self.assertEqual(merged.returncode, 0, merged.stderr)
            with open(os.path.join(out, "results.json")) as f:
                runs = {r["tracker"]: r for r in json.load(f)["runs"]}
            self.assertEqual(runs["still"]["supervised"]["failures"], [13])
            self.assertEqual(runs["short"]["status"], "missing")
            with open(os.path.join(out, "report.md")) as f:
                self.assertIn("short on jump: no result", f.read())

    @unittest.skipUnless(shutil.which("parallel"), "GNU parallel is missing (tools/setup.sh)")
    def test_job_list_through_gnu_parallel_measures_what_dash_j_measures(self):
        with tempfile.TemporaryDirectory() as root:
            data = os.path.join(root, "data")
            make_sequence(data, "jump", 30, [NEAR] * 12 + [FAR] * 18)
            make_sequence(data, "shortgt", 10, [NEAR] * 6)
            trackers = [a for m in ("still", "crash", "short") for a in ("--tracker", tracker(m))]
            local, spread = os.path.join(root, "local"), os.path.join(root, "spread")
            done = evaluate("--sequences", data, "--out", local, "-j", "3", "--no-pictures",
                            *trackers)
            self.assertEqual(done.returncode, 0, done.stderr)
            planned = evaluate("plan", "--sequences", data, "--out", spread, *trackers)
            self.assertEqual(planned.returncode, 0, planned.stderr)
            with open(os.path.join(spread, "jobs.txt")) as job_list:
                ran = subprocess.run(["parallel", "--will-cite", "-j", "3"], stdin=job_list,
                                     capture_output=True, text=True)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            merged = evaluate("report", spread, "--no-pictures")
            self.assertEqual(merged.returncode, 0, merged.stderr)
            same = evaluate("compare", local, spread)
            self.assertEqual(same.returncode, 0, same.stdout + same.stderr)
            # A job lost on its machine shows as a difference.
            os.remove(os.path.join(spread, "results", "crash", "jump.json"))
            evaluate("report", spread, "--no-pictures")
            differ = evaluate("compare", local, spread)
            self.assertEqual(differ.returncode, 1, differ.stdout + differ.stderr)
            self.assertIn("/status", differ.stdout)


if __name__ == "__main__":
    unittest.main()
