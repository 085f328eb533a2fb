// Input layout shared by the plane-decoder fuzz targets:
// [width 1-64][height 1-64][flags][plane bytes...]. flags: bits 0-3 the
// quality (11 and above lossless or out of range), bit 4 premultiplied,
// bit 5 clears localTable, bits 6-7 the plane selector / dispatcher path.
// The plane bytes go to the decoder as they stand, with the input's length:
// every offset (the section table's, the entropy block's) is the input's
// own, so any order of the container's parts can be reached.
#ifndef KELVO_FUZZ_W_PLANE_CORE_INPUT_H
#define KELVO_FUZZ_W_PLANE_CORE_INPUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kelvo_records.h"

namespace kelvo::fuzz {

struct PlaneCoreInput {
  int w = 0, h = 0;
  uint8_t flags = 0;
  KelvoDecoderInfo info{};
  std::vector<uint8_t> plane;
  const uint8_t* data() const { return plane.empty() ? nullptr : plane.data(); }
};

inline bool parsePlaneCoreInput(const uint8_t* data, size_t size, PlaneCoreInput* in) {
  if (size < 3 || size > kMaxInput) return false;
  in->w = 1 + data[0] % 64;
  in->h = 1 + data[1] % 64;
  in->flags = data[2];
  in->info = KelvoDecoderInfo{};
  in->info.quality = in->flags & 15;
  in->info.premultiplied = (in->flags >> 4) & 1;
  in->info.vdec.localTable = (in->flags & 0x20) ? 0 : 1;
  in->plane = exactCopy(data + 3, size - 3);
  return true;
}

// Runs a bounded plane core (the signature every current-generation core
// shares) on the parsed input, into an exact output of w x h x pixelBytes,
// and touches the output when the core reports success.
using PlaneCore = int (*)(const uint8_t*, size_t, uint8_t*, size_t, int, int, VDec_info*,
                          KelvoDecoderInfo*);
inline int runPlaneCore(const uint8_t* data, size_t size, size_t pixelBytes, PlaneCore core) {
  PlaneCoreInput in;
  if (!parsePlaneCoreInput(data, size, &in)) return 0;
  silenceLog();
  std::vector<uint8_t> out(static_cast<size_t>(in.w) * in.h * pixelBytes);
  out.shrink_to_fit();
  if (core(in.data(), in.plane.size(), out.data(), out.size(), in.w, in.h, &in.info.vdec,
           &in.info) != 0)
    touch(out.data(), out.size());
  return 0;
}

}  // namespace kelvo::fuzz

#endif  // KELVO_FUZZ_W_PLANE_CORE_INPUT_H
