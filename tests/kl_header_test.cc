// KL / NK header reader: field rules per version, palette words, refusals.
#include <gtest/gtest.h>

#include <cstring>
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

// Runs the KL/NK reader over b. Passing a smaller size tells the reader that fewer bytes exist
// than the vector holds, which is how the truncation cases are made; the default of -1 stands for
// the whole vector.
Parsed parse(const Bytes& b, int size = -1) {
  return callReader(&KelvoDecCommon_KGetDecoderInfo_ANI, b, size);
}

TEST(KlHeader, StillFieldsVersion15) {
  KlHeader h;
  h.version = 15;
  h.rawType = RGBA;
  h.rawColor = true;
  h.quality = 9;
  h.rawEscape = true;
  h.localTable = true;
  h.codecType = 0;
  h.width = 300;
  h.height = 2;
  h.byte10 = 0xFF;
  h.rawAlpha = true;
  h.premultiplied = true;
  h.lineSkip = true;
  // The alpha position is stored in units of four bytes, with the mode in the top four bits of the
  // same word. 100 and 8 therefore come back below as position 400 and alphaMode 8.
  h.alpha14(100, 8);
  Parsed p = parse(writeKlHeader(h));
  ASSERT_EQ(p.result, 1);
  const KelvoDecoderInfo& i = p.info;
  EXPECT_EQ(i.width, 300);
  EXPECT_EQ(i.height, 2);
  EXPECT_EQ(i.raw_type, RGBA);
  EXPECT_EQ(i.bitsPerPixel, 32);
  EXPECT_EQ(i.alphaFlag, 1);
  // Version 15 keeps the low five bits of byte 10, so the 0xFF written above reads as 0x1F.
  EXPECT_EQ(i.hdrByte10, 0x1F);
  EXPECT_EQ(i.headerSize, 16);
  EXPECT_EQ(i.alpha_position, 400);
  EXPECT_EQ(i.vdec.alphaMode, 8);
  EXPECT_EQ(i.aniHeader, 0);
  EXPECT_EQ(i.aniFlag, 0);
  EXPECT_EQ(i.totalFrameNumber, 1);
  EXPECT_EQ(i.frameNumber, 1);
  EXPECT_EQ(i.quality, 9);
  EXPECT_EQ(i.premultiplied, 1);
  EXPECT_EQ(i.codecType, 0);
  EXPECT_EQ(i.colorChannels, 4);
  EXPECT_EQ(i.ColorCount, 0);
  const VDec_info& v = i.vdec;
  EXPECT_EQ(v.headerVersion, 15);
  EXPECT_EQ(v.rawEscape, 1);
  EXPECT_EQ(v.rawColor, 1);
  EXPECT_EQ(v.rawAlpha, 1);
  EXPECT_EQ(v.localTable, 1);
  EXPECT_EQ(v.lineSkip, 1);
  EXPECT_EQ(v.opaque, 0);
  EXPECT_EQ(v.colorMode, 0);
  EXPECT_EQ(v.vdecVersion, 7);
  EXPECT_EQ(v.modeBits, 2);
  EXPECT_EQ(v.header_len, 16);
  EXPECT_EQ(v.multiFrame, 0);
  EXPECT_EQ(v.tableSelect, 9);
  // The header reader has no animation record to link to. The frame peek, which starts from such a
  // record, is what fills this pointer.
  EXPECT_EQ(v.pAniDecInfo, nullptr);
  EXPECT_EQ(p.error, kSentinel);  // success stores nothing
}

TEST(KlHeader, AnimationFields) {
  KlHeader h;
  h.nk = true;
  h.version = 14;
  h.rawType = RGB565;
  h.animation = true;
  h.totalFrames = 5;
  h.frameNumber = 3;
  h.aniInfoWord = 0xBEEF;
  h.aniInfoByte = 0x42;
  Parsed p = parse(writeKlHeader(h));
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.info.aniFlag, 1);
  EXPECT_EQ(p.info.aniHeader, 1);
  EXPECT_EQ(p.info.totalFrameNumber, 5);
  EXPECT_EQ(p.info.frameNumber, 3);
  EXPECT_EQ(p.info.aniInfoWord, 0xBEEF);
  EXPECT_EQ(p.info.aniInfoByte, 0x42);
  // An animation header takes 24 bytes instead of the 12 of an RGB565 still. With five frames
  // multiFrame is set as well, and the V parameter header_len follows at 24; HeaderSizeRules shows
  // the one-frame case, where it does not.
  EXPECT_EQ(p.info.headerSize, 24);
  EXPECT_EQ(p.info.vdec.multiFrame, 1);
  EXPECT_EQ(p.info.vdec.header_len, 24);
}

// Codec type width, byte-10 mask and alpha position form per version.
struct VersionCase {
  const char* name;
  uint8_t version;
  uint8_t byte5;
  // The word at bytes 12 to 15 exactly as stored; how it splits into position and mode depends on
  // the version.
  uint32_t alphaWord;
  bool animation;
  // Matters for the position: from version 12 on, frame 1 has it multiplied by four, while frame 2
  // gets it back unmultiplied.
  uint16_t frameNumber;
  int32_t codecType;
  int32_t hdrByte10;
  int32_t alphaPosition;
  int32_t alphaMode;
  friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
};

class KlHeaderVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(KlHeaderVersions, Fields) {
  const VersionCase& c = GetParam();
  KlHeader h;
  h.version = c.version;
  h.rawType = RGB565_A;
  h.byte10 = 0xFF;
  h.alphaWord = c.alphaWord;
  h.animation = c.animation;
  h.totalFrames = c.animation ? 4 : 1;
  h.frameNumber = c.frameNumber;
  Bytes b = writeKlHeader(h);
  // Byte 5 is set after the writer has run, so the case decides the whole raw byte. That lets
  // version 11 be given 0x0C, a value wider than its three-bit field.
  b[5] = c.byte5;
  Parsed p = parse(b);
  ASSERT_EQ(p.result, 1) << c.name;
  EXPECT_EQ(p.info.codecType, c.codecType) << c.name;
  // colorMode mirrors the codec type over the whole range tried here, 0 to 15.
  EXPECT_EQ(p.info.vdec.colorMode, c.codecType) << c.name;
  EXPECT_EQ(p.info.hdrByte10, c.hdrByte10) << c.name;
  EXPECT_EQ(p.info.alpha_position, c.alphaPosition) << c.name;
  EXPECT_EQ(p.info.vdec.alphaMode, c.alphaMode) << c.name;
}

// Worked values: in v11, 0x0C & 7 gives codec type 4. In "v14 wraps" the word is 2^30 + 1; times
// four that is 2^32 + 4, which leaves 4 in 32 bits, while the top four bits of the unmultiplied
// word give mode 4. In the v14 case for frame 2 the top bits give mode 15 and are masked off,
// leaving position 100. The v9 case fills the alpha word and byte 10 with ones, so a reader that
// wrongly took those fields would not return zeros.
INSTANTIATE_TEST_SUITE_P(
    AllVersions, KlHeaderVersions,
    ::testing::Values(
        // version 11: 3-bit codec type, byte 10 & 0x7F, signed position as is
        VersionCase{"v11", 11, 0x0C, 1000, false, 1, 4, 0x7F, 1000, 0},
        // versions 12/13: 4-bit codec type, 16-bit position x4, mode in byte 14
        VersionCase{"v12", 12, 0x0C, 100 | (5u << 16), false, 1, 12, 0x0F, 400, 5},
        VersionCase{"v13 frame 1", 13, 0x01, 100, true, 1, 1, 0x0F, 400, 0},
        VersionCase{"v12 frame 2 keeps position", 12, 0x01, 100, true, 2, 1, 0x0F, 100, 0},
        // version 14: multiply by 4 and mask
        VersionCase{"v14 wraps", 14, 0x08, (1u << 30) + 1, false, 1, 8, 0x0F, 4, 4},
        VersionCase{"v14 mode 8", 14, 0x08, 100 | (8u << 28), false, 1, 8, 0x0F, 400, 8},
        VersionCase{"v14 frame 2 drops mode bits", 14, 0x08, 100 | (0xFu << 28), true, 2, 8,
                    0x0F, 100, 15},
        // versions 15 and 16: byte 10 & 0x1F
        VersionCase{"v15", 15, 0x03, 7, false, 1, 3, 0x1F, 28, 0},
        VersionCase{"v16", 16, 0x0F, 7 | (2u << 28), false, 1, 15, 0x1F, 28, 2},
        // below 11: no codec type, byte 10 or alpha fields
        VersionCase{"v9", 9, 0x0F, 0xFFFFFFFF, false, 1, 0, 0, 0, 0}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in parameter names, so "v13 frame 1" becomes
      // "v13_frame_1". Case names must stay distinct after this replacement, since duplicates are
      // rejected too.
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// Two lengths are checked that need not agree. headerSize is 12 bytes without alpha, 16 with it,
// and 24 for an animation of codec type 0; an animation of codec type 4 falls back to 12 or 16.
// headerLen is what the V codec is told, and it is given for codec types 0, 2 and 11 but not for 4
// or 6.
TEST(KlHeader, HeaderSizeRules) {
  struct Case {
    uint8_t rawType;
    bool animation;
    uint8_t codecType;
    int32_t headerSize;
    int32_t headerLen;  // V parameter, -1 where the codec gets none
  } cases[] = {
      {RGB565, false, 0, 12, 12},    {RGB565_A, false, 0, 16, 16}, {BGR888, true, 0, 24, 12},
      {BGR888, true, 4, 12, -1},     {ARGB, true, 4, 16, -1},      {ARGB, false, 2, 16, 16},
      {ARGB, false, 11, 16, 16},     {ARGB, false, 6, 16, -1},
  };
  for (const Case& c : cases) {
    KlHeader h;
    h.rawType = c.rawType;
    h.animation = c.animation;
    // With a single frame the BGR888 animation has a headerSize of 24, yet its V header_len stays
    // at 12.
    h.totalFrames = 1;  // animation bit set with one frame: no multiFrame
    h.codecType = c.codecType;
    Parsed p = parse(writeKlHeader(h));
    ASSERT_EQ(p.result, 1);
    EXPECT_EQ(p.info.headerSize, c.headerSize) << int(c.rawType) << " " << int(c.codecType);
    // Codec types without V parameters are recognised by both fields being zero, not by an error:
    // the parse itself still succeeds.
    if (c.headerLen < 0) {
      EXPECT_EQ(p.info.vdec.vdecVersion, 0);
      EXPECT_EQ(p.info.vdec.header_len, 0);
    } else {
      EXPECT_EQ(p.info.vdec.vdecVersion, 7);
      EXPECT_EQ(p.info.vdec.header_len, c.headerLen);
    }
  }
}

// Starting from four channels, opaque removes the alpha channel and gray reduces three colour
// channels to one. Gray with alpha therefore gives 2, and opaque colour gives 3.
TEST(KlHeader, ColorChannelsFromFlags) {
  struct Case {
    bool opaque, gray;
    uint8_t channels;
  } cases[] = {{true, true, 1}, {true, false, 3}, {false, true, 2}, {false, false, 4}};
  for (const Case& c : cases) {
    KlHeader h;
    h.rawType = RGBA;
    h.opaque = c.opaque;
    h.gray = c.gray;
    Parsed p = parse(writeKlHeader(h));
    ASSERT_EQ(p.result, 1);
    EXPECT_EQ(p.info.colorChannels, c.channels);
    EXPECT_EQ(p.info.vdec.opaque, c.opaque ? 1 : 0);
    EXPECT_EQ(p.info.vdec.gray, c.gray ? 1 : 0);
  }
}

// Palette words after the header.
TEST(KlHeader, PaletteBlock) {
  KlHeader h;
  h.rawType = RGBA;
  h.indexColor = true;
  h.opaque = true;
  h.gray = true;  // one channel
  Bytes b = writeKlHeader(h);
  appendU32LE(b, 40);      // 40 entries of one byte: compressed
  appendU16LE(b, 0x1234);  // paletteSize0
  Parsed p = parse(b);
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.info.ColorCount, 40);
  EXPECT_EQ(p.info.paletteSize0, 0x1234);
  EXPECT_EQ(p.info.vdec.indexColor, 1);

  // 32 entries fit raw: no sizes are read, so the header may end there.
  Bytes raw = writeKlHeader(h);
  // The buffer ends right after the count, at 20 bytes. If the reader asked for a plane size here,
  // it would refuse the header as out of bounds, so the successful parse shows that it did not.
  appendU32LE(raw, 32);
  p = parse(raw);
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.info.ColorCount, 32);
  EXPECT_EQ(p.info.paletteSize0, 0);
}

// The place of the alpha size depends on the channel count: with two channels it is the first
// word, ahead of the gray plane, but with four it comes last, after the three colour planes.
TEST(KlHeader, PaletteSizesByChannelCount) {
  struct Case {
    bool opaque, gray;
    int32_t alpha, s0, s1, s2;
  } cases[] = {
      {true, true, 0, 11, 0, 0},
      {false, true, 11, 22, 0, 0},
      {true, false, 0, 11, 22, 33},
      {false, false, 44, 11, 22, 33},
  };
  for (const Case& c : cases) {
    KlHeader h;
    h.rawType = RGBA;
    h.indexColor = true;
    h.opaque = c.opaque;
    h.gray = c.gray;
    Bytes b = writeKlHeader(h);
    appendU32LE(b, 100);
    for (uint32_t v : {11u, 22u, 33u, 44u}) appendU16LE(b, v);
    const uint8_t channels = c.opaque ? (c.gray ? 1 : 3) : (c.gray ? 2 : 4);
    // 16 header bytes, 4 for the count and 2 for each channel's size: 22 bytes for one channel, 28
    // for four. The vector holds four size words in each case, so the size argument alone sets the
    // limit.
    const int exact = 16 + 4 + 2 * channels;
    Parsed p = parse(b, exact);
    ASSERT_EQ(p.result, 1) << int(channels);
    EXPECT_EQ(p.info.paletteAlphaSize, c.alpha);
    EXPECT_EQ(p.info.paletteSize0, c.s0);
    EXPECT_EQ(p.info.paletteSize1, c.s1);
    EXPECT_EQ(p.info.paletteSize2, c.s2);
    // One byte short of the last size is refused.
    p = parse(b, exact - 1);
    EXPECT_EQ(p.result, 0) << int(channels);
    EXPECT_EQ(p.error, KL_DEC_INVALID_ADDRESS_ANI);
  }
}

TEST(KlHeader, PatchBlockPrecedesColorCount) {
  KlHeader h;
  h.rawType = RGBA;
  h.indexColor = true;
  h.patch = true;
  Bytes b = writeKlHeader(h);
  appendU32LE(b, 3);  // patch size
  // These bytes put the count at offset 23, which is not aligned. They are nonzero on purpose to
  // the check: a reader that forgot to skip them would take 0xC8090909 as the count instead of
  // 200.
  b.insert(b.end(), {9, 9, 9});
  appendU32LE(b, 200);  // ColorCount
  // Nothing follows the count. 200 entries without a patch would need plane sizes, so success here
  // also shows that a patch switches them off.
  Parsed p = parse(b);
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.info.ColorCount, 200);
  EXPECT_EQ(p.info.vdec.patch, 1);
  EXPECT_EQ(p.info.paletteSize0, 0);  // no plane sizes with a patch
}

// Refusals: the code stored (or the sentinel when none is) and the message.
struct RefusalCase {
  const char* name;
  Bytes bytes;
  int size;  // -1: the whole vector
  int32_t error;
  const char* message;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// Builds a header from the writer's defaults, a 16 by 16 image, with one edit applied. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
Bytes header(void (*edit)(KlHeader&)) {
  KlHeader h;
  edit(h);
  return writeKlHeader(h);
}

// Appends raw words after a 16-byte RGBA header. The first word is the colour count, or the patch
// size when the edit sets patch. The edit runs after rawType and indexColor are set, so it can
// override them.
Bytes withPalette(void (*edit)(KlHeader&), std::initializer_list<uint32_t> words) {
  KlHeader h;
  h.rawType = RGBA;
  h.indexColor = true;
  edit(h);
  Bytes b = writeKlHeader(h);
  for (uint32_t w : words) appendU32LE(b, w);
  return b;
}

class KlHeaderRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(KlHeaderRefusals, FailCleanly) {
  const RefusalCase& c = GetParam();
  // The capture has to exist before the parse, or the message would be missed.
  LogCapture log;
  Parsed p = parse(c.bytes, c.size);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.error, c.error);
  EXPECT_TRUE(log.has(c.message, "KelvoDecCommon")) << c.name;
}

const char* const kShort = "KL KGetDecoderInfo_ANI out of bound address ani";

// Some limits worked out: 0x7FFFFFFF colours are positive, but at four bytes each they need
// 8589934588 bytes, more than 32 bits hold, and are refused with the same message as a negative
// count. A patch of 0x7FFFFFFF bytes after 20 others would overflow a signed 32-bit sum, so the
// bound must be tested without wrapping. "Patch leaves no count" ends after three of the count's
// four bytes. Version 12 needs byte 14 for its mode, so 14 bytes are too few, while versions 11
// and 14 need the full word up to byte 15.
INSTANTIATE_TEST_SUITE_P(
    Malformed, KlHeaderRefusals,
    ::testing::Values(
        RefusalCase{"size zero", header([](KlHeader&) {}), 0, KL_DEC_INVALID_SIZE_ANI,
                    "KL KGetDecoderInfo_ANI invalid size ani"},
        RefusalCase{"two bytes", header([](KlHeader&) {}), 2, KL_DEC_INVALID_ADDRESS_ANI, kShort},
        RefusalCase{"wrong magic", Bytes{'K', 'X', 15, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, -1,
                    kSentinel, "return false"},
        RefusalCase{"eleven bytes", header([](KlHeader&) {}), 11, KL_DEC_INVALID_ADDRESS_ANI,
                    kShort},
        RefusalCase{"type 8", header([](KlHeader& h) { h.rawType = 8; }), -1, kSentinel,
                    "return false(KelvoDecCommon_SetImageInfo)"},
        RefusalCase{"type 255", header([](KlHeader& h) { h.rawType = 255; }), -1, kSentinel,
                    "return false, type is 255"},
        RefusalCase{"animation of 22 bytes", header([](KlHeader& h) { h.animation = true; }), 22,
                    KL_DEC_INVALID_ADDRESS_ANI, kShort},
        RefusalCase{"zero width", header([](KlHeader& h) { h.width = 0; }), -1, kSentinel,
                    "Image size error. width 0 height 16."},
        RefusalCase{"zero height", header([](KlHeader& h) { h.height = 0; }), -1, kSentinel,
                    "Image size error. width 16 height 0."},
        RefusalCase{"v11 of 15 bytes", header([](KlHeader& h) { h.version = 11; }), 15,
                    KL_DEC_INVALID_ADDRESS_ANI, kShort},
        RefusalCase{"v12 of 14 bytes", header([](KlHeader& h) { h.version = 12; }), 14,
                    KL_DEC_INVALID_ADDRESS_ANI, kShort},
        RefusalCase{"v14 of 15 bytes", header([](KlHeader& h) { h.version = 14; }), 15,
                    KL_DEC_INVALID_ADDRESS_ANI, kShort},
        RefusalCase{"v11 negative alpha position",
                    header([](KlHeader& h) {
                      h.version = 11;
                      // Version 11 reads the word as a signed position, here -16. Version 12 takes
                      // only 16 bits and version 14 masks the top ones.
                      h.alphaWord = 0xFFFFFFF0u;
                    }),
                    -1, kSentinel, " Fuzzing error alpha_position < 0. alpha_position -16 "},
        RefusalCase{"palette without count", withPalette([](KlHeader&) {}, {}), -1,
                    KL_DEC_INVALID_ADDRESS_ANI, kShort},
        RefusalCase{"negative color count", withPalette([](KlHeader&) {}, {0xFFFFFFFFu}), -1,
                    kSentinel, "error ColorCount < 0. ColorCount -1 "},
        RefusalCase{"color count beyond 32 bits", withPalette([](KlHeader&) {}, {0x7FFFFFFFu}),
                    -1, kSentinel, "error ColorCount < 0. ColorCount 2147483647 "},
        RefusalCase{"compressed palette without sizes", withPalette([](KlHeader&) {}, {100}), -1,
                    KL_DEC_INVALID_ADDRESS_ANI, kShort},
        RefusalCase{"negative patch size",
                    withPalette([](KlHeader& h) { h.patch = true; }, {0x80000000u}), -1,
                    kSentinel, "error patchSize < 0. patchSize -2147483648 "},
        RefusalCase{"patch past the end",
                    withPalette([](KlHeader& h) { h.patch = true; }, {0x7FFFFFFFu, 0}), -1,
                    KL_DEC_INVALID_ADDRESS_ANI, kShort},
        RefusalCase{"patch leaves no count",
                    withPalette([](KlHeader& h) { h.patch = true; }, {1, 0}), 16 + 4 + 1 + 3,
                    KL_DEC_INVALID_ADDRESS_ANI, kShort}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(KlHeader, NullArguments) {
  KelvoDecoderInfo info;
  Bytes b = writeKlHeader(KlHeader{});
  LogCapture log;
  storeError(kSentinel);
  EXPECT_EQ(KelvoDecCommon_KGetDecoderInfo_ANI(nullptr, 16, &info), 0);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
  // The sentinel is stored again so that the second check cannot pass on the code left by the
  // first call.
  storeError(kSentinel);
  EXPECT_EQ(KelvoDecCommon_KGetDecoderInfo_ANI(b.data(), 16, nullptr), 0);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
  EXPECT_TRUE(log.has("KL KGetDecoderInfo_ANI invalid address ani"));
}

// Every prefix of a valid palette header either parses or fails with a code,
// and never reads past the prefix (the sanitizer build checks the reads).
TEST(KlHeader, EveryTruncationFailsCleanly) {
  KlHeader h;
  h.rawType = RGBA;
  // Makes the longest layout: 24 header bytes, 4 for the count and four 2-byte sizes, 36 in all.
  // Each of these bytes is required, so the loop below expects a refusal for every length from 1
  // to 35.
  h.animation = true;
  h.totalFrames = 2;
  h.indexColor = true;
  Bytes full = writeKlHeader(h);
  appendU32LE(full, 100);
  for (int i = 0; i < 4; ++i) appendU16LE(full, 7);
  for (size_t n = 1; n < full.size(); ++n) {
    Bytes prefix(full.begin(), full.begin() + static_cast<long>(n));
    // Asks for the spare capacity to be dropped, so that a read past the prefix leaves the
    // allocation and the sanitizer can see it.
    prefix.shrink_to_fit();
    LogCapture log;
    Parsed p = parse(prefix);
    EXPECT_EQ(p.result, 0) << n;
  }
  // The complete header must parse; without this check the loop would also pass with a reader that
  // refuses everything.
  EXPECT_EQ(parse(full).result, 1);
}

}  // namespace
}  // namespace kelvo::test
