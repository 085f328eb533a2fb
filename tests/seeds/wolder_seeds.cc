// Seeds for wolder_fuzzer: small planes of every older decoder, made by the
// older-plane writer.
#include "support/older_decoders_under_test.h"
#include "support/older_plane_writer.h"
#include "support/preparsed_stream_writer.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {

std::vector<Bytes> olderSeeds() {
  struct Seed {
    OlderDecoder decoder;
    uint8_t selector;
    uint8_t param;  // as the fuzz target reads it
  };
  // The selector must name the same decoder as the enum value beside it. Where the parameter
  // carries a base it is stored with 64 added, so 64 + 20 means 20 and 64 means 0.
  const Seed seeds[] = {
      {OlderDecoder::kOneChannel, 0, 64},    {OlderDecoder::kOneChannelNL, 1, 64 + 20},
      {OlderDecoder::kLocalTable, 2, 64},    {OlderDecoder::kLocalTableNL, 3, 64 + 30},
      {OlderDecoder::kLocalTablePNL, 4, 64}, {OlderDecoder::kRGB24, 5, 64},
      {OlderDecoder::kRGB24PNL, 6, 64},      {OlderDecoder::kRGB24PNL, 6, 64 + 5},
      {OlderDecoder::kRGB24NL, 7, 64 + 40},  {OlderDecoder::kGray16, 8, 64}};
  std::vector<Bytes> out;
  for (const Seed& s : seeds) {
    for (int size : {5, 18}) {
      // The quality the fuzz target derives from the parameter byte.
      const int quality = (s.param & 1) ? s.param % 13 : 11;
      // These two decoders take a quality where the others take the base. Parameter 64 is even and
      // gives 11; 69 is odd and gives 69 % 13 = 4.
      const bool byQuality =
          s.decoder == OlderDecoder::kLocalTablePNL || s.decoder == OlderDecoder::kRGB24PNL;
      OlderEncoding e = olderEncoding(s.decoder, byQuality ? quality : s.param - 64);
      e.mode = [](int bx, int by) { return static_cast<uint8_t>((bx * 3 + by) % 8); };
      e.level = [](int bx, int by) { return static_cast<uint8_t>((bx + by) % 4); };
      // Only the 18 x 19 planes carry flags, so the 5 x 6 ones cover the form without them.
      e.classFlags = size > 10;
      e.modeFlags = size > 10;
      OlderImage img{size, size + 1, {}};
      for (int i = 0; i < size * (size + 1); ++i) {
        // The top bit is set first and the narrower formats mask it off below, so the order
        // matters. For i = 1 the value is 0x80010375, which becomes 0x0375 as 16-bit gray and 0x75
        // as a single byte.
        uint32_t v = 0x80000000u | static_cast<uint32_t>(i * 0x010305u + (i % 7) * 0x70);
        if (olderReturnsPlaneLength(s.decoder)) v |= 0xFF000000u;
        if (s.decoder == OlderDecoder::kGray16) v &= 0xFFFFu;
        if (olderPixelBytes(s.decoder) == 1) v &= 0xFFu;
        // With alphaClamp, bit 7 of the three low bytes is cleared while the top byte stays whole.
        img.pixels.push_back(v & (e.alphaClamp ? 0xFF7F7F7Fu : 0xFFFFFFFFu));
      }
      // Four head bytes, the count given to withSectionTableBehind below.
      Bytes b = {s.selector, static_cast<uint8_t>(size), static_cast<uint8_t>(size + 1), s.param};
      const Bytes plane = encodeOlderPlane(img, e).plane;
      b.insert(b.end(), plane.begin(), plane.end());
      out.push_back(b);
      // The section table behind the zlib data (the cores take the input's
      // length, spare bytes included).
      if (size > 10) out.push_back(withSectionTableBehind(b, 4, true));
    }
  }
  return out;
}

// Inter-frame planes: mode 7 everywhere it fits, against the fuzz target's
// previous frame (motion (1, 1) in every block).
std::vector<Bytes> interFrameSeeds() {
  // Selectors 9 to 11 follow on from the 0 to 8 of olderSeeds. 9 is the RGB case, 10 and 11 are
  // 16-bit gray, and only 11 goes without motion vectors.
  std::vector<Bytes> out;
  for (uint8_t selector : {9, 10, 11}) {
    const bool rgb = selector == 9;
    const int w = 12, h = 10;
    OlderEncoding e;
    e.interFrame = true;
    e.modeLengths = {2, 3, 3, 3, 3, 3, 4, 4};
    e.pixel = rgb ? OlderPixel::kRGB : OlderPixel::kGray16;
    e.formB = !rgb;
    e.byteEscapes = !rgb;
    e.mode3TakesWW = !rgb;
    e.lastRowsNoColumnRule = !rgb;
    e.base = rgb ? 0 : 3;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
      // The product is cut to 32 bits, then to 16 for gray. These values must equal the previous
      // frame the fuzz target builds, or the encoded residuals would no longer belong to it.
      const uint32_t v = static_cast<uint32_t>(i * 2654435761u);
      e.previous.push_back(rgb ? v : v & 0xFFFFu);
    }
    if (selector != 11) e.motion.assign(4, {1, 1});
    // Modes alternate like a chessboard: 7 where bx + by is odd, 1 elsewhere.
    e.mode = [](int bx, int by) { return static_cast<uint8_t>((bx + by) % 2 ? 7 : 1); };
    OlderImage img{w, h, {}};
    // An RGB pixel repeats i in its three colour bytes under a full top byte: i = 5 gives
    // 0xFF050505.
    for (int i = 0; i < w * h; ++i) img.pixels.push_back(rgb ? 0xFF000000u | i * 0x10101 : i);
    Bytes b = {selector, static_cast<uint8_t>(w), static_cast<uint8_t>(h), 64};
    const Bytes plane = encodeOlderPlane(img, e).plane;
    b.insert(b.end(), plane.begin(), plane.end());
    out.push_back(b);
  }
  return out;
}

// Joins both sets because they share one target and the same four-byte head.
std::vector<Bytes> allOlderSeeds() {
  std::vector<Bytes> out = olderSeeds();
  for (Bytes& b : interFrameSeeds()) out.push_back(std::move(b));
  return out;
}

// Header streams of one to four planes of 9 x 7 pixels.
std::vector<Bytes> preParsedSeeds() {
  // Each stream is built plane by plane, and the planes are written together once all their parts
  // are known.
  std::vector<Bytes> out;
  for (int n = 1; n <= 4; ++n) {
    std::vector<OlderPlaneParts> parts;
    std::vector<uint32_t> table;
    for (int k = 0; k < n; ++k) {
      OlderEncoding e;
      e.pixel = OlderPixel::kByte;
      e.unitSamples = 2;
      e.tailCopiesPerPixel = true;
      e.modeLengths = {2, 3, 3, 3, 3, 3, 4, 4};
      e.mode = [](int bx, int by) { return static_cast<uint8_t>((bx + 2 * by) % 8); };
      // One plane has no flags, two have mode flags, three have class flags and four have both.
      e.modeFlags = n % 2 == 0;
      e.classFlags = n > 2;
      // The first plane starts with an empty preset and a limit of 20. Later planes get its table
      // as preset and its size as limit, so plane 0 must be encoded first.
      e.tableLimit = k == 0 ? 20 : table.size();
      e.presetTable = table;
      OlderImage img{9, 7, {}};
      for (int i = 0; i < 63; ++i) img.pixels.push_back((i * (k + 3)) & 0xFF);
      parts.push_back(encodeOlderPlane(img, e).parts);
      if (k == 0) table = parts[0].table;
    }
    // This head is the plane count, width and height, with no selector or parameter, so these
    // seeds do not suit the other target.
    Bytes b = {static_cast<uint8_t>(n), 9, 7};
    const Bytes stream = writePreParsedStream(parts);
    b.insert(b.end(), stream.begin(), stream.end());
    out.push_back(b);
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("wolder_fuzzer", allOlderSeeds);
KELVO_REGISTER_SEEDS("wolder_preparsed_fuzzer", preParsedSeeds);
}  // namespace kelvo::test
