// The bounded core of the 32-bit colour plane decoder on arbitrary planes.
#include "fuzz/w_plane_core_input.h"
#include "wcodec/colour_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kelvo::fuzz::runPlaneCore(data, size, 4, kelvo::decodeColour32Plane);
}
