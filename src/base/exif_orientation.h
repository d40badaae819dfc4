#pragma once

#include <cstddef>

// Whether OpenCV's reading of a JPEG file's EXIF block could turn the image:
// `tiff` is the block from its TIFF header on (the first APP1 segment's data
// past its six bytes of "Exif\0\0"), read as OpenCV 4.6 reads it, whatever
// those six bytes hold. True when an entry of the first directory tagged as
// the orientation holds a value that turns (2 to 8) or is cut short; false
// when there is no such entry, the block is no TIFF block or the directory
// cannot be found, as then imread turns nothing.
bool exifMayTurn(const unsigned char* tiff, size_t size);
