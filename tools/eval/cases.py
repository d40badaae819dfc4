"""The sequences of the model's table: the shared ones as they are, and cases made
on the fly into a scratch folder, synthetic (make-sequence) or cut and panned
from the shared ones (leave-and-return), made again only when what makes them
has changed."""

import hashlib
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
SHARED = ("ball1", "book", "tiger", "traffic")
_STAMP = ".made-by"


class Case:
    """A sequence to make: `group` names its part of the table, `leaves` whether
    the object leaves the view (or the view goes dark) and comes back; a real
    case is made from the shared sequence `source`."""

    def __init__(self, name, group, leaves, arguments, source=None):
        self.name = name
        self.group = group
        self.leaves = leaves
        self.arguments = arguments
        self.source = source


SYNTHETIC = [
    Case("synth", "synthetic", False, []),
    Case("leave", "synthetic", True, ["--leave", "40:25"]),
    Case("leave3", "synthetic", True, ["--frames", "200", "--leave", "30:15:60"]),
    Case("dark", "synthetic", True, ["--dark", "40:20"]),
]


# Absences of 15 to 57 frames in each of the shared sequences' objects: after
# a pan it returns where it left; after a cut it returns where it has got to,
# 107 to 179 pixels (two to four of its sizes) away, or, paused, exactly where
# it left. A filler is another shared sequence, whose object is not ours.
REAL = [
    Case("ball1-pan", "real", True, ["--pan", "40:20"], "ball1"),
    Case("ball1-cut", "real", True, ["--cut", "55:25", "--filler", "book"], "ball1"),
    Case("book-cut", "real", True, ["--cut", "110:40", "--filler", "traffic"], "book"),
    Case("tiger-pan", "real", True, ["--pan", "150:55"], "tiger"),
    Case("tiger-cut", "real", True, ["--cut", "100:30", "--filler", "ball1"], "tiger"),
    Case("traffic-cut", "real", True, ["--cut", "80:15", "--paused"], "traffic"),
]
_LEAVE_AND_RETURN = [os.path.join(HERE, name) for name in
                     ("leave-and-return", "leaving.py", "dataset.py", "regions.py")]


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def make(folder, command, inputs):
    """Runs `command`, which writes the sequence into `folder`, unless the folder was
    made by the same command from the same `inputs` (files: the programs, the
    source's ground truth); returns None or the problem."""
    stamp = " ".join(command) + "\n" + "".join(file_digest(p) + "\n" for p in inputs)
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
        problem = make(folder, [make_sequence, folder, *case.arguments], [make_sequence])
        if problem:
            problems.append(problem)
        else:
            made.append((case, folder))
    return made, problems


def make_real(shared_root, root):
    """Makes every real case whose sources are in `shared_root`, under `root`;
    returns (the cases made, problems)."""
    made, problems = [], []
    for case in REAL:
        arguments = [os.path.join(shared_root, a) if a in SHARED else a for a in case.arguments]
        source = os.path.join(shared_root, case.source)
        sources = [source] + [a for a in arguments if a.startswith(shared_root)]
        if not all(os.path.isfile(os.path.join(s, "groundtruth.txt")) for s in sources):
            continue
        folder = os.path.join(root, case.name)
        problem = make(folder, [_LEAVE_AND_RETURN[0], source, folder, *arguments],
                       _LEAVE_AND_RETURN + [os.path.join(s, "groundtruth.txt") for s in sources])
        if problem:
            problems.append(problem)
        else:
            made.append((case, folder))
    return made, problems
