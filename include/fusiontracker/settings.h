/*
 * Keeps the tracker's settings as macro tables, one list per component, in which each row hands
 * its values to whatever macro is passed in as X. FUSIONTRACKER_SETTINGS chains the five lists, so
 * one X sees all rows in key order, while the typed struct at the end is made by running each list
 * through FUSIONTRACKER_SETTINGS_FIELD. Fields, types and starting values therefore come from the
 * rows and cannot drift from them. The struct carries no ranges: a value is checked only when it
 * goes through Config. The lists stay defined for files that include this header, but the field
 * macro does not.
 */
#pragma once

// Every setting of the tracker, one line each, grouped by component:
//
//   X(group, name, type, designed value, lowest, highest, kind, what it sets, why its bounds)
//
// Its key in a configuration file and in Config::set is group_name
// (fot_klt_winSize); Settings holds it as settings.group.name. A value below
// `lowest` or above `highest` is refused, as is one that is not a number;
// `inf` stands for no bound, and whole-number settings take the nearest whole
// number. The designed values are those of the profile "specified". A file
// that leaves out a `designed` setting says so in a line of the commentary;
// one that leaves out an `optional` setting says nothing.

// The costs of the largest values are those of the whole tracker on the
// synthetic sequence (320 x 240) with that one setting changed.
#define FUSIONTRACKER_FOT_SETTINGS(X)                                                               \
  X(fot, klt_winSize, int, 9, 3, 255, designed,                                                     \
    "the side of the optical flow's window and of the reliability patches, in pixels",              \
    "OpenCV's optical flow needs 3 or more; at 255 the window costs 0.17 s a frame more")           \
  X(fot, klt_maxLevel, int, 5, 0, 30, designed,                                                     \
    "the optical flow's pyramid levels above the frame",                                            \
    "a level halves the frame, and 30 halvings leave nothing of any frame")                         \
  X(fot, klt_count, int, 20, 1, 100, designed, "the optical flow's most iterations per point",      \
    "none moves no point; OpenCV's optical flow makes at most 100")                                 \
  X(fot, klt_eps, double, 0.03, 0, 10, designed, "the optical flow's convergence bound, in pixels", \
    "OpenCV's optical flow takes 0 to 10")                                                          \
  X(fot, ransac_transformationType, int, 1, 0, 3, designed,                                         \
    "the flock's motion model: 0 translation and scale, 1 similarity, 2 affine, 3 homography",      \
    "the robust estimator's four models")                                                           \
  X(fot, ransac_maxIter, int, 1000, 1, 100000, designed, "RANSAC's most iterations per frame",      \
    "one at least; 100000 cost 0.17 s a frame when fot_ransac_prob is 1 and all of them run")       \
  X(fot, ransac_thrSquare, double, 1.0, 0, inf, designed,                                           \
    "the squared distance (pixels squared) within which a local tracker fits the motion",           \
    "a squared distance")                                                                           \
  X(fot, ransac_prob, double, 0.99, 0, 1, designed,                                                 \
    "the confidence in the motion at which RANSAC stops early", "a probability")                    \
  X(fot, markovThr, double, 0.5, 0, 1, designed,                                                    \
    "the Markov predictor's least probability of a reliable local tracker", "a probability")        \
  X(fot, nhThr, double, 0.17, 0, 1, designed,                                                       \
    "the least share of neighbours that agree with a reliable local tracker", "a share")            \
  X(fot, nhSimilarityThrSquared, double, 2.0, 0, inf, designed,                                     \
    "the squared distance (pixels squared) within which neighbours agree", "a squared distance")    \
  X(fot, predictorType, int, 22, 0, 31, designed,                                                   \
    "the reliability predictors, as bits: 1 flow error, 2 correlation, 4 neighbourhood, "           \
    "8 forward-backward, 16 Markov",                                                                \
    "the five predictors' bits")                                                                    \
  X(fot, templateSize, int, 20, 2, 256, designed,                                                   \
    "the side of the flock's and the fusion's templates, in pixels",                                \
    "a correlation needs two pixels a side; at 256 the templates cost under 0.01 s a frame more")   \
  X(fot, confidenceMeasure, int, 0, -inf, inf, designed, "read and kept, but nothing uses it",      \
    "any whole number")                                                                             \
  X(fot, numberOfLocalTrackers, int, 100, 1, 10000, designed,                                       \
    "how many local trackers the flock lays over the region, as a grid",                            \
    "one at least; 10000 cost 0.09 s a frame more than 100")

// The bounds are bare tokens, and inf is not defined in this header. An X that drops the bounds
// needs nothing more, but one that evaluates them must have a meaning for inf in scope, and for
// its negation in -inf. The last row matters only to the learning model, so it needs model at 1.
// With doubtfulOverlap at 0.3, a tracker that overlaps the detection by 0.4 without agreeing
// teaches nothing, while one at 0.2 still does.
#define FUSIONTRACKER_HMM_SETTINGS(X)                                                               \
  X(hmm, learningWin, int, 100, -inf, inf, designed,                                                \
    "read and kept, but the model re-estimates over 300 frames", "any whole number")                \
  X(hmm, baumWelshNumIter, int, 3, -inf, inf, designed,                                             \
    "read and kept, but the model makes 3 Baum-Welch iterations", "any whole number")               \
  X(hmm, minTransition, double, 0.0, 0, 1, optional,                                                \
    "the least probability that re-estimation leaves a possible transition; 0 takes each as it "    \
    "comes",                                                                                        \
    "a probability")                                                                                \
  X(hmm, skipAllWrongAnchors, int, 0, 0, 1, optional,                                               \
    "1: a detection that agrees with no tracker re-positions them all but re-estimates nothing",    \
    "off or on")                                                                                    \
  X(hmm, model, int, 0, 0, 1, optional,                                                             \
    "which model weighs the trackers: 0 the designed one, 1 the one that learns its observation "   \
    "densities from the frames detections label",                                                   \
    "the two models")                                                                               \
  X(hmm, doubtfulOverlap, double, 0.0, 0, 0.5, optional,                                            \
    "above 0: the learning model learns nothing from a detection frame's observations of a "        \
    "tracker that overlaps the verified detection by more than this without agreeing with it "      \
    "(0.5); 0 learns from every tracker",                                                           \
    "0, or an overlap")

// Each row starts at 0, which turns its feature off, and fullSearchPeriod counts only while
// searchSides is above 0. With workingSide 960, a 1920 x 1080 frame is searched at 960 x 540. With
// searchSides 3, an output of 100 x 50 pixels asks for a window of 300 x 150, which the 256-pixel
// minimum raises to 300 x 256. An upper bound of inf does not widen the field: the value still has
// to fit an int.
#define FUSIONTRACKER_DETECTOR_SETTINGS(X)                                                          \
  X(detector, workingSide, int, 0, 0, inf, optional,                                                \
    "frames whose longer side exceeds this many pixels are scaled down to it for the detector; "    \
    "0 scales none",                                                                                \
    "0, or a side in pixels")                                                                       \
  X(detector, maxKeypoints, int, 0, 0, inf, optional,                                               \
    "frames after the first describe at most this many Hessian keypoints, those of the largest "    \
    "response; 0 describes them all",                                                               \
    "0, or a count")                                                                                \
  X(detector, exactMatching, int, 0, 0, 1, optional,                                                \
    "1: the SIFT rows are matched to their exact nearest model and background rows instead of "     \
    "those that k-d trees find",                                                                    \
    "off or on")                                                                                    \
  X(detector, searchSides, double, 0.0, 0, 1000, optional,                                          \
    "above 0: frames after the first search the detector's features only in the window of this "    \
    "many times the last output's size around it, at least 256 pixels a side; 0 searches the "      \
    "whole frame",                                                                                  \
    "0, or a multiple of the output's size, which covers any frame long before 1000")               \
  X(detector, fullSearchPeriod, int, 0, 0, inf, optional,                                           \
    "with a search window, every this-many-th frame searches the whole frame (0: none); a frame "   \
    "after one where the object was not present always does",                                       \
    "0, or a period in frames")

// outputRule and correctTrackers answer different verdicts: the first applies when every tracker
// is held wrong, the second needs one held correct. As an example of trackedSide, take 300 and a
// 1280 x 720 frame: 1280 is at least 600, a quarter of it is 320 and an eighth only 160, so the
// frame is tracked at 320 x 180. A frame 500 pixels long stays whole, being under 600. Unlike the
// other rows here, seed starts at 1, and 0 is outside its range.
#define FUSIONTRACKER_FUSION_SETTINGS(X)                                                            \
  X(fusion, outputRule, int, 0, 0, 1, optional,                                                     \
    "the output when the model holds every tracker wrong: 0 the trackers that agree with another, " \
    "else the most probable one; 1 the most probable tracker",                                      \
    "the two rules")                                                                                \
  X(fusion, detectionRule, int, 0, 0, 1, optional,                                                  \
    "0: a detection is used unless the model's last verdict contradicts it; 1: one that agrees "    \
    "with no tracker needs appearance scores above those of the trackers held correct, and "        \
    "teaches the appearance model nothing",                                                         \
    "the two rules")                                                                                \
  X(fusion, repositioning, int, 0, 0, 1, optional,                                                  \
    "0: every tracker is moved onto a used detection; 1: the filter and the colour tracker stay "   \
    "where they agree with it, and a colour tracker that does not keeps its colour model",          \
    "the two rules")                                                                                \
  X(fusion, correctTrackers, int, 0, 0, 1, optional,                                                \
    "1: between detections, trackers the model holds wrong while it holds another correct are "     \
    "moved onto the fused region",                                                                  \
    "off or on")                                                                                    \
  X(fusion, trackedSide, int, 0, 0, 4096, optional,                                                 \
    "above 0: frames whose longer side is at least twice this many pixels (at least 256) are "      \
    "tracked reduced by the largest power of two that keeps it at least that long, JPEG files "     \
    "decoded at that size; 0 tracks frames whole (beyond 4096 pixels a side scaled down to it)",    \
    "0, or a side in pixels")                                                                       \
  X(fusion, seed, int, 1, 1, inf, optional,                                                         \
    "the seed of the flock's and the detector's pseudo-random draws; 1 draws as designed, another " \
    "seed gives another run of the same tracker",                                                  \
    "any seed")

// In these lists every line but the last must end in a backslash, and a // comment cannot stand
// inside: lines are joined before comments are removed, so it would swallow the rows after it.
// With fastTransformSizes at 1, a window of 22 cells grows to 24, since 22 has the factor 11 and
// 23 is prime. Two real channels fit in one complex transform because the symmetry of their
// spectra lets them be separated afterwards. The results then match only up to rounding, so
// switching it on can change output bits.
#define FUSIONTRACKER_KCF_SETTINGS(X)                                                               \
  X(kcf, fastTransformSizes, int, 0, 0, 1, optional,                                                \
    "1: the correlation filter's window is widened to a number of cells whose Fourier transforms "  \
    "are fast (a product of 2, 3 and 5); 0 keeps the padded region",                               \
    "off or on")                                                                                    \
  X(kcf, fewerTransforms, int, 0, 0, 1, optional,                                                   \
    "1: the correlation filter makes the same spectra and sums with fewer Fourier transforms, up "  \
    "to rounding (two channels forward in one complex transform, the kernel's channels back as "    \
    "one sum); 0 transforms every channel alone",                                                   \
    "off or on")

// Every setting, in the order of the configuration file's keys.
#define FUSIONTRACKER_SETTINGS(X)                                                                   \
  FUSIONTRACKER_FOT_SETTINGS(X) FUSIONTRACKER_HMM_SETTINGS(X) FUSIONTRACKER_DETECTOR_SETTINGS(X)    \
  FUSIONTRACKER_FUSION_SETTINGS(X) FUSIONTRACKER_KCF_SETTINGS(X)

namespace fusiontracker {

// Turns a row into a member declaration: the row of fot and klt_winSize becomes "int klt_winSize =
// 9;". The bounds, the kind and both texts fall into the variadic part and vanish, which is why
// inf needs no definition here. The group is ignored too, so nothing checks that a list is
// expanded inside the struct of its own group.
#define FUSIONTRACKER_SETTINGS_FIELD(group, name, type, value, ...) type name = value;

// The settings as typed values, each at its designed value. Config::settings()
// gives those of a configuration, and Config::set(settings) checks and takes
// them.
struct Settings {
  // The flock of optical-flow trackers.
  struct Fot {
    // Two of these distances are squared: to let a local tracker lie 3 pixels off the motion,
    // ransac_thrSquare must be 9, and the 2.0 of nhSimilarityThrSquared is about 1.41 pixels.
    // predictorType is a sum of bits: its starting 22 is 2 + 4 + 16, so correlation, neighbourhood
    // and Markov are on while flow error and forward-backward are off; 31 turns on all five.
    FUSIONTRACKER_FOT_SETTINGS(FUSIONTRACKER_SETTINGS_FIELD)
  } fot;
  // The model of which trackers are correct.
  struct Hmm {
    // A field's name is also the second half of its file key, as in hmm_baumWelshNumIter, so
    // respelling a row changes both the C++ member and the key that existing configuration files
    // use. The order of the rows is the order of the members, which positional initialization of
    // the struct would depend on.
    FUSIONTRACKER_HMM_SETTINGS(FUSIONTRACKER_SETTINGS_FIELD)
  } hmm;
  // The keypoint detector.
  struct Detector {
    // A fresh Settings holds the designed values, here all zero, and not those of the default
    // profile. Passing it to Config::set overwrites every setting, including those a profile or
    // file had chosen. To change a single value, start from Config::settings(), edit the field and
    // set the result.
    FUSIONTRACKER_DETECTOR_SETTINGS(FUSIONTRACKER_SETTINGS_FIELD)
  } detector;
  // The fusion's rules.
  struct Fusion {
    // The rules are plain ints, so assigning 2 to outputRule compiles and goes unnoticed until
    // Config::set takes the struct. That call then throws and applies none of the values, even
    // those that were in range.
    FUSIONTRACKER_FUSION_SETTINGS(FUSIONTRACKER_SETTINGS_FIELD)
  } fusion;
  // The correlation filter.
  struct Kcf {
    // A new group needs its own list, a place in FUSIONTRACKER_SETTINGS and a struct here whose
    // member carries the group's name. Without that member, code that expands the full list into
    // settings.group.name does not compile.
    FUSIONTRACKER_KCF_SETTINGS(FUSIONTRACKER_SETTINGS_FIELD)
  } kcf;
};

#undef FUSIONTRACKER_SETTINGS_FIELD

}  // namespace fusiontracker
