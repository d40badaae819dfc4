"""The model's table as text: per group of sequences the short-term measures, the
long-term F-score and the calibration of the model, and the targets of the
fusion checked. Rows are trackers, columns sequences; values in [0, 1] drop
their leading 0 so that many fit on a line."""

import summary

# The targets: per shared sequence no worse than its best component by more
# than this, the shared mean at least MEAN, at most FAILURES supervised
# failures over the shared sequences, the marginals' AUC at least AUC over
# every sequence, and a long-term F-score above the reference peer's on the
# cases where the object leaves.
COMPONENT_MARGIN = 0.02
MEAN = 0.60
FAILURES = 4
AUC = 0.85


def fraction(value):
    if value is None:
        return "–"
    return "1.00" if value >= 0.9995 else f"{value:.3f}".lstrip("0") or ".000"


class Results:
    """The results of a table, measured per tracker over any set of sequences."""

    def __init__(self, results):
        self.runs = {(r["tracker"], r["sequence"]): r for r in results if r["status"] == "done"}
        self._measured = {}

    def measured(self, tracker, sequences):
        """The pooled measures of the tracker over the sequences it was run on, or
        None where it has none of them."""
        key = (tracker, tuple(sequences))
        if key not in self._measured:
            done = [self.runs[(tracker, s)] for s in sequences if (tracker, s) in self.runs]
            self._measured[key] = summary.pooled(done) if done else None
        return self._measured[key]

    def has_model(self, tracker):
        return any(r.get("model") for (t, _), r in self.runs.items() if t == tracker)


def _short_term(m):
    if m is None:
        return "–"
    lost = "–" if m["lost_share"] is None else f"{100 * m['lost_share']:.0f}%"
    return f"{fraction(m['average_overlap'])} {lost:>4} {m['failures']:>2}"


def _presence_and_model(m):
    if m is None:
        return "–"
    cells = [fraction(m["longterm"]["f_score"])]
    if m["calibration"]:
        cells += [fraction(m["calibration"]["brier"]), fraction(m["calibration"]["auc"])]
    return " ".join(cells)


def block(title, names, columns, cell):
    """Lines of a block: `columns` are (heading, value) pairs, `cell(name, value)`
    the text of a row's column."""
    rows = [[name] + [cell(name, value) for _, value in columns] for name in names]
    headings = ["tracker"] + [heading for heading, _ in columns]
    widths = [max(len(r[k]) for r in rows + [headings]) for k in range(len(headings))]

    def line(row):
        return "  ".join([row[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(row[1:], widths[1:])])

    return [f"== {title}", line(headings)] + [line(r) for r in rows]


def group_blocks(results, names, title, sequences, mean_of_means=False):
    """The blocks of one group of sequences, with the group pooled in the last
    columns (and the mean of the sequences' mean overlaps, if asked)."""
    columns = [(s, [s]) for s in sequences] + [("pooled", list(sequences))]
    short = block(f"{title}: mean overlap, lost frames, supervised failures", names, columns,
                  lambda n, seqs: _short_term(results.measured(n, seqs)))
    if mean_of_means:
        short[1] += "  mean of means"
        for k, name in enumerate(names):
            means = [results.measured(name, [s]) for s in sequences]
            value = (sum(m["average_overlap"] for m in means) / len(means)
                     if all(m and m["average_overlap"] is not None for m in means) else None)
            short[2 + k] += "  " + fraction(value).rjust(len("mean of means"))
    presence = block(f"{title}: long-term F-score; for a traced model also the Brier score and AUC "
                     "of its marginals", names, columns,
                     lambda n, seqs: _presence_and_model(results.measured(n, seqs)))
    return short + presence


def _value(results, name, sequences, *path):
    """A measure of the tracker over the sequences, found by its path of keys;
    None where there is none."""
    value = results.measured(name, sequences)
    for key in path:
        value = value[key] if value else None
    return value


def target_block(results, candidates, components, shared, leaving, every, reference):
    """The targets checked for each candidate, under a row of the bounds."""
    # Column heading -> (the bound as text, the candidate's value, whether it meets the bound).
    targets = {}
    for s in shared:
        best = max(((v, c) for c in components
                    if (v := _value(results, c, [s], "average_overlap")) is not None), default=None)
        if best:
            bound = best[0] - COMPONENT_MARGIN
            targets[s] = (f"{fraction(bound)} {best[1]}",
                          lambda n, s=s: _value(results, n, [s], "average_overlap"),
                          lambda v, bound=bound: v >= bound)
        else:
            targets[s] = ("–", lambda n: None, None)
    ref_f = _value(results, reference, leaving, "longterm", "f_score")
    targets["mean"] = (f"{fraction(MEAN)} ({reference} "
                       f"{fraction(_value(results, reference, shared, 'average_overlap'))})",
                       lambda n: _value(results, n, shared, "average_overlap"), lambda v: v >= MEAN)
    ref_failures = _value(results, reference, shared, "failures")
    targets["failures"] = (f"{FAILURES} ({reference} {'–' if ref_failures is None else ref_failures})",
                           lambda n: _value(results, n, shared, "failures"),
                           lambda v: v <= FAILURES)
    targets["AUC"] = (fraction(AUC), lambda n: _value(results, n, every, "calibration", "auc"),
                      lambda v: v >= AUC)
    targets["F, leaving"] = (f"> {fraction(ref_f)} {reference}",
                             lambda n: _value(results, n, leaving, "longterm", "f_score"),
                             lambda v: ref_f is not None and v > ref_f)

    def cell(name, heading):
        bound, value_of, meets = targets[heading]
        if name == "bound":
            return bound
        value = value_of(name)
        if value is None or meets is None:
            return "–"
        return ("ok " if meets(value) else "NO ") + (str(value) if heading == "failures" else fraction(value))

    return block("targets: each shared sequence no worse than its best component - "
                 f"{COMPONENT_MARGIN:g}; shared mean; failures over the shared; AUC over every "
                 f"sequence; F-score over the cases that leave, against {reference}",
                 ["bound"] + candidates, [(h, h) for h in targets], cell)


def seed_block(results, runs, shared, leaving, every, real):
    """The mean and the spread (standard deviation) over `runs`, one tracker's
    runs with different seeds, of its overlap on each shared sequence, the
    shared sequences' pooled overlap and failures, the AUC over every
    sequence, the F-score of the cases that leave and the real cases' pooled
    overlap: what one run's draws do not decide."""
    columns = [(s, ([s], ("average_overlap",))) for s in shared]
    columns += [("shared", (shared, ("average_overlap",))), ("failures", (shared, ("failures",))),
                ("AUC", (every, ("calibration", "auc"))),
                ("F, leaving", (leaving, ("longterm", "f_score"))),
                ("real", (real, ("average_overlap",)))]

    def cell(row, column):
        sequences, path = column
        values = [_value(results, run, sequences, *path) for run in runs]
        if any(v is None for v in values) or not values:
            return "–"
        mean = sum(values) / len(values)
        value = mean if row == "mean" else (sum((v - mean) ** 2 for v in values) / len(values)) ** 0.5
        return f"{value:.2f}" if path == ("failures",) else fraction(value)

    return block(f"{runs[0]} over {len(runs)} seeds: mean overlap per shared sequence and pooled, "
                 "failures, AUC, F-score of the cases that leave, real cases' pooled overlap",
                 ["mean", "spread"], columns, cell)


def reliability_block(results, names, sequences):
    """Per tracker with a model, the share of its trackers on the object in each
    bin of the marginal probability over the sequences, and the pairs in it."""
    modelled = [n for n in names if results.has_model(n)]
    bins = {}
    for name in modelled:
        m = results.measured(name, sequences)
        bins[name] = {min(9, int(p * 10)): (share, count)
                      for p, share, count in (m["calibration"]["reliability"] if m["calibration"] else [])}
    columns = [(f"{k / 10:.1f}-{(k + 1) / 10:.1f}", k) for k in range(10)]

    def cell(name, k):
        share, count = bins[name].get(k, (None, 0))
        return "–" if share is None else f"{fraction(share)} {count}"

    return block("the model's marginals over every sequence: share on the object, and pairs, "
                 "per bin of probability", modelled, columns, cell)
