// Still images through KelvoDecodeFrame, as a caller sees them: every pixel
// type, raw and coded planes, the codec routes and malformed input.
#include <gtest/gtest.h>

#include <string>

#include "core/last_error.h"
#include "kelvo_api.h"
#include "kelvo_header.h"
#include "kelvo_types.h"
#include "support/f_stream_writer.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/v_still_builder.h"

namespace kelvo::test {
namespace {

// Feeds frames made by the support writers to KelvoDecodeFrame and checks its return value, the
// pixels and the guards around the output buffer. A parameterised suite runs the type, size and
// plane options of each table row; single tests then damage a good frame, send other codec types
// or pass bad arguments. The second half does the same for stills behind the V codec's own
// headers, which the library must parse first so that the writer can follow the parameters they
// select. Output buffers are mostly sized to the expected pixels, so an overrun lands in the
// guard.
struct StillCase {
  const char* name;
  uint8_t type;
  int width, height;
  VStillOptions opt;
  // gtest finds this overload by argument-dependent lookup and prints the case's name in a failure
  // instead of dumping the struct's bytes.
  friend void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }
};

// TEST_P and TEST both build a class name from suite and test name, so the plain TEST(ApiStill,
// ...) cases below need names that differ from the parameterised one.
class ApiStill : public ::testing::TestWithParam<StillCase> {};

TEST_P(ApiStill, DeliversTheSourcePixels) {
  const StillCase& c = GetParam();
  // Colour and alpha get separate seeds derived from the type: type 6 uses 13 for colour and 17
  // for alpha. A failing row therefore reproduces with the same input.
  const Rgb565Image img = makeMixedImage(c.width, c.height, 7u + c.type);
  const std::vector<uint8_t> alpha =
      c.type >= 3 ? makeMixedAlpha(c.width, c.height, 11u + c.type) : std::vector<uint8_t>{};
  const VStill still = buildKlVStill(c.type, img, alpha, c.opt);
  const Bytes expected = expectedPixels(c.type, img, alpha);
  GuardedBuffer out(expected.size());
  LogCapture log;
  const int r = KelvoDecodeFrame(still.bytes.data(), static_cast<int>(still.bytes.size()), out.data());
  // Success is reported as the number of input bytes consumed, which the builder recorded in used.
  EXPECT_EQ(r, still.used);
  EXPECT_EQ(out.contents(), expected);
  EXPECT_TRUE(out.guardIntact());
  // The streamed text is evaluated only when the check fails, so messages()[0] is not reached
  // while the list is empty.
  EXPECT_TRUE(log.messages().empty()) << log.messages()[0].text;
}

const StillCase kStillCases[] = {
    {"rgb565", 0, 17, 9, {}},
    {"rgb888 in place", 1, 17, 9, {}},
    {"bgr888", 2, 3, 5, {}},
    {"rgb565_a", 3, 17, 9, {}},
    {"a_rgb565", 4, 5, 3, {}},
    {"argb", 5, 1, 1, {}},
    {"rgba", 6, 17, 9, {}},
    {"bgra odd width", 7, 9, 4, {}},
    {"rgba raw planes", 6, 7, 3, {.rawColor = true, .rawAlpha = true}},
    {"rgb888 raw colour", 1, 6, 2, {.rawColor = true}},
    {"rgba raw escape", 6, 20, 8, {.rawEscape = true}},
    {"rgb565 version 11", 0, 8, 8, {.version = 11}},
    {"larger", 6, 64, 48, {}},
};

// gtest accepts only letters, digits and underscores in generated names, and they must be unique,
// so "rgb888 in place" becomes "rgb888_in_place". A new row must still differ from the others
// after this replacement.
INSTANTIATE_TEST_SUITE_P(Types, ApiStill, ::testing::ValuesIn(kStillCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // The cast matters because std::isalnum is undefined for negative char
                           // values.
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(ApiStill, RawColourPlaneMustLieInsideTheInput) {
  const Rgb565Image img = makeMixedImage(4, 4, 3);
  VStillOptions opt;
  opt.rawColor = true;
  const VStill still = buildKlVStill(0, img, {}, opt);
  GuardedBuffer out(4 * 4 * 2);
  // Exactly the plane decodes.
  EXPECT_EQ(KelvoDecodeFrame(still.bytes.data(), static_cast<int>(still.bytes.size()), out.data()),
            still.used);
  // One byte short is refused with -7 and nothing is written past the buffer.
  LogCapture log;
  // This call gets its own buffer and a capture started after the good decode, so neither the
  // message nor the guard result can come from the first call.
  GuardedBuffer out2(4 * 4 * 2);
  EXPECT_EQ(KelvoDecodeFrame(still.bytes.data(), static_cast<int>(still.bytes.size()) - 1,
                             out2.data()),
            KL_DEC_INVALID_ADDRESS_ANI);
  EXPECT_TRUE(log.has("KL DecodeFrame_Low out of bound address ani", "KelvoVDecoderLow"));
  EXPECT_TRUE(out2.guardIntact());
}

TEST(ApiStill, AlphaPositionOutsideTheInputIsRefused) {
  const Rgb565Image img = makeMixedImage(4, 4, 5);
  const auto alpha = makeMixedAlpha(4, 4, 6);
  // The still is valid as built; only the two position bytes changed below can cause the refusal.
  VStill still = buildKlVStill(6, img, alpha);
  still.bytes[12] = 0xFF;  // alpha position far past the end
  still.bytes[13] = 0xFF;
  GuardedBuffer out(4 * 4 * 4);
  LogCapture log;
  EXPECT_EQ(KelvoDecodeFrame(still.bytes.data(), static_cast<int>(still.bytes.size()), out.data()),
            KL_DEC_INVALID_ADDRESS_ANI);
  EXPECT_TRUE(out.guardIntact());
}

TEST(ApiStill, FStreamThroughCodecType4) {
  KlHeader h;
  h.codecType = 4;
  h.width = 4;
  h.height = 2;
  std::vector<uint16_t> samples = {1, 1, 0xFFE1, 7, 7, 7, 9, 0x1234};
  // The first argument of writeFStream is what a successful decode returns, so the check expects
  // 0xABCD and not the frame's length.
  const Bytes frame = writeFFrame(h, writeFStream(0xABCD, samples));
  GuardedBuffer out(4 * 2 * 2);
  EXPECT_EQ(KelvoDecodeFrame(frame.data(), static_cast<int>(frame.size()), out.data()), 0xABCD);
  Bytes expected;
  // Samples are delivered low byte first: 0x1234 becomes 34 12.
  for (uint16_t s : samples) appendU16LE(expected, s);
  EXPECT_EQ(out.contents(), expected);
  // A stream with more samples than the frame holds is refused before writing past it.
  std::vector<uint16_t> tooMany(9, 3);
  // Nine samples need 18 bytes and the 4 by 2 frame holds 16. The stream carries 1 as its result
  // value, so a return of 0 can't be mistaken for a decode that went through.
  const Bytes big = writeFFrame(h, writeFStream(1, tooMany));
  GuardedBuffer out2(4 * 2 * 2);
  EXPECT_EQ(KelvoDecodeFrame(big.data(), static_cast<int>(big.size()), out2.data()), 0);
  EXPECT_TRUE(out2.guardIntact());
}

TEST(ApiStill, CodecRoutesWithoutADecoder) {
  struct Case {
    uint8_t codec;
    uint8_t version;
  } cases[] = {{11, 15}, {12, 15}, {15, 16}, {1, 15}, {8, 15}};
  for (const Case& c : cases) {
    KlHeader h;
    h.codecType = c.codec;
    h.version = c.version;
    Bytes b = writeKlHeader(h);
    // Zero padding gives the header a body to read, so the input is more than a bare header.
    b.resize(256, 0);
    GuardedBuffer out(16 * 16 * 2);
    LogCapture log;
    EXPECT_EQ(KelvoDecodeFrame(b.data(), static_cast<int>(b.size()), out.data()), 0) << int(c.codec);
    // Silence is required only of codecs 11, 12 and 15; for 1 and 8 the test makes no claim about
    // the log.
    if (c.codec > 10) {
      EXPECT_TRUE(log.messages().empty());
    }
    EXPECT_TRUE(out.guardIntact());
  }
}

TEST(ApiStill, ArgumentAndHeaderFailures) {
  uint8_t out[16];
  const uint8_t junk[16] = {'Q', 'Q'};
  LogCapture log;
  // Seeds the stored error with an unrelated value, so the code read after the null call must have
  // been set by that call.
  storeError(1);
  EXPECT_EQ(KelvoDecodeFrame(nullptr, 16, out), 0);
  EXPECT_EQ(KelvoDecGetLastErr(), KL_DEC_INVALID_ADDRESS_ANI);
  EXPECT_TRUE(log.has("return false(KelvoDecCommon_StillErrorCheck_ANI).", "KelvoDecoder"));
  EXPECT_EQ(KelvoDecodeFrame(junk, 0, out), 0);
  EXPECT_EQ(KelvoDecGetLastErr(), KL_DEC_INVALID_SIZE_ANI);
  // Pointer and size are both acceptable here, so the call gets as far as the header and fails on
  // the leading 'Q' bytes.
  EXPECT_EQ(KelvoDecodeFrame(junk, sizeof junk, out), 0);
  EXPECT_TRUE(log.has("return false(KelvoDecCommon_GetDecoderInfo_ANI).", "KelvoDecoder"));
}

// Every truncation of a coded still fails cleanly or decodes, never
// reports more bytes used than it was given (a frame whose closing pad
// bytes are cut off is truncated too), and never writes past the caller's
// buffer. The cases include colour and alpha streams that end in pad bytes.
TEST(ApiStill, TruncatedStillsFailCleanly) {
  struct Case {
    uint8_t type;
    int width, height;
    uint32_t seed;
  };
  for (const Case& c : {Case{7, 9, 7, 21}, Case{0, 33, 9, 7}, Case{1, 5, 9, 8}, Case{3, 5, 9, 10}}) {
    SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " width " << c.width);
    const Rgb565Image img = makeMixedImage(c.width, c.height, c.seed);
    const auto alpha = c.type >= 3 ? makeMixedAlpha(c.width, c.height, c.seed + 1)
                                   : std::vector<uint8_t>{};
    const VStill still = buildKlVStill(c.type, img, alpha);
    // Only the size is used: a truncated frame may leave partial output, so its pixels are not
    // compared.
    const Bytes expected = expectedPixels(c.type, img, alpha);
    LogCapture log;
    for (size_t n = 1; n < still.bytes.size(); ++n) {
      Bytes prefix(still.bytes.begin(), still.bytes.begin() + static_cast<long>(n));
      // Trims spare capacity so that a read beyond n bytes leaves the heap block, where a memory
      // checker can notice it.
      prefix.shrink_to_fit();
      GuardedBuffer out(expected.size());
      const int r = KelvoDecodeFrame(prefix.data(), static_cast<int>(n), out.data());
      EXPECT_LE(r, static_cast<int>(n)) << n;
      // Below used, some needed byte is missing and the result must be zero or negative. From used
      // upwards only trailing bytes are gone, so a positive result is allowed as long as it stays
      // within n.
      if (static_cast<int64_t>(n) < still.used) {
        EXPECT_LE(r, 0) << n;
      }
      EXPECT_TRUE(out.guardIntact()) << n;
    }
  }
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// V stills behind the V codec's own headers. The header bytes open the
// frame; the V parameters the writer follows are those the header selects.
struct VHeaderCase {
  const char* name;
  Bytes header;
  int deliveredType;  // pixel layout the caller receives
  friend void PrintTo(const VHeaderCase& c, std::ostream* os) { *os << c.name; }
};

KelvoDecoderInfo readVHeader(const Bytes& header) {
  KelvoDecoderInfo info;
  // A non-fatal check, because gtest's ASSERT macros can't be used in a function that returns a
  // value. After a failure the caller carries on with whatever info holds.
  EXPECT_EQ(KelvoDecCommon_GetDecoderInfo_ANI(header.data(), static_cast<int>(header.size()), &info),
            1);
  return info;
}

Bytes imHeader(char layout, bool alpha) {
  ImHeader h;
  h.layout = layout;
  h.width = 13;
  h.height = 6;
  h.alpha = alpha;
  return writeImHeader(h);
}

Bytes ifegHeader(uint8_t format) {
  IfegHeader h;
  h.width = 13;
  h.height = 6;
  h.format = format;
  return writeIfegHeader(h);
}

class ApiVHeaderStill : public ::testing::TestWithParam<VHeaderCase> {};

TEST_P(ApiVHeaderStill, DeliversTheSourcePixels) {
  const VHeaderCase& c = GetParam();
  KelvoDecoderInfo info = readVHeader(c.header);
  // The image takes its size from the parsed header, which keeps it in step with the parameters
  // handed to the writer.
  const Rgb565Image img = makeMixedImage(info.width, info.height, 99);
  VWriteOptions opt;
  opt.header = c.header;
  Bytes frame = writeVKeyFrame(info, img, opt).bytes;
  frame.resize(frame.size() + 8, 0);
  // Type 6 from these headers carries no alpha plane: alpha is delivered as 0xFF.
  const Bytes expected = expectedPixels(c.deliveredType, img, {});
  GuardedBuffer out(expected.size());
  LogCapture log;
  // Only a positive result is required; the exact number of bytes consumed is not checked.
  EXPECT_GT(KelvoDecodeFrame(frame.data(), static_cast<int>(frame.size()), out.data()), 0);
  EXPECT_EQ(out.contents(), expected);
  EXPECT_TRUE(out.guardIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ApiVHeaderStill,
    ::testing::Values(VHeaderCase{"im_Z", imHeader('Z', false), 0},
                      VHeaderCase{"im_bracket", imHeader('[', false), 0},
                      VHeaderCase{"im_backslash_rgba", imHeader('\\', true), 6},
                      VHeaderCase{"im_close_bracket", imHeader(']', false), 0},
                      VHeaderCase{"ifeg_16", ifegHeader(0), 0},
                      VHeaderCase{"ifeg_24", ifegHeader(2), 1},
                      VHeaderCase{"ifeg_32", ifegHeader(3), 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApiVHeaderStill, SmallHeaderDeliversRgb565) {
  ItHeader ih;
  ih.width = 11;
  ih.height = 7;
  ih.typeBits = 3;  // a 32-bit type: still delivered as RGB565
  const Bytes header = writeItHeader(ih);
  KelvoDecoderInfo info = readVHeader(header);
  // Fatal on purpose: the tiny writer below relies on parameters from a header recognised as tiny.
  ASSERT_EQ(info.vdec.tiny, 1);
  const Rgb565Image img = makeMixedImage(11, 7, 5);
  Bytes frame = writeVTinyFrame(info, img).bytes;
  // The writer receives info but not the header bytes, so this byte has to be copied in after the
  // frame is written.
  frame[5] = header[5];  // the version byte the header check wants
  frame.resize(frame.size() + 8, 0);
  const Bytes expected = expectedPixels(0, img, {});
  // Room for four bytes a pixel, 308 in all, although RGB565 fills 154. The comparison below
  // therefore covers only the first 154 bytes.
  GuardedBuffer out(11 * 7 * 4);
  EXPECT_GT(KelvoDecodeFrame(frame.data(), static_cast<int>(frame.size()), out.data()), 0);
  const Bytes got = out.contents();
  EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_TRUE(out.guardIntact());
}

}  // namespace
}  // namespace kelvo::test
