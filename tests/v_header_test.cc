// V header readers: the "IM" layouts, "IT", "IFEG", the per-layout
// parameters, and the refusals with the codes they store.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "core/last_error.h"
#include "kelvo_header.h"
#include "kelvo_types.h"
#include "support/header_writer.h"
#include "support/log_capture.h"
#include "support/reader_call.h"

namespace kelvo::test {
namespace {

using Parsed = ReaderCall;

// Fits the public reader to the three-argument shape that callReader takes, with the fourth
// argument fixed at 0. Cases that need a null pointer or a negative size call the reader directly
// instead.
int vReader(const uint8_t* h, int size, KelvoDecoderInfo* out) {
  return KelvoDecCommon_VGetDecoderInfo(h, size, out, 0);
}

// Reads the first `size` bytes of b (all with -1) from a buffer of exactly
// that length, into a record filled with garbage beforehand.
Parsed readV(const Bytes& b, int size = -1) { return callReader(&vReader, b, size); }

// GoogleTest accepts only letters, digits and underscores in parameter names, so "[ still" becomes
// "__still". Two names in one suite must still differ after this replacement, or registration
// fails. The cast matters because isalnum is undefined for negative char values.
std::string testName(std::string n) {
  for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

// ---- "IM" ----------------------------------------------------------------

struct ImCase {
  // Shown on failure and, through testName, part of the test's name, so it must be unique among
  // the rows.
  const char* name;
  ImHeader header;
  // expected
  int32_t vdecVersion, headerLen, offsetShift, multiFrame;
  // Rows are filled by position and these are all plain integers, so swapping two expected values
  // still compiles. The order here has to match the order in the table below.
  int32_t rawType, bits, alphaFlag;
  int32_t total, frame, alphaPosition, quality;
  // GoogleTest finds this by argument lookup and prints the row's name instead of a dump of its
  // bytes.
  friend void PrintTo(const ImCase& c, std::ostream* os) { *os << c.name; }
};

// Builds the shared 320x240 still that the rows vary. The edit runs last, so it can override any
// default. The non-zero alphaPosition is set for 'Z' and '[' as well, whose rows expect 0, which
// shows that those layouts do not report it.
ImHeader im(char layout, std::function<void(ImHeader&)> edit = nullptr) {
  ImHeader h;
  h.layout = layout;
  h.width = 320;
  h.height = 240;
  // Fields checks this value as tableSelect in each row. The '\\' and ']' rows expect it a second
  // time as quality, while 'Z' and '[' expect quality 0.
  h.tableSelect = 0x15;
  h.rawEscape = true;
  h.alphaPosition = 0x1234;
  // Calling an empty std::function throws, so the default of nullptr has to be tested first.
  if (edit) edit(h);
  return h;
}

// Sets the flag and both counts together without checking them, which lets the refusal rows ask
// for an animation of 0 frames.
void animate(ImHeader& h, uint16_t total, uint16_t frame) {
  h.animation = true;
  h.totalFrames = total;
  h.frameNumber = frame;
}

class ImLayouts : public ::testing::TestWithParam<ImCase> {};

TEST_P(ImLayouts, Fields) {
  const ImCase& c = GetParam();
  Parsed p = readV(writeImHeader(c.header));
  // Stops here on a refusal, since comparing the fields of a record that was not filled in would
  // only add noise.
  ASSERT_EQ(p.result, 1);
  const KelvoDecoderInfo& i = p.info;
  const VDec_info& v = i.vdec;
  EXPECT_EQ(i.width, 320);
  EXPECT_EQ(i.height, 240);
  EXPECT_EQ(i.codecType, 0);
  // The record starts out as garbage, so each expected 0 or null in this test shows that the
  // reader wrote the field rather than left it alone.
  EXPECT_EQ(i.headerSize, 0);
  EXPECT_EQ(i.raw_type, c.rawType);
  EXPECT_EQ(i.bitsPerPixel, c.bits);
  EXPECT_EQ(i.alphaFlag, c.alphaFlag);
  // Follows the header's animation flag and not the number of frames: the one-frame 'Z' animation
  // expects 1 here but multiFrame 0 and the still's header length of 8.
  EXPECT_EQ(i.aniFlag, c.header.animation ? 1 : 0);
  EXPECT_EQ(i.aniHeader, c.header.animation ? 1 : 0);
  EXPECT_EQ(i.totalFrameNumber, c.total);
  EXPECT_EQ(i.frameNumber, c.frame);
  EXPECT_EQ(i.alpha_position, c.alphaPosition);
  EXPECT_EQ(i.quality, c.quality);
  EXPECT_EQ(v.vdecVersion, c.vdecVersion);
  EXPECT_EQ(v.header_len, c.headerLen);
  EXPECT_EQ(v.offsetShift, c.offsetShift);
  EXPECT_EQ(v.multiFrame, c.multiFrame);
  EXPECT_EQ(v.modeBits, 2);
  EXPECT_EQ(v.tiny, 0);
  EXPECT_EQ(v.diffHeaderForm, 0);
  EXPECT_EQ(v.tableSelect, 0x15);
  EXPECT_EQ(v.rawEscape, 1);
  EXPECT_EQ(v.headerVersion, 0);
  EXPECT_EQ(v.pAniDecInfo, nullptr);
  // A successful read must leave the stored error code as it was.
  EXPECT_EQ(p.error, kSentinel);
}

// The header length depends on layout, animation and alpha. For '\\' and ']' it is 9 for a still,
// 13 with alpha after the colour and 17 for an animation; 'Z' goes from 8 to 24 and '[' from 8 to
// 16. The ']' rows expect offsetShift 0 although the parameter row for layout 6 leaves that field
// unchanged, so the garbage in it must be cleared separately.
INSTANTIATE_TEST_SUITE_P(
    AllForms, ImLayouts,
    ::testing::Values(
        // 'Z' and '[': 16-bit or 32-bit colour, counts at 8-11, no alpha position
        ImCase{"Z still", im('Z'), 2, 8, 2, 0, RGB565, 16, 0, 1, 1, 0, 0},
        ImCase{"Z animation with alpha",
               im('Z',
                  [](ImHeader& h) {
                    // Total and frame number differ, so a reader that swapped the two would fail.
                    animate(h, 3, 2);
                    h.alpha = true;
                  }),
               2, 24, 2, 1, RGBA, 32, 1, 3, 2, 0, 0},
        ImCase{"Z one-frame animation", im('Z', [](ImHeader& h) { animate(h, 1, 1); }), 2, 8, 2, 0,
               RGB565, 16, 0, 1, 1, 0, 0},
        ImCase{"[ still", im('['), 3, 8, 2, 0, RGB565, 16, 0, 1, 1, 0, 0},
        ImCase{"[ animation", im('[', [](ImHeader& h) { animate(h, 2, 1); }), 3, 16, 2, 1, RGB565,
               16, 0, 2, 1, 0, 0},
        // '\\' and ']': quality, byte-8 alpha flags, alpha position at 9 or 17
        ImCase{"backslash still", im('\\'), 5, 9, 2, 0, RGB565, 16, 0, 1, 1, 0x1234, 0x15},
        ImCase{"backslash alpha after colour",
               im('\\', [](ImHeader& h) { h.alphaAfterColour = true; }), 5, 13, 2, 0, RGB565_A, 24,
               1, 1, 1, 0x1234, 0x15},
        ImCase{"backslash byte 8 overrides 32-bit alpha",
               im('\\',
                  [](ImHeader& h) {
                    // With both flags set the result is RGB565_A at 24 bits. The 32-bit flag alone
                    // would give RGBA at 32 bits, as in the "bracket still 32-bit" row.
                    h.alpha = true;
                    h.alphaAfterColour = true;
                  }),
               5, 13, 2, 0, RGB565_A, 24, 1, 1, 1, 0x1234, 0x15},
        ImCase{"backslash animation",
               im('\\',
                  [](ImHeader& h) {
                    // The last frame, 7 of 7, is still a valid frame number.
                    animate(h, 7, 7);
                    // Three different non-zero bytes expose a wrong byte order, or a position read
                    // from the still's offset 9 instead of 17.
                    h.alphaPosition = 0x00ABCDEF;
                  }),
               5, 17, 2, 1, RGB565, 16, 0, 7, 7, 0x00ABCDEF, 0x15},
        ImCase{"bracket still 32-bit", im(']', [](ImHeader& h) { h.alpha = true; }), 6, 9, 0, 0,
               RGBA, 32, 1, 1, 1, 0x1234, 0x15},
        ImCase{"bracket alpha after colour",
               im(']', [](ImHeader& h) { h.alphaAfterColour = true; }), 6, 13, 0, 0, RGB565_A, 24,
               1, 1, 1, 0x1234, 0x15},
        ImCase{"bracket animation", im(']', [](ImHeader& h) { animate(h, 2, 1); }), 6, 17, 0, 1,
               RGB565, 16, 0, 2, 1, 0x1234, 0x15},
        // A negative alpha position is stream data in a frame without alpha: kept.
        ImCase{"negative alpha position kept",
               im(']', [](ImHeader& h) { h.alphaPosition = 0xFFFFFFF0u; }), 6, 9, 0, 0, RGB565, 16,
               0, 1, 1, -16, 0x15}),
    [](const auto& info) { return testName(info.param.name); });

TEST(ImHeader, LongFormAnimationAndAlphaFlags) {
  ImHeader h = im(']');
  // The two aniInfo fields are read back from an animation here, with distinct values so that
  // neither can be mistaken for the other.
  animate(h, 9, 4);
  h.aniInfoWord = 0xBEEF;
  h.aniInfoByte = 0x42;
  h.planarAlpha = true;
  h.alphaVariant = true;
  Parsed p = readV(writeImHeader(h));
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.info.aniInfoWord, 0xBEEF);
  EXPECT_EQ(p.info.aniInfoByte, 0x42);
  EXPECT_EQ(p.info.planarAlpha, 1);
  EXPECT_EQ(p.info.alphaVariant, 1);
  EXPECT_EQ(p.info.raw_type, RGB565);  // planar and variant bits alone give no alpha type

  // The short forms keep none of the long forms' byte-8 fields.
  ImHeader z = im('Z');
  Bytes b = writeImHeader(z);
  // 0x70 sets bits 4 to 6. Bit 6 is the 0x40 that gives the long layouts a 13-byte header in
  // LayoutParams, so a reader that looked at it here would report RGB565_A instead of RGB565.
  b.push_back(0x70);  // would be byte 8 of a long form
  p = readV(b);
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.info.planarAlpha, 0);
  EXPECT_EQ(p.info.alphaVariant, 0);
  EXPECT_EQ(p.info.raw_type, RGB565);
}

// ---- "IT" ----------------------------------------------------------------

TEST(ItHeader, Fields) {
  struct Case {
    // Only the value 3 means alpha. 1 and 2 each have one of its two bits set and must both give
    // RGB565, so testing a single bit would not be enough.
    uint8_t typeBits;
    uint8_t versionByte;
    int32_t rawType, bits, alpha;
  } cases[] = {
      {0x3, 0x15, RGBA, 32, 1},
      {0x1, 0x15, RGB565, 16, 0},
      {0x2, 0x95, RGB565, 16, 0},  // bit 7 of the version byte is ignored
      {0x0, 0x15, RGB565, 16, 0},
  };
  for (const Case& c : cases) {
    ItHeader h;
    h.width = 200;
    h.height = 100;
    h.typeBits = c.typeBits;
    h.tableSelect = 3;
    h.versionByte = c.versionByte;
    h.totalFrames = 5;
    h.frameNumber = 4;
    // Has only the top bit set, which becomes INT32_MIN when stored in the signed field.
    h.alphaPosition = 0x80000000u;
    Parsed p = readV(writeItHeader(h));
    ASSERT_EQ(p.result, 1) << int(c.typeBits);
    const KelvoDecoderInfo& i = p.info;
    EXPECT_EQ(i.width, 200);
    EXPECT_EQ(i.height, 100);
    EXPECT_EQ(i.raw_type, c.rawType);
    EXPECT_EQ(i.bitsPerPixel, c.bits);
    EXPECT_EQ(i.alphaFlag, c.alpha);
    EXPECT_EQ(i.totalFrameNumber, 5);
    EXPECT_EQ(i.frameNumber, 4);
    // Stays 0 although the header announces 5 frames; an "IFEG" header with more than one frame
    // does set it.
    EXPECT_EQ(i.aniFlag, 0);
    EXPECT_EQ(i.alpha_position, INT32_MIN);  // kept as stored
    EXPECT_EQ(i.codecType, 0);
    const VDec_info& v = i.vdec;
    EXPECT_EQ(v.vdecVersion, 1);
    EXPECT_EQ(v.tiny, 1);
    EXPECT_EQ(v.modeBits, 3);
    EXPECT_EQ(v.header_len, 8);
    EXPECT_EQ(v.tableSelect, 3);
    // The parameter function does set this for layout 1 when given a count of 2, as the row "it
    // counts frames" shows. The 0 here is a rule of the header reader.
    EXPECT_EQ(v.multiFrame, 0);  // never set by "IT", whatever the frame count
    EXPECT_EQ(v.offsetShift, 0);
    EXPECT_EQ(v.diffHeaderForm, 0);
  }
}

// ---- "IFEG" --------------------------------------------------------------

TEST(IfegHeader, PixelFormats) {
  struct Case {
    // Formats outside 0 to 3 fall back to RGB565 at 16 bits, as 7 and 255 show. Any non-zero
    // alphaByte tried here counts, 0x80 as well as 1, and it changes the type but not the bit
    // count: format 2 stays at 24 bits and format 0 at 16.
    uint8_t format, alphaByte;
    int32_t rawType, bits, alpha;
  } cases[] = {
      {0, 0, RGB565, 16, 0},      {1, 0, RGB565, 18, 0}, {2, 0, RGB888, 24, 0},
      {3, 0, RGBA, 32, 1},        {7, 0, RGB565, 16, 0}, {255, 0, RGB565, 16, 0},
      {2, 1, RGB565_A, 24, 1},  // the alpha byte sets type 3, the bits stay the format's
      {0, 0x80, RGB565_A, 16, 1},
  };
  for (const Case& c : cases) {
    IfegHeader h;
    h.format = c.format;
    h.alphaByte = c.alphaByte;
    Parsed p = readV(writeIfegHeader(h));
    ASSERT_EQ(p.result, 1) << int(c.format);
    EXPECT_EQ(p.info.raw_type, c.rawType) << int(c.format) << "/" << int(c.alphaByte);
    EXPECT_EQ(p.info.bitsPerPixel, c.bits) << int(c.format);
    EXPECT_EQ(p.info.alphaFlag, c.alpha) << int(c.format);
  }
}

TEST(IfegHeader, FramesAndParameters) {
  struct Case {
    // aniFlag is set from 2 frames up, so both 0 and 1 give a still.
    uint16_t total;
    // The limit lies between 0x0F and 0x10. At 0x10 or more multiFrame is set even for a single
    // frame; below it the frame count decides, so a total of 3 with byte 9 at 0 still gives 1.
    uint8_t byte9;
    int32_t aniFlag, multiFrame;
  } cases[] = {
      {1, 0x10, 0, 1},  // a still whose byte 9 marks a multi-frame stream
      {1, 0x0F, 0, 0}, {3, 0, 1, 1}, {2, 0xFF, 1, 1}, {0, 0, 0, 0},  // a count of 0 is accepted
  };
  for (const Case& c : cases) {
    IfegHeader h;
    h.width = 1000;
    h.height = 2;
    h.totalFrames = c.total;
    // Larger than the total in the rows with 1 and 0 frames. The reader accepts it and reports it
    // unchanged.
    h.frameNumber = 2;
    h.byte9 = c.byte9;
    // Both high bits are set and expected back, so the whole byte is used and not just its low
    // bits.
    h.tableSelect = 0xC3;
    // The same as 0x15 with bit 7 set, which is ignored here as it is for "IT".
    h.versionByte = 0x95;
    h.alphaPosition = 777;
    Parsed p = readV(writeIfegHeader(h));
    ASSERT_EQ(p.result, 1) << c.total;
    const KelvoDecoderInfo& i = p.info;
    EXPECT_EQ(i.width, 1000);
    EXPECT_EQ(i.height, 2);
    EXPECT_EQ(i.totalFrameNumber, c.total);
    EXPECT_EQ(i.frameNumber, 2);
    EXPECT_EQ(i.aniFlag, c.aniFlag) << c.total;
    // Unlike "IM", an "IFEG" animation sets aniFlag but leaves this at 0.
    EXPECT_EQ(i.aniHeader, 0);
    EXPECT_EQ(i.alpha_position, 777);
    const VDec_info& v = i.vdec;
    EXPECT_EQ(v.multiFrame, c.multiFrame) << c.total << "/" << int(c.byte9);
    EXPECT_EQ(v.vdecVersion, 0);
    EXPECT_EQ(v.tableSelect, 0xC3);
    EXPECT_EQ(v.modeBits, 3);
    EXPECT_EQ(v.header_len, 21);
    EXPECT_EQ(v.diffHeaderForm, 2);
    EXPECT_EQ(v.offsetShift, 0);
    EXPECT_EQ(v.tiny, 0);
  }
}

// ---- refusals ------------------------------------------------------------

struct Refusal {
  const char* name;
  Bytes bytes;
  // Cuts the bytes short without changing them, so a row can pair a header that is well formed, or
  // wrong in one known way, with a truncated length.
  int size;             // -1: the whole vector
  // In this table only size and truncation refusals store a code. A wrong magic, version, layout
  // letter, dimension or frame count leaves the sentinel in place.
  int32_t error;        // kSentinel when nothing is stored
  const char* message;  // body of the message logged, or null for none at all
  friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

class VHeaderRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(VHeaderRefusals, FailCleanly) {
  const Refusal& c = GetParam();
  // Has to exist before the read so that the messages logged during it are collected.
  LogCapture log;
  Parsed p = readV(c.bytes, c.size);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.error, c.error);
  if (c.message) {
    EXPECT_TRUE(log.has(c.message, "KelvoDecCommon")) << c.name;
  } else {
    // GoogleTest evaluates the streamed part only when the check fails, which means the list is
    // not empty, so indexing element 0 is valid.
    EXPECT_TRUE(log.messages().empty()) << c.name << ": " << log.messages()[0].text;
  }
}

// Expected wherever the data is too short, always together with KL_DEC_INVALID_ADDRESS_ANI.
const char* const kShort = "KL GetDecoderInfo out of bound address ani";
// Expected for an unknown magic, version or layout letter, where no error code is stored.
const char* const kFalse = "return is false.";

Bytes imBytes(char layout, std::function<void(ImHeader&)> edit = nullptr) {
  return writeImHeader(im(layout, std::move(edit)));
}
// Calls edit without testing it, unlike im, so a row that changes nothing has to pass an empty
// lambda.
Bytes itBytes(std::function<void(ItHeader&)> edit) {
  ItHeader h;
  edit(h);
  return writeItHeader(h);
}
Bytes ifegBytes(std::function<void(IfegHeader&)> edit) {
  IfegHeader h;
  edit(h);
  return writeIfegHeader(h);
}

// Several rows pin the order of checks. "IT" looks at the version before the length, so 8 bytes
// with a wrong version give the version message; "IFEG" looks at the length first, so 11 bytes
// with a wrong version count as too short. The length required can exceed header_len: a '\\' still
// reports 9 but is refused at 16 bytes. An animation of 0 frames is refused by both 'Z' and ']',
// but only 'Z' logs a message, hence the null in the ']' row.
INSTANTIATE_TEST_SUITE_P(
    Malformed, VHeaderRefusals,
    ::testing::Values(
        Refusal{"size zero", imBytes('Z'), 0, KL_DEC_INVALID_SIZE_ANI,
                "KL GetDecoderInfo invalid size ani"},
        Refusal{"five bytes", imBytes('Z'), 5, KL_DEC_INVALID_ADDRESS_ANI, kShort},
        Refusal{"unknown magic", Bytes{'I', 'X', 1, 0, 1, 0, 0, 'Z', 0, 0, 0, 0}, -1, kSentinel,
                kFalse},
        Refusal{"IT of 15 bytes", itBytes([](ItHeader&) {}), 15, KL_DEC_INVALID_ADDRESS_ANI,
                kShort},
        Refusal{"IT version 0x14", itBytes([](ItHeader& h) { h.versionByte = 0x14; }), -1,
                kSentinel, kFalse},
        Refusal{"IT short with a wrong version", itBytes([](ItHeader& h) { h.versionByte = 0; }), 8,
                kSentinel, kFalse},
        Refusal{"IT zero width", itBytes([](ItHeader& h) { h.width = 0; }), -1, kSentinel,
                "Image size error. width 0 height 16."},
        Refusal{"IFEG of 20 bytes", ifegBytes([](IfegHeader&) {}), 20, KL_DEC_INVALID_ADDRESS_ANI,
                kShort},
        Refusal{"IFEG short before its version byte",
                ifegBytes([](IfegHeader& h) { h.versionByte = 0; }), 11, KL_DEC_INVALID_ADDRESS_ANI,
                kShort},
        Refusal{"IFEG version 0x16", ifegBytes([](IfegHeader& h) { h.versionByte = 0x16; }), -1,
                kSentinel, kFalse},
        Refusal{"IFEG zero height", ifegBytes([](IfegHeader& h) { h.height = 0; }), -1, kSentinel,
                "Image size error. width 16 height 0."},
        Refusal{"IM of 7 bytes", imBytes('Z'), 7, KL_DEC_INVALID_ADDRESS_ANI, kShort},
        Refusal{"IM letter Y", imBytes('Y'), -1, kSentinel, kFalse},
        Refusal{"IM Z zero width", imBytes('Z', [](ImHeader& h) { h.width = 0; }), -1, kSentinel,
                "Image size error. width 0 height 240."},
        Refusal{"IM Z animation of 11 bytes", imBytes('Z', [](ImHeader& h) { animate(h, 2, 1); }),
                11, KL_DEC_INVALID_ADDRESS_ANI, kShort},
        Refusal{"IM Z animation of no frames", imBytes('Z', [](ImHeader& h) { animate(h, 0, 1); }),
                -1, kSentinel, "total framenumber error. total framenumber 0"},
        Refusal{"IM backslash still of 16 bytes", imBytes('\\'), 16, KL_DEC_INVALID_ADDRESS_ANI,
                kShort},
        Refusal{"IM bracket animation of 18 bytes",
                imBytes(']', [](ImHeader& h) { animate(h, 2, 1); }), 18, KL_DEC_INVALID_ADDRESS_ANI,
                kShort},
        Refusal{"IM bracket animation of 20 bytes",
                imBytes(']', [](ImHeader& h) { animate(h, 2, 1); }), 20, KL_DEC_INVALID_ADDRESS_ANI,
                kShort},
        Refusal{"IM bracket animation of no frames",
                imBytes(']', [](ImHeader& h) { animate(h, 0, 1); }), -1, kSentinel, nullptr},
        Refusal{"IM bracket zero height", imBytes(']', [](ImHeader& h) { h.height = 0; }), -1,
                kSentinel, "Image size error. width 320 height 0."}),
    [](const auto& info) { return testName(info.param.name); });

TEST(VHeader, NullArguments) {
  KelvoDecoderInfo info;
  Bytes b = writeItHeader(ItHeader{});
  LogCapture log;
  storeError(kSentinel);
  EXPECT_EQ(KelvoDecCommon_VGetDecoderInfo(nullptr, 16, &info, 0), 0);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
  // Both null cases store the same code, so without this reset the second check would pass on the
  // value left by the first call.
  storeError(kSentinel);
  EXPECT_EQ(KelvoDecCommon_VGetDecoderInfo(b.data(), 16, nullptr, 0), 0);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
  EXPECT_TRUE(log.has("KL GetDecoderInfo invalid address ani", "KelvoDecCommon"));
  EXPECT_EQ(log.messages().front().function, "KelvoDecCommon_VGetDecoderInfo");
  storeError(kSentinel);
  // A negative size gives the same code as a size of zero.
  EXPECT_EQ(KelvoDecCommon_VGetDecoderInfo(b.data(), -3, &info, 0), 0);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_SIZE_ANI);
}

TEST(VHeader, MessagesNameTheReader) {
  LogCapture log;
  readV(imBytes('Y'));
  // Calling front on an empty list is undefined, so the test must stop here if nothing was logged.
  ASSERT_FALSE(log.messages().empty());
  EXPECT_EQ(log.messages().front().function, "KelvoDecCommon_VGetDecoderInfo");
}

// ---- per-layout parameters -----------------------------------------------

// A header whose bytes 3 to 10 hold distinct values, so each row shows which
// byte it took.
Bytes paramHeader() { return Bytes{'X', 'X', 0, 0x01, 0xB7, 0x80, 0xE9, 0, 0x40, 0x10, 0x2A}; }

struct ParamCase {
  const char* name;
  // Also the expected vdecVersion. Layout 12 uses the same parameters as 6 but is still recorded
  // as 12.
  int layout;
  // Any count above 1 sets multiFrame, which in turn selects the longer animation header where the
  // layout has one.
  int frameCount;
  int32_t headerLen, offsetShift, modeBits, tableSelect, rawEscape, tiny, diffHeaderForm,
      multiFrame;
  friend void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.name; }
};

// The plain TEST cases below share this name but not this fixture. The instantiation prefix keeps
// the two suites apart in GoogleTest's registry.
class LayoutParams : public ::testing::TestWithParam<ParamCase> {};

// Fields marked unchanged in a row keep what the record held: 7 for offsetShift
// and 9 for rawEscape here.
TEST_P(LayoutParams, Row) {
  const ParamCase& c = GetParam();
  const Bytes h = paramHeader();
  VDec_info v;
  // Must come before the three assignments that follow, since it would wipe their marker values.
  std::memset(&v, 0, sizeof v);
  v.offsetShift = 7;
  v.rawEscape = 9;
  // No row expects -1, so a layout that failed to set the length would be noticed.
  v.header_len = -1;
  storeError(kSentinel);
  ASSERT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(h.data(), static_cast<int>(h.size()),
                                                         c.layout, c.frameCount, &v),
            1);
  EXPECT_EQ(v.vdecVersion, c.layout);
  // Layouts 5 and 6 give 13 here because byte 8 is 0x40. Layout 7 gives 12 because byte 3 is 1,
  // and 24 once there are two frames.
  EXPECT_EQ(v.header_len, c.headerLen);
  EXPECT_EQ(v.offsetShift, c.offsetShift);
  EXPECT_EQ(v.modeBits, c.modeBits);
  // Each layout takes its own bits. "IT" uses the upper half of byte 4, so 0xB7 gives 0x0B; layout
  // 7 uses the low five bits of the same byte, giving 0x17. Layouts 2 to 6 take the low bits of
  // byte 6, so 0xE9 gives 0x09, and "IFEG" takes byte 10 whole.
  EXPECT_EQ(v.tableSelect, c.tableSelect);
  EXPECT_EQ(v.rawEscape, c.rawEscape);
  EXPECT_EQ(v.tiny, c.tiny);
  EXPECT_EQ(v.diffHeaderForm, c.diffHeaderForm);
  EXPECT_EQ(v.multiFrame, c.multiFrame);
  EXPECT_EQ(lastError(), kSentinel);
}

// Bytes: 3 = 0x01, 4 = 0xB7, 5 = 0x80, 6 = 0xE9, 8 = 0x40, 9 = 0x10, 10 = 0x2A.
INSTANTIATE_TEST_SUITE_P(
    AllLayouts, LayoutParams,
    ::testing::Values(
        // IFEG: byte 9 of 16 or more sets multiFrame whatever the count
        ParamCase{"ifeg", 0, 1, 21, 7, 3, 0x2A, 9, 0, 2, 1},
        ParamCase{"it", 1, 1, 8, 0, 3, 0x0B, 9, 1, 0, 0},
        ParamCase{"it counts frames", 1, 2, 8, 0, 3, 0x0B, 9, 1, 0, 1},
        ParamCase{"im Z still", 2, 1, 8, 2, 2, 0x09, 1, 0, 0, 0},
        ParamCase{"im Z animation", 2, 2, 24, 2, 2, 0x09, 1, 0, 0, 1},
        ParamCase{"im [ animation", 3, 5, 16, 2, 2, 0x09, 1, 0, 0, 1},
        ParamCase{"layout 4", 4, 3, 8, 7, 2, 0x09, 1, 0, 0, 1},
        ParamCase{"im backslash alpha after colour", 5, 1, 13, 2, 2, 0x09, 1, 0, 0, 0},
        ParamCase{"im backslash animation", 5, 2, 17, 2, 2, 0x09, 1, 0, 0, 1},
        ParamCase{"im bracket", 6, 1, 13, 7, 2, 0x09, 1, 0, 0, 0},
        ParamCase{"kl type below 3", 7, 1, 12, 0, 2, 0x17, 1, 0, 0, 0},
        ParamCase{"kl animation", 7, 2, 24, 0, 2, 0x17, 1, 0, 0, 1},
        ParamCase{"above 7 takes the bracket row", 12, 1, 13, 7, 2, 0x09, 1, 0, 0, 0}),
    [](const auto& info) { return testName(info.param.name); });

TEST(LayoutParams, NeverClearsMultiFrameAndReadsByte3) {
  Bytes h = paramHeader();
  VDec_info v;
  std::memset(&v, 0, sizeof v);
  // The call below passes a frame count of 1, which would not set the flag, so a 1 afterwards is
  // the value stored here.
  v.multiFrame = 1;
  ASSERT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(h.data(), 11, 3, 1, &v), 1);
  EXPECT_EQ(v.multiFrame, 1);
  // This is the animation length of layout 3, whose still has 8. The length therefore follows the
  // flag in the record and not the count passed in.
  EXPECT_EQ(v.header_len, 16);

  h[3] = 5;  // a KL type with alpha
  // The function never clears multiFrame, so the 1 from the first call would otherwise carry over
  // into this one.
  std::memset(&v, 0, sizeof v);
  ASSERT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(h.data(), 11, 7, 1, &v), 1);
  EXPECT_EQ(v.header_len, 16);

  h[8] = 0;  // no alpha after the colour
  std::memset(&v, 0, sizeof v);
  ASSERT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(h.data(), 11, 5, 1, &v), 1);
  // The same layout gives 13 while byte 8 is 0x40.
  EXPECT_EQ(v.header_len, 9);
}

// The minimum size of each row is one past the last byte it reads; one byte
// less is refused before any field is written. Exact-size buffers let the
// sanitizer see any read past them.
TEST(LayoutParams, MinimumSizes) {
  struct Case {
    int layout;
    // For example, layout 0 reads up to byte 10 and needs 11 bytes, while layout 7 stops at byte 5
    // and needs 6. Layout 8 needs the same 9 bytes as layout 6.
    int minimum;
  } cases[] = {{0, 11}, {1, 5}, {2, 7}, {3, 7}, {4, 7}, {5, 9}, {6, 9}, {7, 6}, {8, 9}};
  for (const Case& c : cases) {
    const Bytes full = paramHeader();
    const Bytes fits = prefix(full, c.minimum);
    const Bytes shorter = prefix(full, c.minimum - 1);
    VDec_info v;
    std::memset(&v, 0, sizeof v);
    EXPECT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(fits.data(), c.minimum, c.layout, 1, &v),
              1)
        << c.layout;
    LogCapture log;
    storeError(kSentinel);
    // Removes what the accepted call above wrote, so that the zero checks below apply to the
    // refused call alone.
    std::memset(&v, 0, sizeof v);
    // The count is 2 so that a function which wrote before checking the size would leave
    // multiFrame at 1. For layout 0 this is the telling check, because its vdecVersion is 0 either
    // way.
    EXPECT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(shorter.data(), c.minimum - 1, c.layout,
                                                           2, &v),
              0)
        << c.layout;
    EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
    EXPECT_TRUE(log.has("KL CommonVersionInfo out of bound address ani", "KelvoDecCommon"));
    EXPECT_EQ(v.multiFrame, 0) << c.layout;
    EXPECT_EQ(v.vdecVersion, 0) << c.layout;
  }
  // Layout 4 from a 7-byte header.
  const Bytes seven = prefix(paramHeader(), 7);
  VDec_info v;
  std::memset(&v, 0, sizeof v);
  EXPECT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(seven.data(), 7, 4, 1, &v), 1);
  // The reported length is larger than the 7 bytes supplied: the size check covers only the bytes
  // read, not the whole header.
  EXPECT_EQ(v.header_len, 8);
}

TEST(LayoutParams, NullArguments) {
  const Bytes h = paramHeader();
  VDec_info v;
  storeError(kSentinel);
  EXPECT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(nullptr, 11, 2, 1, &v), 0);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
  // Resets the code, since both calls are expected to store the same one.
  storeError(kSentinel);
  EXPECT_EQ(KelvoDecCommon_GetVDecoder_CommonVersionInfo(h.data(), 11, 2, 1, nullptr), 0);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
}

}  // namespace
}  // namespace kelvo::test
