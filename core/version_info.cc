// The library version, as a code and as the name of an empty function.
#include <cstdint>

#include "kelvo_header.h"

namespace {
constexpr uint32_t kVersionCode = 0x01200610;
}  // namespace

extern "C" KELVO_API uint32_t KelvoDecCommon_GetVersion_ANI(void) { return kVersionCode; }

extern "C" KELVO_API void KelvoDecCommon_KelvoVersion_1_32_06(void) {}
