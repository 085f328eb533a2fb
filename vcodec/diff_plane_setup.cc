/*
 * Validates the two planes of a difference frame, then seeds the current one with the previous
 * samples, so blocks the walk leaves unchanged already hold their values. *out is filled only
 * after every check has passed.
 */
#include "vcodec/diff_plane_setup.h"

#include "core/byte_cursor.h"
#include "core/log.h"
#include "kelvo_shims.h"

namespace kelvo {

bool startDiffPlane(const DiffPlaneArgs& a, const char* name, DiffPlanes* out) {
  if (!a.plane || !a.prev) {
    if (!a.prev) KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d] error PreImage is NULL.");
    if (!a.plane) KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d] error pDecBuf is NULL.");
    return false;
  }
  if (a.stride < 0 || a.height < 0) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d] error. WDT : %d  HGT : %d ",
                  static_cast<int>(a.stride), static_cast<int>(a.height));
    return false;
  }
  // With stride at least width, a row's samples cannot run into the next row.
  if (a.width < 0 || a.padding < 0 || a.stride < a.width) return false;
  // The copy counts bytes in 32 bits; a plane that large cannot exist.
  const int64_t bytes = checkedProduct(a.height, a.stride, 2);
  if (bytes < 0) return false;
  // Capacities are counted in samples, two bytes each.
  const int64_t samples = bytes / 2;
  if (a.planeSamples < samples || a.prevSamples < samples) return false;

  // A frame decoded over its own reference already holds it.
  if (a.plane != a.prev) {
    const uintptr_t dst = reinterpret_cast<uintptr_t>(a.plane);
    const uintptr_t src = reinterpret_cast<uintptr_t>(a.prev);
    const uintptr_t n = static_cast<uintptr_t>(bytes);
    // Half-open ranges: with n = 8, starts 100 and 108 only touch and take the plain copy, while
    // 100 and 106 overlap.
    const bool overlap = dst < src + n && src < dst + n;
    if (overlap)
      DravoKelvo_Memmove(a.plane, a.prev, static_cast<unsigned int>(bytes));
    else
      DravoKelvo_Memcpy(a.plane, a.prev, static_cast<unsigned int>(bytes));
  }
  *out = DiffPlanes{a.plane, a.prev, a.width, a.height, a.stride};
  return true;
}

void logDiffFailure(DiffStatus status) {
  // kOk also passes through silently.
  if (status == DiffStatus::kBadPosition)
    KELVO_LOGE_PLAIN(KELVO_TAG_VCODEC, "error pixel position out of image range.");
}

}  // namespace kelvo
