#!/usr/bin/python3
"""A stand-in tracker for the evaluator's tests, speaking the file exchange.

  fake_tracker.py still     repeats the initial region on every frame, and keeps a
                            trace of it where TRACKER_TRACE says, reporting the
                            object present (confidence 0.8) on its first 12 frames
  fake_tracker.py crash     writes three lines, then dies by a signal
  fake_tracker.py hang      writes one line, then never ends
  fake_tracker.py short     writes half of the lines and exits normally, with a trace
                            that holds only the presence (confidence 0.5)
  fake_tracker.py garbage   writes lines that hold no region
"""

import json
import os
import signal
import sys
import time

mode = sys.argv[1]
with open("region.txt") as f:
    region = f.readline().strip()
with open("images.txt") as f:
    frames = [line for line in f if line.strip()]
trace = (open(os.environ["TRACKER_TRACE"], "w")
         if mode in ("still", "short") and "TRACKER_TRACE" in os.environ else None)
corners = [float(v) for v in region.split(",")]
with open("output.txt", "w") as out:
    for k in range(len(frames)):
        if mode == "crash" and k == 3:
            out.flush()
            os.kill(os.getpid(), signal.SIGSEGV)
        if mode == "hang" and k == 1:
            out.flush()
            while True:
                time.sleep(1)
        if mode == "short" and k == len(frames) // 2:
            break
        out.write(("garbage" if mode == "garbage" and k > 0 else region) + "\n")
        out.flush()
        if trace and mode == "short":
            trace.write(json.dumps({"frame": k, "kind": "tracking" if k else "start",
                                    "present": True, "confidence": 0.5}) + "\n")
        elif trace:
            trace.write(json.dumps({"frame": k, "kind": "tracking" if k else "start", "output": corners,
                                    "detection": None, "detection_use": "none",
                                    "trackers": [corners] * 3, "state": [1, 0, 0],
                                    "marginals": [1, 0, 0], "output_from": "state",
                                    "output_trackers": [1, 0, 0],
                                    "present": k < 12, "confidence": 0.8}) + "\n")
