"""The module as Python users expect it: type stubs that match it and satisfy
mypy --strict, docstrings, reprs, fusiontracker.Error for every bad value, and
read-only frames."""
import ast
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import types
import unittest

import numpy as np

import fusiontracker

STUB = os.path.join(os.path.dirname(fusiontracker.__file__), "fusiontracker.pyi")


def public(names):
    return {name for name in names if not name.startswith("_")}


def stub_module():
    with open(STUB) as source:
        text = source.read()
    module = types.ModuleType("fusiontracker_stub")
    exec(compile(text, STUB, "exec"), module.__dict__)
    return module


class Stubs(unittest.TestCase):
    def test_stubs_import_and_name_what_the_module_holds(self):
        stub = stub_module()
        module_names = public(dir(fusiontracker)) | {"__version__"}
        stub_names = public(dir(stub)) - {"Frame", "Region", "Box", "Optional", "Sequence", "Tuple",
                                          "Union", "numpy", "annotations"}
        self.assertEqual(module_names - {"__version__"}, stub_names)
        classes = [(getattr(fusiontracker, name), getattr(stub, name))
                   for name in stub_names if isinstance(getattr(stub, name), type)]
        classes += [(getattr(fusiontracker.Settings, group), getattr(stub.Settings, group))
                    for group in ("Fot", "Hmm", "Detector", "Fusion")]
        for real, typed in classes:
            with self.subTest(real.__name__):
                stub_members = public(vars(typed)) | public(getattr(typed, "__annotations__", {}))
                self.assertEqual(public(vars(real)), stub_members)

    def test_an_example_passes_mypy_strict(self):
        if shutil.which("mypy") is None and subprocess.run(
                [sys.executable, "-m", "mypy", "--version"], capture_output=True).returncode != 0:
            self.skipTest("no mypy")
        example = textwrap.dedent("""
            import numpy as np
            import fusiontracker

            frame = np.zeros((120, 160, 3), np.uint8)
            config = fusiontracker.Config(profile="specified", fot_klt_winSize=7)
            settings: fusiontracker.Settings = config.settings
            settings.fot.klt_eps = 0.05
            config.settings = settings
            tracker = fusiontracker.Tracker(config)
            tracker.init(frame, (10.0, 10.0, 50.0, 40.0))
            result = tracker.update(frame)
            x, y, w, h = result.box
            sure: float = result.confidence if result.present else 0.0
            drop_in = fusiontracker.create()
            drop_in.init(frame, (10, 10, 50, 40))
            ok, (left, top, width, height) = drop_in.update(frame)
            pixels: int = width * height
            try:
                fusiontracker.Config(fot_klt_winSize=0)
            except fusiontracker.Error as error:
                text: str = str(error)
        """)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "example.py")
            with open(path, "w") as out:
                out.write(example)
            checked = subprocess.run(
                [sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                 "--cache-dir", os.path.join(folder, "cache"), path],
                env=dict(os.environ, MYPYPATH=os.path.dirname(STUB)), capture_output=True,
                text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


class Documentation(unittest.TestCase):
    def test_every_class_method_and_property_has_a_docstring(self):
        classes = [value for value in vars(fusiontracker).values() if isinstance(value, type)]
        classes += [fusiontracker.Settings.Fot, fusiontracker.Settings.Hmm,
                    fusiontracker.Settings.Detector, fusiontracker.Settings.Fusion,
                    fusiontracker.Settings.Kcf]
        self.assertTrue(fusiontracker.__doc__)
        self.assertTrue(fusiontracker.create.__doc__)
        for cls in classes:
            with self.subTest(cls.__name__):
                self.assertTrue(cls.__doc__)
                for name, member in vars(cls).items():
                    if not name.startswith("_") and not isinstance(member, type):
                        self.assertTrue(getattr(member, "__doc__", None), f"{cls.__name__}.{name}")

    def test_results_and_settings_show_their_values(self):
        frame = np.zeros((120, 160, 3), np.uint8)
        frame[40:80, 50:110] = np.arange(60, dtype=np.uint8)[None, :, None] * 4
        tracker = fusiontracker.Tracker()
        tracker.init(frame, (50, 40, 60, 40))
        result = repr(tracker.update(frame))
        for part in ["Result(polygon=", "box=(", "present=", "confidence=", "fot=Verdict(correct="]:
            self.assertIn(part, result)
        self.assertIn("klt_winSize=9", repr(fusiontracker.Settings()))
        self.assertEqual(repr(fusiontracker.Config.specified()),
                         "Config(profile='specified', component='')")
        self.assertRegex(fusiontracker.__version__, r"^\d+\.\d+\.\d+$")


class BadCalls(unittest.TestCase):
    def test_every_bad_value_is_a_fusiontracker_error(self):
        self.assertTrue(issubclass(fusiontracker.Error, ValueError))
        frame = np.zeros((120, 160, 3), np.uint8)
        started = fusiontracker.Tracker()
        started.init(frame, (50, 40, 60, 40))
        drop_in = fusiontracker.create()
        config = fusiontracker.Config()
        calls = {
            "update(None)": lambda: started.update(None),
            "update before init": lambda: fusiontracker.Tracker().update(frame),
            "update of another size": lambda: started.update(frame[:60]),
            "init with a text region": lambda: started.init(frame, "abc"),
            "init with no region": lambda: started.init(frame, None),
            "drop-in init with eight numbers": lambda: drop_in.init(frame, (1, 2, 3, 4, 5, 6, 7, 8)),
            "drop-in update(None)": lambda: drop_in.update(None),
            "profile of a number": lambda: fusiontracker.Config(profile=3),
            "unknown profile": lambda: fusiontracker.Config(profile="fast"),
            "setting of text": lambda: fusiontracker.Config(fot_klt_winSize="7"),
            "setting of None": lambda: config.set("fot_klt_winSize", None),
            "setting out of range": lambda: config.set("fot_klt_winSize", 1000),
            "unknown setting": lambda: config.get("fot_klt_winsize"),
            "settings of a number": lambda: fusiontracker.Config(settings=5),
            "component of a number": lambda: setattr(config, "component", 5),
            "unknown component": lambda: setattr(config, "component", "csrt"),
            "Tracker of a number": lambda: fusiontracker.Tracker(5),
            "create of text": lambda: fusiontracker.create("kcf"),
            "file that is not there": lambda: fusiontracker.Config.from_file("/nonexistent.yml"),
            "file over a number": lambda: fusiontracker.Config.from_file("/nonexistent.yml", 5),
        }
        for name, call in calls.items():
            with self.subTest(name), self.assertRaises(fusiontracker.Error):
                call()
        self.assertEqual(config.get("fot_klt_winSize"), 9)

    def test_read_only_frames_are_tracked(self):
        frame = np.zeros((120, 160, 3), np.uint8)
        frame[40:80, 50:110] = 200
        frame.setflags(write=False)
        buffered = np.frombuffer(frame.tobytes(), np.uint8).reshape(frame.shape)
        for tracker in (fusiontracker.Tracker(), fusiontracker.create()):
            with self.subTest(type(tracker).__name__):
                tracker.init(frame, (50, 40, 60, 40))
                tracker.update(buffered)
        self.assertFalse(buffered.flags.writeable)


if __name__ == "__main__":
    unittest.main()
