// Seeds for the V key-frame fuzz targets: the control block of
// fuzz/v_key_frame_input.h followed by a frame that the test writer made for
// the records that block gives, over every flag combination.
#include <algorithm>
#include <cstddef>

#include "fuzz/v_key_frame_input.h"
#include "support/seeds.h"
#include "support/v_stream_writer.h"

namespace kelvo::test {
namespace {

using fuzz::VKeyControl;

struct Side {
  uint8_t w, h;
};
const Side kSides[] = {{1, 1}, {3, 5}, {17, 9}, {8, 8}, {13, 3}, {6, 6}, {2, 12}};

Bytes seedFor(const VKeyControl& c, const Bytes& stream) {
  const Bytes control = c.encode();
  Bytes out(control.size() + stream.size());
  std::copy(control.begin(), control.end(), out.begin());
  std::copy(stream.begin(), stream.end(),
            out.begin() + static_cast<std::ptrdiff_t>(control.size()));
  return out;
}

// A seed's image: its blocks use every kind of sample.
Rgb565Image imageFor(const KelvoDecoderInfo& info, uint32_t seed) {
  return makeMixedImage(info.width, info.height, seed);
}

std::vector<Bytes> colorSeeds() {
  std::vector<Bytes> out;
  for (int flags = 0; flags < 256; ++flags) {
    VKeyControl c;
    const Side s = kSides[flags % 7];
    c.width = s.w;
    c.height = s.h;
    c.flags = static_cast<uint8_t>(flags);
    // Form D reads the header's bytes 12-15; other layouts get odd offsets too.
    const bool formD =
        (flags & fuzz::kMultiFrame) && !(flags & fuzz::kOffsetShift) && (flags & fuzz::kVersion7);
    static const int8_t kLens[] = {8, 9, 12, 13, 16, 17, 21};
    c.headerLen = formD ? 24 : kLens[(flags >> 3) % 7];
    c.padding = static_cast<uint8_t>(flags % 4);
    const Bytes control = c.encode();
    const KelvoDecoderInfo info = fuzz::vKeyInfo(control.data());
    VWriteOptions opt;
    opt.fill = 0x5A5A;  // what the fuzz target fills its plane with
    opt.classStreamLast = (flags & 1) != 0;
    out.push_back(seedFor(c, writeVKeyFrame(info, imageFor(info, flags), opt).bytes));
  }
  return out;
}

std::vector<Bytes> tinySeeds() {
  std::vector<Bytes> out;
  for (const Side& s : kSides) {
    for (uint8_t flags : {uint8_t{0}, uint8_t{fuzz::kModeBits3}}) {
      VKeyControl c;
      c.width = s.w;
      c.height = s.h;
      c.flags = flags;
      const Bytes control = c.encode();
      const KelvoDecoderInfo info = fuzz::vKeyInfo(control.data());
      VWriteOptions opt;
      opt.fill = 0x5A5A;
      out.push_back(seedFor(c, writeVTinyFrame(info, imageFor(info, s.w * 7u + flags), opt).bytes));
    }
  }
  return out;
}

std::vector<Bytes> alphaSeeds() {
  std::vector<Bytes> out;
  int n = 0;
  for (const Side& s : kSides) {
    for (uint8_t flags : {uint8_t{0}, uint8_t{fuzz::kModeBits3}, uint8_t{fuzz::kVersion7},
                          uint8_t{fuzz::kVersion7 | fuzz::kModeBits3}}) {
      VKeyControl c;
      c.width = s.w;
      c.height = s.h;
      c.flags = flags;
      c.padding = static_cast<uint8_t>(n++ % 4);
      const Bytes control = c.encode();
      const KelvoDecoderInfo info = fuzz::vKeyInfo(control.data());
      VWriteOptions opt;
      opt.fill = 0x5A5A;
      opt.classStreamLast = n % 2 != 0;
      const std::vector<uint8_t> alpha = makeMixedAlpha(info.width, info.height, n);
      out.push_back(seedFor(c, writeVAlphaFrame(info, alpha, opt).bytes));
    }
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("v_key_frame_color_fuzzer", colorSeeds);
KELVO_REGISTER_SEEDS("v_key_frame_tiny_fuzzer", tinySeeds);
KELVO_REGISTER_SEEDS("v_key_frame_alpha_fuzzer", alphaSeeds);
}  // namespace kelvo::test
