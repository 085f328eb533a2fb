// Round trips through the older W decoders: the writer encodes a source
// image (block modes, residual classes, local table, escapes, flag sections,
// quant levels) and reports the image a decoder must rebuild; every
// exported entry must rebuild it exactly at small and odd sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/older_decoders_under_test.h"
#include "support/older_plane_writer.h"
#include "wcodec/older/older_decoders.h"

namespace kelvo::test {
namespace {

// A smooth image with noise: neighbours are close, so residuals repeat and
// fill the table, and the noise makes some of them escapes.
OlderImage sourceImage(int w, int h, OlderPixel pixel, uint32_t seed, bool premultiplied) {
  OlderImage img;
  img.width = w;
  img.height = h;
  uint32_t state = seed * 2654435761u + 1;
  auto noise = [&]() {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0xFFu;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) {
        const uint32_t n = noise();
        const uint32_t smooth = (x * (3 + k) + y * (5 - k) + 40 * k) & 0xFFu;
        v |= ((n < 40 ? n : smooth) & 0xFFu) << (8 * k);
      }
      if (pixel == OlderPixel::kByte) v &= 0xFFu;
      if (pixel == OlderPixel::kGray16) v &= 0xFFFFu;
      if (pixel == OlderPixel::kRGB) v |= 0xFF000000u;
      if (premultiplied) {
        // Colour bytes at most alpha, so the alpha clamp keeps the image.
        const uint32_t a = (v >> 24) | 0x80u;
        uint32_t c = a << 24;
        for (int k = 0; k < 3; ++k) c |= (((v >> (8 * k)) & 0xFFu) % (a + 1)) << (8 * k);
        v = c;
      }
      img.pixels.push_back(v);
    }
  return img;
}

struct Setting {
  const char* name;
  void (*apply)(OlderEncoding&);
};

const Setting kSettings[] = {
    {"plain", [](OlderEncoding&) {}},
    {"flags and base 1",
     [](OlderEncoding& e) {
       e.base = 1;
       e.modeFlags = true;
       e.defaultMode = 1;
       e.classFlags = true;
       e.defaultClass = 8;
     }},
    {"small table, long mode codes",
     [](OlderEncoding& e) {
       e.base = 2;
       e.tableLimit = 9;
       e.modeLengths = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 0};
     }},
    {"no residual as a symbol beyond 8",
     [](OlderEncoding& e) {
       e.classFlags = true;
       e.defaultClass = 200;
     }},
};

struct Size {
  int w, h;
};
const Size kSizes[] = {{1, 1}, {1, 9}, {2, 5}, {3, 3}, {4, 4}, {5, 8}, {6, 6}, {13, 11}, {33, 18}};

// Modes 0 to 7 spread over the blocks; the writer keeps each block inside
// what the format allows.
uint8_t spreadModes(int bx, int by) { return static_cast<uint8_t>((bx * 3 + by * 5 + 1) % 8); }

std::string describe(const OlderImage& img, const std::vector<uint32_t>& got,
                     const std::vector<uint32_t>& want) {
  for (size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "(%d, %d) got 0x%08X want 0x%08X",
                    static_cast<int>(i % img.width), static_cast<int>(i / img.width), got[i],
                    want[i]);
      return text;
    }
  return "";
}

void roundTrip(OlderDecoder d, int param, bool premultiplied) {
  for (const Setting& s : kSettings) {
    for (const Size& size : kSizes) {
      SCOPED_TRACE(std::string(olderName(d)) + " " + s.name + " " + std::to_string(size.w) + "x" +
                   std::to_string(size.h));
      OlderEncoding e = olderEncoding(d, param);
      e.mode = spreadModes;
      e.level = [](int bx, int by) { return static_cast<uint8_t>((bx + 2 * by) % 4); };
      s.apply(e);
      const OlderImage img =
          sourceImage(size.w, size.h, e.pixel, size.w * 31 + size.h, premultiplied);
      const EncodedOlderPlane enc = encodeOlderPlane(img, e);
      const uint32_t bpp = olderPixelBytes(d);
      GuardedBuffer out(img.pixels.size() * bpp);
      const uint32_t result = callOlder(d, enc.plane.data(), out.data(), size.w, size.h, param);
      ASSERT_EQ(result, olderResult(d, size.w, size.h, enc.plane.size()));
      ASSERT_TRUE(out.guardIntact());
      std::vector<uint32_t> got(img.pixels.size());
      for (size_t i = 0; i < got.size(); ++i) {
        if (bpp == 1) {
          got[i] = out.data()[i];
        } else if (bpp == 2) {
          uint16_t v;
          std::memcpy(&v, out.data() + 2 * i, 2);
          got[i] = v;
        } else {
          uint32_t v;
          std::memcpy(&v, out.data() + 4 * i, 4);
          got[i] = v;
        }
      }
      ASSERT_EQ(describe(img, got, enc.decoded), "");
    }
  }
}

TEST(OlderRoundTrip, OneChannel) { roundTrip(OlderDecoder::kOneChannel, 0, false); }
TEST(OlderRoundTrip, LocalTable) { roundTrip(OlderDecoder::kLocalTable, 0, false); }
TEST(OlderRoundTrip, LocalTableSixteenContexts) {
  roundTrip(OlderDecoder::kLocalTablePNL, 11, true);
}
TEST(OlderRoundTrip, RGB24) { roundTrip(OlderDecoder::kRGB24, 0, false); }
TEST(OlderRoundTrip, RGB24SixteenContexts) { roundTrip(OlderDecoder::kRGB24PNL, 11, false); }
TEST(OlderRoundTrip, Gray16) { roundTrip(OlderDecoder::kGray16, 0, false); }

// Quantised members: the writer reconstructs with the step rule, so the
// decoded image is the writer's, across limits that saturate, clamp the
// activity, and give step 0.
TEST(OlderRoundTrip, OneChannelNearLossless) {
  for (int limit : {-7, 0, 1, 9, 40, 600}) {
    SCOPED_TRACE(limit);
    roundTrip(OlderDecoder::kOneChannelNL, limit, false);
  }
}
TEST(OlderRoundTrip, LocalTableNearLossless) {
  for (int limit : {0, 2, 12, 60, 100000}) {
    SCOPED_TRACE(limit);
    roundTrip(OlderDecoder::kLocalTableNL, limit, true);
  }
}
TEST(OlderRoundTrip, RGB24Quantised) {
  for (int limit : {0, 5, 48, 300}) {
    SCOPED_TRACE(limit);
    roundTrip(OlderDecoder::kRGB24NL, limit, false);
  }
  for (int quality : {0, 5, 10, 13}) {
    SCOPED_TRACE(quality);
    roundTrip(OlderDecoder::kRGB24PNL, quality, false);
  }
}
// Modes 12 and 20 among the others (20 through the default mode byte).
TEST(OlderRoundTrip, RGB24GreenAndGradientModes) {
  for (int limit : {0, 30, 90}) {
    for (int w : {3, 9, 22}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << " width " << w);
      OlderEncoding e = olderEncoding(OlderDecoder::kRGB24NL, limit);
      const uint8_t plan[] = {12, 20, 0, 12, 3, 20, 5, 12, 7, 20, 1};
      e.mode = [&plan](int bx, int by) { return plan[(bx * 2 + by * 3) % 11]; };
      e.modeFlags = true;
      e.defaultMode = 20;
      e.level = [](int bx, int by) { return static_cast<uint8_t>((bx + by) % 16); };
      const OlderImage img = sourceImage(w, 19, OlderPixel::kRGB, w + limit, false);
      const EncodedOlderPlane enc = encodeOlderPlane(img, e);
      std::vector<uint32_t> out(img.pixels.size());
      ASSERT_EQ(callOlder(OlderDecoder::kRGB24NL, enc.plane.data(), out.data(), w, 19, limit),
                enc.plane.size());
      ASSERT_EQ(describe(img, out, enc.decoded), "");
    }
  }
}

TEST(OlderRoundTrip, LocalTableByQuality) {
  for (int quality : {0, 7, 10, 12}) {
    SCOPED_TRACE(quality);
    roundTrip(OlderDecoder::kLocalTablePNL, quality, true);
  }
}

// The bounded cores decode the same planes with their exact lengths, and
// refuse an output one pixel short without writing to it.
TEST(OlderRoundTrip, CoresTakeExactLengths) {
  OlderEncoding e = olderEncoding(OlderDecoder::kLocalTable, 0);
  e.mode = spreadModes;
  const OlderImage img = sourceImage(7, 6, e.pixel, 3, false);
  const EncodedOlderPlane enc = encodeOlderPlane(img, e);
  std::vector<uint32_t> out(img.pixels.size());
  EXPECT_EQ(
      older::decodeLocalTable(enc.plane.data(), enc.plane.size(), out.data(), out.size() * 4, 7, 6),
      7u * 6 * 4);
  EXPECT_EQ(out, enc.decoded);
  GuardedBuffer shortOut(out.size() * 4 - 4);
  EXPECT_EQ(
      older::decodeLocalTable(enc.plane.data(), enc.plane.size(),
                              reinterpret_cast<uint32_t*>(shortOut.data()), shortOut.size(), 7, 6),
      0u);
  EXPECT_TRUE(shortOut.untouched());
  EXPECT_EQ(older::decodeLocalTable(enc.plane.data(), enc.plane.size() - 1, out.data(),
                                    out.size() * 4, 7, 6),
            0u);
}

}  // namespace
}  // namespace kelvo::test
