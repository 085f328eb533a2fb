// Entry checks of the difference-frame decoders and the copy of the
// previous plane that every difference frame starts from.
#ifndef KELVO_VCODEC_DIFF_PLANE_SETUP_H
#define KELVO_VCODEC_DIFF_PLANE_SETUP_H

#include <cstdint>

#include "vcodec/diff_walk.h"

namespace kelvo {

// The geometry of a difference plane, in samples, and the capacities of
// the two buffers.
struct DiffPlaneArgs {
  uint16_t* plane;
  const uint16_t* prev;
  int64_t width, height, stride, padding;
  int64_t planeSamples, prevSamples;
};

// Checks the planes, logging under the decoder's name:
//   a null plane or previous plane ("PreImage" first, then "pDecBuf"),
//   a negative stride or height;
// and refuses, without a message, a negative width or padding, and buffers
// smaller than height * stride samples. Then copies the previous plane into
// the plane and fills *out. False refuses the frame.
bool startDiffPlane(const DiffPlaneArgs& a, const char* name, DiffPlanes* out);

// Logs why the walk stopped (a raw-sample overrun has no message).
void logDiffFailure(DiffStatus status);

}  // namespace kelvo

#endif  // KELVO_VCODEC_DIFF_PLANE_SETUP_H
