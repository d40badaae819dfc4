"""Merges the results of every job into the report: Markdown, HTML, CSV, JSON,
plots and pictures."""

import csv
import json
import os

import calibration
import dataset
import measures
import page
import pictures
import plots
import summary
import timeline

# Notes shown per run in the report; a tracker failing the same way on every
# restart would otherwise fill the page.
_NOTES_SHOWN = 5
COLUMNS = ["average overlap", "success area", "lost frames", "accuracy", "failures",
           "F-score", "Brier", "AUC", "ms per frame", "fps", "first frame"]
# The long-term measures and the calibration of the model, in detail.
DETAIL_COLUMNS = ["precision", "recall", "F-score", "threshold", "Brier", "AUC"] + [
    f"AUC {name}" for name in timeline.TRACKERS]


def _fixed(value, digits=3):
    return "–" if value is None else f"{value:.{digits}f}"


def _percent(value):
    return "–" if value is None else f"{100 * value:.1f} %"


def _model(m, key, tracker=None):
    found = m["calibration"]
    if found and tracker:
        found = found["trackers"][tracker]
    return found[key] if found else None


def _cells(m):
    return [_fixed(m["average_overlap"]), _fixed(m["success_area"]), _percent(m["lost_share"]),
            _fixed(m["accuracy"]), "–" if m["failures"] is None else str(m["failures"]),
            _fixed(m["longterm"]["f_score"]), _fixed(_model(m, "brier")), _fixed(_model(m, "auc")),
            _fixed(m["ms_per_frame"], 1), _fixed(m["fps"], 1), _percent(m["first_frame_share"])]


def _detail_cells(m):
    lt = m["longterm"]
    return ([_fixed(lt["precision"]), _fixed(lt["recall"]), _fixed(lt["f_score"]),
             _fixed(lt["threshold"]), _fixed(_model(m, "brier")), _fixed(_model(m, "auc"))]
            + [_fixed(_model(m, "auc", name)) for name in timeline.TRACKERS])


def _csv_values(m):
    lt = m["longterm"]
    return [m["average_overlap"], m["success_area"], m["lost_share"], m["accuracy"],
            m["failures"], lt["f_score"], _model(m, "brier"), _model(m, "auc"),
            m["ms_per_frame"], m["fps"], m["first_frame_share"],
            lt["precision"], lt["recall"], lt["threshold"]] + [
                _model(m, "auc", name) for name in timeline.TRACKERS]


class _Report:
    def __init__(self, plan, results):
        self.plan = plan
        self.out = plan["out"]
        self.results = results
        self.names = [t["name"] for t in plan["trackers"]]
        self.sequences = [os.path.basename(s) for s in plan["sequences"]]
        self.colour = plots.colours(self.names)
        self.runs = {(r["tracker"], r["sequence"]): r for r in results}
        self.totals = {n: summary.pooled([r for r in results if r["tracker"] == n])
                       for n in self.names}
        self.measured = {key: summary.per_run(r) for key, r in self.runs.items()}
        self.evaluated = [s for s in self.sequences
                          if any(self.runs.get((n, s), {}).get("status") == "done" for n in self.names)]
        self.picture_notes = []
        # (tracker, sequence) -> the first frame where the output leaves the object
        # while a tracker inside the fusion stays on it, with the decision that did it.
        self.departures = {}

    def write_data(self):
        with open(os.path.join(self.out, "results.csv"), "w", newline="") as f:
            writer = csv.writer(f)
            writer.writerow(["tracker", "sequence", "status"]
                            + [c.replace(" ", "_") for c in COLUMNS + _CSV_MORE] + ["notes"])
            for r in self.results:
                m = self.measured[(r["tracker"], r["sequence"])]
                writer.writerow([r["tracker"], r["sequence"], r["status"]] + _csv_values(m)
                                + [" | ".join(_problems(r))])
            for n in self.names:
                writer.writerow([n, "all", "pooled"] + _csv_values(self.totals[n]) + [""])
        data = {"trackers": self.plan["trackers"], "sequences": self.plan["sequences"],
                "time_limit": self.plan["time_limit"],
                "success_thresholds": measures.SUCCESS_THRESHOLDS,
                "summary": self.totals, "runs": self.results}
        with open(os.path.join(self.out, "results.json"), "w") as f:
            json.dump(data, f, indent=1)

    def write_plots(self):
        folder = os.path.join(self.out, "plots")
        os.makedirs(folder, exist_ok=True)
        scored = [n for n in self.names if self.totals[n]["sequences"]]
        plots.success_plot({n: (self.totals[n]["success_curve"], self.totals[n]["success_area"])
                            for n in scored}, self.colour, os.path.join(folder, "success.png"))
        accuracy = {n: {s: self.measured.get((n, s), {}).get("accuracy") for s in self.evaluated}
                    for n in self.names}
        failures = {n: {s: self.measured.get((n, s), {}).get("failures") for s in self.evaluated}
                    for n in self.names}
        plots.sequence_bars(self.names, self.evaluated, accuracy, failures, self.colour,
                            os.path.join(folder, "sequences.png"))
        points = {n: (self.totals[n]["fps"], self.totals[n]["accuracy"], self.totals[n]["failures"])
                  for n in scored if self.totals[n]["fps"] and self.totals[n]["accuracy"] is not None}
        plots.speed_accuracy(points, self.colour, os.path.join(folder, "speed_accuracy.png"))
        plots.precision_recall({n: self.totals[n]["longterm"] for n in scored}, self.colour,
                               os.path.join(folder, "precision_recall.png"))
        modelled = {n: self.totals[n]["calibration"] for n in scored if self.totals[n]["calibration"]}
        if modelled:
            plots.reliability(modelled, self.colour, os.path.join(folder, "reliability.png"))
        for s in self.evaluated:
            series = {n: (self.runs[(n, s)]["overlaps"], self.runs[(n, s)]["supervised"]["failures"])
                      for n in self.names if self.runs.get((n, s), {}).get("status") == "done"}
            plots.overlap_over_time(s, series, self.colour, os.path.join(folder, f"overlap-{s}.png"))
        for (n, s), run in self.runs.items():
            # Only the fusion's trace holds its decisions; a peer's holds its presence alone.
            if run.get("status") == "done" and run.get("trace") and run.get("model"):
                self._timeline(n, s, run, folder)

    def _timeline(self, name, sequence, run, folder):
        seq = dataset.load_sequence(run["folder"])
        line = timeline.Timeline(timeline.read_trace(run["trace"]), seq.groundtruth, seq.size,
                                 run["supervised"]["starts"][0] - 1)
        timeline.plot(line, f"{sequence}, {name}", os.path.join(folder, _timeline_file(name, sequence)))
        frame = line.first_departure()
        self.departures[(name, sequence)] = (
            "the output never leaves the object while a tracker inside stays on it" if frame is None
            else f"frame {frame + 1} is the first where the output leaves the object while a "
                 f"tracker inside stays on it; {timeline.explain(line, frame)}")

    def write_pictures(self, visualiser, every):
        if visualiser is False:
            return
        if not visualiser:
            self.picture_notes.append("no videos or contact sheets: visualise-sequence was not found "
                                      "(build the target visualise-sequence or pass --visualiser)")
            return
        folder = os.path.join(self.out, "pictures")
        for s in self.evaluated:
            tracks = [(n, self.colour[n], self.runs[(n, s)]["trajectory"]) for n in self.names
                      if self.runs.get((n, s), {}).get("trajectory")]
            folder_of = next(r["folder"] for r in self.results if r["sequence"] == s)
            problem = pictures.draw_sequence(visualiser, folder_of, tracks,
                                             os.path.join(folder, f"{s}.mp4"),
                                             os.path.join(folder, f"{s}-sheet.png"), every)
            if problem:
                self.picture_notes.append(f"{s}: no pictures, {problem}")

    def summary_table(self):
        return (["tracker", "sequences"] + COLUMNS,
                [[n, str(self.totals[n]["sequences"])] + _cells(self.totals[n]) for n in self.names])

    def page(self):
        p = page.Page("Tracker evaluation")
        p.paragraph(f"{len(self.evaluated)} of {len(self.sequences)} sequences evaluated, "
                    f"{len(self.names)} trackers, time limit {self.plan['time_limit']:g} s per run.")
        p.table(["tracker", "command"], [[t["name"], t["command"]] for t in self.plan["trackers"]])
        p.heading("Summary over all sequences")
        p.table(*self.summary_table())
        p.image("plots/success.png", "Success plot over all sequences (area in brackets)")
        p.image("plots/speed_accuracy.png", "Speed against accuracy")
        p.image("plots/sequences.png", "Accuracy and failures per sequence")
        p.heading("Presence and the model's calibration")
        p.paragraph("Long-term measures at the confidence threshold of the best F-score, over "
                    "sequences averaged; Brier score and area under the ROC curve of the fusion "
                    "model's marginals as predictions that each tracker inside is on the object.")
        p.table(["tracker"] + DETAIL_COLUMNS,
                [[n] + _detail_cells(self.totals[n]) for n in self.names])
        p.image("plots/precision_recall.png", "Tracking precision against recall over the "
                "confidence thresholds, the best F-score marked and in brackets")
        if any(self.totals[n]["calibration"] for n in self.names):
            p.image("plots/reliability.png", "Reliability of the model's marginals over all sequences")
        problems = self._problem_list()
        if problems:
            p.heading("Problems")
            p.bullets(problems)
        p.heading("Sequences")
        for s in self.sequences:
            self._sequence_section(p, s)
        p.heading("How the figures are made", 2)
        p.bullets(_EXPLANATION)
        return p

    def _sequence_section(self, p, s):
        p.heading(s, 3)
        if s not in self.evaluated:
            p.paragraph("Not evaluated: " + "; ".join(sorted({
                self.runs[(n, s)].get("problem", "") for n in self.names if (n, s) in self.runs})))
            return
        rows = []
        for n in self.names:
            r = self.runs.get((n, s))
            if r and r["status"] == "done":
                rows.append([n] + _cells(self.measured[(n, s)]))
            else:
                rows.append([n] + ["–"] * len(COLUMNS))
        p.table(["tracker"] + COLUMNS, rows)
        p.image(f"plots/overlap-{s}.png", f"{s}: overlap per frame")
        for n in self.names:
            if (n, s) in self.departures:
                p.image(f"plots/{_timeline_file(n, s)}",
                        f"{s}, {n}: the fusion's decisions per frame; {self.departures[(n, s)]}")
        sheet = os.path.join("pictures", f"{s}-sheet.png")
        if os.path.exists(os.path.join(self.out, sheet)):
            p.links([("video", f"pictures/{s}.mp4"), ("contact sheet", sheet)])
            p.image(sheet, f"{s}: every n-th frame, ground truth in white")

    def _problem_list(self):
        """A sequence that cannot be evaluated is one item, not one per tracker."""
        items, skipped = [], {}
        for r in self.results:
            if r["status"] == "skipped":
                skipped.setdefault(r["sequence"], r["problem"])
            else:
                texts = _problems(r)
                if len(texts) > _NOTES_SHOWN:
                    texts = texts[:_NOTES_SHOWN] + [f"and {len(texts) - _NOTES_SHOWN} more notes "
                                                    "in results.json"]
                items += [f"{r['tracker']} on {r['sequence']}: {text}" for text in texts]
        return [f"{s}: not evaluated, {why}" for s, why in skipped.items()] + items + self.picture_notes


# The detail's columns that the summary's do not have, in the CSV.
_CSV_MORE = ["precision", "recall", "threshold"] + [f"AUC {name}" for name in timeline.TRACKERS]


def _timeline_file(name, sequence):
    return f"timeline-{sequence}-{name}.png"


def _problems(result):
    texts = list(result.get("notes", []))
    if result["status"] != "done":
        texts.insert(0, result.get("problem", result["status"]))
    return texts


_EXPLANATION = [
    "Overlap: intersection over union of the tracker's region and the ground truth, both as "
    "polygons cut to the image bounds. A missing or unreadable output line overlaps nothing.",
    "Start frames carry the given region and never count; frames whose ground truth holds no "
    "region are left out.",
    "Without re-initialisation: one run over the whole sequence. Average overlap over its frames; "
    "the success curve is the share of frames whose overlap exceeds each threshold from 0 to 1 "
    "in steps of 0.01, its area the mean over those thresholds; lost frames have overlap 0.",
    f"Supervised pass: a frame with overlap 0 is a failure, and the tracker restarts from the "
    f"ground truth {measures.RESTART_GAP} frames later. Accuracy is the mean overlap leaving out "
    f"the {measures.BURN_IN} frames after each start and the frames from a failure to its "
    "restart; failures are counted over the sequence.",
    "Speed: wall time of the whole process over the whole sequence, per frame; the first-frame "
    "share is the wall time of a run on the first frame alone (start-up, loading, "
    "initialisation) over that of the whole run. Runs in parallel share the machine.",
    "Over all sequences every counted frame weighs the same; failures are summed.",
    "Long-term measures, from the run without re-initialisation: a frame is reported present at "
    "a threshold when the tracker says the object is present with at least that confidence (a "
    "tracker that does not say counts as present with confidence 1 on every frame). Precision is "
    "the mean overlap over the frames reported present, 0 where the object is not visible (its "
    "ground truth holds no region); recall is the mean overlap over the frames where the object "
    "is visible, 0 where it is not reported present; the F-score is their harmonic mean at the "
    "threshold where it is largest. Over all sequences, precision and recall are the means of "
    "the sequences' at each threshold.",
    f"Calibration, for a fusion that traces its model: per frame with a known ground truth and "
    f"per tracker inside, the model's marginal probability that the tracker is correct against "
    f"whether its own region overlaps the ground truth by more than {calibration.ON_OBJECT}. "
    "Brier score: the mean squared difference (0 is perfect, a constant 0.5 scores 0.25). AUC: "
    "the area under the ROC curve, the chance that a tracker on the object has a higher "
    "probability than one off it, ties counting one half; undefined (–) where all are of one "
    "class. On detection frames the marginals are those before the detection anchors the model. "
    "Over all sequences every pair weighs the same.",
    "Timelines, for a tracker that writes a trace of its decisions (TRACKER_TRACE): the overlap "
    "of each tracker inside the fusion, of the detection and of the output; the model's marginal "
    "probabilities; which trackers the most probable state holds correct and which made the "
    f"output. The output is off the object below an overlap of {timeline.OFF_OBJECT}, a tracker "
    f"on it above {timeline.ON_OBJECT}.",
]


def write_report(plan, results, visualiser, sheet_every=None):
    """Writes everything under the plan's output folder; returns the summary table as Markdown.

    `visualiser` is the picture program, None when it was not found, False for no pictures."""
    r = _Report(plan, results)
    r.write_data()
    r.write_plots()
    r.write_pictures(visualiser, sheet_every)
    p = r.page()
    with open(os.path.join(r.out, "report.md"), "w") as f:
        f.write(p.markdown())
    with open(os.path.join(r.out, "report.html"), "w") as f:
        f.write(p.html())
    return page.markdown_table(*r.summary_table()) + "\n"
