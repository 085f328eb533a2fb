// Input layout of the V key-frame fuzz targets: an 8-byte control block
// that fills the decoder's records, then the stream itself. The seed
// generator writes its seeds in the same layout.
#ifndef KELVO_FUZZ_V_KEY_FRAME_INPUT_H
#define KELVO_FUZZ_V_KEY_FRAME_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kelvo_records.h"

namespace kelvo::fuzz {

constexpr size_t kVKeyControlBytes = 8;
constexpr int kVKeyMaxSide = 48;  // keeps the plane small

enum VKeyFlag : uint8_t {
  kMultiFrame = 1,
  kRawEscape = 2,
  kLocalTable = 4,
  kOffsetShift = 8,  // 16-bit offsets, shifted by 2
  kTableSelect = 16,
  kModeBits3 = 32,  // else 2-bit modes
  kVersion7 = 64,   // vdecVersion 7, else 6
  kHeaderV11 = 128  // headerVersion 11, else 12
};

struct VKeyControl {
  uint8_t width = 4, height = 4, flags = 0;
  int8_t headerLen = 16;
  uint8_t padding = 0;

  std::vector<uint8_t> encode() const {
    std::vector<uint8_t> b(kVKeyControlBytes, 0);
    b[0] = width;
    b[1] = height;
    b[2] = flags;
    b[3] = static_cast<uint8_t>(headerLen);
    b[4] = padding;
    return b;
  }
};

// Fills a zeroed info record from the control bytes (kVKeyControlBytes of
// them must be readable).
inline KelvoDecoderInfo vKeyInfo(const uint8_t* c) {
  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.width = c[0] % (kVKeyMaxSide + 1);
  info.height = c[1] % (kVKeyMaxSide + 1);
  VDec_info& v = info.vdec;
  const uint8_t f = c[2];
  v.multiFrame = (f & kMultiFrame) != 0;
  v.rawEscape = (f & kRawEscape) != 0;
  v.localTable = (f & kLocalTable) != 0;
  v.offsetShift = (f & kOffsetShift) ? 2 : 0;
  v.tableSelect = (f & kTableSelect) != 0;
  v.modeBits = (f & kModeBits3) ? 3 : 2;
  v.vdecVersion = (f & kVersion7) ? 7 : 6;
  v.headerVersion = (f & kHeaderV11) ? 11 : 12;
  v.header_len = static_cast<int8_t>(c[3]);
  v.padding = c[4] % 4;
  return info;
}

}  // namespace kelvo::fuzz

#endif  // KELVO_FUZZ_V_KEY_FRAME_INPUT_H
