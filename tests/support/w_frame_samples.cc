#include "support/w_frame_samples.h"

#include "kelvo_types.h"
#include "support/v_stream_writer.h"

namespace kelvo::test {
namespace {

// Colour and alpha of types 3 and 4 interleaved as the caller receives them.
Bytes interleaved(int type, const std::vector<uint16_t>& rgb, const std::vector<uint8_t>& alpha) {
  Bytes out;
  for (size_t i = 0; i < rgb.size(); ++i) {
    const uint8_t lo = static_cast<uint8_t>(rgb[i]), hi = static_cast<uint8_t>(rgb[i] >> 8);
    if (type == A_RGB565) {
      out.insert(out.end(), {alpha[i], lo, hi});
    } else {
      out.insert(out.end(), {lo, hi, alpha[i]});
    }
  }
  return out;
}

// The alpha samples as 16-bit units, two per unit, the left one low.
std::vector<uint32_t> alphaUnits(int w, int h, const std::vector<uint8_t>& alpha, uint8_t pad) {
  const int units = (w + 1) / 2;
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int u = 0; u < units; ++u) {
      const int x = 2 * u;
      const uint32_t lo = alpha[static_cast<size_t>(y) * w + x];
      const uint32_t hi = x + 1 < w ? alpha[static_cast<size_t>(y) * w + x + 1] : pad;
      out.push_back(lo | hi << 8);
    }
  return out;
}

}  // namespace

Bytes noiseBytes(size_t n, uint32_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(mixBits(seed * 0x9E3779B9u + static_cast<uint32_t>(i)));
  return b;
}

KlHeader wHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t codec) {
  KlHeader k;
  k.rawType = type;
  k.width = width;
  k.height = height;
  k.codecType = codec;
  return k;
}

WSample storedWSample(const KlHeader& h, std::optional<Bytes> patch, uint32_t seed) {
  WSample s;
  WFrame f;
  f.header = h;
  f.patch = patch;
  const size_t pixels = size_t{h.width} * h.height;
  if (h.rawType == RGB565_A || h.rawType == A_RGB565) {
    const Rgb565Image img = makeMixedImage(h.width, h.height, seed);
    const auto alpha = makeMixedAlpha(h.width, h.height, seed + 1);
    f.colour = {storedRgb565(img.px), true};
    f.alpha = {storedAlpha(h.width, h.height, alpha, 0xEE), true};
    s.expected = interleaved(h.rawType, img.px, alpha);
    s.bytes = writeWFrame(f, &s.layout);
    s.used = static_cast<int>(s.layout.dataStart + f.colour.bytes.size() + f.alpha.bytes.size());
    return s;
  }
  const size_t bpp = static_cast<size_t>(KelvoTypeBytesPerPixel[h.rawType]);
  f.colour = {noiseBytes(pixels * bpp, seed), true};
  s.expected = f.colour.bytes;
  s.bytes = writeWFrame(f, &s.layout);
  s.used = static_cast<int>(s.layout.dataStart + f.colour.bytes.size());
  return s;
}

WSample rgb16WSample(KlHeader h, bool codedColour, bool codedAlpha, uint32_t seed) {
  h.quality = 11;
  h.localTable = true;
  const int w = h.width, hh = h.height;
  const Rgb565Image img = makeMixedImage(w, hh, seed);
  const auto alpha = makeMixedAlpha(w, hh, seed + 1);
  WFrame f;
  f.header = h;
  int64_t sizes = 0;
  if (codedColour) {
    const std::vector<uint32_t> samples(img.px.begin(), img.px.end());
    f.colour = {encodeLosslessPlane(WPlaneKind::kRgb16, samples, w, hh).plane, false};
    sizes += int64_t{4} * w * hh;
  } else {
    f.colour = {storedRgb565(img.px), true};
    sizes += int64_t{2} * w * hh;
  }
  WSample s;
  if (h.rawType == RGB565_A || h.rawType == A_RGB565) {
    const int units = (w + 1) / 2;
    if (codedAlpha) {
      f.alpha = {encodeLosslessPlane(WPlaneKind::kRgb16, alphaUnits(w, hh, alpha, 0xEE), units, hh)
                     .plane,
                 false};
      sizes += int64_t{4} * units * hh;
    } else {
      f.alpha = {storedAlpha(w, hh, alpha, 0xEE), true};
      sizes += static_cast<int64_t>(f.alpha.bytes.size());
    }
    s.expected = interleaved(h.rawType, img.px, alpha);
  } else {
    s.expected = storedRgb565(img.px);
  }
  s.bytes = writeWFrame(f, &s.layout);
  s.used = static_cast<int>(static_cast<int64_t>(s.layout.dataStart) + sizes);
  return s;
}

WSample indexWSample(const KlHeader& h, int channels, int colours, bool patch,
                     uint16_t otherSizeWords, uint32_t seed) {
  Palette p;
  p.channels = channels;
  for (int i = 0; i < colours; ++i) p.colours.push_back(noiseBytes(4, 100u + i));
  p.otherSizeWords = otherSizeWords;
  WFrame f;
  f.header = h;
  if (patch) f.patch = Bytes{0xAB, 0xCD, 0xEF};
  f.palette = p;
  Bytes indices = noiseBytes(size_t{h.width} * h.height, seed);
  for (uint8_t& v : indices) v = static_cast<uint8_t>(v % colours);
  f.colour = {indices, true};
  WSample s;
  s.bytes = writeWFrame(f, &s.layout);
  s.expected = indices;
  s.used = static_cast<int>(s.layout.dataStart);
  return s;
}

}  // namespace kelvo::test
