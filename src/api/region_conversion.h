#pragma once

#include <fusiontracker/tracker.h>

#include "base/bbox.h"

// The API's regions hold the corners of a BBox in the exchange's output order.
inline fusiontracker::Region toRegion(const BBox& box) {
  fusiontracker::Region region;
  region.corners = {box.tl, box.tr, box.br, box.bl};
  return region;
}

inline BBox toBBox(const fusiontracker::Region& region) {
  BBox box;
  box.tl = region.corners[0];
  box.tr = region.corners[1];
  box.br = region.corners[2];
  box.bl = region.corners[3];
  return box;
}
