"""The sequences of the model's table: the shared ones as they are, and cases made
on the fly into a scratch folder, synthetic (make-sequence) or cut and panned
from the shared ones (leave-and-return), made again only when what makes them
has changed."""

import hashlib
import os
import shutil
import subprocess

SHARED = ("ball1", "book", "tiger", "traffic")
_STAMP = ".made-by"


class Case:
    """A sequence to make: `group` names its part of the table, `leaves` whether
    the object leaves the view (or the view goes dark) and comes back."""

    def __init__(self, name, group, leaves, arguments):
        self.name = name
        self.group = group
        self.leaves = leaves
        self.arguments = arguments


SYNTHETIC = [
    Case("synth", "synthetic", False, []),
    Case("leave", "synthetic", True, ["--leave", "40:25"]),
    Case("leave3", "synthetic", True, ["--frames", "200", "--leave", "30:15:60"]),
    Case("dark", "synthetic", True, ["--dark", "40:20"]),
]


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def make(folder, command):
    """Runs `command`, which writes the sequence into `folder`, unless the folder was
    made by the same command with the same program; returns None or the problem."""
    stamp = " ".join(command) + "\n" + file_digest(command[0]) + "\n"
    stamp_file = os.path.join(folder, _STAMP)
    try:
        with open(stamp_file) as f:
            if f.read() == stamp:
                return None
    except OSError:
        pass
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        return f"{' '.join(command)} failed: {done.stderr.strip() or done.returncode}"
    with open(stamp_file, "w") as f:
        f.write(stamp)
    return None


def make_synthetic(make_sequence, root):
    """Makes every synthetic case under `root`; returns (the cases made, problems)."""
    made, problems = [], []
    for case in SYNTHETIC:
        folder = os.path.join(root, case.name)
        problem = make(folder, [make_sequence, folder, *case.arguments])
        if problem:
            problems.append(problem)
        else:
            made.append((case, folder))
    return made, problems
