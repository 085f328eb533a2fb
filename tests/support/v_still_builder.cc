/*
 * Assembles complete single-frame V images in memory, together with the pixels a correct decode
 * should give. buildKlVStill fills a header record, takes the colour part from writeVKeyFrame or
 * stores it raw, and for types 3 and up appends an alpha part whose position is then patched into
 * the header. The same header record goes through infoFor, so the stream writers follow the
 * settings that the header bytes announce. expectedPixels works from the source image alone and
 * does not look at the encoded bytes.
 */
#include "support/v_still_builder.h"

#include <cstring>

namespace kelvo::test {
namespace {

// The decoder-information record the KL reader would fill for these header
// fields, as far as the V writer needs it.
KelvoDecoderInfo infoFor(const KlHeader& h) {
  KelvoDecoderInfo info;
  // Zeroing gives multiFrame and offsetShift the value 0, which makes writeVKeyFrame use its
  // section table of two 32-bit offsets.
  std::memset(&info, 0, sizeof info);
  info.width = h.width;
  info.height = h.height;
  info.raw_type = h.rawType;
  info.totalFrameNumber = 1;
  info.frameNumber = 1;
  info.vdec.vdecVersion = 7;
  info.vdec.headerVersion = h.version;
  info.vdec.modeBits = 2;
  info.vdec.header_len = h.rawType < 3 ? 12 : 16;
  info.vdec.rawEscape = h.rawEscape;
  info.vdec.localTable = h.localTable;
  info.vdec.tableSelect = h.quality;
  return info;
}

void padTo4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

}  // namespace

VStill buildKlVStill(uint8_t rawType, const Rgb565Image& img, const std::vector<uint8_t>& alpha,
                     const VStillOptions& opt) {
  KlHeader h;
  h.version = opt.version;
  h.rawType = rawType;
  h.width = static_cast<uint16_t>(img.width);
  h.height = static_cast<uint16_t>(img.height);
  h.rawColor = opt.rawColor;
  h.rawAlpha = opt.rawAlpha;
  h.rawEscape = opt.rawEscape;
  h.localTable = opt.localTable;
  const bool withAlpha = rawType >= 3;
  Bytes header = writeKlHeader(h);
  const size_t headerSize = withAlpha ? 16 : 12;

  VStill out;
  Bytes frame;
  if (opt.rawColor) {
    frame.assign(header.begin(), header.begin() + static_cast<long>(headerSize));
    for (uint16_t p : img.px) appendU16LE(frame, p);
    out.used = static_cast<int64_t>(frame.size());
  } else {
    VWriteOptions w;
    w.header = header;
    VFrame f = writeVKeyFrame(infoFor(h), img, w);
    frame = f.bytes;
    out.used = f.result;
  }
  if (withAlpha) {
    // The alpha position is stored divided by 4, so the colour part must first end on a multiple
    // of 4: 46 bytes grow to 48, stored as 12.
    padTo4(frame);
    const size_t alphaAt = frame.size();
    h.alpha14(static_cast<uint32_t>(alphaAt / 4), 0);
    const Bytes patched = writeKlHeader(h);
    std::memcpy(frame.data() + 12, patched.data() + 12, 4);
    if (opt.rawAlpha) {
      // Pairs of alphas a row; an odd row ends in one unused byte.
      const int pairs = (img.width + 1) / 2;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < pairs * 2; ++x)
          frame.push_back(x < img.width ? alpha[static_cast<size_t>(y) * img.width + x] : 0);
      // The bytes that padTo4 put before the alpha part are not counted: 5 x 3 pixels add 3 * 3 *
      // 2 = 18.
      out.used += static_cast<int64_t>(pairs) * img.height * 2;
    } else {
      VFrame a = writeVAlphaFrame(infoFor(h), alpha);
      frame.insert(frame.end(), a.bytes.begin(), a.bytes.end());
      out.used += a.result;
    }
  }
  out.bytes = frame;
  return out;
}

Bytes expectedPixels(int type, const Rgb565Image& img, const std::vector<uint8_t>& alpha) {
  Bytes out;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const uint16_t p = img.at(x, y);
      const uint8_t lo = static_cast<uint8_t>(p), hi = static_cast<uint8_t>(p >> 8);
      // White, 0xFFFF, gives r 0xF8, g 0xFC and b 0xF8, because the low bits stay 0 instead of
      // repeating the high ones.
      const uint8_t r = static_cast<uint8_t>((p >> 8) & 0xF8);
      const uint8_t g = static_cast<uint8_t>((p >> 3) & 0xFC);
      const uint8_t b = static_cast<uint8_t>((p << 3) & 0xF8);
      const uint8_t a = alpha.empty() ? 0xFF : alpha[static_cast<size_t>(y) * img.width + x];
      switch (type) {
        case 0: out.insert(out.end(), {lo, hi}); break;
        case 1: out.insert(out.end(), {r, g, b}); break;
        case 2: out.insert(out.end(), {b, g, r}); break;
        case 3: out.insert(out.end(), {lo, hi, a}); break;
        case 4: out.insert(out.end(), {a, lo, hi}); break;
        case 5: out.insert(out.end(), {a, r, g, b}); break;
        case 6: out.insert(out.end(), {r, g, b, a}); break;
        case 7: out.insert(out.end(), {b, g, r, a}); break;
        default: break;
      }
    }
  }
  return out;
}

}  // namespace kelvo::test
