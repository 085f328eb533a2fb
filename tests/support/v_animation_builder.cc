/*
 * Turns a shape into a whole animation and works out the pixels a caller should get from it. One
 * seeded image, and an alpha image for raw types 3 and up, is evolved from frame to frame;
 * writeVAnimation codes the sequence, and the frames are joined into one stream. The record and
 * each frame's header come from the same shape, so the two have to be changed together.
 * deliveredFrame reads the planes kept during the build, so its frame index must be one that was
 * built.
 */
#include "support/v_animation_builder.h"

#include <cstring>

#include "support/v_still_builder.h"

namespace kelvo::test {
namespace {

KlHeader headerFor(const VAnimationShape& s, int frameNumber) {
  KlHeader h;
  h.version = s.version;
  h.rawType = s.rawType;
  h.animation = true;
  h.totalFrames = static_cast<uint16_t>(s.frames);
  h.frameNumber = static_cast<uint16_t>(frameNumber);
  h.width = static_cast<uint16_t>(s.width);
  h.height = static_cast<uint16_t>(s.height);
  h.lineSkip = s.lineSkip;
  return h;
}

// The record the KL reader fills for such a header, as far as the writers
// need it.
KelvoDecoderInfo infoFor(const VAnimationShape& s) {
  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.width = s.width;
  info.height = s.height;
  info.raw_type = s.rawType;
  info.aniFlag = 1;
  info.totalFrameNumber = s.frames;
  info.frameNumber = 1;
  info.headerSize = 24;
  info.vdec.multiFrame = s.frames >= 2;
  info.vdec.vdecVersion = 7;
  info.vdec.headerVersion = s.version;
  // With tableSelect left at 0 by the memset, the value 2 makes the difference writer leave out
  // the table-select bit.
  info.vdec.modeBits = 2;
  info.vdec.header_len = 24;
  info.vdec.lineSkip = s.lineSkip;
  info.vdec.padding = s.padding;
  return info;
}

}  // namespace

VAnimation buildKlVAnimation(const VAnimationShape& shape) {
  VAnimation a;
  a.shape = shape;
  const bool withAlpha = shape.rawType >= 3;
  Rgb565Image img = makeMixedImage(shape.width, shape.height, shape.seed);
  std::vector<uint8_t> alpha;
  if (withAlpha) alpha = makeMixedAlpha(shape.width, shape.height, shape.seed + 1);
  for (int n = 1; n <= shape.frames; ++n) {
    if (n > 1) {
      img = evolveImage(img, shape.seed * 31 + n);
      if (withAlpha) alpha = evolveAlpha(alpha, shape.width, shape.height, shape.seed * 37 + n);
    }
    a.images.push_back(img);
    if (withAlpha) a.alphas.push_back(alpha);
  }
  VAnimationOptions opt;
  opt.header = [&shape](int n) { return writeKlHeader(headerFor(shape, n)); };
  // What a record's buffers hold before the first frame.
  opt.fill = 0;
  opt.alphaFill = 0xFFFF;
  const auto frames = writeVAnimation(infoFor(shape), a.images, a.alphas, opt);
  for (size_t i = 0; i < frames.size(); ++i) {
    Bytes f = frames[i].bytes;
    if (withAlpha) {
      // Bytes 12-15 hold the alpha stream's offset: in quarters for the key
      // frame, as it is for later frames.
      const uint32_t at = static_cast<uint32_t>(frames[i].alphaOffset);
      // For later frames this is the value already there: vdecVersion 7 keeps the frame size in
      // these bytes, and the colour part ends exactly where alpha starts. Only the key frame's
      // word changes, an offset of 400 being stored as 100.
      putU32LE(f, 12, i == 0 ? at / 4 : at);
    }
    a.frameSizes.push_back(static_cast<int64_t>(f.size()));
    a.planes.push_back(frames[i].plane);
    // Pushed even without alpha, as an empty plane, so that index i stays valid in deliveredFrame.
    a.alphaPlanes.push_back(frames[i].alphaPlane);
    a.stream.insert(a.stream.end(), f.begin(), f.end());
  }
  return a;
}

Bytes deliveredFrame(const VAnimation& a, int type, size_t i) {
  const int width = a.shape.width, height = a.shape.height;
  const int stride = width + a.shape.padding;
  Rgb565Image padded;
  padded.width = stride;
  padded.height = height;
  padded.px = a.planes[i];
  std::vector<uint8_t> alpha;
  if (!a.alphaPlanes[i].empty()) {
    // Alpha samples hold two pixels each, the even one in the low byte.
    const size_t alphaStride = static_cast<size_t>(stride + 1) / 2;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < stride; ++x) {
        const uint16_t s = a.alphaPlanes[i][static_cast<size_t>(y) * alphaStride + x / 2];
        alpha.push_back(static_cast<uint8_t>(x % 2 ? s >> 8 : s));
      }
  }
  Bytes out = expectedPixels(type, padded, alpha);
  // Cuts the byte count, not each row, so padding pixels of the early rows stay in. At width 16,
  // padding 4, height 16 and 2 bytes a pixel, 640 bytes become 640 / 20 * 16 = 512.
  out.resize(out.size() / static_cast<size_t>(stride) * static_cast<size_t>(width));
  return out;
}

}  // namespace kelvo::test
