"""Results of many runs pooled per tracker: every counted frame weighs the same,
except in the long-term measures, which average the sequences."""

import calibration
import longterm
import measures
import timeline


def counted_overlaps(result):
    return [o for o in result["overlaps"] if o is not None]


def pooled(results):
    """The measures of one tracker over the runs given (those that were done)."""
    done = [r for r in results if r["status"] == "done"]
    overlaps = [o for r in done for o in counted_overlaps(r)]
    curve = measures.success_curve(overlaps)
    accuracy_frames = sum(r["supervised"]["accuracy_frames"] for r in done)
    timed = [r["speed"] for r in done if r["speed"]]
    seconds = sum(s["seconds"] for s in timed)
    frames = sum(s["frames"] for s in timed)
    return {
        "sequences": len(done),
        "frames_counted": len(overlaps),
        "average_overlap": sum(overlaps) / len(overlaps) if overlaps else None,
        "success_curve": curve,
        "success_area": measures.success_area(curve) if overlaps else None,
        "lost_share": sum(1 for o in overlaps if o == 0) / len(overlaps) if overlaps else None,
        "accuracy": (sum(r["supervised"]["accuracy_sum"] for r in done) / accuracy_frames
                     if accuracy_frames else None),
        "failures": sum(len(r["supervised"]["failures"]) for r in done) if done else None,
        "ms_per_frame": 1000 * seconds / frames if frames else None,
        "fps": frames / seconds if seconds else None,
        "first_frame_share": (sum(s["first_frame_seconds"] for s in timed) / seconds
                              if seconds else None),
        "incomplete": sum(1 for r in done if not r["supervised"]["complete"]),
        "longterm": longterm.measures([longterm.Frames(r["overlaps"], r["presence"])
                                       for r in done if r.get("presence")]),
        "calibration": model_calibration([r["model"] for r in done if r.get("model")]),
    }


def model_calibration(models):
    """The calibration of the marginals over all trackers inside the fusion and of
    each alone; None without a traced model."""
    if not models:
        return None

    def pairs(tracker=None):
        return [pair for m in models
                for pair in calibration.pairs_of(m["marginals"], m["on_object"], tracker)]

    result = calibration.measures(pairs())
    result["trackers"] = {name: calibration.measures(pairs(k))
                          for k, name in enumerate(timeline.TRACKERS)}
    return result


def per_run(result):
    """The same measures for one run, in the same shape."""
    return pooled([result])
