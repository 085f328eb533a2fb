// Seeds for w_plane_dispatch_fuzzer: planes of every dispatcher path from
// the closed-loop encoder and the section writers.
#include <algorithm>
#include <utility>
#include <vector>

#include "support/seeds.h"
#include "support/w_plane_encoder.h"
#include "support/w_plane_images.h"
#include "support/w_plane_sections.h"

namespace kelvo::test {
namespace {

// Dispatcher seeds: [w][h][flags] with the path in bits 6-7 (0 colour,
// 1 palette index, 2 opaque gray, 3 gray with alpha).
std::vector<Bytes> dispatchSeeds() {
  std::vector<Bytes> out;
  auto head = [](int w, int h, uint8_t flags, const Bytes& plane) {
    Bytes b(plane.size() + 3);
    b[0] = static_cast<uint8_t>(w - 1);
    b[1] = static_cast<uint8_t>(h - 1);
    b[2] = flags;
    std::copy(plane.begin(), plane.end(), b.begin() + 3);
    return b;
  };
  for (const auto& s : {std::pair{3, 5}, std::pair{9, 7}}) {
    const int w = s.first, h = s.second;
    std::vector<uint32_t> idx(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = (i * 7 / 5) % 13;
    for (int sel = 0; sel < 2; ++sel) {
      const auto kind = sel ? WPlaneKind::kOneChannel32 : WPlaneKind::kOneChannel16;
      const Bytes plane = withPlaneSelector(sel, encodeLosslessPlane(kind, idx, w, h).plane);
      out.push_back(head(w, h, 0x40 | 11, plane));
      out.push_back(head(w, h, 0x80 | 11, plane));
      // The section table behind the zlib data, after the selector.
      out.push_back(withSectionTableBehind(head(w, h, 0x40 | 11, plane), 4, false));
    }
    const Bytes packed = packIndices(std::vector<uint8_t>(idx.begin(), idx.end()), 4);
    out.push_back(head(w, h, 0x40 | 11, withPlaneSelector(2, zlibZipSection(packed))));
    out.push_back(head(w, h, 0x80 | 11, withPlaneSelector(2, storedZipSection(Bytes(w * h, 9)))));
    out.push_back(head(w, h, 0x40 | 11, Bytes{3}));
    std::vector<uint32_t> gray(idx.size());
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = idx[i] * 9 + (i << 9);
    const Bytes grayPlane = encodeLosslessPlane(WPlaneKind::kGray16, gray, w, h).plane;
    out.push_back(head(w, h, 0xC0 | 11, grayPlane));
    out.push_back(withSectionTableBehind(head(w, h, 0xC0 | 11, grayPlane), 3, false));
    out.push_back(head(w, h, 11, encodeLosslessPlane(WPlaneKind::kColour32, photoImage(w, h, 1), w, h).plane));
    out.push_back(head(w, h, 0x10 | 11, encodeLosslessPlane(WPlaneKind::kColour24, photoImage(w, h, 2), w, h).plane));
  }
  // A palette-index plane large enough to carry index bits on both sides of
  // its moved section table.
  std::vector<uint32_t> idx(32 * 32);
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = (i * 7 / 5 + i / 32) % 13;
  const Bytes plane =
      withPlaneSelector(1, encodeLosslessPlane(WPlaneKind::kOneChannel32, idx, 32, 32).plane);
  out.push_back(withSectionTableBehind(head(32, 32, 0x40 | 11, plane), 4, false));
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("w_plane_dispatch_fuzzer", dispatchSeeds);
}  // namespace kelvo::test
