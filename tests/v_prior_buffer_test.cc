// A V still decoded into the caller's buffer gives the same pixels whatever
// the buffer held before the call. The pictures are mostly black, so the
// writer takes samples the decoder reads before it writes them (the last
// sample of the row above a column-0 block, which lies in a block not yet
// decoded; blocks that keep their present value) as 0, the value they have
// in a zeroed buffer.
#include <gtest/gtest.h>

#include <string>

#include "kelvo_api.h"
#include "kelvo_header.h"
#include "support/v_still_builder.h"

namespace kelvo::test {
namespace {

// Black, with patches of noise and a few coloured stripes.
Rgb565Image darkImage(int width, int height, uint32_t seed) {
  Rgb565Image img;
  img.width = width;
  img.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint16_t v = 0;
      if ((x / 6 + y / 5) % 4 == 0) v = static_cast<uint16_t>(mixBits(seed + y * 977u + x));
      if (y % 9 == 4 && x > width / 3) v = 0x07E0;
      img.px.push_back(v);
    }
  return img;
}

struct Still {
  std::string name;
  Bytes bytes;
  Bytes expected;
};

// The same frame through a header of the given kind.
Still withHeader(const std::string& name, const Bytes& header, int deliveredType, bool tiny) {
  KelvoDecoderInfo info;
  EXPECT_EQ(KelvoDecCommon_GetDecoderInfo_ANI(header.data(), static_cast<int>(header.size()), &info),
            1);
  const Rgb565Image img = darkImage(info.width, info.height, 3);
  VWriteOptions opt;
  opt.header = header;
  Bytes frame = tiny ? writeVTinyFrame(info, img).bytes : writeVKeyFrame(info, img, opt).bytes;
  if (tiny) frame[5] = header[5];
  frame.resize(frame.size() + 8, 0);
  return Still{name, frame, expectedPixels(deliveredType, img, {})};
}

TEST(VPriorBuffer, OutputDependsOnTheStreamAlone) {
  std::vector<Still> stills;
  for (uint8_t type : {0, 1, 6}) {
    const Rgb565Image img = darkImage(29, 14, type);
    const std::vector<uint8_t> alpha = type == 6 ? std::vector<uint8_t>(29 * 14, 0) : std::vector<uint8_t>{};
    stills.push_back(Still{"kl type " + std::to_string(type), buildKlVStill(type, img, alpha).bytes,
                           expectedPixels(type, img, alpha)});
  }
  IfegHeader ifeg;  // 3-bit modes: blocks that keep their present value
  ifeg.width = 30;
  ifeg.height = 13;
  stills.push_back(withHeader("ifeg", writeIfegHeader(ifeg), 0, false));
  ItHeader it;
  it.width = 21;
  it.height = 10;
  stills.push_back(withHeader("it", writeItHeader(it), 0, true));

  for (const Still& s : stills) {
    for (uint8_t before : {0x00, 0xFF, 0x5A, 0x81}) {
      Bytes out(s.expected.size(), before);
      EXPECT_GT(KelvoDecodeFrame(s.bytes.data(), static_cast<int>(s.bytes.size()), out.data()), 0)
          << s.name;
      EXPECT_EQ(out, s.expected) << s.name << ", buffer filled with " << int{before};
    }
  }
}

}  // namespace
}  // namespace kelvo::test
