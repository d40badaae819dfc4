"""Long-term measures: tracking precision, recall and F-score over confidence thresholds.

A frame counts from the one after the start. Per frame the tracker says whether
the object is present and how sure it is (a confidence in [0, 1]); the object is
visible where the ground truth holds a region. At a threshold t the frames
reported present are those flagged present with a confidence of at least t:

- precision(t): their mean overlap, a frame where the object is not visible
  counting 0; undefined when no frame is reported present;
- recall(t): the sum of their overlaps over the number of visible frames, so
  that a visible frame not reported present counts 0;
- F(t) = 2 precision recall / (precision + recall), 0 where precision is
  undefined; the F-score is F at the threshold where it is largest.

The thresholds are the confidences of the frames reported present. Over many
sequences, precision and recall are the means over the sequences at each
threshold of all of them (precision over the sequences where it is defined),
and F follows from these means, so that a long sequence does not outweigh the
others.
"""

import bisect


class Frames:
    """The counted frames of one run: overlap (0 where not visible), visibility,
    and the confidence of the frames reported present, sorted."""

    def __init__(self, overlaps, presence):
        """`overlaps[k]` of frame k (None where the object is not visible) and
        `presence[k]` = (present, confidence), None for a frame that does not count."""
        rows = [(o or 0.0, o is not None, p) for o, p in zip(overlaps, presence) if p is not None]
        self.visible = sum(1 for _, seen, _ in rows if seen)
        reported = sorted((confidence, overlap) for overlap, _, (present, confidence) in rows
                          if present)
        self.confidences = [c for c, _ in reported]
        # Sums of the overlaps of the reported frames from each one to the most confident.
        self.sums_from = [0.0] * (len(reported) + 1)
        for k in range(len(reported) - 1, -1, -1):
            self.sums_from[k] = self.sums_from[k + 1] + reported[k][1]

    def at(self, threshold):
        """(precision, recall) at a threshold; each None where it is undefined."""
        first = bisect.bisect_left(self.confidences, threshold)
        reported = len(self.confidences) - first
        precision = self.sums_from[first] / reported if reported else None
        recall = self.sums_from[first] / self.visible if self.visible else None
        return precision, recall


def thresholds(runs):
    """Every confidence of a frame reported present in the runs, from the highest."""
    return sorted({c for frames in runs for c in frames.confidences}, reverse=True)


def f_score(precision, recall):
    if not precision or not recall:
        return 0.0
    return 2 * precision * recall / (precision + recall)


def _mean(values):
    values = [v for v in values if v is not None]
    return sum(values) / len(values) if values else None


def curve(runs):
    """[(threshold, precision, recall, F)] over the runs' thresholds, from the highest."""
    points = []
    for t in thresholds(runs):
        at = [frames.at(t) for frames in runs]
        precision, recall = _mean(p for p, _ in at), _mean(r for _, r in at)
        points.append((t, precision, recall, f_score(precision, recall)))
    return points


def measures(runs):
    """Precision, recall and F at the threshold of the largest F (the highest such
    threshold on ties), with the curve. Where no frame is reported present at all,
    precision and the threshold are None and recall and F are 0; all are None
    without runs or visible frames."""
    if not any(frames.visible for frames in runs):
        return {"precision": None, "recall": None, "f_score": None, "threshold": None, "curve": []}
    points = curve(runs)
    threshold, precision, recall, f = max(points, key=lambda p: p[3], default=(None, None, 0.0, 0.0))
    return {"precision": precision, "recall": recall, "f_score": f, "threshold": threshold,
            "curve": [list(p) for p in points]}


def _confidence(record, present):
    value = record.get("confidence")
    if isinstance(value, bool) or not isinstance(value, (int, float)) or value != value:
        return 1.0 if present else 0.0
    return min(1.0, max(0.0, float(value)))


def presence(records, frames, first):
    """Per frame of a run from frame `first` (0-based) of a sequence of `frames`,
    (present, confidence) as the trace's records report them (the k-th record
    is frame first + k), None for the start frame and those before it.

    A tracker that reports presence in none of its records (or keeps no trace)
    counts as present on every frame with confidence 1. Otherwise a frame
    without a record (the run ended early) or without a presence flag counts as
    not present, and a present frame without a usable confidence as sure."""
    reported = any(isinstance(r.get("present"), bool) for r in records[1:])
    out = [None] * frames
    for frame in range(first + 1, frames):
        if not reported:
            out[frame] = (True, 1.0)
            continue
        k = frame - first
        record = records[k] if k < len(records) else {}
        present = record.get("present") is True
        out[frame] = (present, _confidence(record, present))
    return out
