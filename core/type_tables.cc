// Constant per-pixel-type tables and the last-error word.
#include "kelvo_types.h"

// Visibility comes from the declarations in kelvo_types.h.
extern "C" {

const int32_t KelvoTypeBytesPerPixel[8] = {2, 3, 3, 3, 3, 4, 4, 4};
const int32_t KelvoTypeBitsPerPixel[8] = {16, 24, 24, 24, 24, 32, 32, 32};
const int32_t KelvoTypeHasAlpha[8] = {0, 0, 0, 1, 1, 1, 1, 1};
const int32_t KelvoAniBytesPerPixel[8] = {3, 3, 3, 3, 4, 4, 4, 0};

const int32_t KelvoIfegBitsPerPixel[4] = {16, 18, 24, 32};
const int32_t KelvoIfegImageType[4] = {0, 0, 1, 6};
const int32_t KelvoIfegHasAlpha[4] = {0, 0, 0, 1};

int32_t debug_KelvoDecError = 0;

}  // extern "C"
