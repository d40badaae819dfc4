"""The model's table: the targets checked on hand-made results, the keys that
decide whether a result is reused, and the command end to end on stand-in
programs and tiny sequences."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "eval"))

import cache  # noqa: E402
import jobs  # noqa: E402
import table  # noqa: E402

from test_evaluate import FAKE, NEAR, make_sequence  # noqa: E402

MODEL_TABLE = os.path.join(HERE, "..", "..", "tools", "eval", "model-table")
FAKE_MAKE_SEQUENCE = os.path.join(HERE, "fake_make_sequence.py")


def append(path, text):
    with open(path, "a") as f:
        f.write(text)


def result(tracker, sequence, overlap, failures=0, present=None, frames=10):
    """A done run whose every counted frame has the same overlap."""
    presence = [None] + [present or [True, 1.0]] * (frames - 1)
    return {"tracker": tracker, "sequence": sequence, "status": "done",
            "overlaps": [None] + [overlap] * (frames - 1),
            "supervised": {"failures": list(range(failures)), "accuracy_sum": 0.0,
                           "accuracy_frames": 0, "complete": True},
            "speed": None, "presence": presence, "model": None}


class Targets(unittest.TestCase):
    def test_bounds_from_the_best_component_of_each_sequence(self):
        results = table.Results([
            result("c1", "a", 0.5), result("c1", "b", 0.8),
            result("c2", "a", 0.6), result("c2", "b", 0.3),
            result("fusion", "a", 0.59, failures=1), result("fusion", "b", 0.7, failures=4),
            result("fusion", "gone", 0.9), result("ref", "gone", 0.9, present=[True, 0.4]),
            result("ref", "a", 0.5), result("ref", "b", 0.5, failures=2),
        ])
        lines = table.target_block(results, ["fusion"], ["c1", "c2"], ["a", "b"], ["gone"],
                                   ["a", "b", "gone"], "ref")
        bound, fusion = lines[2].split(), lines[3].split()
        self.assertEqual(bound[1:5], [".580", "c2", ".780", "c1"])
        # a: 0.59 against 0.58; b: 0.7 against 0.78; mean 0.645; five failures;
        # no model, so no AUC; the same F as the reference, which is not above it.
        self.assertEqual(fusion, ["fusion", "ok", ".590", "NO", ".700", "ok", ".645", "NO", "5",
                                  "–", "NO", ".900"])

    def test_seeded_runs_give_the_mean_and_spread_of_each_measure(self):
        results = table.Results([
            result("d", "a", 0.4, failures=1), result("d", "gone", 0.5),
            result("d.2", "a", 0.6, failures=3), result("d.2", "gone", 0.7),
        ])
        lines = table.seed_block(results, ["d", "d.2"], ["a"], ["gone"], ["a", "gone"], ["gone"])
        self.assertIn("d over 2 seeds", lines[0])
        mean, spread = lines[2].split(), lines[3].split()
        # a, shared pooled, failures, no AUC without a model, F and the real cases' overlap.
        self.assertEqual(mean, ["mean", ".500", ".500", "2.00", "–", mean[5], ".600"])
        self.assertEqual(spread, ["spread", ".100", ".100", "1.00", "–", spread[5], ".100"])

    def test_fractions_drop_the_leading_zero(self):
        for value, text in [(0.0, ".000"), (0.4567, ".457"), (0.99951, "1.00"), (None, "–")]:
            with self.subTest(value=value):
                self.assertEqual(table.fraction(value), text)


class Keys(unittest.TestCase):
    def test_a_key_changes_with_the_program_the_named_files_and_the_sequence(self):
        with tempfile.TemporaryDirectory() as root:
            program, settings = os.path.join(root, "tracker"), os.path.join(root, "settings.yml")
            for path in (program, settings):
                with open(path, "w") as f:
                    f.write("first\n")
            make_sequence(root, "seq", 3, [NEAR] * 3)
            sequence = os.path.join(root, "seq")
            tracker = jobs.parse_tracker(f"t={program} --config {settings}")

            def key(of=tracker):
                # Fresh fingerprints, as a new run of the table takes them.
                return cache.Keys(600).key(of, sequence)

            first = key()
            self.assertEqual(key(), first)
            seen = {first}
            for changed in (program, settings, os.path.join(sequence, "groundtruth.txt")):
                with self.subTest(os.path.basename(changed)):
                    append(changed, NEAR + "\n")
                    self.assertNotIn(key(), seen)
                    seen.add(key())
            self.assertNotIn(key(jobs.parse_tracker(f"t={program}")), seen)


    def test_only_the_code_a_job_runs_counts(self):
        names = {os.path.basename(p) for p in cache.job_code()}
        self.assertTrue({"jobs.py", "runner.py", "measures.py", "longterm.py", "timeline.py"} <= names)
        self.assertFalse(names & {"table.py", "report.py", "plots.py", "cache.py"})


class Command(unittest.TestCase):
    """Stand-ins for every program the table runs: the still tracker of the
    evaluation's tests, and a make-sequence that writes a tiny sequence."""

    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.bin = os.path.join(self.root, "build", "bin")
        os.makedirs(self.bin)
        for name in ("tracker", "component-tracker", "peer-tracker"):
            self.write_program(name, f"exec {sys.executable} {FAKE} still\n")
        self.write_program("make-sequence", f"exec {sys.executable} {FAKE_MAKE_SEQUENCE} \"$@\"\n")
        self.shared = os.path.join(self.root, "shared")
        for name in ("ball1", "book"):
            make_sequence(self.shared, name, 5, [NEAR] * 5)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write_program(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)

    def table(self, *extra, status=0):
        """Standard output of a successful call, standard error of a failed one."""
        done = subprocess.run([MODEL_TABLE, "--build", os.path.join(self.root, "build"),
                               "--sequences", self.shared, "--out", os.path.join(self.root, "out"),
                               "-j", "4", *extra], capture_output=True, text=True,
                              env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        self.assertEqual(done.returncode, status, done.stderr)
        return done.stdout if status == 0 else done.stderr

    def test_runs_once_reuses_and_runs_again_what_changed(self):
        first = self.table()
        # Two shared and four synthetic sequences, seven trackers.
        self.assertIn("42 jobs run, 0 reused", first)
        self.assertIn("shared sequences missing from", first)
        self.assertIn("== shared sequences: mean overlap", first)
        self.assertIn("default    1.00   0%  0", first)
        self.assertIn("0 jobs run, 42 reused", self.table())
        self.write_program("peer-tracker", f"exec {sys.executable} {FAKE} still \"$@\"\n")
        self.assertIn("6 jobs run, 36 reused", self.table())
        extra = self.table(f"mine={os.path.join(self.bin, 'tracker')} --quiet")
        self.assertIn("6 jobs run, 42 reused", extra)
        self.assertRegex(extra, r"\nmine +ok 1.00 ")
        # Both profiles run the rebuilt tracker; the specified one may be kept.
        self.write_program("tracker", f"exec {sys.executable} {FAKE} still \"$@\"\n")
        self.assertIn("6 jobs run, 36 reused", self.table("--keep", "specified"))
        seeded = self.table("--seeds", "2", "--keep", "specified")
        self.assertIn("6 jobs run, 42 reused", seeded)
        self.assertNotRegex(seeded, r"\ndefault.seed2 ")
        self.assertRegex(seeded, r"== default over 2 seeds.*\n.*\nmean +1.00 ")
        self.assertIn("--keep names no tracker of the table: nobody",
                      self.table("--keep", "nobody", status=2))


if __name__ == "__main__":
    unittest.main()
