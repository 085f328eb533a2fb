// Conversion of decoded RGB565 + alpha planes into pixel types 1 to 7.
#include "vcodec/output_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo_output.h"
#include "kelvo_types.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace kelvo::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A frame's two input planes at stride = width + padding.
struct Planes {
  // Width, padding and height count pixels. Padding columns sit at the end of each row and hold
  // real test data, because the converter is expected to convert them as well.
  int32_t width = 0, padding = 0, height = 0;
  Bytes color;  // stride x height little-endian words
  Bytes alpha;  // height rows of the stride rounded up to even

  // The sum is widened to 64 bits before adding, so two large 32-bit fields cannot overflow it.
  int64_t stride() const { return static_cast<int64_t>(width) + padding; }
  // Adds one byte only when the stride is odd: stride 3 gives alpha rows of 4 bytes, stride 4
  // stays at 4.
  int64_t alphaStride() const { return stride() + (stride() & 1); }
  int64_t pixels() const { return stride() * height; }
  // Builds the word from its two bytes, low byte first, so the expected values do not depend on
  // the byte order of the host. The index counts padding pixels too.
  uint16_t word(int64_t i) const {
    return static_cast<uint16_t>(color[2 * i] | (color[2 * i + 1] << 8));
  }
  // Pixel numbers run over the stride, not over the longer alpha rows, so row and column must be
  // split first. With stride 3, pixel 4 is row 1, column 1, and its alpha is at 1 * 4 + 1 = 5. The
  // stride must not be zero here.
  uint8_t alphaOf(int64_t i) const { return alpha[(i / stride()) * alphaStride() + i % stride()]; }
  const uint16_t* words() const { return reinterpret_cast<const uint16_t*>(color.data()); }
};

// If a converter walks the alpha plane without stepping over this byte, 0x5A turns up in the
// output and later rows shift by one.
constexpr uint8_t kSkipByte = 0x5A;  // the unused last byte of odd-stride alpha rows

// Channel extremes first, then a spread of other words; alpha differs per
// pixel so a misplaced row or column shows.
Planes makePlanes(int32_t width, int32_t padding, int32_t height) {
  // Full, empty, each channel alone at its maximum, a mid grey, and two words whose high and low
  // bytes differ so that a byte swap is visible.
  static const uint16_t kFirst[] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x8410, 0x1234, 0xABCD};
  Planes p;
  p.width = width;
  p.padding = padding;
  p.height = height;
  for (int64_t i = 0; i < p.pixels(); ++i) {
    // The product is computed in 64 bits and cut to its low 16. Pixel 8, the first one past the
    // table, gives 8 * 40507 + 5 = 324061, which is stored as 0xF1DD.
    const uint16_t w = i < 8 ? kFirst[i] : static_cast<uint16_t>(i * 0x9E3B + 5);
    p.color.push_back(static_cast<uint8_t>(w));
    p.color.push_back(static_cast<uint8_t>(w >> 8));
  }
  // Row 0 starts 7, 36, 65 and row 1 starts 60, 89, so reading a neighbouring row or column gives
  // a different value.
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < p.alphaStride(); ++x)
      p.alpha.push_back(x < p.stride() ? static_cast<uint8_t>(y * 53 + x * 29 + 7) : kSkipByte);
  return p;
}

// Sets raw_type and out_type to the same value, since the converter refuses a frame where they
// differ. The fields not named here stay zero from the memset.
KelvoDecoderInfo makeInfo(int32_t type, const Planes& p, int planar = 0, int variant = 0) {
  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.width = p.width;
  info.height = p.height;
  info.raw_type = type;
  info.planarAlpha = planar;
  info.alphaVariant = variant;
  info.vdec.out_type = type;
  info.vdec.padding = p.padding;
  return info;
}

// RGB565 channels as bytes: red bits 15-11, green 10-5, blue 4-0, moved to
// the top of the byte with zero low bits.
uint8_t r8(uint16_t p) { return static_cast<uint8_t>((p >> 11) << 3); }
// Green has six bits, so it shifts by two and peaks at 0xFC where red and blue peak at 0xF8. For
// 0x8410 the three channels are 0x10, 0x20 and 0x10, and each becomes 0x80.
uint8_t g8(uint16_t p) { return static_cast<uint8_t>(((p >> 5) & 0x3F) << 2); }
uint8_t b8(uint16_t p) { return static_cast<uint8_t>((p & 0x1F) << 3); }

// The expected output of a whole frame, pixel by pixel from the layouts of
// the pixel types.
Bytes expected(int32_t type, const Planes& p, bool useAlpha, bool planar, bool variant) {
  // Padding pixels are part of the result, so its length is stride x height x bytes per pixel. The
  // planar flag matters only for types 3 and 4, and the variant flag swaps colour bytes only for
  // those two.
  Bytes out;
  if ((type == RGB565_A || type == A_RGB565) && planar) {
    for (int64_t i = 0; i < p.pixels(); ++i) {
      const uint16_t w = p.word(i);
      const uint8_t lo = static_cast<uint8_t>(w), hi = static_cast<uint8_t>(w >> 8);
      if (variant)
        out.insert(out.end(), {hi, lo});
      else
        out.insert(out.end(), {lo, hi});
    }
    // The alpha block follows the whole colour block and is packed at the stride itself: the extra
    // byte of odd-stride input rows is dropped. A 3 x 2 frame gives 12 colour bytes and then 6
    // alpha bytes.
    for (int64_t i = 0; i < p.pixels(); ++i) out.push_back(p.alphaOf(i));
    return out;
  }
  for (int64_t i = 0; i < p.pixels(); ++i) {
    const uint16_t w = p.word(i);
    const uint8_t lo = static_cast<uint8_t>(w), hi = static_cast<uint8_t>(w >> 8);
    // Types 5 to 7 get an opaque 0xFF when alpha is not in use. Types 3 and 4 bypass this value
    // and read the plane directly, because their alpha does not depend on the flag.
    const uint8_t a = useAlpha ? p.alphaOf(i) : 0xFF;
    const uint8_t c0 = variant ? hi : lo, c1 = variant ? lo : hi;
    switch (type) {
      case RGB888:
        out.insert(out.end(), {r8(w), g8(w), b8(w)});
        break;
      case BGR888:
        out.insert(out.end(), {b8(w), g8(w), r8(w)});
        break;
      case RGB565_A:
        out.insert(out.end(), {c0, c1, p.alphaOf(i)});
        break;
      case A_RGB565:
        out.insert(out.end(), {p.alphaOf(i), c0, c1});
        break;
      case ARGB:
        out.insert(out.end(), {a, r8(w), g8(w), b8(w)});
        break;
      case RGBA:
        out.insert(out.end(), {r8(w), g8(w), b8(w), a});
        break;
      case BGRA:
        out.insert(out.end(), {b8(w), g8(w), r8(w), a});
        break;
      default:
        break;
    }
  }
  return out;
}

// The type indexes the table without a range check, so callers must pass one of the known pixel
// types.
int bytesOf(int32_t type) { return KelvoTypeBytesPerPixel[type]; }

struct Geometry {
  int32_t width, padding, height;
};
// Odd and even widths and strides, with and without padding.
const Geometry kGeometries[] = {{1, 0, 1}, {2, 0, 1}, {3, 0, 2}, {4, 0, 3},
                                {3, 1, 2}, {4, 1, 2}, {5, 3, 3}, {2, 2, 2}};

TEST(OutputConversion, WidenedTypesIntoSeparateBufferAndInPlace) {
  for (int32_t type : {RGB888, BGR888, ARGB, RGBA, BGRA}) {
    for (const Geometry& g : kGeometries) {
      for (int hasAlpha : {0, 1}) {
        for (bool inPlace : {false, true}) {
          // hasAlpha 0 must give 0xFF even when a plane is passed.
          for (bool passPlane : {true, false}) {
            // Asking for alpha without giving a plane is refused by the converter, so it has no
            // output to compare. MissingOrUnaddressablePlanesAreRefused covers that case.
            if (hasAlpha && !passPlane) continue;
            SCOPED_TRACE("type " + std::to_string(type) + " width " + std::to_string(g.width) +
                         " padding " + std::to_string(g.padding) + " height " +
                         std::to_string(g.height) + " hasAlpha " + std::to_string(hasAlpha) +
                         (inPlace ? " in place" : "") + (passPlane ? "" : " no plane"));
            const Planes p = makePlanes(g.width, g.padding, g.height);
            const KelvoDecoderInfo info = makeInfo(type, p);
            // Sized to the exact output, padding included, so a write past the last pixel lands in
            // the guard area.
            GuardedBuffer out(static_cast<size_t>(p.pixels() * bytesOf(type)));
            const uint16_t* color = p.words();
            // The words start at the front of the output buffer, which is large enough because
            // these types use 3 or 4 bytes per pixel against 2 for the source. Order matters to
            // the converter here: writing pixel 0 of a 3-byte type first would overwrite byte 2,
            // the low byte of word 1, before it is read.
            if (inPlace) {
              std::memcpy(out.data(), p.color.data(), p.color.size());
              color = reinterpret_cast<const uint16_t*>(out.data());
            }
            const uint8_t* alpha = passPlane ? p.alpha.data() : nullptr;
            ASSERT_EQ(__KL_DecodeOneFrame_OutputHandling(out.data(), color, alpha, &info, hasAlpha),
                      1);
            // Types 1 and 2 have no alpha channel, so the flag must not change their output. From
            // ARGB (5) upwards the alpha byte comes from the plane.
            const bool useAlpha = hasAlpha && type >= ARGB;
            // The expected bytes are computed from the planes in p, not from the buffer, since an
            // in-place run has already overwritten its source words.
            EXPECT_EQ(out.contents(), expected(type, p, useAlpha, false, false));
            EXPECT_TRUE(out.guardIntact());
          }
        }
      }
    }
  }
}

TEST(OutputConversion, Types3And4InterleavedPlanarAndVariants) {
  for (int32_t type : {RGB565_A, A_RGB565}) {
    for (const Geometry& g : kGeometries) {
      for (int planar : {0, 1}) {
        for (int variant : {0, 1}) {
          // The alpha plane is read whatever hasAlpha says.
          for (int hasAlpha : {0, 1}) {
            SCOPED_TRACE("type " + std::to_string(type) + " width " + std::to_string(g.width) +
                         " padding " + std::to_string(g.padding) + " height " +
                         std::to_string(g.height) + " planar " + std::to_string(planar) +
                         " variant " + std::to_string(variant) + " hasAlpha " +
                         std::to_string(hasAlpha));
            const Planes p = makePlanes(g.width, g.padding, g.height);
            const KelvoDecoderInfo info = makeInfo(type, p, planar, variant);
            // Both layouts take 3 bytes per pixel: two for the colour word and one for alpha,
            // whether interleaved or in a block of its own.
            GuardedBuffer out(static_cast<size_t>(p.pixels() * 3));
            ASSERT_EQ(__KL_DecodeOneFrame_OutputHandling(out.data(), p.words(), p.alpha.data(),
                                                         &info, hasAlpha),
                      1);
            EXPECT_EQ(out.contents(), expected(type, p, true, planar, variant));
            EXPECT_TRUE(out.guardIntact());
          }
        }
      }
    }
  }
}

// Hand-made frames whose bytes are written out in full.
struct Form {
  // The cases fill these positionally, so the order of the fields must not change without
  // rewriting the initialisers below.
  int32_t type, width, padding, height, planar, variant, hasAlpha;
};
// One literal frame. These bytes do not come from expected(), so a mistake shared by that helper
// and the converter still shows up here.
struct Worked {
  const char* name;
  Form f;
  std::vector<uint16_t> color;
  Bytes alpha;
  Bytes out;
};

TEST(OutputConversion, WorkedFrames) {
  // To check a row by hand, take 0x1234: red is 2, green 0x11 and blue 0x14, which widen to 0x10,
  // 0x44 and 0xA0. Type 7 stores them as A0 44 10, followed by FF when alpha is off.
  const Worked cases[] = {
      // Width 3: alpha rows are 4 bytes and the fourth (99) is skipped.
      // 0xFFFF widens to F8 FC F8, not FF.
      {"type 6, width 3, alpha",
       {RGBA, 3, 0, 2, 0, 0, 1},
       {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0000, 0x8410},
       {10, 20, 30, 99, 40, 50, 60, 99},
       {0xF8, 0xFC, 0xF8, 10, 0xF8, 0x00, 0x00, 20, 0x00, 0xFC, 0x00, 30,
        0x00, 0x00, 0xF8, 40, 0x00, 0x00, 0x00, 50, 0x80, 0x80, 0x80, 60}},
      {"type 7 without alpha", {BGRA, 1, 0, 1, 0, 0, 0}, {0x1234}, {}, {0xA0, 0x44, 0x10, 0xFF}},
      {"type 5 with alpha",
       {ARGB, 1, 0, 1, 0, 0, 1},
       {0xABCD},
       {0x77, 0},
       {0x77, 0xA8, 0x78, 0x68}},
      {"type 2", {BGR888, 2, 0, 1, 0, 0, 0}, {0xF800, 0x001F}, {}, {0, 0, 0xF8, 0xF8, 0, 0}},
      // Padding columns are converted too: stride 4.
      {"type 3 interleaved, padding 1",
       {RGB565_A, 3, 1, 1, 0, 0, 1},
       {0x1234, 0xABCD, 0x0001, 0xFFFF},
       {1, 2, 3, 4},
       {0x34, 0x12, 1, 0xCD, 0xAB, 2, 0x01, 0x00, 3, 0xFF, 0xFF, 4}},
      {"type 4 interleaved",
       {A_RGB565, 2, 0, 1, 0, 0, 1},
       {0x1234, 0xABCD},
       {1, 2},
       {1, 0x34, 0x12, 2, 0xCD, 0xAB}},
      {"type 3 planar",
       {RGB565_A, 2, 0, 1, 1, 0, 1},
       {0x1234, 0xABCD},
       {1, 2},
       {0x34, 0x12, 0xCD, 0xAB, 1, 2}},
      {"type 3 planar variant",
       {RGB565_A, 2, 0, 1, 1, 1, 1},
       {0x1234, 0xABCD},
       {1, 2},
       {0x12, 0x34, 0xAB, 0xCD, 1, 2}},
      // Odd stride: output alpha rows are 3 bytes, taken from 4-byte rows.
      {"type 4 planar, width 3",
       {A_RGB565, 3, 0, 2, 1, 0, 0},
       {1, 2, 3, 4, 5, 6},
       {11, 12, 13, 0xEE, 21, 22, 23, 0xEE},
       {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 11, 12, 13, 21, 22, 23}},
      // Variant without planar alpha: the colour bytes swap as in the
      // planar variant.
      {"type 3 interleaved variant",
       {RGB565_A, 1, 0, 1, 0, 1, 1},
       {0x1234},
       {9, 0},
       {0x12, 0x34, 9}},
      {"type 4 interleaved variant",
       {A_RGB565, 1, 0, 1, 0, 1, 1},
       {0x1234},
       {9, 0},
       {9, 0x12, 0x34}},
  };
  for (const Worked& c : cases) {
    SCOPED_TRACE(c.name);
    KelvoDecoderInfo info;
    std::memset(&info, 0, sizeof info);
    info.width = c.f.width;
    info.height = c.f.height;
    info.raw_type = info.vdec.out_type = c.f.type;
    info.vdec.padding = c.f.padding;
    info.planarAlpha = c.f.planar;
    info.alphaVariant = c.f.variant;
    // The expected byte list sets the buffer size, so a row with a missing or extra byte fails
    // through the comparison or the guard.
    GuardedBuffer out(c.out.size());
    ASSERT_EQ(__KL_DecodeOneFrame_OutputHandling(out.data(), c.color.data(),
                                                 c.alpha.empty() ? nullptr : c.alpha.data(), &info,
                                                 c.f.hasAlpha),
              1);
    EXPECT_EQ(out.contents(), c.out);
    EXPECT_TRUE(out.guardIntact());
  }
}

TEST(OutputConversion, Type1InPlaceLeavesRgb888Image) {
  // Four RGB565 pixels at the start of a buffer of 4 x 3 bytes.
  const uint16_t words[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  // The 8 input bytes occupy the front of the 12-byte buffer. The last word, at bytes 6 and 7,
  // ends up as the pixel at bytes 9 to 11.
  GuardedBuffer buf(12, 0);
  std::memcpy(buf.data(), words, sizeof words);
  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.width = 2;
  info.height = 2;
  info.raw_type = info.vdec.out_type = RGB888;
  // Source and destination are the same pointer, so each word has to be read before output reaches
  // it.
  ASSERT_EQ(__KL_DecodeOneFrame_OutputHandling(
                buf.data(), reinterpret_cast<const uint16_t*>(buf.data()), nullptr, &info, 0),
            1);
  EXPECT_EQ(buf.contents(), (Bytes{0xF8, 0, 0, 0, 0xFC, 0, 0, 0, 0xF8, 0xF8, 0xFC, 0xF8}));
  EXPECT_TRUE(buf.guardIntact());
}

TEST(OutputConversion, EveryRgb565WordWidensByShiftsOnly) {
  std::vector<uint16_t> words(65536);
  // The counter is 32 bits wide because a 16-bit one would wrap before reaching 65536 and the loop
  // would never end.
  for (uint32_t i = 0; i < 65536; ++i) words[i] = static_cast<uint16_t>(i);
  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  // 256 x 256 gives one pixel per possible word, so the pixel number equals the word it was
  // converted from.
  info.width = 256;
  info.height = 256;
  info.raw_type = info.vdec.out_type = RGBA;
  GuardedBuffer out(65536 * 4);
  ASSERT_EQ(__KL_DecodeOneFrame_OutputHandling(out.data(), words.data(), nullptr, &info, 0), 1);
  const uint8_t* o = out.data();
  for (uint32_t p = 0; p < 65536; ++p) {
    const uint8_t want[4] = {r8(static_cast<uint16_t>(p)), g8(static_cast<uint16_t>(p)),
                             b8(static_cast<uint16_t>(p)), 0xFF};
    // An assertion rather than an expectation: the test stops at the first wrong word instead of
    // printing thousands of failures.
    ASSERT_EQ(std::memcmp(o + 4 * p, want, 4), 0) << "word " << p;
  }
  EXPECT_TRUE(out.guardIntact());
}

TEST(OutputConversion, TypeMismatchIsRefusedAndLogged) {
  const Planes p = makePlanes(2, 0, 2);
  KelvoDecoderInfo info = makeInfo(RGBA, p);
  // The planes and sizes stay valid for a 2 x 2 frame, so the type difference is the sole reason
  // for the refusal.
  info.vdec.out_type = ARGB;
  GuardedBuffer out(16);
  LogCapture log;
  EXPECT_EQ(__KL_DecodeOneFrame_OutputHandling(out.data(), p.words(), p.alpha.data(), &info, 1), 0);
  EXPECT_TRUE(out.untouched());
  // Must be an assertion, because the next lines index the first message and would read out of
  // range if nothing had been logged.
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].tag, "KelvoVDecoderLow");
  EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_OutputHandling");
  EXPECT_EQ(log.messages()[0].body, " out_type miss match out_type 5: raw_type 6 ");
}

TEST(OutputConversion, NothingToConvertReturnsOneAndWritesNothing) {
  struct Case {
    const char* name;
    int32_t type, width, padding, height;
  };
  // Degenerate geometry and types outside 1 to 7 count as success with no work, unlike a missing
  // plane, which returns 0. The last row has a stride of 2 - 3 = -1.
  const Case cases[] = {
      {"RGB565", RGB565, 2, 0, 2},
      {"type 8", 8, 2, 0, 2},
      {"type -1", -1, 2, 0, 2},
      {"height 0", RGBA, 2, 0, 0},
      {"height -3", RGB888, 2, 0, -3},
      {"stride 0", RGBA, 0, 0, 2},
      {"negative stride", RGB565_A, 2, -3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The planes are always a valid 2 x 2 frame. The geometry under test goes into info alone, so
    // makePlanes never sees a negative size.
    const Planes p = makePlanes(2, 0, 2);
    KelvoDecoderInfo info = makeInfo(c.type, p);
    info.width = c.width;
    info.height = c.height;
    info.vdec.padding = c.padding;
    GuardedBuffer out(32);
    LogCapture log;
    EXPECT_EQ(__KL_DecodeOneFrame_OutputHandling(out.data(), p.words(), p.alpha.data(), &info, 1),
              1);
    EXPECT_TRUE(out.untouched());
    // Silence is part of the contract checked here: these inputs must not be reported as errors.
    EXPECT_TRUE(log.messages().empty());
  }
}

// A plane that is missing, or that the frame's geometry makes larger than
// the library can address, is refused before anything is written.
TEST(OutputConversion, MissingOrUnaddressablePlanesAreRefused) {
  const std::string kMessage = " OutputHandling plane out of bound raw_type ";
  const Planes p = makePlanes(3, 1, 2);
  struct Case {
    const char* name;
    int32_t type;
    int hasAlpha;
    // Which of the three pointers are passed; false means null.
    bool dst, color, alpha;
  };
  // Types 3 and 4 need the alpha plane whatever hasAlpha says, so one of them is tried with 0 and
  // the other with 1. Type 6 needs it only because its flag is set.
  const Case cases[] = {
      {"type 3 without alpha plane", RGB565_A, 0, true, true, false},
      {"type 4 without alpha plane", A_RGB565, 1, true, true, false},
      {"type 6 asks for alpha without plane", RGBA, 1, true, true, false},
      {"no destination", RGB888, 0, false, true, true},
      {"no colour plane", BGRA, 0, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KelvoDecoderInfo info = makeInfo(c.type, p);
    // Four bytes per pixel is the widest type, so the buffer is large enough for each case and its
    // size cannot be the cause of a refusal.
    GuardedBuffer out(static_cast<size_t>(p.pixels() * 4));
    LogCapture log;
    EXPECT_EQ(__KL_DecodeOneFrame_OutputHandling(
                  c.dst ? out.data() : nullptr, c.color ? p.words() : nullptr,
                  c.alpha ? p.alpha.data() : nullptr, &info, c.hasAlpha),
              0);
    EXPECT_TRUE(out.untouched());
    ASSERT_EQ(log.messages().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The rest of the message is left unchecked.
    EXPECT_EQ(log.messages()[0].body.rfind(kMessage, 0), 0u) << log.messages()[0].body;
  }

  // Sizes whose byte counts pass 2^31 (and, for the last, 2^32 pixels per
  // row) never reach the buffers: tiny ones are passed to show it.
  struct Huge {
    int32_t type, width, padding, height;
  };
  // The first row needs 65536 * 8192 * 4 = 2^31 output bytes, one more than INT32_MAX, although
  // its colour plane takes just 2^30. The fourth has a stride of 2^32 - 2, which a 32-bit sum
  // would wrap to -2 and mistake for an empty frame.
  const Huge huge[] = {{RGBA, 65536, 0, 8192},
                       {RGB888, 32768, 0, 32768},
                       {RGB565_A, 1 << 20, 0, 1 << 10},
                       {ARGB, INT32_MAX, INT32_MAX, 1},
                       {BGRA, 2, 0, INT32_MAX}};
  for (const Huge& h : huge) {
    SCOPED_TRACE(h.width);
    KelvoDecoderInfo info = makeInfo(h.type, p);
    info.width = h.width;
    info.height = h.height;
    info.vdec.padding = h.padding;
    GuardedBuffer out(16);
    Bytes color(16), alpha(16);
    LogCapture log;
    EXPECT_EQ(
        __KL_DecodeOneFrame_OutputHandling(
            out.data(), reinterpret_cast<const uint16_t*>(color.data()), alpha.data(), &info, 1),
        0);
    EXPECT_TRUE(out.untouched());
    EXPECT_EQ(log.messages().size(), 1u);
  }
  // Without info there is no geometry to look at, so the call must return 0 before reading through
  // the pointer.
  EXPECT_EQ(__KL_DecodeOneFrame_OutputHandling(nullptr, p.words(), nullptr, nullptr, 0), 0)
      << "null info";
}

// The bounded core: exactly the bytes the geometry needs succeed, one byte
// less in any buffer is refused with nothing written.
TEST(OutputConversion, CoreCapacitiesAreExactBounds) {
  for (int32_t type : {RGB888, RGB565_A, ARGB}) {
    for (int planar : {0, 1}) {
      SCOPED_TRACE("type " + std::to_string(type) + " planar " + std::to_string(planar));
      const Planes p = makePlanes(3, 0, 3);  // odd stride: last alpha row 3 of 4 bytes
      const KelvoDecoderInfo info = makeInfo(type, p, planar);
      // The flag asks for alpha in each case, yet type 1 must still report an alpha size of 0
      // because its output has no place for it.
      const ConversionSizes s = conversionSizes(info, 1);
      ASSERT_TRUE(s.fits);
      EXPECT_EQ(s.color, 18);
      EXPECT_EQ(s.output, 9 * bytesOf(type));
      // The last alpha row needs no skipped byte: two full rows of 4 plus 3 makes 11, one less
      // than the 12 bytes makePlanes produced.
      EXPECT_EQ(s.alpha, type == RGB888 ? 0 : 2 * 4 + 3);
      // Exact-size heap copies: any read past them is caught by ASan.
      const Bytes color(p.color.begin(), p.color.begin() + s.color);
      const Bytes alpha(p.alpha.begin(), p.alpha.begin() + s.alpha);
      const uint8_t* alphaPtr = s.alpha ? alpha.data() : nullptr;
      for (int shortBy : {0, 1}) {
        // Selects the buffer whose capacity is reduced: 0 is the output, 1 the colour plane, 2 the
        // alpha plane. With shortBy 0 the three rounds make the same call.
        for (int which = 0; which < 3; ++which) {
          // A required size of 0 cannot be one byte short; the capacity would become -1.
          if (shortBy && which == 2 && s.alpha == 0) continue;
          SCOPED_TRACE("short by " + std::to_string(shortBy) + " in buffer " +
                       std::to_string(which));
          // The buffer keeps its full size even when the call is told it is one byte smaller, so
          // untouched() covers the whole output area.
          GuardedBuffer out(static_cast<size_t>(s.output));
          LogCapture log;
          const int r = convertOutput(out.data(), s.output - (which == 0 ? shortBy : 0),
                                      color.data(), s.color - (which == 1 ? shortBy : 0), alphaPtr,
                                      s.alpha - (which == 2 ? shortBy : 0), info, 1);
          if (shortBy) {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(out.untouched());
            EXPECT_EQ(log.messages().size(), 1u);
          } else {
            EXPECT_EQ(r, 1);
            // Planar changes the expected bytes for type 3 alone, so the second round also checks
            // that types 1 and 5 ignore the flag.
            EXPECT_EQ(out.contents(), expected(type, p, type != RGB888, planar, false));
            EXPECT_TRUE(out.guardIntact());
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelvo::test
