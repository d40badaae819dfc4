"""The report's PNG plots."""

import math

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)
from matplotlib.ticker import FixedLocator, FuncFormatter, MaxNLocator, NullLocator  # noqa: E402

import measures  # noqa: E402

# Distinct colours for up to twelve trackers, the same in every plot and picture.
PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
           "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#ffe119", "#000075"]
_DPI = 110


def colours(names):
    return {name: PALETTE[k % len(PALETTE)] for k, name in enumerate(names)}


def _save(figure, path, room_below=0.0):
    figure.tight_layout(rect=(0, room_below, 1, 1))
    figure.savefig(path, dpi=_DPI)
    plt.close(figure)


def _unit_square(axes, xlabel, ylabel, title):
    """Both axes from 0 to 1 (a little room above), labelled, with a grid."""
    axes.set_xlim(0, 1)
    axes.set_ylim(0, 1.02)
    axes.set_xlabel(xlabel)
    axes.set_ylabel(ylabel)
    axes.set_title(title)
    axes.grid(alpha=0.3)


def success_plot(curves, colour, path):
    """`curves`: tracker -> (success curve, its area); the legend ranks by area."""
    figure, axes = plt.subplots(figsize=(7, 5))
    for name, (curve, area) in sorted(curves.items(), key=lambda item: -item[1][1]):
        axes.plot(measures.SUCCESS_THRESHOLDS, curve, color=colour[name], linewidth=2,
                  label=f"{name} [{area:.3f}]")
    _unit_square(axes, "overlap threshold", "share of frames with a larger overlap",
                 "Success plot, one pass without re-initialisation")
    axes.legend(fontsize="small", loc="upper right")
    _save(figure, path)


def sequence_bars(names, sequences, accuracy, failures, colour, path):
    """Grouped bars per sequence: accuracy above, failures below.
    `accuracy[name][sequence]` and `failures[name][sequence]` may be None."""
    figure, (top, bottom) = plt.subplots(2, 1, figsize=(max(7, 1.6 * len(sequences) + 3), 7),
                                         sharex=True)
    width = 0.8 / max(1, len(names))
    for k, name in enumerate(names):
        xs = [i + (k - (len(names) - 1) / 2) * width for i in range(len(sequences))]
        top.bar(xs, [accuracy[name].get(s) or 0 for s in sequences], width,
                color=colour[name], label=name)
        bottom.bar(xs, [failures[name].get(s) or 0 for s in sequences], width, color=colour[name])
    top.set_ylabel("accuracy")
    top.set_ylim(0, 1)
    top.set_title("Supervised pass per sequence")
    # Counts start at 0 and step by whole failures, also when nobody fails.
    most = max([failures[n].get(s) or 0 for n in names for s in sequences] + [0])
    bottom.set_ylim(0, max(1, most) * 1.05)
    bottom.yaxis.set_major_locator(MaxNLocator(integer=True))
    bottom.set_ylabel("failures")
    bottom.set_xticks(range(len(sequences)))
    bottom.set_xticklabels(sequences)
    for axes in (top, bottom):
        axes.grid(axis="y", alpha=0.3)
    # Below the plots, where it hides no bar.
    columns = min(6, max(1, len(names)))
    handles, labels = top.get_legend_handles_labels()
    figure.legend(handles, labels, fontsize="small", ncol=columns, loc="lower center")
    _save(figure, path, room_below=0.035 * (1 + (len(names) - 1) // columns) + 0.01)


def speed_accuracy(points, colour, path):
    """`points`: tracker -> (frames per second, accuracy, failures)."""
    figure, axes = plt.subplots(figsize=(7, 5))
    # Names in a legend rather than beside the points, which often crowd together.
    for name, (fps, accuracy, failures) in points.items():
        axes.scatter([fps], [accuracy], s=60, color=colour[name], zorder=3,
                     label=f"{name} ({failures} failures)")
    axes.set_xscale("log")
    if points:
        low, high = log_limits([fps for fps, _, _ in points.values()])
        axes.set_xlim(low, high)
        axes.xaxis.set_major_locator(FixedLocator(log_ticks(low, high)))
        axes.xaxis.set_minor_locator(NullLocator())
        axes.xaxis.set_major_formatter(FuncFormatter(lambda value, _: f"{value:g}"))
    axes.set_xlabel("frames per second, whole process (log scale)")
    axes.set_ylabel("accuracy, supervised pass")
    axes.set_ylim(0, 1)
    axes.set_title("Speed against accuracy")
    axes.grid(alpha=0.3, which="both")
    if points:
        axes.legend(fontsize="small", loc="lower left", ncol=2)
    _save(figure, path)


def log_limits(values):
    """Limits of a log axis a little wider than the values, by a factor of 1.5."""
    return min(values) / 1.5, max(values) * 1.5


def log_ticks(low, high):
    """Round values between the limits for a log axis: 1, 2 and 5 times the powers
    of ten, or every digit when that gives fewer than three."""
    for steps in ((1, 2, 5), tuple(range(1, 10))):
        ticks = [m * 10.0 ** e for e in range(math.floor(math.log10(low)), math.ceil(math.log10(high)) + 1)
                 for m in steps if low <= m * 10.0 ** e <= high]
        if len(ticks) >= 3:
            return ticks
    return ticks


def overlap_over_time(sequence, series, colour, path):
    """`series`: tracker -> (overlap per frame without reset from the first frame,
    None where it does not count, and the frame numbers of the failures of the
    supervised pass, from 1)."""
    figure, axes = plt.subplots(figsize=(9, 3.5))
    for name, (overlaps, failures) in series.items():
        frames = [k + 1 for k, o in enumerate(overlaps) if o is not None]
        axes.plot(frames, [o for o in overlaps if o is not None], color=colour[name],
                  linewidth=1.2, label=name)
        axes.plot(failures, [1.03] * len(failures), "v", color=colour[name],
                  markersize=5, clip_on=False)
    axes.set_ylim(0, 1.06)
    axes.set_xlabel("frame")
    axes.set_ylabel("overlap")
    axes.set_title(f"{sequence}: overlap without re-initialisation "
                   "(triangles: failures of the supervised pass)", fontsize="medium")
    axes.grid(alpha=0.3)
    axes.legend(fontsize="x-small", ncol=2, loc="lower left")
    _save(figure, path)


def precision_recall(measured, colour, path):
    """`measured`: tracker -> its long-term measures, with the curve of (threshold,
    precision, recall, F) points; the best F is marked and in the legend."""
    figure, axes = plt.subplots(figsize=(7, 5))
    # Lines of equal F-score behind the curves.
    recall = [k / 200 for k in range(1, 201)]
    for f in (0.2, 0.4, 0.6, 0.8):
        shown = [(r, f * r / (2 * r - f)) for r in recall if 2 * r > f and f * r / (2 * r - f) <= 1]
        axes.plot([r for r, _ in shown], [p for _, p in shown], color="#cccccc", linewidth=0.8)
        axes.text(1.0, f / (2 - f), f"F={f:g}", fontsize="x-small", color="#999999", va="bottom",
                  ha="right")
    drawn = False
    for name, m in sorted(measured.items(), key=lambda item: -(item[1]["f_score"] or 0)):
        points = [(r, p) for _, p, r, _ in m["curve"] if p is not None and r is not None]
        if not points:
            continue
        drawn = True
        axes.plot([r for r, _ in points], [p for _, p in points], color=colour[name], linewidth=1.6,
                  marker="." if len(points) < 3 else None,
                  label=f"{name} [{m['f_score']:.3f}]")
        axes.plot([m["recall"]], [m["precision"]], "o", color=colour[name], markersize=6)
    _unit_square(axes, "tracking recall", "tracking precision",
                 "Precision and recall over the confidence thresholds")
    if drawn:
        axes.legend(fontsize="small", loc="lower left")
    _save(figure, path)


def reliability(measured, colour, path):
    """`measured`: tracker -> the calibration of its model's marginals, with the
    reliability curve of (mean probability, share on the object, pairs) bins."""
    figure, axes = plt.subplots(figsize=(7, 5))
    axes.plot([0, 1], [0, 1], color="#cccccc", linewidth=1, label="calibrated")
    for name, m in measured.items():
        bins = m["reliability"]
        axes.plot([b[0] for b in bins], [b[1] for b in bins], color=colour[name], linewidth=1.6,
                  marker="o", label=f"{name} (Brier {m['brier']:.3f}, AUC "
                                    f"{'–' if m['auc'] is None else format(m['auc'], '.3f')})")
        for p, share, count in bins:
            axes.annotate(str(count), (p, share), fontsize="xx-small", color=colour[name],
                          textcoords="offset points", xytext=(3, -9))
    _unit_square(axes, "the model's marginal probability that a tracker is correct (bins of 0.1)",
                 "share of those trackers on the object",
                 "Reliability of the marginals (pairs per bin beside each point)")
    axes.legend(fontsize="small", loc="upper left")
    _save(figure, path)
