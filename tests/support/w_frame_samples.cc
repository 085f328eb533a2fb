/*
 * Builds sample W frames together with the bytes a caller should receive and the number the decode
 * should return. A builder makes source pixels from a seed, stores or encodes them as planes, and
 * passes a WFrame to writeWFrame, which also fills the layout. The expected bytes are taken from
 * the source pixels, never by decoding the frame. The expected result is layout.dataStart plus an
 * amount that depends on how each plane is held, so it can be worked out only after the write. The
 * two functions at the end run these builders over fixed cases and return just frame bytes.
 */
#include "support/w_frame_samples.h"

#include "kelvo_types.h"
#include "support/v_stream_writer.h"
#include "support/w_plane_images.h"
#include "support/w_plane_sections.h"

namespace kelvo::test {
namespace {

// Colour and alpha of types 3 and 4 interleaved as the caller receives them.
Bytes interleaved(int type, const std::vector<uint16_t>& rgb, const std::vector<uint8_t>& alpha) {
  Bytes out;
  for (size_t i = 0; i < rgb.size(); ++i) {
    const uint8_t lo = static_cast<uint8_t>(rgb[i]), hi = static_cast<uint8_t>(rgb[i] >> 8);
    if (type == A_RGB565) {
      // Alpha leads for this type and trails for the other: colour 0x1234 with alpha 0x56 gives 56
      // 34 12 here and 34 12 56 below. The colour's low byte comes first in both.
      out.insert(out.end(), {alpha[i], lo, hi});
    } else {
      out.insert(out.end(), {lo, hi, alpha[i]});
    }
  }
  return out;
}

// The alpha samples as 16-bit units, two per unit, the left one low.
std::vector<uint32_t> alphaUnits(int w, int h, const std::vector<uint8_t>& alpha, uint8_t pad) {
  // Rounds up so that an odd row keeps its last sample: width 5 gives 3 units, and the third holds
  // sample 4 low and the pad high, e.g. 0xEE10 for sample 0x10 and pad 0xEE. Rows never share a
  // unit.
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

// The result of the 16-bit-entry one-channel decoder: its plane's extent
// up to the end of the zlib data, plus 6.
int64_t oneChannel16Result(const WPlaneLayout& l) {
  return int64_t{l.sectionOffset} + l.entropyOffset + l.classBytes + l.modeBytes + l.zlibBytes + 6;
}

// What the entry delivers for one pixel that the plane decoder wrote as the
// 4 bytes d: d itself for types 5 to 7; 3 bytes for types 1 and 2, in R, G,
// B or B, G, R order when the pixel's colours are known (rgb, from an
// opaque colour plane), else d's first three bytes as they stand.
void deliver(int type, const uint8_t d[4], const uint8_t* rgb, Bytes* out) {
  if (type != RGB888 && type != BGR888) {
    out->insert(out->end(), d, d + 4);
  } else if (!rgb) {
    // Gray pixels and colour with alpha come this way, so types 1 and 2 both get the bytes in the
    // decoder's order, with no swap between them.
    out->insert(out->end(), d, d + 3);
  } else if (type == RGB888) {
    out->insert(out->end(), {rgb[0], rgb[1], rgb[2]});
  } else {
    out->insert(out->end(), {rgb[2], rgb[1], rgb[0]});
  }
}

// n noise samples below `levels`.
Bytes levelNoise(size_t n, uint32_t seed, int levels) {
  Bytes b = noiseBytes(n, seed);
  // levels must not be 0. At 256 the samples stay as they are; a small value makes few distinct
  // samples.
  for (uint8_t& v : b) v = static_cast<uint8_t>(v % levels);
  return b;
}

}  // namespace

// Byte i depends only on the seed and i, so a frame can be rebuilt from its seed. The multiplier
// wraps in 32 bits and sets neighbouring seeds far apart, which lets callers use seed and seed + 1
// for two unrelated planes.
Bytes noiseBytes(size_t n, uint32_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(mixBits(seed * 0x9E3779B9u + static_cast<uint32_t>(i)));
  return b;
}

// Fields not set here keep KlHeader's defaults; callers add quality, the local-table flag and the
// opaque and gray flags where they need them.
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
    // Adds the plane sizes, not the position where the alpha plane ends. A 5x3 still without a
    // patch has data at 16, 30 colour bytes and 18 alpha bytes, so the result is 64, although the
    // writer puts 2 padding bytes between the planes and the frame ends at 66.
    s.used = static_cast<int>(s.layout.dataStart + f.colour.bytes.size() + f.alpha.bytes.size());
    return s;
  }
  const size_t bpp = static_cast<size_t>(KelvoTypeBytesPerPixel[h.rawType]);
  f.colour = {noiseBytes(pixels * bpp, seed), true};
  // Stored pixels of these types reach the caller unchanged, so the plane itself is the expected
  // output.
  s.expected = f.colour.bytes;
  s.bytes = writeWFrame(f, &s.layout);
  s.used = static_cast<int>(s.layout.dataStart + f.colour.bytes.size());
  return s;
}

// Colour and alpha are coded or stored independently, and sizes gathers each plane's share of the
// result. For type 3 at 7x3 with both coded, that is 4 x 21 for colour plus 4 x 4 x 3 for alpha,
// 132 in all. codedAlpha has no effect on type 0, which has no alpha plane.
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
      // The alpha plane goes through the 16-bit encoder as an image of units x hh, not w x hh. The
      // pad must match the one in the stored branch for both forms to hold the same samples.
      f.alpha = {
          encodeLosslessPlane(WPlaneKind::kRgb16, alphaUnits(w, hh, alpha, 0xEE), units, hh).plane,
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

WSample codedSingleWSample(const CodedSingle& c, uint32_t seed) {
  KlHeader h = c.header;
  h.quality = 11;
  h.localTable = true;
  const int w = h.width, hh = h.height;
  const size_t pixels = size_t{h.width} * h.height;
  const int type = h.rawType;
  WFrame f;
  f.patch = c.patch;
  WSample s;
  // r is the part of the result that lies beyond the data start; each branch below sets it by its
  // own rule.
  int64_t r = 0;
  // Tested first, so a palette overrides the header's gray and opaque flags in choosing the path.
  // The writer later sets those flags from the palette's channel count.
  if (c.palette) {
    f.palette = c.palette;
    const int colours = static_cast<int>(c.palette->colours.size());
    Bytes indices = noiseBytes(pixels, seed);
    // Keeps every index within the palette, which must therefore have at least one colour.
    for (uint8_t& v : indices) v = static_cast<uint8_t>(v % colours);
    Bytes body;
    switch (c.selector) {
      case 0:
      case 1: {
        const std::vector<uint32_t> samples(indices.begin(), indices.end());
        const EncodedPlane e = encodeLosslessPlane(
            c.selector == 0 ? WPlaneKind::kOneChannel16 : WPlaneKind::kOneChannel32, samples, w,
            hh);
        body = e.plane;
        r = c.selector == 0 ? oneChannel16Result(e.layout) : int64_t{w} * hh;
        break;
      }
      case 2: {
        // Picks the narrowest width that holds the indices, except that a single colour also takes
        // 2 bits: 2 colours take 1 bit, 3 or 4 take 2, 5 to 16 take 4, more take 8.
        const int bits = colours > 16 ? 8 : colours == 2 ? 1 : colours <= 4 ? 2 : 4;
        const Bytes content = bits == 8 ? indices : packIndices(indices, bits);
        // A stored section can hold at most 255 bytes, so longer content has to go through zlib. A
        // 6x5 image of 12 colours packs into 15 bytes and is stored.
        body = content.size() <= 255 ? storedZipSection(content) : zlibZipSection(content);
        r = bits == 8 ? static_cast<int64_t>(content.size()) : int64_t{w} * hh;
        break;
      }
      default:
        // The plane is then the selector byte alone, so the noise is replaced by zeros to match
        // what the caller receives.
        indices.assign(pixels, 0);
        r = int64_t{w} * hh;
        break;
    }
    f.colour = {withPlaneSelector(c.selector, body), false};
    s.expected = indices;
    // Applies to every selector: the cases above leave a count that the result carries times 4.
    r *= 4;
  } else if (h.gray && h.opaque) {
    const Bytes gray = levelNoise(pixels, seed, c.grayLevels);
    const std::vector<uint32_t> samples(gray.begin(), gray.end());
    const EncodedPlane e = encodeLosslessPlane(
        c.selector == 0 ? WPlaneKind::kOneChannel16 : WPlaneKind::kOneChannel32, samples, w, hh);
    f.colour = {withPlaneSelector(c.selector, e.plane), false};
    r = 4 * (c.selector == 0 ? oneChannel16Result(e.layout) : int64_t{w} * hh);
    for (uint8_t g : gray) {
      const uint8_t px[4] = {g, g, g, 0xFF};
      deliver(type, px, nullptr, &s.expected);
    }
  } else if (h.gray) {
    const Bytes gray = levelNoise(pixels, seed, c.grayLevels);
    const Bytes alpha = levelNoise(pixels, seed + 1, c.grayLevels);
    std::vector<uint32_t> samples(pixels);
    // Gray 0x12 with alpha 0x34 becomes the sample 0x3412, delivered as 12 12 12 34 for types 5 to
    // 7. Like the colour planes below, this plane gets no selector byte, and c.selector is not
    // read.
    for (size_t i = 0; i < pixels; ++i) samples[i] = gray[i] | static_cast<uint32_t>(alpha[i]) << 8;
    f.colour = {encodeLosslessPlane(WPlaneKind::kGray16, samples, w, hh).plane, false};
    r = 16 * int64_t{w} * hh;
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t px[4] = {gray[i], gray[i], gray[i], alpha[i]};
      deliver(type, px, nullptr, &s.expected);
    }
  } else {
    const std::vector<uint32_t> src = photoImage(w, hh, seed);
    const bool opaque = h.opaque;
    std::vector<uint32_t> samples = src;
    // The 24-bit kind takes 0xRRGGBB, so the image's top byte must be cleared before encoding.
    if (opaque)
      for (uint32_t& v : samples) v &= 0xFFFFFFu;
    const EncodedPlane e =
        encodeLosslessPlane(opaque ? WPlaneKind::kColour24 : WPlaneKind::kColour32, samples, w, hh);
    f.colour = {e.plane, false};
    // The two decoders report differently: the opaque one by the length of the coded plane, the
    // one with alpha by 4 bytes per pixel.
    r = opaque ? int64_t{e.layout.planeLength} : 4 * int64_t{w} * hh;
    for (uint32_t v : samples) {
      // The opaque decoder writes 0xFFRRGGBB (B, G, R, 0xFF in memory), the
      // one with alpha the value's four bytes.
      const uint8_t d[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16),
                            opaque ? uint8_t{0xFF} : static_cast<uint8_t>(v >> 24)};
      // Puts the colours in R, G, B order for deliver. Sample 0x112233 gives d = 33 22 11 FF and
      // rgb = 11 22 33, so an opaque type 1 pixel comes out as 11 22 33 and a type 2 pixel as 33
      // 22 11.
      const uint8_t rgb[3] = {d[2], d[1], d[0]};
      deliver(type, d, opaque ? rgb : nullptr, &s.expected);
    }
  }
  f.header = h;
  s.bytes = writeWFrame(f, &s.layout);
  s.used = static_cast<int>(static_cast<int64_t>(s.layout.dataStart) + r);
  return s;
}

Palette samplePalette(int channels, int colours) {
  Palette p;
  p.channels = channels;
  // Each colour gets four noise bytes whatever the channel count. The seed depends only on i, so a
  // smaller palette equals the start of a larger one.
  for (int i = 0; i < colours; ++i) p.colours.push_back(noiseBytes(4, 100u + i));
  return p;
}

WSample indexWSample(const KlHeader& h, int channels, int colours, bool patch,
                     uint16_t otherSizeWords, uint32_t seed) {
  Palette p = samplePalette(channels, colours);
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
  // The caller receives indices, not palette colours.
  s.expected = indices;
  // Unlike the coded palette frames, nothing is added for the plane. The data start lies ahead of
  // the palette block: 16 for a type 6 still, or 23 with the patch, whose 3 bytes follow a 4-byte
  // length.
  s.used = static_cast<int>(s.layout.dataStart);
  return s;
}

std::vector<Bytes> wStillSamples() {
  std::vector<Bytes> out;
  for (uint8_t type = 0; type < 8; ++type) {
    // The odd width gives types 3 and 4 a pad byte in each alpha row; the 4x2 frame has none, but
    // carries a patch and another codec type.
    out.push_back(storedWSample(wHeader(type, 5, 3), std::nullopt, type).bytes);
    out.push_back(storedWSample(wHeader(type, 4, 2, 1), Bytes{1, 2, 3}, type + 10u).bytes);
  }
  // Coded RGB565 and alpha planes, alone and beside stored ones.
  out.push_back(rgb16WSample(wHeader(0, 9, 5), true, false, 3).bytes);
  out.push_back(rgb16WSample(wHeader(3, 7, 3), true, true, 4).bytes);
  out.push_back(rgb16WSample(wHeader(4, 5, 4), false, true, 5).bytes);
  out.push_back(rgb16WSample(wHeader(4, 6, 2), true, false, 6).bytes);
  // Coded planes for the dispatcher: colour, gray and palette indices.
  const struct {
    uint8_t type;
    bool opaque, gray;
    int channels, colours;
    uint8_t selector;
  } single[] = {{5, false, false, 0, 0, 0}, {1, true, false, 0, 0, 0},
                {7, false, true, 0, 0, 0},  {6, true, true, 0, 0, 1},
                {6, false, false, 4, 5, 0}, {2, false, false, 3, 12, 2}};
  for (const auto& c : single) {
    CodedSingle s;
    s.header = wHeader(c.type, 6, 5);
    s.header.opaque = c.opaque;
    s.header.gray = c.gray;
    // A channel count of 0 in the table means no palette.
    if (c.channels) s.palette = samplePalette(c.channels, c.colours);
    s.selector = c.selector;
    out.push_back(codedSingleWSample(s, c.type).bytes);
  }
  for (int channels = 1; channels <= 4; ++channels) {
    // Colours times channels stays at 30 to 32 in this frame and at 39 or 40 in the next, so the
    // channel count varies while the palette's size hardly does. Only 2 and 4 channels get a
    // patch.
    out.push_back(indexWSample(wHeader(6, 4, 3), channels, 32 / channels, false).bytes);
    out.push_back(indexWSample(wHeader(5, 4, 3), channels, 40 / channels, channels % 2 == 0).bytes);
  }
  return out;
}

std::vector<Bytes> wSectionTableBehindSamples() {
  std::vector<Bytes> out;
  const struct {
    uint8_t type;
    bool opaque, gray, palette;
  } single[] = {{5, false, false, false},
                {6, true, false, false},
                {7, false, true, false},
                {5, false, false, true}};
  for (const auto& c : single) {
    CodedSingle s;
    s.header = wHeader(c.type, 32, 32);  // large enough to carry index bits
    s.header.opaque = c.opaque;
    s.header.gray = c.gray;
    if (c.palette) s.palette = samplePalette(4, 7);
    s.selector = 1;
    // Affects only the gray row; the palette row gets its few distinct values from its 7 colours.
    s.grayLevels = 6;
    const WSample w = codedSingleWSample(s, c.type);
    // The offset must point at the plane stream itself. The palette row has a selector byte in
    // front of it, so one byte is skipped; the other rows have none.
    out.push_back(withSectionTableBehind(w.bytes, w.layout.planeStart + (c.palette ? 1 : 0), false));
  }
  const WSample rgb = rgb16WSample(wHeader(0, 32, 32), true, false, 3);
  out.push_back(withSectionTableBehind(rgb.bytes, rgb.layout.planeStart, false));
  const WSample alpha = rgb16WSample(wHeader(4, 32, 32), true, true, 4);
  // Uses alphaStart, so the alpha plane is the one rearranged here and the coded colour plane
  // ahead of it is not the target.
  out.push_back(withSectionTableBehind(alpha.bytes, alpha.layout.alphaStart, false));
  return out;
}

}  // namespace kelvo::test
