// Input layout of the difference-frame fuzz target: a few leading bytes pick
// the decoder, the header form and the geometry; the rest is the frame (or
// the alpha stream). Shared by the target and its seed maker.
#ifndef KELVO_FUZZ_VDIFF_INPUT_H
#define KELVO_FUZZ_VDIFF_INPUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo::fuzz {

struct VDiffCase {
  enum Decoder : uint8_t { kColor = 0, kLineSkip = 1, kAlpha = 2 };
  enum Flag : uint8_t {
    kHeaderVersion11 = 1,
    kModeBits3 = 2,
    kTableSelect = 4,
    kOwnReference = 8,  // the plane is decoded over its own reference
  };
  uint8_t decoder = 0;  // % 3
  uint8_t form = 0;     // % 6: diffHeaderForm set, vdecVersion 3, 5, 6, 7, 4 (no form)
  uint8_t flags = 0;
  uint8_t width = 0;       // % 97
  uint8_t height = 0;      // % 65
  int8_t padding = 0;      // byte % 6 - 1: -1..4
  uint8_t headerLen = 0;   // % 33
  uint8_t shortPlane = 0;  // % 3: 0 none, 1 plane, 2 previous plane one sample short
  static constexpr size_t kHeaderBytes = 8;

  static VDiffCase read(const uint8_t* d) {
    VDiffCase c;
    c.decoder = d[0] % 3;
    c.form = d[1] % 6;
    c.flags = d[2];
    c.width = d[3] % 97;
    c.height = d[4] % 65;
    c.padding = static_cast<int8_t>(d[5] % 6 - 1);
    c.headerLen = d[6] % 33;
    c.shortPlane = d[7] % 3;
    return c;
  }

  std::vector<uint8_t> write(const std::vector<uint8_t>& frame) const {
    const uint8_t head[kHeaderBytes] = {decoder,   form,      flags,
                                        width,     height,    static_cast<uint8_t>(padding + 1),
                                        headerLen, shortPlane};
    std::vector<uint8_t> out(kHeaderBytes + frame.size());
    std::copy(head, head + kHeaderBytes, out.begin());
    std::copy(frame.begin(), frame.end(), out.begin() + kHeaderBytes);
    return out;
  }

  int vdecVersion() const {
    static const int kVersions[6] = {0, 3, 5, 6, 7, 4};
    return kVersions[form];
  }
};

}  // namespace kelvo::fuzz

#endif  // KELVO_FUZZ_VDIFF_INPUT_H
