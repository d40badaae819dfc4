"""Regions of the file exchange and their overlap, as polygons cut to the image."""

import math
import re
import struct

# Intersections smaller than this (in square pixels) are rounding noise of
# polygons that only touch; they count as no overlap at all.
_TOUCHING_AREA = 1e-9

# Region lines are read as the C++ side reads them (src/base/region_numbers.cpp),
# so that the toolkit scores exactly the lines that the tracker and
# score-sequence take for regions.

# C's isspace() in the C locale: Python's own blanks include more.
_BLANKS = " \t\n\v\f\r"
# A decimal number: no hexadecimal, no "inf" or "nan", no underscores, no other digits than 0-9.
_DECIMAL = re.compile(r"[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")
# Floats of this magnitude and above round to infinity: 2**128 - 2**103, halfway
# between the largest float and 2**128.
_FLOAT_LIMIT = 2 ** 128 - 2 ** 103
_FLOAT_MAX = 2 ** 128 - 2 ** 104
# The limit is 0.LIMIT_DIGITS times 10 to the power LIMIT_ORDER.
_LIMIT_ORDER = len(str(_FLOAT_LIMIT))
_LIMIT_DIGITS = str(_FLOAT_LIMIT).rstrip("0")


def _in_float_range(number):
    """Whether a decimal number reads as a finite float (one too small reads as 0)."""
    mantissa, _, exponent = number.lower().partition("e")
    whole, _, fraction = mantissa.lstrip("+-").partition(".")
    digits = (whole + fraction).lstrip("0")
    if not digits:
        return True
    exponent_digits = exponent.lstrip("+-").lstrip("0")
    if len(exponent_digits) > 18:  # far beyond the range either way
        return exponent.startswith("-")
    # The number is 0.DIGITS times 10 to the power `order`.
    order = len(digits) + int(exponent or 0) - len(fraction)
    if order != _LIMIT_ORDER:
        return order < _LIMIT_ORDER
    return digits.rstrip("0") < _LIMIT_DIGITS


def _as_float32(value):
    try:
        single = struct.unpack("f", struct.pack("f", value))[0]
    except OverflowError:
        single = math.inf
    # Infinite only for a double rounded up to the limit from a number below it,
    # which reads as the largest float.
    return math.copysign(_FLOAT_MAX, value) if math.isinf(single) else single


def _float32_sum_finite(a, b):
    """Whether a + b, both read as floats, stays finite in float arithmetic."""
    return abs(_as_float32(a) + _as_float32(b)) < _FLOAT_LIMIT


def _parse_numbers(text):
    """The numbers of a region line, None for a line that holds anything else.

    Two numbers are separated by a comma, by blanks or by both, and a comma may
    end the line; every number is decimal and within the float range.
    """
    numbers = []
    at, end = 0, len(text)
    while at < end and text[at] in _BLANKS:
        at += 1
    while True:
        match = _DECIMAL.match(text, at)
        if not match or not _in_float_range(match.group()):
            return None
        numbers.append(float(match.group()))
        at = number_end = match.end()
        while at < end and text[at] in _BLANKS:
            at += 1
        comma = at < end and text[at] == ","
        if comma:
            at += 1
        while at < end and text[at] in _BLANKS:
            at += 1
        if at == end:
            return numbers
        if not comma and at == number_end:  # a letter or a sign straight after a number
            return None


def parse_region(text):
    """Corners [(x, y), ...] of a line with 4 (x, y, w, h) or 8 numbers; None otherwise.

    The numbers are read as _parse_numbers reads them, so a line of NaN (the
    benchmark's unknown frame) is no region, and neither is one whose corner
    x + w or y + h is beyond the float range.
    """
    numbers = _parse_numbers(text)
    if numbers is None:
        return None
    if len(numbers) == 4:
        x, y, w, h = numbers
        if not (_float32_sum_finite(x, w) and _float32_sum_finite(y, h)):
            return None
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    if len(numbers) == 8:
        return list(zip(numbers[0::2], numbers[1::2]))
    return None


def signed_area(polygon):
    total = 0.0
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        total += x1 * y2 - x2 * y1
    return total / 2.0


def _clip_half_plane(polygon, a, b):
    """The part of the polygon on the left of the directed line a -> b."""
    def side(p):
        return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])

    result = []
    for p, q in zip(polygon, polygon[1:] + polygon[:1]):
        sp, sq = side(p), side(q)
        if sp >= 0:
            result.append(p)
        if (sp >= 0) != (sq >= 0):
            t = sp / (sp - sq)
            result.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return result


def clip_to_convex(polygon, convex):
    """Cuts any closed polygon to a convex one; the signed area of the result is
    the integral of the polygon's winding number over the convex region."""
    if signed_area(convex) < 0:
        convex = convex[::-1]
    for a, b in zip(convex, convex[1:] + convex[:1]):
        if not polygon:
            break
        polygon = _clip_half_plane(polygon, a, b)
    return polygon


def intersection_area(first, second):
    """Area shared by two simple polygons, convex or not.

    The first polygon is split into a fan of triangles; each triangle adds the
    part of the second polygon inside it, with the triangle's orientation.
    """
    total = 0.0
    apex = first[0]
    for p, q in zip(first[1:], first[2:]):
        triangle = [apex, p, q]
        orientation = signed_area(triangle)
        if orientation == 0:
            continue
        covered = signed_area(clip_to_convex(second, triangle))
        total += covered if orientation > 0 else -covered
    area = abs(total)
    return area if area > _TOUCHING_AREA else 0.0


def image_bounds(width, height):
    return [(0.0, 0.0), (float(width), 0.0), (float(width), float(height)), (0.0, float(height))]


def overlap(first, second, bounds=None):
    """Intersection over union of two regions after cutting both to the bounds.

    A missing region (None) overlaps nothing.
    """
    if first is None or second is None:
        return 0.0
    if bounds is not None:
        first = clip_to_convex(first, bounds)
        second = clip_to_convex(second, bounds)
    if len(first) < 3 or len(second) < 3:
        return 0.0
    shared = intersection_area(first, second)
    union = abs(signed_area(first)) + abs(signed_area(second)) - shared
    if union <= 0 or shared == 0:
        return 0.0
    return min(1.0, shared / union)
