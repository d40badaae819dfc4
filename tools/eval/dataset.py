"""Sequences in the VOT format: frames in color/ (or the folder itself) and groundtruth.txt."""

import os

from PIL import Image

import regions

FRAME_EXTENSIONS = (".jpg", ".jpeg", ".png", ".bmp")
DEFAULT_FPS = 25.0


class Sequence:
    """One sequence, cut to the frames that have a ground-truth line.

    `problem` is set when the sequence cannot be evaluated at all; `notes` are
    things the report should say about a sequence that can.
    """

    def __init__(self, name, folder):
        self.name = name
        self.folder = folder
        self.frames = []
        self.groundtruth_lines = []
        self.groundtruth = []
        self.size = None
        self.fps = DEFAULT_FPS
        self.notes = []
        self.problem = None

    def __len__(self):
        return len(self.frames)

    def known(self):
        return [g is not None for g in self.groundtruth]


def _frame_files(folder):
    for candidate in (os.path.join(folder, "color"), folder):
        if os.path.isdir(candidate):
            names = sorted(n for n in os.listdir(candidate) if n.lower().endswith(FRAME_EXTENSIONS))
            if names:
                return [os.path.join(candidate, n) for n in names]
    return []


def _frame_rate(folder):
    try:
        with open(os.path.join(folder, "sequence")) as f:
            for line in f:
                key, _, value = line.partition("=")
                if key.strip() == "fps":
                    return float(value)
    except (OSError, ValueError):
        pass
    return DEFAULT_FPS


def _image_size(paths):
    for path in paths:
        try:
            with Image.open(path) as image:
                return image.size
        except OSError:
            continue
    return None


def load_sequence(folder):
    folder = os.path.abspath(folder)
    seq = Sequence(os.path.basename(folder.rstrip(os.sep)), folder)
    frames = _frame_files(folder)
    gt_path = os.path.join(folder, "groundtruth.txt")
    if not frames:
        seq.problem = "no frames (neither color/*.jpg nor images in the folder)"
        return seq
    try:
        with open(gt_path) as f:
            lines = [line.rstrip("\r\n") for line in f]
    except OSError:
        seq.problem = "no ground truth (groundtruth.txt missing or unreadable)"
        return seq
    while lines and not lines[-1].strip():
        lines.pop()
    if not lines:
        seq.problem = "ground truth is empty"
        return seq
    if len(lines) < len(frames):
        seq.notes.append(f"ground truth has {len(lines)} lines for {len(frames)} frames: "
                         f"only the first {len(lines)} frames are evaluated")
    elif len(lines) > len(frames):
        seq.notes.append(f"ground truth has {len(lines)} lines for {len(frames)} frames: "
                         f"the extra lines are ignored")
    count = min(len(lines), len(frames))
    seq.frames = frames[:count]
    seq.groundtruth_lines = lines[:count]
    seq.groundtruth = [regions.parse_region(line) for line in seq.groundtruth_lines]
    unknown = sum(1 for g in seq.groundtruth if g is None)
    if unknown == count:
        seq.problem = "no ground-truth line holds a region"
        return seq
    if unknown:
        seq.notes.append(f"{unknown} ground-truth lines hold no region: those frames are not counted")
    seq.size = _image_size(seq.frames)
    if seq.size is None:
        seq.problem = "no frame can be read as an image"
        return seq
    seq.fps = _frame_rate(folder)
    return seq


def find_sequences(root, names=None):
    """Sequence folders under `root`: the names of list.txt if it exists, else every
    subfolder; `root` itself when it holds groundtruth.txt."""
    root = os.path.abspath(root)
    if os.path.isfile(os.path.join(root, "groundtruth.txt")):
        found = [root]
    else:
        listing = os.path.join(root, "list.txt")
        if os.path.isfile(listing):
            with open(listing) as f:
                entries = [line.strip() for line in f if line.strip()]
        else:
            entries = sorted(n for n in os.listdir(root)
                             if not n.startswith(".") and os.path.isdir(os.path.join(root, n)))
        found = [os.path.join(root, n) for n in entries]
    if names:
        wanted = set(names)
        found = [f for f in found if os.path.basename(f) in wanted]
    return found
