// Input layouts of the output conversion and frame scaler fuzz targets: a
// few leading bytes choose the frame's geometry and options, the rest fill
// its planes. Shared by the targets and their seed makers.
#ifndef KELVO_FUZZ_FRAME_FUZZ_LAYOUT_H
#define KELVO_FUZZ_FRAME_FUZZ_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo::fuzz {

// Pixels per frame the targets work on at most: keeps each run fast.
constexpr int64_t kMaxFuzzPixels = 1 << 16;

// Output conversion: bytes 0..5, then plane bytes.
struct ConversionCase {
  enum Flag : uint8_t {
    kMismatch = 1,  // out_type differs from raw_type
    kPlanar = 2,    // planarAlpha
    kVariant = 4,   // alphaVariant
    kHasAlpha = 8,  // the alpha flag
    kNoAlpha = 16,  // no alpha plane is passed
  };
  uint8_t type = 0;  // raw_type: byte & 7, or 8 when the byte is 0xFF
  uint8_t flags = 0;
  uint16_t width = 0;       // % 513
  int8_t padding = 0;       // % 9, may be negative
  uint8_t height = 0;       // % 129
  uint8_t shortBuffer = 0;  // % 4: 0 none, 1 destination, 2 colour, 3 alpha one byte short
  static constexpr size_t kHeaderBytes = 7;

  static ConversionCase read(const uint8_t* d) {
    ConversionCase c;
    c.type = d[0] == 0xFF ? 8 : d[0] & 7;
    c.flags = d[1];
    c.width = static_cast<uint16_t>((d[2] | (d[3] << 8)) % 513);
    c.padding = static_cast<int8_t>(static_cast<int8_t>(d[4]) % 9);
    c.height = d[5] % 129;
    c.shortBuffer = d[6] % 4;
    return c;
  }
  std::vector<uint8_t> write(const std::vector<uint8_t>& fill) const {
    std::vector<uint8_t> out = {type,
                                flags,
                                static_cast<uint8_t>(width),
                                static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(padding),
                                height,
                                shortBuffer};
    out.insert(out.end(), fill.begin(), fill.end());
    return out;
  }
};

// Frame scaler: bytes 0..5, then source bytes.
struct ScalerCase {
  uint8_t type = 0;                                                  // raw_type: byte % 9
  uint8_t srcWidth = 0, srcHeight = 0, dstWidth = 0, dstHeight = 0;  // 0..255
  uint8_t shortBuffer = 0;  // % 3: 0 none, 1 source, 2 destination one byte short
  static constexpr size_t kHeaderBytes = 6;

  static ScalerCase read(const uint8_t* d) {
    ScalerCase c;
    c.type = d[0] % 9;
    c.srcWidth = d[1];
    c.srcHeight = d[2];
    c.dstWidth = d[3];
    c.dstHeight = d[4];
    c.shortBuffer = d[5] % 3;
    return c;
  }
  std::vector<uint8_t> write(const std::vector<uint8_t>& fill) const {
    std::vector<uint8_t> out = {type, srcWidth, srcHeight, dstWidth, dstHeight, shortBuffer};
    out.insert(out.end(), fill.begin(), fill.end());
    return out;
  }
};

// Fills n bytes by repeating the fill bytes (zeros when there are none).
inline std::vector<uint8_t> repeatFill(const uint8_t* fill, size_t fillSize, size_t n) {
  std::vector<uint8_t> out(n, 0);
  if (fillSize)
    for (size_t i = 0; i < n; ++i) out[i] = fill[i % fillSize];
  out.shrink_to_fit();
  return out;
}

}  // namespace kelvo::fuzz

#endif  // KELVO_FUZZ_FRAME_FUZZ_LAYOUT_H
