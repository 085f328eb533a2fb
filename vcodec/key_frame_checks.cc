/*
 * Guards both ends of a key-frame decode: null and plane-size tests that run before the stream is
 * read, and the log line for a block walk that stopped early.
 */
#include "vcodec/key_frame_checks.h"

#include "core/log.h"

namespace kelvo {

bool keyArgumentsPresent(const void* plane, const VDec_info* vdec, const KelvoDecoderInfo* info,
                         const uint8_t* stream, const char* name) {
  if (!plane) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d]pDecBuf is KL_NULL");
    return false;
  }
  if (!vdec) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d]pVDec_info is KL_NULL");
    return false;
  }
  if (!info) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d]pImageInfo is KL_NULL");
    return false;
  }
  if (!stream) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d]pInputStream is KL_NULL");
    return false;
  }
  return true;
}

bool keyPlaneFits(int64_t width, int64_t height, int64_t stride, int64_t planeSamples) {
  // Negatives go first, since a negative height would make the product pass. The last row counts
  // at full stride: 3 rows of width 8, stride 10 need 30 samples, not 28.
  if (width < 0 || height < 0 || stride < width || planeSamples < 0) return false;
  // width, height and stride come from 32-bit fields, so the product fits.
  return height * stride <= planeSamples;
}

void logKeyBlockFailure(KeyBlockStatus status, const char* name) {
  switch (status) {
    case KeyBlockStatus::kModeThreeAtOrigin:
      KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d]mode is 3. error ");
      break;
    case KeyBlockStatus::kBadPosition:
      // Takes no decoder name, unlike the case above.
      KELVO_LOGE_PLAIN(KELVO_TAG_VCODEC, "error pixel position out of image range.");
      break;
    // A status added without its own case would also end here silently.
    default:
      break;
  }
}

}  // namespace kelvo
