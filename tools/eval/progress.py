"""The progress line on the terminal (standard error) while jobs run."""

import sys
import threading
import time


class Progress:
    """One line rewritten in place on a terminal; elsewhere one line per finished job."""

    def __init__(self, total, stream=sys.stderr):
        self.total = total
        self.done = 0
        self.running = {}
        self.stream = stream
        self.interactive = stream.isatty()
        self.began = time.monotonic()
        self.lock = threading.Lock()
        self.width = 0

    def started(self, label):
        self.step(label, "starting")

    def step(self, label, what):
        with self.lock:
            self.running[label] = what
            self._draw()

    def finished(self, label, result):
        with self.lock:
            self.running.pop(label, None)
            self.done += 1
            if not self.interactive:
                self.stream.write(f"[{self.done}/{self.total}] {label}: {_outcome(result)}\n")
            self._draw()

    def close(self):
        with self.lock:
            if self.interactive and self.width:
                self.stream.write("\n")
            self.stream.flush()

    def _draw(self):
        if not self.interactive:
            return
        elapsed = int(time.monotonic() - self.began)
        running = ", ".join(f"{label} {what}" for label, what in sorted(self.running.items()))
        line = f"[{self.done}/{self.total} jobs, {elapsed // 60}:{elapsed % 60:02d}] {running}"
        line = line[:160]
        self.stream.write("\r" + line.ljust(self.width))
        self.stream.flush()
        self.width = len(line)


def _outcome(result):
    if result["status"] != "done":
        return result.get("problem", result["status"])
    failures = len(result["supervised"]["failures"])
    text = (f"overlap {_number(result['without_reset']['average_overlap'])}, "
            f"{failures} failure{'' if failures == 1 else 's'}")
    if result["notes"]:
        text += f" ({len(result['notes'])} notes)"
    return text


def _number(value):
    return "-" if value is None else f"{value:.3f}"


class Silent:
    """For jobs run one at a time by a scheduler, which keeps its own log."""

    def started(self, label):
        pass

    def step(self, label, what):
        pass

    def finished(self, label, result):
        sys.stderr.write(f"{label}: {_outcome(result)}\n")
