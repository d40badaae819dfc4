"""The benchmark's measures of one tracker on one sequence.

Frames are 0-based here. A start frame (the first frame or a restart) carries
the given region, not a tracking result, so it never counts in any measure.
Frames whose ground truth is unknown (None) are left out too.
"""

# Thresholds of the success curve: 0, 0.01, ..., 1.
SUCCESS_THRESHOLDS = [k / 100 for k in range(101)]

# The supervised protocol: after a failure the tracker restarts from the ground
# truth this many frames later, and this many frames after every start are left
# out of the accuracy while the tracker settles.
RESTART_GAP = 5
BURN_IN = 10


def success_curve(overlaps):
    """Share of frames whose overlap exceeds each threshold."""
    if not overlaps:
        return [0.0 for _ in SUCCESS_THRESHOLDS]
    return [sum(1 for o in overlaps if o > t) / len(overlaps) for t in SUCCESS_THRESHOLDS]


def success_area(curve):
    """Area under the success curve, as the mean over its evenly spaced thresholds."""
    return sum(curve) / len(curve)


def without_reset(overlaps):
    """Measures of one pass from the first frame; `overlaps[k]` for frame k, None
    where the ground truth is unknown."""
    counted = [o for o in overlaps[1:] if o is not None]
    curve = success_curve(counted)
    return {
        "frames_counted": len(counted),
        "average_overlap": sum(counted) / len(counted) if counted else None,
        "success_curve": curve,
        "success_area": success_area(curve) if counted else None,
        "lost_share": sum(1 for o in counted if o == 0) / len(counted) if counted else None,
    }


def next_known(known, frame):
    while frame < len(known) and not known[frame]:
        frame += 1
    return frame


def supervised(known, run_from, first_overlaps=None):
    """The supervised pass over a sequence whose ground truth is known where `known` is true.

    `run_from(start)` runs the tracker from frame `start` and gives the overlaps of
    frames start, start+1, ... (None where the ground truth is unknown), or None
    when the tracker cannot be run again (the pass then ends incomplete).
    `first_overlaps` are those of a run from the first known frame already made.
    """
    frames = len(known)
    start = next_known(known, 0)
    starts, failures = [], []
    accuracy_sum, accuracy_frames = 0.0, 0
    complete = True
    while start < frames:
        overlaps = first_overlaps if not starts and first_overlaps is not None else run_from(start)
        starts.append(start)
        if overlaps is None:
            complete = False
            break
        failure = None
        for frame in range(start + 1, frames):
            offset = frame - start
            o = overlaps[offset] if offset < len(overlaps) else 0.0
            if o is None:
                continue
            if o == 0:
                failure = frame
                break
            if offset > BURN_IN:
                accuracy_sum += o
                accuracy_frames += 1
        if failure is None:
            break
        failures.append(failure)
        start = next_known(known, failure + RESTART_GAP)
    return {
        "starts": starts,
        "failures": failures,
        "accuracy_sum": accuracy_sum,
        "accuracy_frames": accuracy_frames,
        "accuracy": accuracy_sum / accuracy_frames if accuracy_frames else None,
        "complete": complete,
    }
