// The bounded core of the 16-bit plane decoder on arbitrary planes.
#include "fuzz/w_plane_core_input.h"
#include "wcodec/rgb16_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kelvo::fuzz::runPlaneCore(data, size, 2, kelvo::decodeRgb16Plane);
}
