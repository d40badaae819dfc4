"""Keys of a job's result, so that a result is reused only while everything that
made it is unchanged: the tracker's command, its program and the project's
libraries it loads, the files its arguments name, its TRACKER_ settings in the
environment, the sequence's files and the evaluation's code that a job runs."""

import hashlib
import json
import os
import re
import shutil
import subprocess

import cases

HERE = os.path.dirname(os.path.abspath(__file__))
_SYSTEM = ("/lib", "/usr/", "/etc/")
_IMPORT = re.compile(r"^import (\w+)", re.MULTILINE)


def job_code(module="jobs"):
    """The toolkit's modules that a job runs: `jobs` and what it imports of ours."""
    found, todo = set(), [module]
    while todo:
        name = todo.pop()
        path = os.path.join(HERE, name + ".py")
        if name in found or not os.path.isfile(path):
            continue
        found.add(name)
        with open(path) as f:
            todo += _IMPORT.findall(f.read())
    return sorted(os.path.join(HERE, name + ".py") for name in found)


def _program(argv0):
    return argv0 if os.sep in argv0 else (shutil.which(argv0) or argv0)


def _loaded_libraries(program):
    """The shared libraries the program loads from outside the system's folders."""
    try:
        listing = subprocess.run(["ldd", program], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return []
    found = []
    for line in listing.splitlines():
        _, arrow, rest = line.partition("=>")
        path = rest.split("(")[0].strip() if arrow else ""
        if path.startswith(os.sep) and not os.path.realpath(path).startswith(_SYSTEM):
            found.append(os.path.realpath(path))
    return sorted(found)


def _digest_or_none(path):
    try:
        return cases.file_digest(path)
    except OSError:
        return None


class Keys:
    """Computes keys, each program's and sequence's fingerprint once."""

    def __init__(self, time_limit):
        self.time_limit = time_limit
        self.programs = {}
        self.sequences = {}
        self.code = {os.path.basename(p): cases.file_digest(p) for p in job_code()}
        self.environment = {k: v for k, v in sorted(os.environ.items())
                            if k.startswith("TRACKER_") and k != "TRACKER_TRACE"}

    def _program_fingerprint(self, argv0):
        program = _program(argv0)
        if program not in self.programs:
            self.programs[program] = [(p, _digest_or_none(p))
                                      for p in [program] + _loaded_libraries(program)]
        return self.programs[program]

    def _sequence_fingerprint(self, folder):
        if folder not in self.sequences:
            files = []
            for base, _, names in sorted(os.walk(folder)):
                for name in sorted(names):
                    path = os.path.join(base, name)
                    info = os.stat(path)
                    files.append((os.path.relpath(path, folder), info.st_size, info.st_mtime_ns))
            self.sequences[folder] = files
        return self.sequences[folder]

    def key(self, tracker, sequence_folder, program=True):
        """The key of a job; without the program's fingerprint, if asked, for a
        tracker whose results are known not to change when it is rebuilt."""
        named_files = {}
        for argument in tracker["argv"][1:]:
            for candidate in (argument, argument.partition("=")[2]):
                if candidate and os.path.isfile(candidate):
                    named_files[candidate] = _digest_or_none(candidate)
        content = {
            "argv": tracker["argv"],
            "program": self._program_fingerprint(tracker["argv"][0]) if program else None,
            "files": named_files,
            "environment": self.environment,
            "sequence": [sequence_folder, self._sequence_fingerprint(sequence_folder)],
            "code": self.code,
            "time_limit": self.time_limit,
        }
        return hashlib.sha256(json.dumps(content, sort_keys=True).encode()).hexdigest()
