/*
 * Walks the first directory of a TIFF block in search of an orientation entry that would turn the
 * image. Reads go through TiffBlock, which applies the byte order and gives nullopt past the end.
 */
#include "base/exif_orientation.h"

#include <cstdint>
#include <optional>

namespace {

constexpr uint16_t tiffMark = 0x2A;
constexpr uint16_t orientationTag = 0x0112;
constexpr size_t entrySize = 12;
constexpr size_t valueOffset = 8;

// OpenCV takes a block that starts "II" as little-endian and any other as
// big-endian.
class TiffBlock {
 public:
  TiffBlock(const unsigned char* data, size_t size)
      : data_(data), size_(size), littleEndian_(size >= 2 && data[0] == 'I' && data[1] == 'I') {}

  std::optional<uint16_t> u16(size_t at) const {
    // The first test keeps size_ - at from wrapping around.
    if (at >= size_ || size_ - at < 2) return std::nullopt;
    return littleEndian_ ? uint16_t(data_[at] | data_[at + 1] << 8)
                         : uint16_t(data_[at] << 8 | data_[at + 1]);
  }

  std::optional<uint32_t> u32(size_t at) const {
    const std::optional<uint16_t> first = u16(at), second = u16(at + 2);
    if (!first || !second) return std::nullopt;
    return littleEndian_ ? uint32_t(*second) << 16 | *first : uint32_t(*first) << 16 | *second;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  bool littleEndian_;
};

}  // namespace

bool exifMayTurn(const unsigned char* tiff, size_t size) {
  const TiffBlock block(tiff, size);
  // A block too short for the mark gives nullopt, which also compares unequal.
  if (block.u16(2) != tiffMark) return false;
  const std::optional<uint32_t> directory = block.u32(4);
  if (!directory) return false;
  const std::optional<uint16_t> entries = block.u16(*directory);
  if (!entries) return false;
  for (size_t k = 0; k < *entries; ++k) {
    // Entries follow the two-byte count: with the directory at 8, entry 1 starts at 8 + 2 + 12 =
    // 22 and its value at 30.
    const size_t entry = size_t(*directory) + 2 + k * entrySize;
    const std::optional<uint16_t> tag = block.u16(entry);
    if (!tag) return false;  // OpenCV's reading ends where the block does
    if (*tag != orientationTag) continue;
    const std::optional<uint16_t> value = block.u16(entry + valueOffset);
    // Other values, such as 1, do not end the search: a later orientation entry may still turn.
    if (!value || (*value >= 2 && *value <= 8)) return true;
  }
  return false;
}
