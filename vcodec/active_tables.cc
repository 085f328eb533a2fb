#include "vcodec/active_tables.h"

#include "core/byte_cursor.h"
#include "kelvo_delta_tables.h"

namespace kelvo {

const int32_t* rgbTableForHeaderVersion(int32_t headerVersion) {
  return headerVersion == 11 ? Kelvo_ori_deltaRGB : Kelvo_ori_deltaRGB_new;
}

const int32_t* buildFrameDeltaTable(const uint8_t* bytes) {
  const uint8_t* signs = bytes;
  const uint8_t* magnitudes = bytes + 512;
  Kelvo_ori_deltaRGB_LOCAL[0] = 0;
  Kelvo_ori_deltaRGB_LOCAL[1] = 0;
  Kelvo_ori_deltaRGB_LOCAL[2] = 0;
  for (int i = 0; i < 512; ++i) {
    const int32_t magnitude = loadU16LE(magnitudes + 2 * i);
    // Only a sign byte of exactly 1 means positive; 0 and every other value
    // mean negative.
    Kelvo_ori_deltaRGB_LOCAL[3 + i] = signs[i] == 1 ? magnitude : -magnitude;
  }
  return Kelvo_ori_deltaRGB_LOCAL + 2;
}

}  // namespace kelvo
