// The exported V decoders that take no input length read no further than a
// valid frame of their geometry can reach: an offset that a corrupt stream
// carries fails the frame instead of sending the reader past its buffer
// (each input here is an exact-size heap copy, so ASan sees any read past
// it), while valid frames close to the worst case still decode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelvo_vcodec.h"
#include "support/v_diff_writer.h"
#include "support/v_stream_writer.h"
#include "vcodec/frame_bounds.h"
#include "vcodec_hand_bytes.h"

namespace kelvo::test {
namespace {

enum class Entry { kAlpha, kAniAlpha, kLineSkip, kTiny };

struct Call {
  Entry entry;
  const Bytes* stream;
  KelvoDecoderInfo info;
  const std::vector<uint16_t>* prev;  // difference frames: the previous plane, else null
};

// The exported decoder's result on a plane sized for the geometry.
int64_t run(const Call& c, std::vector<uint16_t>* plane) {
  const Bytes in = *c.stream;  // exact size
  std::vector<uint16_t> prev = c.prev ? *c.prev : std::vector<uint16_t>{};
  KelvoDecoderAniInfo ani;
  std::memset(&ani, 0, sizeof ani);
  ani.PreImage = reinterpret_cast<uint8_t*>(prev.data());
  ani.PreAlpha = reinterpret_cast<uint8_t*>(prev.data());
  switch (c.entry) {
    case Entry::kAlpha:
      return __KL_DecodeOneFrame_A9LL_alpha(in.data(), plane->data(), &c.info, &c.info.vdec);
    case Entry::kAniAlpha:
      return __KL_DecodeOneFrame_A9LL_ani_alpha(in.data(), plane->data(), &c.info, &c.info.vdec,
                                                &ani);
    case Entry::kLineSkip:
      return __KL_DecodeOneFrame_A9LL_ani_LineSkip(in.data(), plane->data(), &c.info,
                                                   &c.info.vdec, &ani);
    case Entry::kTiny:
      return __KL_DecodeOneFrame_A9LL_TINY(in.data(), plane->data(), &c.info, &c.info.vdec);
  }
  return -1;
}

Bytes withZeros(Bytes b, size_t n) {
  b.resize(b.size() + n, 0);
  return b;
}

TEST(VNoLengthBounds, OffsetsFarBeyondAnyValidFrameFailTheFrame) {
  // The alpha key frame of the report: class offset 1 MiB, aux offset 8,
  // eight zero bytes, at 8 x 4.
  const Bytes alphaKey = withZeros({0x00, 0x00, 0x10, 0x00, 0x08, 0x00, 0x00, 0x00}, 8);
  // Alpha difference frame: size_stream 1 MiB.
  const Bytes alphaDiff = withZeros({0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}, 8);
  // Colour difference frame, form 4: 16 header bytes (frame size at 12),
  // then size_stream 1 MiB.
  Bytes lineSkip(16, 0);
  lineSkip[12] = 0x40;
  for (uint8_t b : {0x00, 0x00, 0x10, 0x00}) lineSkip.push_back(b);
  lineSkip = withZeros(lineSkip, 8);
  // Small-header frame: class offset 0xFFF0, aux offset 12.
  Bytes tiny = {'I', 'T', 0, 0, 8, 0, 4, 0, 0xF0, 0xFF, 12, 0};
  tiny = withZeros(tiny, 8);

  KelvoDecoderInfo key = makeInfo(8, 4);
  key.vdec.vdecVersion = 7;
  KelvoDecoderInfo diff = makeInfo(8, 4);
  diff.vdec.vdecVersion = 7;
  diff.vdec.header_len = 16;
  diff.vdec.lineSkip = 1;
  const std::vector<uint16_t> prev(32, 0x1234);
  const Call calls[] = {{Entry::kAlpha, &alphaKey, key, nullptr},
                        {Entry::kAniAlpha, &alphaDiff, diff, &prev},
                        {Entry::kLineSkip, &lineSkip, diff, &prev},
                        {Entry::kTiny, &tiny, key, nullptr}};
  for (const Call& c : calls) {
    std::vector<uint16_t> plane(32, 0);
    EXPECT_EQ(run(c, &plane), 0) << static_cast<int>(c.entry);
  }
}

TEST(VNoLengthBounds, NoiseFramesNearTheWorstCaseStillDecode) {
  // Random samples code as raw samples nearly everywhere, close to the
  // bound; odd sizes give edge blocks and pieces.
  const int w = 37, h = 21;
  Rgb565Image img;
  img.width = w;
  img.height = h;
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h), alpha2(alpha.size());
  for (size_t i = 0; i < alpha.size(); ++i) {
    img.px.push_back(static_cast<uint16_t>(mixBits(static_cast<uint32_t>(i))));
    alpha[i] = static_cast<uint8_t>(mixBits(static_cast<uint32_t>(i) + 99));
    alpha2[i] = static_cast<uint8_t>(mixBits(static_cast<uint32_t>(i) + 7));
  }
  KelvoDecoderInfo info = makeInfo(w, h);
  info.vdec.vdecVersion = 7;
  info.vdec.modeBits = 3;

  const VFrame key = writeVAlphaFrame(info, alpha);
  ASSERT_LE(static_cast<int64_t>(key.bytes.size()), keyFrameByteBound((w + 1) / 2, h, 8));
  const VFrame tiny = writeVTinyFrame(info, img);
  ASSERT_LE(static_cast<int64_t>(tiny.bytes.size()), keyFrameByteBound(w, h, 12));
  const int alphaStride = alphaStrideOf(info);
  const std::vector<uint16_t> prevAlpha = alphaPlaneOf(alpha, w, h, alphaStride, 0);
  const VDiffFrame adiff = writeVAlphaDiffFrame(info, prevAlpha, alpha2);
  ASSERT_LE(static_cast<int64_t>(adiff.bytes.size()), diffFrameByteBound((w + 1) / 2, h, 8));

  struct Valid {
    Call call;
    int64_t result;
    std::vector<uint16_t> plane;
  } valid[] = {{{Entry::kAlpha, &key.bytes, info, nullptr}, key.result, key.plane},
               {{Entry::kTiny, &tiny.bytes, info, nullptr}, tiny.result, tiny.plane},
               {{Entry::kAniAlpha, &adiff.bytes, info, &prevAlpha}, adiff.result, adiff.plane}};
  for (const Valid& v : valid) {
    std::vector<uint16_t> plane(v.plane.size(), 0);
    EXPECT_EQ(run(v.call, &plane), v.result) << static_cast<int>(v.call.entry);
    EXPECT_EQ(plane, v.plane) << static_cast<int>(v.call.entry);
  }
}

}  // namespace
}  // namespace kelvo::test
