"""Tracks a VOT-format sequence through the Python module into the result lines
that the file exchange writes to output.txt after its first line.

    python3 exchange_lines.py SEQUENCE FRAMES
"""
import sys

import cv2
import fusiontracker


def first_region(sequence):
    with open(f"{sequence}/groundtruth.txt") as truth:
        return [float(v) for v in truth.readline().split(",")]


def result_line(polygon):
    # The exchange prints 32-bit floats with six significant digits.
    return ",".join("%g" % value for corner in polygon for value in corner)


def track(sequence, frames, config=None):
    tracker = fusiontracker.Tracker(config or fusiontracker.Config())
    lines = []
    for index in range(1, frames + 1):
        frame = cv2.imread(f"{sequence}/color/{index:08d}.jpg", cv2.IMREAD_COLOR)
        if index == 1:
            tracker.init(frame, first_region(sequence))
        else:
            lines.append(result_line(tracker.update(frame).polygon))
    return lines


if __name__ == "__main__":
    for line in track(sys.argv[1], int(sys.argv[2])):
        print(line)
