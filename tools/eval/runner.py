"""Runs one tracker command under the file exchange in a scratch folder."""

import os
import signal
import subprocess
import time

import regions

# How often a running tracker's output is looked at when the run may stop early.
_POLL_SECONDS = 0.1
_STDERR_TAIL_LINES = 3


class Run:
    """What one run of a tracker gave: its regions (None for a line it did not
    write or wrote badly) and how it ended."""

    def __init__(self):
        self.status = "ok"        # ok, stopped, crashed, timeout, not started
        self.detail = ""
        self.seconds = 0.0
        self.regions = []
        self.lines_written = 0
        self.malformed = 0
        self.stderr_tail = []

    def problem(self, expected_lines):
        """One line for the report when the run went wrong, else None."""
        parts = []
        if self.status in ("crashed", "timeout", "not started"):
            parts.append(self.detail)
        if self.status != "stopped" and self.lines_written < expected_lines:
            parts.append(f"wrote {self.lines_written} of {expected_lines} lines")
        if self.malformed:
            parts.append(f"{self.malformed} lines hold no region")
        if not parts:
            return None
        if self.stderr_tail and self.status in ("crashed", "not started"):
            parts.append("stderr: " + " / ".join(self.stderr_tail))
        return "; ".join(parts)


def _written_lines(path, finished):
    """Lines of the output file; a last line without its newline counts only once
    the tracker has ended, as it may still be writing it."""
    try:
        with open(path, errors="replace") as f:
            lines = f.read().split("\n")
    except OSError:
        return []
    last = lines.pop()
    if finished and last:
        lines.append(last)
    return lines


def _stop(process):
    """Ends the tracker and whatever it started: it runs in its own process group."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def run_tracker(argv, scratch, region_line, frame_paths, time_limit, stop_early=None, env=None):
    """Runs `argv` in `scratch` on the frames from the region given as the first line.

    `stop_early(regions)` may end the run as soon as it returns true for the
    complete lines written so far (the remaining lines are then not needed).
    `env` adds variables to the tracker's environment; a trace is written only
    where `env` asks for one, never where the caller's environment happens to.
    """
    environment = {k: v for k, v in os.environ.items() if k != "TRACKER_TRACE"}
    environment.update(env or {})
    os.makedirs(scratch, exist_ok=True)
    with open(os.path.join(scratch, "region.txt"), "w") as f:
        f.write(region_line.strip() + "\n")
    with open(os.path.join(scratch, "images.txt"), "w") as f:
        f.write("".join(p + "\n" for p in frame_paths))
    output = os.path.join(scratch, "output.txt")
    if os.path.exists(output):
        os.remove(output)
    run = Run()
    began = time.monotonic()
    with open(os.path.join(scratch, "stderr.txt"), "w") as stderr:
        try:
            process = subprocess.Popen(argv, cwd=scratch, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=stderr,
                                       start_new_session=True, env=environment)
        except OSError as error:
            run.status, run.detail = "not started", f"could not start {argv[0]}: {error.strerror}"
            process = None
        if process is not None:
            _wait(process, run, began, time_limit, output, stop_early)
    run.seconds = time.monotonic() - began
    lines = _written_lines(output, finished=True)[:len(frame_paths)]
    run.lines_written = len(lines)
    run.regions = [regions.parse_region(line) for line in lines]
    run.malformed = sum(1 for r in run.regions if r is None)
    run.regions += [None] * (len(frame_paths) - len(lines))
    with open(os.path.join(scratch, "stderr.txt"), errors="replace") as f:
        run.stderr_tail = [l.strip() for l in f.read().splitlines() if l.strip()][-_STDERR_TAIL_LINES:]
    return run


def _wait(process, run, began, time_limit, output, stop_early):
    deadline = began + time_limit
    while True:
        poll = _POLL_SECONDS if stop_early else max(0.0, deadline - time.monotonic())
        try:
            code = process.wait(timeout=min(poll, max(0.0, deadline - time.monotonic())))
            break
        except subprocess.TimeoutExpired:
            if time.monotonic() >= deadline:
                _stop(process)
                run.status, run.detail = "timeout", f"stopped after the time limit of {time_limit:g} s"
                return
            if stop_early and stop_early([regions.parse_region(l) for l in _written_lines(output, finished=False)]):
                _stop(process)
                run.status = "stopped"
                return
    if code < 0:
        try:
            name = signal.Signals(-code).name
        except ValueError:
            name = f"signal {-code}"
        run.status, run.detail = "crashed", f"killed by {name}"
    elif code != 0:
        run.status, run.detail = "crashed", f"exit status {code}"
