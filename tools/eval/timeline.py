"""The fusion's decisions over one run, from the trace that the tracker writes
when TRACKER_TRACE names a file (one JSON object per frame it sees): its regions
measured against the ground truth, the timeline picture, and the first frame
where the output leaves the object while a component stays on it."""

import json
import math

import regions

TRACKERS = ("FoT", "KCF", "ASMS")
TRACKER_COLOURS = ("#2ca02c", "#1f77b4", "#d62728")
# On the object: the overlap that counts as having found it again; off it: as
# good as nothing.
ON_OBJECT = 0.3
OFF_OBJECT = 0.1
SOURCES = ("detection", "state", "agreement", "marginal", "previous")
SOURCE_COLOURS = {"detection": "#ff7f0e", "state": "#555555", "agreement": "#9467bd",
                  "marginal": "#e377c2", "previous": "#bcbd22"}


def read_trace(path):
    """The trace's records in order; a line that does not read (a run stopped while
    writing it) ends the trace."""
    records = []
    with open(path, errors="replace") as f:
        for line in f:
            try:
                record = json.loads(line)
            except ValueError:
                break
            if not isinstance(record, dict) or "frame" not in record:
                break
            records.append(record)
    return records


def _corners(numbers):
    if not numbers or len(numbers) != 8 or any(v is None for v in numbers):
        return None
    return list(zip(numbers[0::2], numbers[1::2]))


class Timeline:
    """Per frame of the run (the k-th record is frame first + k, 0-based), the
    overlap with the ground truth of the output, the detection and every
    tracker inside the fusion, and the fusion's decisions. Values are None where
    a frame has no record or no known ground truth."""

    def __init__(self, records, groundtruth, size, first=0):
        bounds = regions.image_bounds(*size)
        n = len(groundtruth)
        self.frames = n
        self.records = [None] * n
        for k, record in enumerate(records):
            if first + k < n:
                self.records[first + k] = record

        def overlap(corners, frame):
            truth = groundtruth[frame]
            return None if truth is None else regions.overlap(corners, truth, bounds)

        self.output = [None] * n
        self.detection = [None] * n
        self.trackers = [[None] * n for _ in TRACKERS]
        for frame, record in enumerate(self.records):
            if record is None:
                continue
            self.output[frame] = overlap(_corners(record.get("output")), frame)
            if record.get("kind") not in ("detection", "tracking"):
                continue
            if record.get("detection"):
                self.detection[frame] = overlap(_corners(record["detection"]), frame)
            for k, corners in enumerate(record.get("trackers") or []):
                if k < len(TRACKERS):
                    self.trackers[k][frame] = overlap(_corners(corners), frame)

    def decided(self, frame):
        """The record of a frame the fusion decided on (not a start or unusable one)."""
        record = self.records[frame]
        return record if record and record.get("kind") in ("detection", "tracking") else None

    def first_departure(self):
        """The first frame whose output is off the object while some tracker inside
        the fusion is on it, or None."""
        for frame in range(self.frames):
            out = self.output[frame]
            if self.decided(frame) is None or out is None or out >= OFF_OBJECT:
                continue
            if any((t[frame] or 0) > ON_OBJECT for t in self.trackers):
                return frame
        return None

    def last_anchor(self, frame):
        """The latest detection frame before `frame`, or None."""
        for earlier in range(frame - 1, -1, -1):
            record = self.decided(earlier)
            if record and record["kind"] == "detection":
                return earlier
        return None


def _pattern(flags):
    return "".join(str(int(f)) for f in flags)


def _state_of(flags):
    """State index of a correctness pattern: the all-correct state is 0."""
    return 7 - int(_pattern(flags), 2)


def explain(timeline, frame):
    """The decision that put the output of `frame` off the object, in one line:
    the use of a detection, the model's observation or transition, or the
    selection among trackers when the model holds none correct."""
    record = timeline.decided(frame)
    on = [(t[frame] or 0) > ON_OBJECT for t in timeline.trackers]
    names = "+".join(n for n, good in zip(TRACKERS, on) if good)
    if record["kind"] == "detection":
        return (f"detection use: a detection with overlap {timeline.detection[frame]:.2f} was used "
                f"while {names} stayed on the object")
    det = timeline.detection[frame]
    if record.get("detection_use") == "skipped" and det is not None and det > ON_OBJECT:
        return f"detection use: a detection on the object (overlap {det:.2f}) was skipped"
    chosen = record["state"]
    right = _state_of(on)
    likelihoods = record.get("likelihoods") or []
    posterior = record.get("posterior") or []
    if len(likelihoods) != 8 or len(posterior) != 8:
        return "no likelihoods in the trace"
    held = _pattern(chosen)
    took = "+".join(n for n, used in zip(TRACKERS, record.get("output_trackers") or []) if used)
    if any(c and not good for c, good in zip(chosen, on)) or not any(chosen):
        l_right, l_chosen = likelihoods[right], likelihoods[_state_of(chosen)]
        context = ""
        if not any(chosen):
            context = f"; holding no tracker correct, the {record.get('output_from')} rule took {took}"
        anchor = timeline.last_anchor(frame)
        if anchor is not None:
            context += (f"; the last detection, at frame {anchor + 1}, anchored "
                        f"{_pattern(timeline.records[anchor].get('verified', []))}")
        if l_right is None:
            return (f"observation: the trackers' agreement excludes {_pattern(on)}, "
                    f"the state of {names}; the model holds {held}{context}")
        if l_right <= l_chosen:
            return (f"observation: the likelihood of {_pattern(on)} ({l_right:.3g}) is not above "
                    f"that of {held} ({l_chosen:.3g}){context}")
        return (f"transition: the observations favour {_pattern(on)} ({l_right:.3g} against "
                f"{l_chosen:.3g}) but its forward share is {posterior[right]:.3g} against "
                f"{posterior[_state_of(chosen)]:.3g} for {held}{context}")
    return f"selection: the model holds {held}, the {record.get('output_from')} rule took {took}"


SLOTS = ("template", "colour", "own")
# At or below this an observation is the point mass at 0, not the beta density's.
ZERO_LEVEL = 1e-4


def _log_beta(x, a, b):
    x = min(max(x, 1e-6), 1 - 1e-6)
    return ((a - 1) * math.log(x) + (b - 1) * math.log(1 - x)
            - (math.lgamma(a) + math.lgamma(b) - math.lgamma(a + b)))


def slot_evidence(timeline):
    """How the model's observations weigh each tracker on tracking frames, by
    whether it is on the object (overlap above ON_OBJECT) and whether the
    model holds it correct (marginal above 0.5): per (tracker, on, held), the
    frames, and per slot the mean observation and the mean log ratio of its
    correct and wrong densities at it (those of the last re-estimation before
    the frame; observations at 0, the densities' point mass, left out)."""
    groups = {}
    beta = None
    for frame, record in enumerate(timeline.records):
        if record is None:
            continue
        if record.get("beta"):
            beta = record["beta"]
        if record.get("kind") != "tracking" or beta is None or len(beta) < 2 * 3 * len(SLOTS):
            continue
        observations, marginals = record.get("observations"), record.get("marginals")
        if not observations or not marginals:
            continue
        for k, name in enumerate(TRACKERS):
            overlap = timeline.trackers[k][frame]
            if overlap is None:
                continue
            group = groups.setdefault((name, overlap > ON_OBJECT, marginals[k] > 0.5),
                                      [0, [[] for _ in SLOTS], [[] for _ in SLOTS]])
            group[0] += 1
            for j in range(len(SLOTS)):
                slot = len(SLOTS) * k + j
                x = observations[slot]
                if x <= ZERO_LEVEL:
                    continue
                group[1][j].append(x)
                group[2][j].append(_log_beta(x, *beta[slot]) - _log_beta(x, *beta[len(beta) // 2 + slot]))
    mean = lambda values: sum(values) / len(values) if values else None  # noqa: E731
    return {key: (n, [mean(v) for v in values], [mean(v) for v in ratios])
            for key, (n, values, ratios) in groups.items()}


def _runs(values):
    """(start, length, value) of the runs of equal values."""
    runs, start = [], 0
    for k in range(1, len(values) + 1):
        if k == len(values) or values[k] != values[start]:
            runs.append((start, k - start, values[start]))
            start = k
    return runs


def plot(timeline, title, path):
    """The picture: overlaps, the model's marginal probabilities, and per frame
    the detection, the trackers held correct and those the output came from."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.patches import Patch

    frames = list(range(1, timeline.frames + 1))
    figure, (top, middle, bottom) = plt.subplots(
        3, 1, figsize=(10, 7.2), sharex=True, gridspec_kw={"height_ratios": [3, 1.6, 1.8]})

    def series(axes, values, **style):
        xs = [f for f, v in zip(frames, values) if v is not None]
        axes.plot(xs, [v for v in values if v is not None], **style)

    # The output under the trackers, which it often equals.
    series(top, timeline.output, color="black", linewidth=2.2, label="output")
    for k, name in enumerate(TRACKERS):
        series(top, timeline.trackers[k], color=TRACKER_COLOURS[k], linewidth=1, label=name)
    for use, marker, colour, label in (("used", "o", SOURCE_COLOURS["detection"], "detection used"),
                                       ("skipped", "x", "#7f7f7f", "detection skipped")):
        picked = [(f, timeline.detection[f - 1]) for f in frames
                  if timeline.decided(f - 1) and timeline.decided(f - 1).get("detection_use") == use
                  and timeline.detection[f - 1] is not None]
        top.scatter([f for f, _ in picked], [v for _, v in picked], marker=marker, s=18,
                    color=colour, zorder=3, label=label)
    top.set_ylim(0, 1.02)
    top.set_ylabel("overlap with\nground truth")
    top.legend(fontsize="x-small", ncol=6, loc="upper center", bbox_to_anchor=(0.5, 1.18))

    for k, name in enumerate(TRACKERS):
        marginal = [None if r is None else (r.get("marginals") or [None] * 3)[k]
                    for r in map(timeline.decided, range(timeline.frames))]
        series(middle, marginal, color=TRACKER_COLOURS[k], linewidth=1)
    middle.set_ylim(-0.02, 1.02)
    middle.set_ylabel("marginal\nprobability")

    # Rows from the top: where the output came from, then per tracker whether the
    # most probable state holds it correct (light) and whether it made the output.
    rows = len(TRACKERS) + 1
    sources = [None if r is None else r.get("output_from") for r in map(timeline.decided,
                                                                         range(timeline.frames))]
    for start, length, source in _runs(sources):
        if source in SOURCE_COLOURS:
            bottom.broken_barh([(start + 0.5, length)], (rows - 1 + 0.1, 0.8),
                               color=SOURCE_COLOURS[source])
    for k in range(len(TRACKERS)):
        y = rows - 2 - k
        held, used = [], []
        for r in map(timeline.decided, range(timeline.frames)):
            held.append(bool(r and r["state"][k]))
            made = r and (r["kind"] == "tracking" and (r.get("output_trackers") or [0] * 3)[k])
            used.append(bool(made))
        for start, length, value in _runs(held):
            if value:
                bottom.broken_barh([(start + 0.5, length)], (y + 0.1, 0.8), color="#dddddd")
        for start, length, value in _runs(used):
            if value:
                bottom.broken_barh([(start + 0.5, length)], (y + 0.3, 0.4), color=TRACKER_COLOURS[k])
    bottom.set_ylim(0, rows)
    bottom.set_yticks([r + 0.5 for r in range(rows)])
    bottom.set_yticklabels(list(reversed(TRACKERS)) + ["output from"], fontsize="small")
    bottom.set_xlabel("frame (trackers: grey where the most probable state holds them correct, "
                      "coloured where they make the output)", fontsize="small")
    bottom.legend(handles=[Patch(color=SOURCE_COLOURS[s], label=s) for s in SOURCES],
                  fontsize="x-small", ncol=len(SOURCES), loc="upper center",
                  bbox_to_anchor=(0.5, -0.32))
    bottom.set_xlim(0.5, timeline.frames + 0.5)

    departure = timeline.first_departure()
    for axes in (top, middle, bottom):
        axes.grid(alpha=0.3, axis="x")
        if departure is not None:
            axes.axvline(departure + 1, color="black", linestyle="--", linewidth=0.8)
    figure.suptitle(title if departure is None else
                    f"{title} (dashed: frame {departure + 1}, the first where the output leaves "
                    "the object while a tracker stays on it)", fontsize="medium")
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)
