"""Regions of the file exchange and their overlap, as polygons cut to the image."""

import math

# Intersections smaller than this (in square pixels) are rounding noise of
# polygons that only touch; they count as no overlap at all.
_TOUCHING_AREA = 1e-9


def parse_region(text):
    """Corners [(x, y), ...] of a line with 4 (x, y, w, h) or 8 numbers; None otherwise.

    Commas, blanks or tabs separate the numbers. A line with a number that is not
    finite stands for no region, as the benchmark writes NaN for unknown frames.
    """
    fields = text.replace(",", " ").split()
    try:
        numbers = [float(f) for f in fields]
    except ValueError:
        return None
    if not all(math.isfinite(v) for v in numbers):
        return None
    if len(numbers) == 4:
        x, y, w, h = numbers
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
