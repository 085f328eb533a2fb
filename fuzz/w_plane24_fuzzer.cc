// The bounded core of the 24-bit colour plane decoder on arbitrary planes.
#include <vector>

#include "fuzz/w_plane_core_input.h"
#include "wcodec/colour_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelvo::fuzz::PlaneCoreInput in;
  if (!kelvo::fuzz::parsePlaneCoreInput(data, size, &in)) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> out(static_cast<size_t>(in.w) * in.h * 4);
  out.shrink_to_fit();
  if (kelvo::decodeColour24Plane(in.data(), in.plane.size(), out.data(), out.size(), in.w, in.h,
                   &in.info.vdec, &in.info) != 0)
    kelvo::fuzz::touch(out.data(), out.size());
  return 0;
}
