"""Sequences where the object leaves and comes back, made from a real one.

Two ways, both with the ground truth that goes with them (None where the
object is not in view):

- a pan: a virtual camera, a view smaller than the frame that follows the
  object (its centre smoothed over a few frames, so the object still moves in
  it), pans away until the object is wholly out of view, holds there and pans
  back the same way, so the object returns where it left;
- a cut: frames replaced by filler (blank, or the frames of another sequence),
  while the sequence runs on underneath, so that the object returns where it
  has got to by then; or, paused, the filler put in between so that it
  returns exactly where it left.

Frames are numbered from 0 here.
"""

import regions

# Frames either side of the one in the middle over which the view's path is
# averaged, the frames a pan takes each way, and the room left between the
# object and the view while it is away.
SMOOTHING = 10
SLIDE = 8
MARGIN = 4


def centre(region):
    xs, ys = [x for x, _ in region], [y for _, y in region]
    return sum(xs) / len(xs), sum(ys) / len(ys)


def span(region):
    xs, ys = [x for x, _ in region], [y for _, y in region]
    return min(xs), min(ys), max(xs), max(ys)


def _filled(values):
    """Each None replaced by the nearest known value before it, or else after it."""
    known = next(v for v in values if v is not None)
    out = []
    for v in values:
        known = v if v is not None else known
        out.append(known)
    return out


def follow(groundtruth, frame_size, view_size):
    """Per frame the top-left corner of a view of `view_size` centred on the
    object's smoothed centre and kept inside the frame."""
    centres = _filled([None if g is None else centre(g) for g in groundtruth])
    (width, height), (w, h) = frame_size, view_size
    path = []
    for k in range(len(centres)):
        near = centres[max(0, k - SMOOTHING):k + SMOOTHING + 1]
        cx = sum(c[0] for c in near) / len(near)
        cy = sum(c[1] for c in near) / len(near)
        path.append((min(max(cx - w / 2, 0.0), width - w), min(max(cy - h / 2, 0.0), height - h)))
    return path


def _away(groundtruth, path, hold, moving, frame_size, view_size):
    """The shortest shift of the view along one axis that keeps the object wholly
    out of it on the `hold` frames, with the view still inside the frame on all
    `moving` frames, or None where no such shift exists."""
    options = []
    for axis in (0, 1):
        size, room = view_size[axis], frame_size[axis]
        # The view's near edge beyond the object's far edge, or its far edge
        # short of the object's near edge.
        forward = max(span(groundtruth[k])[axis + 2] + MARGIN - path[k][axis] for k in hold)
        backward = min(span(groundtruth[k])[axis] - MARGIN - size - path[k][axis] for k in hold)
        base = [path[k][axis] for k in moving]
        if all(b + forward + size <= room for b in base):
            options.append((abs(forward), axis, forward))
        if all(b + backward >= 0 for b in base):
            options.append((abs(backward), axis, backward))
    if not options:
        return None
    _, axis, shift = min(options)
    return (shift, 0.0) if axis == 0 else (0.0, shift)


def _ease(share):
    return share * share * (3 - 2 * share)


def pan(groundtruth, frame_size, view_size, start, length):
    """The view's top-left corner per frame (whole pixels) for a pan that keeps
    the object out of view on frames [start, start + length); raises ValueError
    where the sequence or the frame leaves no room for it."""
    last = start + length - 1
    if start - SLIDE < 1 or last + SLIDE >= len(groundtruth):
        raise ValueError(f"a pan needs {SLIDE} frames before and after the absence, and the first "
                         f"frame before them: frames {SLIDE + 2} to {len(groundtruth) - SLIDE - length + 1} "
                         "can start it")
    if any(groundtruth[k] is None for k in range(start - SLIDE, last + SLIDE + 1)):
        raise ValueError("the object's region must be known on every frame of the pan")
    path = follow(groundtruth, frame_size, view_size)
    shift = _away(groundtruth, path, range(start, last + 1), range(start - SLIDE + 1, last + SLIDE),
                  frame_size, view_size)
    if shift is None:
        raise ValueError("the view cannot pan far enough from the object inside the frame: "
                         "make it smaller")
    out = []
    for k, (x, y) in enumerate(path):
        share = 1.0 if start <= k <= last else (
            _ease((k - start + SLIDE) / SLIDE) if start - SLIDE < k < start else
            _ease((last + SLIDE - k) / SLIDE) if last < k < last + SLIDE else 0.0)
        out.append((round(x + share * shift[0]), round(y + share * shift[1])))
    return out


def in_view(region, origin, view_size):
    """The region as seen in a view whose top-left corner is `origin`, None where
    none of it is in the view."""
    if region is None:
        return None
    moved = [(x - origin[0], y - origin[1]) for x, y in region]
    inside = regions.clip_to_convex(moved, regions.image_bounds(*view_size))
    return moved if len(inside) >= 3 and abs(regions.signed_area(inside)) > 0 else None


def cut(frames, start, length, paused):
    """The source frame of each output frame, None for a filler frame: frames
    [start, start + length) are filler, and the source either runs on beneath
    them or, paused, resumes after them where it stopped."""
    if start < 1 or (not paused and start + length > frames):
        raise ValueError(f"a cut must start after the first frame and end by frame {frames}")
    if paused:
        return list(range(start)) + [None] * length + list(range(start, frames))
    return list(range(start)) + [None] * length + list(range(start + length, frames))
