// The W plane entries that are given no length read their plane's extent
// from its own fields and read nothing past the bound their headers state:
// the larger of the section table's end and E + 12 + L1 + L2 + Z. Each
// plane here is copied against the end of readable memory, so any read
// past it faults. Valid planes decode there; planes whose section table
// ends past the entropy block are refused as soon as E is read, and
// extents that no buffer holds are refused before anything is read there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo_wolder.h"
#include "kelvo_wplanes.h"
#include "support/guarded_buffer.h"
#include "support/header_writer.h"
#include "support/log_capture.h"
#include "support/older_decoders_under_test.h"
#include "support/older_plane_writer.h"
#include "support/w_plane_encoder.h"
#include "support/w_plane_images.h"
#include "support/w_plane_sections.h"
#include "wcodec/gray_decoder.h"
#include "wcodec/one_channel_decoders.h"
#include "wcodec/plane_dispatch.h"

namespace kelvo::test {
namespace {

// The current-generation entries without a length: the three exported ones
// and the internal ones under their own names (the dispatcher on its
// palette-index path, which the plane selector 1 leads).
enum class Entry { kColour32, kColour24, kRgb16, kGray16, kOneChannel16, kOneChannel32, kPalette };
const Entry kEntries[] = {Entry::kColour32, Entry::kColour24,     Entry::kRgb16,
                          Entry::kGray16,   Entry::kOneChannel16, Entry::kOneChannel32,
                          Entry::kPalette};

const char* entryName(Entry e) {
  switch (e) {
    case Entry::kColour32:
      return "PVcodecDecoder_32bits_NEW";
    case Entry::kColour24:
      return "PVcodecDecoder_24bits_NEW";
    case Entry::kRgb16:
      return "PVcodecDecoder_RGB_16bits_NEW";
    case Entry::kGray16:
      return "PVcodecDecoder_GrayScale_16bits_NEW";
    case Entry::kOneChannel16:
      return "PVcodecDecoder_1channel_16bits_NEW";
    case Entry::kOneChannel32:
      return "PVcodecDecoder_1channel_32bits_NEW";
    case Entry::kPalette:
      return "PVcodecDecoder_NEW";
  }
  return "?";
}

WPlaneKind kindOf(Entry e) {
  switch (e) {
    case Entry::kColour32:
      return WPlaneKind::kColour32;
    case Entry::kColour24:
      return WPlaneKind::kColour24;
    case Entry::kRgb16:
      return WPlaneKind::kRgb16;
    case Entry::kGray16:
      return WPlaneKind::kGray16;
    case Entry::kOneChannel16:
      return WPlaneKind::kOneChannel16;
    default:
      return WPlaneKind::kOneChannel32;
  }
}

// Bytes per output sample.
size_t sampleBytes(Entry e) {
  switch (kindOf(e)) {
    case WPlaneKind::kColour32:
    case WPlaneKind::kColour24:
      return 4;
    case WPlaneKind::kRgb16:
    case WPlaneKind::kGray16:
      return 2;
    default:
      return 1;
  }
}

// The entry's input for a container: the palette path's selector in front.
Bytes inputOf(Entry e, const Bytes& container) {
  return e == Entry::kPalette ? withPlaneSelector(1, container) : container;
}

int64_t call(Entry e, const uint8_t* in, GuardedBuffer& out, int w, int h) {
  KelvoDecoderInfo info{};
  info.quality = 11;
  info.vdec.localTable = 1;
  info.vdec.colorMode = 8;
  info.vdec.indexColor = e == Entry::kPalette ? 1 : 0;
  uint8_t* o = out.data();
  switch (e) {
    case Entry::kColour32:
      return PVcodecDecoder_32bits_NEW(in, reinterpret_cast<uint32_t*>(o), w, h, &info.vdec, &info);
    case Entry::kColour24:
      return PVcodecDecoder_24bits_NEW(in, reinterpret_cast<uint32_t*>(o), w, h, &info.vdec, &info);
    case Entry::kRgb16:
      return PVcodecDecoder_RGB_16bits_NEW(in, reinterpret_cast<uint16_t*>(o), w, h, &info.vdec,
                                           &info);
    case Entry::kGray16:
      return PVcodecDecoder_GrayScale_16bits_NEW(in, reinterpret_cast<uint16_t*>(o), w, h,
                                                 &info.vdec, &info);
    case Entry::kOneChannel16:
      return PVcodecDecoder_1channel_16bits_NEW(in, o, w, h, &info);
    case Entry::kOneChannel32:
      return PVcodecDecoder_1channel_32bits_NEW(in, o, w, h, &info);
    case Entry::kPalette:
      return PVcodecDecoder_NEW(in, o, w, h, &info.vdec, &info);
  }
  return -1;
}

void putBE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Hand-made containers that declare short planes (section offset S, entropy
// offset E, class-stream length L1; mode and zlib lengths 0), holding just
// the larger of the section table's end and the plane's end.
Bytes container(bool older, uint16_t s, uint32_t e, uint32_t classBytes = 0) {
  const size_t table = older ? 12 : 8;
  Bytes b(std::max<size_t>(s + table, e < s ? e + 12 : 0), 0);
  b[4] = static_cast<uint8_t>(s);
  b[5] = static_cast<uint8_t>(s >> 8);
  putU32LE(b, s + (older ? 4 : 0), e);
  if (older) putU32LE(b, s + 8, e);  // tablesOffset: no escape area
  if (e + 8 <= b.size()) putBE32(b, e, classBytes);
  return b;
}

struct Refused {
  const char* name;
  uint16_t s;
  uint32_t e, classBytes;
};

const Refused kRefused[] = {
    // 20 bytes declared (E = 8, L1 = L2 = Z = 0), the section table at 20.
    {"section table at the end of a 20-byte plane", 20, 8, 0},
    // Here the plane's end lies far behind the section table: the class
    // stream is not looked at, so only the table's end is held.
    {"section table past E, long class stream", 20, 8, 0x100000},
    {"section table ending one byte past E", 6, 13, 0},
    // An entropy block beyond any buffer is not read at all.
    {"E beyond any buffer", 6, 0xFFFFFFF0u, 0},
};

TEST(WNoLengthBounds, CurrentEntriesReadNothingPastTheStatedBound) {
  LogCapture log;
  for (const Refused& r : kRefused) {
    for (Entry e : kEntries) {
      SCOPED_TRACE(std::string(r.name) + ", " + entryName(e));
      const EndOfMemoryBytes in(inputOf(e, container(false, r.s, r.e, r.classBytes)));
      GuardedBuffer out(4 * 4 * 4);
      EXPECT_EQ(call(e, in.data(), out, 4, 4), 0);
      EXPECT_TRUE(out.guardIntact());
    }
  }
}

TEST(WNoLengthBounds, OlderEntriesReadNothingPastTheStatedBound) {
  LogCapture log;
  for (const Refused& r : kRefused) {
    for (int d = 0; d <= static_cast<int>(OlderDecoder::kGray16); ++d) {
      const auto decoder = static_cast<OlderDecoder>(d);
      SCOPED_TRACE(std::string(r.name) + ", " + olderName(decoder));
      // The older section table is 4 bytes longer: the same planes with
      // E 4 bytes further on where it lies behind the table.
      const EndOfMemoryBytes in(container(true, r.s, r.e == 13 ? 17 : r.e, r.classBytes));
      GuardedBuffer out(4 * 4 * 4);
      EXPECT_EQ(callOlder(decoder, in.data(), out.data(), 4, 4, 11), 0u);
      EXPECT_TRUE(out.guardIntact());
    }
  }
}

// Valid planes that end where readable memory ends decode in full: no
// reader looks ahead past the plane's last byte.
TEST(WNoLengthBounds, ValidPlanesAtTheEndOfMemoryDecode) {
  const int w = 13, h = 9;
  for (Entry e : kEntries) {
    SCOPED_TRACE(entryName(e));
    const WPlaneKind kind = kindOf(e);
    std::vector<uint32_t> source = photoImage(w, h, 5);
    const uint32_t mask = kind == WPlaneKind::kColour32   ? 0xFFFFFFFFu
                          : kind == WPlaneKind::kColour24 ? 0xFFFFFFu
                          : sampleBytes(e) == 2           ? 0xFFFFu
                                                          : 0xFFu;
    for (uint32_t& v : source) v &= mask;
    const EncodedPlane enc = encodeLosslessPlane(kind, source, w, h);
    const EndOfMemoryBytes in(inputOf(e, enc.plane));
    GuardedBuffer out(size_t{w} * h * sampleBytes(e));
    EXPECT_GT(call(e, in.data(), out, w, h), 0);
    ASSERT_TRUE(out.guardIntact());
    for (size_t i = 0; i < enc.decoded.size(); ++i) {
      uint32_t v = 0;
      std::memcpy(&v, out.data() + i * sampleBytes(e), sampleBytes(e));
      ASSERT_EQ(v, enc.decoded[i]) << "sample " << i;
    }
  }
  for (OlderDecoder d : {OlderDecoder::kOneChannel, OlderDecoder::kLocalTable, OlderDecoder::kRGB24,
                         OlderDecoder::kGray16}) {
    SCOPED_TRACE(olderName(d));
    const OlderEncoding enc = olderEncoding(d, 0);
    OlderImage img;
    img.width = w;
    img.height = h;
    img.pixels = photoImage(w, h, 9);
    for (uint32_t& v : img.pixels) {
      if (enc.pixel == OlderPixel::kByte) v &= 0xFFu;
      if (enc.pixel == OlderPixel::kGray16) v &= 0xFFFFu;
      if (enc.pixel == OlderPixel::kRGB) v |= 0xFF000000u;
    }
    const EncodedOlderPlane plane = encodeOlderPlane(img, enc);
    const EndOfMemoryBytes in(plane.plane);
    const size_t bpp = olderPixelBytes(d);
    GuardedBuffer out(size_t{w} * h * bpp);
    EXPECT_EQ(callOlder(d, in.data(), out.data(), w, h, 0),
              olderResult(d, w, h, plane.plane.size()));
    ASSERT_TRUE(out.guardIntact());
    for (size_t i = 0; i < plane.decoded.size(); ++i) {
      uint32_t v = 0;
      std::memcpy(&v, out.data() + i * bpp, bpp);
      ASSERT_EQ(v, plane.decoded[i]) << "pixel " << i;
    }
  }
}

}  // namespace
}  // namespace kelvo::test
