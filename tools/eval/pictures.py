"""Videos and contact sheets of the tracking, drawn by the visualise-sequence program."""

import glob
import math
import os
import subprocess

import dataset

GROUND_TRUTH_COLOUR = "#ffffff"
# About this many frames on a contact sheet unless a step is asked for.
SHEET_FRAMES = 24


def find_visualiser(repository):
    """The newest visualise-sequence among the repository's build folders."""
    found = glob.glob(os.path.join(repository, "build*", "bin", "visualise-sequence"))
    return max(found, key=os.path.getmtime) if found else None


def draw_sequence(visualiser, sequence_folder, tracks, video, sheet, every=None):
    """Draws the ground truth and each (name, colour, trajectory file) track.

    Returns None on success, else the problem in one line."""
    seq = dataset.load_sequence(sequence_folder)
    if seq.problem:
        return seq.problem
    os.makedirs(os.path.dirname(video), exist_ok=True)
    listing = video + ".images.txt"
    truth = video + ".groundtruth.txt"
    with open(listing, "w") as f:
        f.write("".join(p + "\n" for p in seq.frames))
    with open(truth, "w") as f:
        f.write("".join(line + "\n" for line in seq.groundtruth_lines))
    step = every or max(1, math.ceil(len(seq) / SHEET_FRAMES))
    argv = [visualiser, listing, f"{seq.fps:g}", str(step), video, sheet,
            "ground truth", GROUND_TRUTH_COLOUR, truth]
    for name, colour, path in tracks:
        argv += [name, colour, path]
    try:
        done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    except OSError as error:
        return f"could not start {visualiser}: {error.strerror}"
    finally:
        os.remove(listing)
        os.remove(truth)
    if done.returncode != 0:
        last = done.stderr.strip().splitlines()[-1:]
        return "visualise-sequence failed: " + (last[0] if last else f"exit status {done.returncode}")
    return None
