// The bounded plane dispatcher on arbitrary planes, on every path: flags
// bits 6-7 choose colour, palette index, opaque gray or gray with alpha;
// the opaque flag follows bit 4; ColorCount comes from the width byte.
#include <vector>

#include "fuzz/w_plane_core_input.h"
#include "wcodec/plane_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelvo::fuzz::PlaneCoreInput in;
  if (!kelvo::fuzz::parsePlaneCoreInput(data, size, &in)) return 0;
  kelvo::fuzz::silenceLog();
  VDec_info& v = in.info.vdec;
  const int path = in.flags >> 6;
  v.colorMode = v.alphaMode = 8;
  v.indexColor = path == 1;
  v.gray = path >= 2;
  v.opaque = path == 2 || (path == 0 && (in.flags & 0x10));
  in.info.ColorCount = static_cast<int8_t>(data[0]);
  std::vector<uint8_t> out(static_cast<size_t>(in.w) * in.h * (v.indexColor ? 1 : 4));
  out.shrink_to_fit();
  if (kelvo::decodePlaneNew(in.data(), in.plane.size(), out.data(), out.size(), in.w, in.h, &v,
                            &in.info) != 0)
    kelvo::fuzz::touch(out.data(), out.size());
  return 0;
}
