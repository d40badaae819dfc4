#pragma once

// A deterministic test sequence: a textured object moving over a textured
// background with known translation, a scale change and a short occlusion;
// optionally the object leaves the view for a while, or the view goes dark.
// SyntheticSequence (synthetic_sequence.h) makes it; the description stands
// alone for the programs' options, which need none of its image writing.
struct SyntheticSpec {
  int frames = 100;
  int width = 320;
  int height = 240;
  int objectWidth = 60;
  int objectHeight = 44;
  unsigned seed = 1;
  // Frames [occlusionStart, occlusionStart + occlusionLength) have an occluder
  // passing over the object.
  int occlusionStart = 60;
  int occlusionLength = 6;
  // Frames [leaveStart, leaveStart + leaveLength) have the object wholly out of
  // view: it slides out across the right border in the slideFrames before and
  // back in the slideFrames after. Off while leaveLength is 0.
  int leaveStart = 0;
  int leaveLength = 0;
  // With leaveEvery > 0 the excursion comes again every leaveEvery frames
  // (slides included, so at least leaveLength + 2 * slideFrames apart).
  int leaveEvery = 0;
  // Frames [darkStart, darkStart + darkLength) are black. Off while darkLength is 0.
  int darkStart = 0;
  int darkLength = 0;
  // Frames per loop of the motion and the scale change; 0 for one loop over
  // the whole sequence.
  int motionPeriod = 0;

  static constexpr int slideFrames = 5;
};
