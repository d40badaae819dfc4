"""Whether two evaluations measured the same: the same runs with the same
overlaps, restarts, failures and notes, whichever scheduler ran their jobs.
Wall times differ from one run to the next, so they are not compared, and
the two reports lie in different folders, so paths into them are compared as
paths from their own folder."""

import json
import os

_TIMES = ("ms_per_frame", "fps", "first_frame_share")
_SHOWN = 10


def _relative(value, out):
    """`value` with the report's own folder written as OUT in every path."""
    if isinstance(value, dict):
        return {k: _relative(v, out) for k, v in value.items()}
    if isinstance(value, list):
        return [_relative(v, out) for v in value]
    if isinstance(value, str) and value.startswith(out + os.sep):
        return "OUT" + value[len(out):]
    return value


def measured(out):
    """The content of OUT/results.json that does not depend on time or place."""
    with open(os.path.join(out, "results.json")) as f:
        data = _relative(json.load(f), os.path.abspath(out))
    return {
        "trackers": [{"name": t["name"], "command": t["command"]} for t in data["trackers"]],
        "sequences": data["sequences"],
        "time_limit": data["time_limit"],
        "summary": {name: {k: v for k, v in m.items() if k not in _TIMES}
                    for name, m in data["summary"].items()},
        "runs": [{k: v for k, v in r.items() if k != "speed"} for r in data["runs"]],
    }


def differences(out_a, out_b):
    """Where the two reports differ, as 'path: a != b' lines (at most a few)."""
    found = []
    _compare(measured(out_a), measured(out_b), "", found)
    return found


def _compare(a, b, where, found):
    if len(found) >= _SHOWN:
        return
    if isinstance(a, dict) and isinstance(b, dict):
        for key in sorted(set(a) | set(b)):
            if key not in a or key not in b:
                found.append(f"{where}/{key}: only in {'the second' if key in b else 'the first'}")
            else:
                _compare(a[key], b[key], f"{where}/{key}", found)
    elif isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for k, (x, y) in enumerate(zip(a, b)):
            _compare(x, y, f"{where}[{k}]", found)
    elif a != b:
        found.append(f"{where or '/'}: {json.dumps(a)[:80]} != {json.dumps(b)[:80]}")
