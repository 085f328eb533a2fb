// The seeds that the three plane-decoder fuzz targets share: planes from
// the closed-loop encoder behind the [width][height][flags] head of
// w_plane_core_input.h, and the same planes with their section table moved
// behind the zlib data (spare bytes behind, so the table lies in the input;
// the targets take the offsets as they stand).
#ifndef KELVO_TESTS_SEEDS_W_PLANE_CORE_SEED_SET_H
#define KELVO_TESTS_SEEDS_W_PLANE_CORE_SEED_SET_H

#include <algorithm>
#include <utility>
#include <vector>

#include "support/w_plane_encoder.h"
#include "support/w_plane_images.h"

namespace kelvo::test {

// A plane of the kind with the fuzz head; flags as the head defines them.
inline Bytes planeSeed(WPlaneKind kind, int w, int h, uint8_t flags, const EncodeOptions& o) {
  const EncodedPlane e = encodeLosslessPlane(kind, photoImage(w, h, w * 31 + h), w, h, o);
  Bytes b(e.plane.size() + 3);
  b[0] = static_cast<uint8_t>(w - 1);
  b[1] = static_cast<uint8_t>(h - 1);
  b[2] = flags;
  std::copy(e.plane.begin(), e.plane.end(), b.begin() + 3);
  return b;
}

inline std::vector<Bytes> planeSeeds(WPlaneKind kind) {
  std::vector<Bytes> out;
  EncodeOptions flags;
  flags.modeFlags = flags.classFlags = true;
  for (const auto& s : {std::pair{1, 1}, std::pair{3, 5}, std::pair{7, 9}, std::pair{17, 13}}) {
    out.push_back(planeSeed(kind, s.first, s.second, 11, EncodeOptions()));
    out.push_back(planeSeed(kind, s.first, s.second, 11 | 0x10, flags));
  }
  // Large enough to carry index bits on both sides of the moved table.
  out.push_back(withSectionTableBehind(planeSeed(kind, 32, 32, 11, EncodeOptions()), 3, false));
  return out;
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SEEDS_W_PLANE_CORE_SEED_SET_H
