"""How well the fusion model's marginal probabilities predict whether each of its
trackers is on the object, independent of what the fusion makes of them.

Per frame that the fusion decided on (a detection or a tracking frame) and whose
ground truth is known, each tracker gives one pair: the model's marginal
probability that it is correct, and whether its own region overlaps the ground
truth by more than ON_OBJECT. On detection frames the marginals are those of the
forward step, before the detection anchors the state, as the trace gives them.

- Brier score: the mean squared difference between the probability and the
  outcome (1 on the object, 0 off it); 0 is perfect, 0.25 is what a constant
  0.5 scores.
- Area under the ROC curve: the chance that a pair on the object has a higher
  probability than a pair off it, equal probabilities counting one half (the
  Mann-Whitney statistic). It is undefined (None) where all pairs are of one
  class, as in a sequence where every tracker stays on the object throughout.

The reliability curve bins the pairs by probability: in a calibrated model
the share of pairs on the object in each bin is the bin's mean probability.

Over many sequences, every pair weighs the same.
"""

import timeline

ON_OBJECT = timeline.ON_OBJECT


def model_frames(records, groundtruth, size, first):
    """Per frame (aligned with `groundtruth`), the marginals and whether each
    tracker is on the object, both lists of the trackers' values; None for a
    frame without a decided record, a known ground truth or usable marginals.
    The k-th record is frame first + k."""
    line = timeline.Timeline(records, groundtruth, size, first)
    marginals, on_object = [None] * line.frames, [None] * line.frames
    for frame in range(line.frames):
        record = line.decided(frame)
        if record is None or groundtruth[frame] is None:
            continue
        values = record.get("marginals")
        if (not isinstance(values, list) or len(values) != len(timeline.TRACKERS)
                or not all(isinstance(v, (int, float)) for v in values)):
            continue
        marginals[frame] = [float(v) for v in values]
        on_object[frame] = [(t[frame] or 0.0) > ON_OBJECT for t in line.trackers]
    return marginals, on_object


def pairs_of(marginals, on_object, tracker=None):
    """(probability, on the object) of every counted frame, for one tracker (by
    position) or all of them."""
    picked = range(len(timeline.TRACKERS)) if tracker is None else [tracker]
    return [(p[k], y[k]) for p, y in zip(marginals, on_object) if p is not None for k in picked]


def brier(pairs):
    return sum((p - y) ** 2 for p, y in pairs) / len(pairs) if pairs else None


def roc_auc(pairs):
    positives = sum(1 for _, y in pairs if y)
    negatives = len(pairs) - positives
    if not positives or not negatives:
        return None
    # From the lowest probability up, each pair on the object beats the pairs
    # off it seen below its probability and ties half of those at it.
    ordered = sorted(pairs)
    wins, below, k = 0.0, 0, 0
    while k < len(ordered):
        end = k
        while end < len(ordered) and ordered[end][0] == ordered[k][0]:
            end += 1
        group_positives = sum(1 for _, y in ordered[k:end] if y)
        group_negatives = end - k - group_positives
        wins += group_positives * (below + 0.5 * group_negatives)
        below += group_negatives
        k = end
    return wins / (positives * negatives)


def reliability(pairs, bins=10):
    """[mean probability, share on the object, pairs] of each non-empty bin of
    equal width over [0, 1], the last bin holding 1."""
    groups = [[] for _ in range(bins)]
    for p, y in pairs:
        groups[min(bins - 1, max(0, int(p * bins)))].append((p, y))
    return [[sum(p for p, _ in g) / len(g), sum(1 for _, y in g if y) / len(g), len(g)]
            for g in groups if g]


def measures(pairs):
    return {"pairs": len(pairs), "on_object": sum(1 for _, y in pairs if y),
            "brier": brier(pairs), "auc": roc_auc(pairs), "reliability": reliability(pairs)}
