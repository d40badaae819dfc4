"""The work of an evaluation as independent jobs, one per (tracker, sequence).

A plan lists the trackers, the sequences and the jobs; each job writes its own
result file, so jobs can run in any order, on any machine that sees the same
folders, and the report merges whatever results exist.
"""

import json
import os
import re
import shlex

import calibration
import dataset
import longterm
import measures
import regions
import runner
import timeline

PLAN_FILE = "plan.json"
TRACE_EXTENSION = ".trace.jsonl"
_TRACKER_NAME = re.compile(r"^[A-Za-z0-9_.+-]+$")


def _from_here(argument):
    """An argument (or the value of an --option=value) that names a file of the
    current folder, as an absolute path."""
    option, sep, value = argument.partition("=")
    if sep and option.startswith("-") and value and os.path.isfile(value):
        return option + "=" + os.path.abspath(value)
    return os.path.abspath(argument) if os.path.isfile(argument) else argument


def parse_tracker(spec):
    """NAME=COMMAND, the command split as a shell would. Runs happen in scratch
    folders, so a relative program path is taken from the current folder, and
    so is every argument that names a file there (a settings file, say)."""
    name, sep, command = spec.partition("=")
    if not sep or not command.strip():
        raise ValueError(f"tracker '{spec}' is not NAME=COMMAND")
    if not _TRACKER_NAME.match(name):
        raise ValueError(f"tracker name '{name}' may hold only letters, digits and _.+-")
    argv = shlex.split(command)
    if os.sep in argv[0]:
        argv[0] = os.path.abspath(argv[0])
    argv[1:] = [_from_here(a) for a in argv[1:]]
    return {"name": name, "command": command, "argv": argv}


def make_plan(trackers, sequence_folders, out, time_limit, scratch=None):
    names = [t["name"] for t in trackers]
    if len(set(names)) != len(names):
        raise ValueError("every tracker needs its own name")
    out = os.path.abspath(out)
    return {
        "out": out,
        "scratch": os.path.abspath(scratch) if scratch else os.path.join(out, "runs"),
        "time_limit": time_limit,
        "trackers": trackers,
        "sequences": [os.path.abspath(s) for s in sequence_folders],
        "jobs": [{"tracker": t["name"], "sequence": s}
                 for s in map(os.path.abspath, sequence_folders) for t in trackers],
    }


def save_plan(plan):
    os.makedirs(plan["out"], exist_ok=True)
    with open(os.path.join(plan["out"], PLAN_FILE), "w") as f:
        json.dump(plan, f, indent=1)


def load_plan(out):
    with open(os.path.join(out, PLAN_FILE)) as f:
        return json.load(f)


def job_label(job):
    return f"{job['tracker']}/{os.path.basename(job['sequence'])}"


def result_path(plan, job, extension=".json"):
    return os.path.join(plan["out"], "results", job["tracker"],
                        os.path.basename(job["sequence"]) + extension)


def _region_line(region):
    if region is None:
        return ",".join(["nan"] * 8)
    return ",".join(f"{v:g}" for point in region for v in point)


class _Job:
    """One tracker on one sequence: the first frame alone (for its share of the
    time), the whole sequence once, then the restarts of the supervised pass."""

    def __init__(self, plan, job, progress):
        self.plan = plan
        self.job = job
        self.label = job_label(job)
        self.progress = progress
        self.argv = next(t["argv"] for t in plan["trackers"] if t["name"] == job["tracker"])
        self.seq = dataset.load_sequence(job["sequence"])
        self.scratch = os.path.join(plan["scratch"], job["tracker"], self.seq.name)
        self.notes = list(self.seq.notes)
        # Why no further run is worth making, once a run hung or could not start.
        self.given_up = None

    def overlaps(self, run, start):
        bounds = regions.image_bounds(*self.seq.size)
        truth = self.seq.groundtruth[start:]
        return [None if g is None else regions.overlap(r, g, bounds)
                for r, g in zip(run.regions, truth)]

    def run_from(self, start, frames=None, folder=None, stop_early=None, env=None):
        self.progress.step(self.label, f"frame {start + 1}")
        end = len(self.seq) if frames is None else start + frames
        run = runner.run_tracker(
            self.argv, os.path.join(self.scratch, folder or f"start-{start + 1:05d}"),
            self.seq.groundtruth_lines[start], self.seq.frames[start:end],
            self.plan["time_limit"], stop_early, env)
        problem = run.problem(end - start)
        if problem:
            what = "first frame alone" if folder else f"run from frame {start + 1}"
            self.notes.append(f"{what}: {problem}")
        if run.status == "timeout":
            self.given_up = "the tracker ran out of time"
        elif run.status == "not started":
            self.given_up = "the tracker could not be started"
        return run

    def restart(self, start):
        """A run of the supervised pass, ended as soon as it has failed."""
        if self.given_up:
            return None
        known = self.seq.groundtruth[start:]
        bounds = regions.image_bounds(*self.seq.size)

        def failed(written):
            return any(g is not None and regions.overlap(r, g, bounds) == 0
                       for r, g in zip(written[1:], known[1:]))

        return self.overlaps(self.run_from(start, stop_early=failed), start)

    def execute(self):
        result = {"tracker": self.job["tracker"], "sequence": self.seq.name,
                  "folder": self.seq.folder, "notes": self.notes}
        if self.seq.problem:
            result.update(status="skipped", problem=self.seq.problem)
            return result
        first = measures.next_known(self.seq.known(), 0)
        alone = self.run_from(first, frames=1, folder="first-frame")
        # A tracker that keeps a trace of its decisions writes it for the whole run.
        trace = result_path(self.plan, self.job, TRACE_EXTENSION)
        os.makedirs(os.path.dirname(trace), exist_ok=True)
        if os.path.exists(trace):
            os.remove(trace)
        whole = self.run_from(first, env={"TRACKER_TRACE": trace})
        whole_overlaps = self.overlaps(whole, first)
        records = timeline.read_trace(trace) if os.path.exists(trace) else []
        marginals, on_object = calibration.model_frames(records, self.seq.groundtruth,
                                                        self.seq.size, first)
        supervised = measures.supervised(self.seq.known(), self.restart, whole_overlaps)
        # Frame numbers as people read them, from 1 like the frame files.
        supervised["starts"] = [f + 1 for f in supervised["starts"]]
        supervised["failures"] = [f + 1 for f in supervised["failures"]]
        if not supervised["complete"]:
            self.notes.append(f"supervised pass not completed: {self.given_up}")
        timed = whole.status == "ok" and alone.status == "ok" and whole.seconds > 0
        frames = len(self.seq) - first
        result.update(
            status="done", frames=len(self.seq), size=list(self.seq.size), fps=self.seq.fps,
            without_reset=measures.without_reset(whole_overlaps),
            # Per frame from the first, None where a frame does not count.
            overlaps=[None] * (first + 1) + whole_overlaps[1:],
            supervised=supervised,
            # Per frame like the overlaps: whether the tracker reports the object
            # present and how sure it is, and for a fusion that traces its model the
            # marginals and whether each tracker is on the object.
            presence=longterm.presence(records, len(self.seq), first),
            model=({"marginals": marginals, "on_object": on_object}
                   if any(m is not None for m in marginals) else None),
            speed={
                "seconds": whole.seconds, "frames": frames,
                "ms_per_frame": 1000 * whole.seconds / frames,
                "first_frame_seconds": alone.seconds,
                "first_frame_share": alone.seconds / whole.seconds,
            } if timed else None)
        self.trajectory = [None] * first + whole.regions
        return result


def run_job(plan, index, progress):
    job = plan["jobs"][index]
    progress.started(job_label(job))
    work = _Job(plan, job, progress)
    result = work.execute()
    path = result_path(plan, job)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if result["status"] == "done":
        with open(result_path(plan, job, ".txt"), "w") as f:
            f.write("".join(_region_line(r) + "\n" for r in work.trajectory))
    with open(path, "w") as f:
        json.dump(result, f)
    progress.finished(job_label(job), result)
    return result


def load_results(plan):
    """Every job's result; a job without a result file is reported as not run."""
    results = []
    for job in plan["jobs"]:
        path = result_path(plan, job)
        try:
            with open(path) as f:
                result = json.load(f)
        except (OSError, ValueError):
            result = {"tracker": job["tracker"], "sequence": os.path.basename(job["sequence"]),
                      "folder": job["sequence"], "status": "missing",
                      "problem": "no result: the job has not run or did not finish", "notes": []}
        trajectory = result_path(plan, job, ".txt")
        result["trajectory"] = trajectory if os.path.exists(trajectory) else None
        trace = result_path(plan, job, TRACE_EXTENSION)
        result["trace"] = trace if os.path.exists(trace) and os.path.getsize(trace) else None
        results.append(result)
    return results
