// The W frame entry over frames made by the W frame writer: every image kind
// with stored planes through KelvoDecodeFrame, the palette block in front of
// the index plane, patch blocks, the codec types of the W route, the bounded
// core's refusals, the animation wrappers and clip2.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "kelvo_api.h"
#include "kelvo_header.h"
#include "kelvo_types.h"
#include "kelvo_wframe.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/test_names.h"
#include "support/v_stream_writer.h"
#include "support/w_frame_samples.h"
#include "support/w_frame_writer.h"
#include "wcodec/frame_entry.h"

namespace kelvo::test {
namespace {

size_t stillBytes(const KlHeader& h) {
  return size_t{h.width} * h.height * static_cast<size_t>(KelvoTypeBytesPerPixel[h.rawType]);
}

int decodeStill(const Bytes& frame, GuardedBuffer& out) {
  return KelvoDecodeFrame(frame.data(), static_cast<int>(frame.size()), out.data());
}

// Decodes the sample through KelvoDecodeFrame into a caller's frame of
// `room` bytes behind a guard: the result and the delivered bytes are the
// sample's (a palette image's indices fill the first bytes, the rest stays
// as it was), and nothing is logged.
void expectDelivered(const WSample& s, size_t room) {
  GuardedBuffer out(room);
  LogCapture log;
  EXPECT_EQ(decodeStill(s.bytes, out), s.used);
  Bytes want = s.expected;
  want.resize(room, 0xC3);
  EXPECT_EQ(out.contents(), want);
  EXPECT_TRUE(out.guardIntact());
  EXPECT_TRUE(log.messages().empty()) << log.messages()[0].text;
}

// Every shorter input fails cleanly and writes nothing past the frame.
void expectEveryTruncationFails(const Bytes& frame, size_t room) {
  LogCapture log;
  for (size_t n = 1; n < frame.size(); ++n) {
    GuardedBuffer out(room);
    EXPECT_EQ(decodeStill(prefix(frame, n), out), 0) << n;
    EXPECT_TRUE(out.guardIntact()) << n;
  }
}

KelvoDecoderInfo readHeader(const Bytes& frame) {
  KelvoDecoderInfo info;
  EXPECT_EQ(KelvoDecCommon_GetDecoderInfo_ANI(frame.data(), static_cast<int>(frame.size()), &info),
            1);
  return info;
}

using StoredFrame = WSample;

StoredFrame storedFrame(const KlHeader& h, std::optional<Bytes> patch = std::nullopt,
                        uint32_t seed = 1) {
  return storedWSample(h, std::move(patch), seed);
}

KlHeader header(uint8_t type, uint16_t w, uint16_t h, uint8_t codec = 8) {
  return wHeader(type, w, h, codec);
}

Bytes noise(size_t n, uint32_t seed) { return noiseBytes(n, seed); }

// ---------------------------------------------------------------------------
// Stored planes of every image kind, through KelvoDecodeFrame.

struct StoredCase {
  const char* name;
  KlHeader header;
  std::optional<Bytes> patch;
  friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }
};

KlHeader withVersion(KlHeader h, uint8_t version) {
  h.version = version;
  return h;
}

KlHeader animationFrame(KlHeader h, uint16_t number) {
  h.animation = true;
  h.totalFrames = 3;
  h.frameNumber = number;
  return h;
}

const StoredCase kStoredCases[] = {
    {"rgb565 3x3", header(0, 3, 3), {}},
    // The header reader needs 16 bytes, so this is the smallest RGB565 still.
    {"rgb565 2x1", header(0, 2, 1), {}},
    {"rgb565_a odd width, 6 pixels", header(3, 3, 2), {}},
    {"a_rgb565 odd width 5x3", header(4, 5, 3), {}},
    {"rgb565_a 4x2", header(3, 4, 2), {}},
    {"a_rgb565 even width, 6 pixels", header(4, 2, 3), {}},
    {"rgb565_a 1x1", header(3, 1, 1), {}},
    {"rgb888", header(1, 3, 3), {}},
    {"bgr888", header(2, 2, 2), {}},
    {"argb", header(5, 3, 1), {}},
    {"rgba", header(6, 5, 2), {}},
    {"bgra", header(7, 1, 1), {}},
    {"rgba behind a patch", header(6, 2, 2), Bytes{1, 2, 3, 4, 5, 6, 7}},
    {"rgb565 behind an empty patch", header(0, 3, 1), Bytes{}},
    {"a_rgb565 behind a patch", header(4, 3, 3), Bytes{9, 9, 9, 9, 9}},
    // Version 11 keeps three bits of codec type.
    {"rgb565_a version 11", withVersion(header(3, 3, 3, 5), 11), {}},
    {"a_rgb565 version 12", withVersion(header(4, 7, 2), 12), {}},
    {"rgb565_a version 14", withVersion(header(3, 5, 5), 14), {}},
    {"rgb565_a animation frame 1", animationFrame(header(3, 3, 2), 1), {}},
    {"a_rgb565 animation frame 2", animationFrame(header(4, 3, 2), 2), {}},
    {"bgr888 animation frame", animationFrame(header(2, 4, 1), 2), {}},
};

class WStoredFrame : public ::testing::TestWithParam<StoredCase> {};

TEST_P(WStoredFrame, DeliversTheSourcePixels) {
  const StoredCase& c = GetParam();
  const StoredFrame s = storedFrame(c.header, c.patch, 7u + c.header.rawType);
  ASSERT_EQ(s.expected.size(), stillBytes(c.header));
  expectDelivered(s, stillBytes(c.header));
}

// Every shorter input fails cleanly: the header, the patch size word, the
// patch, the colour plane and the alpha plane each end inside the frame.
TEST_P(WStoredFrame, EveryTruncationFails) {
  const StoredCase& c = GetParam();
  expectEveryTruncationFails(storedFrame(c.header, c.patch).bytes, stillBytes(c.header));
}

INSTANTIATE_TEST_SUITE_P(Kinds, WStoredFrame, ::testing::ValuesIn(kStoredCases), ByCaseName());

// Stored planes are copied whatever the W codec type.
TEST(WFrameEntry, EveryWCodecTypeCopiesStoredPlanes) {
  for (uint8_t codec : {1, 3, 5, 7, 8, 9, 10}) {
    for (uint8_t type : {0, 4, 6}) {
      const StoredFrame s = storedFrame(header(type, 3, 2, codec));
      GuardedBuffer out(s.expected.size());
      EXPECT_EQ(decodeStill(s.bytes, out), s.used) << int(codec) << " " << int(type);
      EXPECT_EQ(out.contents(), s.expected);
    }
  }
}

// The example frame: a stored 2 x 2 RGB565 image behind a 16-byte header
// uses 16 + 8 bytes.
TEST(WFrameEntry, StoredRgb565ExampleUses24Bytes) {
  Bytes frame(16, 0);
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  frame.insert(frame.end(), pixels.begin(), pixels.end());
  KelvoDecoderInfo info{};
  info.width = info.height = 2;
  info.raw_type = RGB565;
  info.bitsPerPixel = 16;
  info.headerSize = 16;
  info.vdec.rawColor = 1;
  GuardedBuffer out(8);
  EXPECT_EQ(Kelvo_WDecodeFrame_Low_ANI(frame.data(), out.data(), &info), 24);
  EXPECT_EQ(out.contents(), pixels);
  EXPECT_TRUE(out.guardIntact());
}

// ---------------------------------------------------------------------------
// Coded RGB565 and alpha planes (types 0, 3 and 4) through the 16-bit plane
// decoder, alone and beside stored planes.

struct CodedCase {
  const char* name;
  uint8_t type;
  uint16_t width, height;
  bool codedColour, codedAlpha;
  friend void PrintTo(const CodedCase& c, std::ostream* os) { *os << c.name; }
};

const CodedCase kCodedCases[] = {
    {"rgb565 5x3", 0, 5, 3, true, false},
    {"rgb565 16x16", 0, 16, 16, true, false},
    {"rgb565 1x8", 0, 1, 8, true, false},
    {"rgb565_a both coded, odd width", 3, 7, 5, true, true},
    {"a_rgb565 both coded, odd width", 4, 5, 3, true, true},
    {"rgb565_a both coded 8x4", 3, 8, 4, true, true},
    {"a_rgb565 both coded 1x1", 4, 1, 1, true, true},
    {"rgb565_a stored colour, coded alpha", 3, 9, 3, false, true},
    {"a_rgb565 stored colour, coded alpha, even width", 4, 6, 3, false, true},
    {"rgb565_a coded colour, stored alpha", 3, 3, 7, true, false},
    {"a_rgb565 coded colour, stored alpha", 4, 17, 2, true, false},
};

class WCodedFrame : public ::testing::TestWithParam<CodedCase> {};

TEST_P(WCodedFrame, DeliversTheSourcePixels) {
  const CodedCase& c = GetParam();
  const WSample s =
      rgb16WSample(header(c.type, c.width, c.height), c.codedColour, c.codedAlpha, 3u + c.width);
  const size_t room = stillBytes(header(c.type, c.width, c.height));
  expectDelivered(s, room);
  // A coded alpha plane leaves alphaPass set in the record.
  KelvoDecoderInfo info = readHeader(s.bytes);
  GuardedBuffer out(room);
  EXPECT_EQ(decodeWFrame(s.bytes.data(), s.bytes.size(), out.data(), out.size(), &info), s.used);
  EXPECT_EQ(info.vdec.alphaPass, c.codedAlpha ? 1 : 0);
}

// Every shorter input fails cleanly, within either plane or between them.
TEST_P(WCodedFrame, EveryTruncationFails) {
  const CodedCase& c = GetParam();
  const WSample s = rgb16WSample(header(c.type, c.width, c.height), c.codedColour, c.codedAlpha);
  expectEveryTruncationFails(s.bytes, stillBytes(header(c.type, c.width, c.height)));
}

INSTANTIATE_TEST_SUITE_P(Planes, WCodedFrame, ::testing::ValuesIn(kCodedCases), ByCaseName());

// The other coded planes, through the plane dispatcher: colour with and
// without alpha, gray with and without alpha, palette indices under every
// selector; types 1 and 2 packed to 3 bytes per pixel.

struct SingleCase {
  const char* name;
  uint8_t type;
  uint16_t width, height;
  bool opaque, gray;
  int paletteChannels = 0;  // a palette image when not 0
  int colours = 0;
  uint8_t selector = 0;
  bool patch = false;
  friend void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.name; }
};

const SingleCase kSingleCases[] = {
    {"argb colour with alpha", 5, 6, 5, false, false},
    {"bgra colour with alpha, odd width", 7, 5, 3, false, false},
    {"rgba opaque colour", 6, 9, 4, true, false},
    {"rgb888 opaque colour", 1, 7, 5, true, false},
    {"bgr888 opaque colour", 2, 4, 4, true, false},
    {"rgb888 colour with alpha", 1, 3, 3, false, false},
    {"bgr888 colour with alpha", 2, 5, 2, false, false},
    {"argb gray with alpha", 5, 6, 3, false, true},
    {"bgr888 gray with alpha", 2, 3, 5, false, true},
    {"rgba opaque gray, 16-bit entries", 6, 7, 3, true, true, 0, 0, 0},
    {"rgb888 opaque gray, 32-bit entries", 1, 4, 6, true, true, 0, 0, 1},
    {"palette, 16-bit entries", 6, 9, 5, false, false, 4, 5, 0},
    {"palette, 32-bit entries", 1, 6, 6, false, false, 3, 7, 1},
    {"palette, zip section, 1 bit", 5, 9, 3, false, false, 4, 2, 2},
    {"palette, zip section, 2 bits", 7, 5, 5, false, false, 1, 4, 2},
    {"palette, zip section, 4 bits", 2, 7, 2, false, false, 2, 12, 2},
    {"palette, zip section, 8 bits", 6, 8, 8, false, false, 4, 40, 2},
    {"palette, all zero", 6, 3, 3, false, false, 4, 3, 3},
    {"palette compressed behind a patch", 5, 5, 4, false, false, 4, 20, 0, true},
    {"colour behind a patch", 6, 4, 3, false, false, 0, 0, 0, true},
};

WSample singleSample(const SingleCase& c) {
  CodedSingle s;
  s.header = header(c.type, c.width, c.height);
  s.header.opaque = c.opaque;
  s.header.gray = c.gray;
  if (c.paletteChannels) s.palette = samplePalette(c.paletteChannels, c.colours);
  s.selector = c.selector;
  if (c.patch) s.patch = Bytes{0x50, 0x41, 0x54, 0x43, 0x48};
  return codedSingleWSample(s, 5u + c.width);
}

class WCodedSingle : public ::testing::TestWithParam<SingleCase> {};

TEST_P(WCodedSingle, DeliversTheSourcePixels) {
  const SingleCase& c = GetParam();
  expectDelivered(singleSample(c), stillBytes(header(c.type, c.width, c.height)));
}

TEST_P(WCodedSingle, EveryTruncationFails) {
  const SingleCase& c = GetParam();
  expectEveryTruncationFails(singleSample(c).bytes, stillBytes(header(c.type, c.width, c.height)));
}

INSTANTIATE_TEST_SUITE_P(Planes, WCodedSingle, ::testing::ValuesIn(kSingleCases), ByCaseName());

// Coded 16-bit planes decode only under coding mode 8: the colour plane's
// mode is the codec type, the alpha plane's the header's alpha mode.
TEST(WFrameEntry, SixteenBitPlanesNeedMode8) {
  LogCapture log;
  for (uint8_t codec : {1, 3, 9, 10}) {
    const WSample s = rgb16WSample(header(0, 4, 4, codec), true, false);
    GuardedBuffer out(4 * 4 * 2);
    EXPECT_EQ(decodeStill(s.bytes, out), 0) << int(codec);
    EXPECT_TRUE(out.untouched());
  }
  // A good alpha plane under alpha mode 7 fails after the colour plane.
  const WSample good = rgb16WSample(header(4, 3, 3), true, true);
  Bytes frame = good.bytes;
  frame[15] = static_cast<uint8_t>((frame[15] & 0x0F) | 0x70);
  GuardedBuffer out(3 * 3 * 3);
  log.clear();
  EXPECT_EQ(decodeStill(frame, out), 0);
  EXPECT_TRUE(log.has("retVal(decodesize) is 36.", "Kelvo_WDecoder_Low"));
  EXPECT_TRUE(out.untouched());
  // The 16-bit decoder also wants the header's local-table flag.
  frame = good.bytes;
  frame[5] &= static_cast<uint8_t>(~0x10);
  log.clear();
  EXPECT_EQ(decodeStill(frame, out), 0);
  EXPECT_TRUE(log.has("retVal(decodesize) is 0.", "Kelvo_WDecoder_Low"));
}

// A coded plane writes into a buffer of the frame's kind and no further:
// the core refuses a smaller output before the plane decoder runs.
TEST(WFrameEntry, CodedPlanesRespectTheOutputCapacity) {
  for (uint8_t type : {0, 3}) {
    const WSample s = rgb16WSample(header(type, 5, 5), true, true);
    KelvoDecoderInfo info = readHeader(s.bytes);
    GuardedBuffer out(s.expected.size() - 1);
    LogCapture log;
    EXPECT_EQ(decodeWFrame(s.bytes.data(), s.bytes.size(), out.data(), out.size(), &info), 0);
    EXPECT_TRUE(out.untouched()) << int(type);
  }
}

// ---------------------------------------------------------------------------
// Palette-index images: the index plane lies behind the palette block, raw
// up to 32 palette bytes, compressed with a size head above.

struct IndexCase {
  const char* name;
  int channels;
  int colours;
  bool patch;
  uint16_t otherSizeWords = 0;
  friend void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }
};

const IndexCase kIndexCases[] = {
    {"gray 32 raw", 1, 32, false},
    {"gray 33 compressed", 1, 33, false},
    {"gray alpha 32 raw", 2, 16, false},
    {"gray alpha 34 compressed", 2, 17, false},
    {"colour 30 raw", 3, 10, false},
    {"colour 33 compressed", 3, 11, false},
    {"colour alpha 32 raw", 4, 8, false},
    {"colour alpha 36 compressed", 4, 9, false},
    {"colour alpha raw behind a patch", 4, 8, true},
    {"colour alpha compressed behind a patch", 4, 9, true},
    {"gray alpha compressed behind a patch", 2, 20, true},
    {"gray compressed behind a patch", 1, 40, true},
    // The plane starts after every size the head names, not only the one
    // that carries the zlib stream.
    {"colour with three sizes", 3, 12, false, 5},
    {"colour alpha with four sizes behind a patch", 4, 10, true, 3},
    {"gray alpha with two sizes", 2, 30, false, 9},
};

StoredFrame indexFrame(const IndexCase& c, uint8_t type, int w, int h) {
  return indexWSample(header(type, static_cast<uint16_t>(w), static_cast<uint16_t>(h)), c.channels,
                      c.colours, c.patch, c.otherSizeWords);
}

class WIndexFrame : public ::testing::TestWithParam<IndexCase> {};

TEST_P(WIndexFrame, StoredIndexPlaneFollowsThePaletteBlock) {
  const IndexCase& c = GetParam();
  for (uint8_t type : {1, 6}) {
    const StoredFrame s = indexFrame(c, type, 5, 3);
    SCOPED_TRACE(int(type));
    expectDelivered(s, stillBytes(header(type, 5, 3)));
    EXPECT_EQ(readHeader(s.bytes).ColorCount, c.colours);
  }
}

TEST_P(WIndexFrame, EveryTruncationFails) {
  expectEveryTruncationFails(indexFrame(GetParam(), 5, 4, 2).bytes, 4 * 2 * 4);
}

INSTANTIATE_TEST_SUITE_P(Palettes, WIndexFrame, ::testing::ValuesIn(kIndexCases), ByCaseName());

// A stored index plane reports the data start however large the image is,
// and an RGB565 image with the index flag still takes the RGB565 route.
TEST(WFrameEntry, IndexFlagRoutes) {
  const StoredFrame big = indexFrame({"", 3, 4, false}, 7, 300, 200);
  GuardedBuffer out(300 * 200 * 4);
  EXPECT_EQ(decodeStill(big.bytes, out), 16);
  EXPECT_EQ(big.used, 16);
  // Type 0 with the index flag: the header reader takes a palette count of 0
  // from the first pixel bytes, and the plane is copied as RGB565.
  KlHeader h = header(0, 2, 2);
  h.indexColor = true;
  h.rawColor = true;
  Bytes frame = writeKlHeader(h);
  frame.resize(12);
  const Bytes pixels = {0, 0, 0, 0, 5, 6, 7, 8};
  frame.insert(frame.end(), pixels.begin(), pixels.end());
  GuardedBuffer out2(8);
  EXPECT_EQ(decodeStill(frame, out2), 20);
  EXPECT_EQ(out2.contents(), pixels);
}

// ---------------------------------------------------------------------------
// Refusals of the bounded core and of the header fields it trusts nothing of.

TEST(WFrameEntry, OutputCapacityIsCheckedBeforeWriting) {
  LogCapture log;
  for (uint8_t type = 0; type < 8; ++type) {
    const StoredFrame s = storedFrame(header(type, 3, 3));
    KelvoDecoderInfo info = readHeader(s.bytes);
    GuardedBuffer exact(s.expected.size());
    EXPECT_EQ(decodeWFrame(s.bytes.data(), s.bytes.size(), exact.data(), exact.size(), &info),
              s.used);
    GuardedBuffer shortOut(s.expected.size() - 1);
    info = readHeader(s.bytes);
    EXPECT_EQ(decodeWFrame(s.bytes.data(), s.bytes.size(), shortOut.data(), shortOut.size(), &info),
              0)
        << int(type);
    EXPECT_TRUE(shortOut.untouched()) << int(type);
  }
  const StoredFrame idx = indexFrame({"", 4, 3, false}, 6, 3, 3);
  KelvoDecoderInfo info = readHeader(idx.bytes);
  GuardedBuffer shortOut(8);
  EXPECT_EQ(decodeWFrame(idx.bytes.data(), idx.bytes.size(), shortOut.data(), 8, &info), 0);
  EXPECT_TRUE(shortOut.untouched());
}

TEST(WFrameEntry, PositionsPastTheFrameFail) {
  struct Case {
    const char* name;
    uint8_t type;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      // The patch size word reaches far past the end (no palette reader checks it).
      {"patch size", 6, [](Bytes& b) { putU32LE(b, 16, 0xFFFFFFF0u); }},
      {"patch size to the last byte", 0,
       [](Bytes& b) { putU32LE(b, 12, static_cast<uint32_t>(b.size() - 15)); }},
      // Alpha positions past the end, in the 28-bit form of version 15.
      {"alpha position", 3, [](Bytes& b) { putU32LE(b, 12, 0x80FFFFFFu); }},
      {"alpha position just past", 4,
       [](Bytes& b) {
         putU32LE(b, 12, 0x80000000u | static_cast<uint32_t>((b.size() - 16 + 4) / 4));
       }},
  };
  for (const Case& c : cases) {
    const bool patched = std::string(c.name).rfind("patch", 0) == 0;
    StoredFrame s = storedFrame(header(c.type, 3, 2),
                                patched ? std::optional<Bytes>(Bytes{1, 2}) : std::nullopt);
    c.damage(s.bytes);
    GuardedBuffer out(stillBytes(header(c.type, 3, 2)));
    LogCapture log;
    EXPECT_EQ(decodeStill(s.bytes, out), 0) << c.name;
    EXPECT_TRUE(out.untouched()) << c.name;
  }
}

// Work buffers are sized in 64 bits: the 4-byte buffer of a coded 24-bit
// plane that the shims cannot allocate fails as a failed allocation, before
// the plane is read, while the 3-byte output still fits. The output is
// never reached.
TEST(WFrameEntry, WorkBufferBeyondTheShimsFailsAsAnAllocation) {
  KelvoDecoderInfo info{};
  info.width = info.height = 25000;
  info.raw_type = RGB888;
  info.bitsPerPixel = 24;
  info.headerSize = 16;
  info.vdec.colorMode = 8;
  const Bytes frame(64, 0);
  uint8_t out[16];
  LogCapture log;
  EXPECT_EQ(decodeWFrame(frame.data(), frame.size(), out, SIZE_MAX, &info), 0);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].body, "!pPlane32");
  // An output of more bytes than the library counts is refused outright.
  info.width = info.height = 30000;
  log.clear();
  EXPECT_EQ(decodeWFrame(frame.data(), frame.size(), out, SIZE_MAX, &info), 0);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].body, "output size out of range. need 2700000000.");
}

// An index plane that starts past the frame is refused before the
// dispatcher: a coded one leaves quality 11 as the dispatcher would, a
// stored one leaves it as it was.
TEST(WFrameEntry, IndexPlanePastTheFrameSettlesQualityOfCodedPlanes) {
  CodedSingle c;
  c.header = header(5, 6, 4);
  c.palette = samplePalette(4, 5);
  c.selector = 1;
  const WSample coded = codedSingleWSample(c);
  const StoredFrame stored = indexFrame({"", 4, 5, false}, 5, 6, 4);
  LogCapture log;
  for (const WSample* s : {&coded, &stored}) {
    const bool isCoded = s == &coded;
    SCOPED_TRACE(isCoded ? "coded" : "stored");
    KelvoDecoderInfo info = readHeader(s->bytes);
    info.quality = 3;
    GuardedBuffer out(6 * 4 * 4);
    log.clear();
    EXPECT_EQ(
        decodeWFrame(s->bytes.data(), s->layout.planeStart - 1, out.data(), out.size(), &info), 0);
    const size_t start = s->layout.planeStart;
    EXPECT_TRUE(log.has("plane out of bound. end " + std::to_string(start) + " size " +
                        std::to_string(start - 1) + "."));
    EXPECT_EQ(info.quality, isCoded ? 11 : 3);
    EXPECT_TRUE(out.untouched());
  }
}

TEST(WFrameEntry, NullArgumentsFail) {
  const StoredFrame s = storedFrame(header(6, 1, 1));
  KelvoDecoderInfo info = readHeader(s.bytes);
  uint8_t out[4];
  EXPECT_EQ(decodeWFrame(nullptr, 10, out, 4, &info), 0);
  EXPECT_EQ(decodeWFrame(s.bytes.data(), s.bytes.size(), nullptr, 4, &info), 0);
  EXPECT_EQ(decodeWFrame(s.bytes.data(), s.bytes.size(), out, 4, nullptr), 0);
  EXPECT_EQ(Kelvo_WDecodeFrame_Low_ANI(s.bytes.data(), out, nullptr), 0);
}

// ---------------------------------------------------------------------------
// Coded planes: the coding-mode gate, the failure messages and the fields
// the entry leaves in the record.

TEST(WFrameEntry, CodedPlaneFailuresAreReported) {
  const int w = 3, h = 2;
  const Rgb565Image img = makeMixedImage(w, h, 4);
  const auto alpha = makeMixedAlpha(w, h, 5);

  // A coded colour plane under a coding mode other than 8 fails as a
  // colour decode of size 0.
  WFrame f;
  f.header = header(4, w, h, /*codec=*/1);
  f.colour = {noise(64, 1), false};
  f.alpha = {storedAlpha(w, h, alpha), true};
  Bytes frame = writeWFrame(f);
  KelvoDecoderInfo info = readHeader(frame);
  GuardedBuffer out(w * h * 3);
  LogCapture log;
  EXPECT_EQ(decodeWFrame(frame.data(), frame.size(), out.data(), out.size(), &info), 0);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].text, "[Kelvo_WDecodeFrame_Low_ANI:34500]retVal(decodesize) is 0.");
  EXPECT_EQ(log.messages()[0].tag, "Kelvo_WDecoder_Low");
  EXPECT_TRUE(out.untouched());
  EXPECT_EQ(info.vdec.alphaPass, 0);

  // A stored colour plane and a coded alpha plane whose mode is not 8: the
  // message carries the colour size, and alphaPass stays set.
  f.header.codecType = 8;
  f.colour = {storedRgb565(img.px), true};
  f.alpha = {noise(40, 2), false};
  f.alphaMode = 3;
  frame = writeWFrame(f);
  info = readHeader(frame);
  log.clear();
  EXPECT_EQ(decodeWFrame(frame.data(), frame.size(), out.data(), out.size(), &info), 0);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].text, "[Kelvo_WDecodeFrame_Low_ANI:34523]retVal(decodesize) is 12.");
  EXPECT_EQ(info.vdec.alphaPass, 1);
  EXPECT_EQ(info.vdec.out_type, A_RGB565);
  EXPECT_TRUE(out.untouched());
}

// What the entry writes into the record: out_type, colorChannels (from the
// opaque and gray flags) and nothing of alphaPass without a coded alpha plane.
TEST(WFrameEntry, RecordFieldsSetOnEntry) {
  struct Case {
    bool opaque, gray;
    uint8_t channels;
  } cases[] = {{true, true, 1}, {true, false, 3}, {false, true, 2}, {false, false, 4}};
  for (const Case& c : cases) {
    KlHeader h = header(7, 2, 1);
    h.opaque = c.opaque;
    h.gray = c.gray;
    const StoredFrame s = storedFrame(h);
    KelvoDecoderInfo info = readHeader(s.bytes);
    info.colorChannels = 0;
    info.vdec.out_type = 99;
    GuardedBuffer out(8);
    EXPECT_EQ(decodeWFrame(s.bytes.data(), s.bytes.size(), out.data(), 8, &info), s.used);
    EXPECT_EQ(info.colorChannels, c.channels);
    EXPECT_EQ(info.vdec.out_type, 7);
    EXPECT_EQ(info.vdec.alphaPass, 0);
  }
}

// A coded single plane that its decoder refuses fails without a message,
// and so does every coded plane of a KW frame (whose colour mode is 0).
TEST(WFrameEntry, RefusedSinglePlanesFailQuietly) {
  LogCapture log;
  for (uint8_t type : {0, 1, 6}) {
    WFrame f;
    f.header = header(type, 4, 4, /*codec=*/3);
    f.colour = {noise(200, type), false};
    const Bytes frame = writeWFrame(f);
    GuardedBuffer out(stillBytes(f.header));
    EXPECT_EQ(decodeStill(frame, out), 0) << int(type);
    EXPECT_TRUE(out.untouched());
  }
  KwHeader kw;
  kw.rawType = 6;
  kw.width = kw.height = 2;
  const Bytes frame = writeKwFrame(kw, noise(100, 9));
  GuardedBuffer out(2 * 2 * 4);
  EXPECT_EQ(decodeStill(frame, out), 0);
  EXPECT_TRUE(out.untouched());
  EXPECT_TRUE(log.messages().empty()) << log.messages()[0].text;
}

// ---------------------------------------------------------------------------
// The animation wrappers: the frame is the record's current frame, bounded
// by the record's input.

struct TwoFrames {
  StoredFrame first, second;
  Bytes input;
  KelvoDecoderAniInfo ani{};
  KelvoDecoderInfo info{};

  TwoFrames() {
    first = storedFrame(animationFrame(header(6, 3, 2), 1), std::nullopt, 1);
    second = storedFrame(animationFrame(header(6, 3, 2), 2), std::nullopt, 2);
    input = first.bytes;
    input.insert(input.end(), second.bytes.begin(), second.bytes.end());
    ani.input_type = KL_INPUT_MEMORY;
    ani.pReadbuffer = input.data();
    ani.input_size = static_cast<int32_t>(input.size());
    ani.bufferpoint = static_cast<int32_t>(first.bytes.size());
    ani.pCurrentFrame = input.data() + first.bytes.size();
    info = readHeader(second.bytes);
  }
};

TEST(WFrameEntry, AnimationWrappers) {
  {
    TwoFrames t;
    GuardedBuffer out(3 * 2 * 4);
    uint8_t* dest = out.data();
    EXPECT_EQ(Kelvo_WDecodeAniFrame_Low(&t.ani, &dest, &t.info), t.second.used);
    EXPECT_EQ(t.ani.bufferpoint, static_cast<int32_t>(t.first.bytes.size()) + t.second.used);
    EXPECT_EQ(out.contents(), t.second.expected);
  }
  {
    TwoFrames t;
    GuardedBuffer out(3 * 2 * 4);
    uint8_t* dest = out.data();
    EXPECT_EQ(Kelvo_WDecodeAniFrameThreadJob_Low(&t.ani, &dest, &t.info), t.second.used);
    EXPECT_EQ(t.ani.bufferpoint, static_cast<int32_t>(t.first.bytes.size()));
    EXPECT_EQ(out.contents(), t.second.expected);
  }
  {
    // The record's input ends one byte early: the frame fails, and the
    // position moves by the 0 result, that is not at all.
    TwoFrames t;
    t.ani.input_size -= 1;
    LogCapture log;
    GuardedBuffer out(3 * 2 * 4);
    uint8_t* dest = out.data();
    EXPECT_EQ(Kelvo_WDecodeAniFrame_Low(&t.ani, &dest, &t.info), 0);
    EXPECT_EQ(t.ani.bufferpoint, static_cast<int32_t>(t.first.bytes.size()));
    EXPECT_TRUE(out.untouched());
  }
}

TEST(WFrameEntry, ThreadJobCoreBounds) {
  LogCapture log;
  TwoFrames t;
  GuardedBuffer out(3 * 2 * 4);
  uint8_t* dest = out.data();
  // The slot's capacity bounds the output.
  EXPECT_EQ(decodeWAniFrameThreadJob(&t.ani, &dest, out.size() - 1, &t.info), 0);
  EXPECT_TRUE(out.untouched());
  EXPECT_EQ(decodeWAniFrameThreadJob(&t.ani, &dest, out.size(), &t.info), t.second.used);
  // A current frame outside the record's input is refused.
  TwoFrames u;
  u.ani.pCurrentFrame = u.input.data() + u.input.size() + 1;
  EXPECT_EQ(decodeWAniFrameThreadJob(&u.ani, &dest, out.size(), &u.info), 0);
  u.ani.pCurrentFrame = u.input.data() + u.first.bytes.size();
  u.ani.input_type = 7;
  EXPECT_EQ(decodeWAniFrameThreadJob(&u.ani, &dest, out.size(), &u.info), 0);
  // A file window bounds the frame by the bytes it holds from the frame on.
  TwoFrames f;
  f.ani.input_type = KL_INPUT_FILE;
  f.ani.readBufferSize = static_cast<int32_t>(f.input.size());
  f.ani.bytesInBuffer = static_cast<int32_t>(f.second.bytes.size()) - 1;
  EXPECT_EQ(decodeWAniFrameThreadJob(&f.ani, &dest, out.size(), &f.info), 0);
  f.ani.bytesInBuffer += 1;
  EXPECT_EQ(decodeWAniFrameThreadJob(&f.ani, &dest, out.size(), &f.info), f.second.used);
  f.ani.readBufferSize -= 1;  // the window itself ends before the frame does
  EXPECT_EQ(decodeWAniFrameThreadJob(&f.ani, &dest, out.size(), &f.info), 0);
  uint8_t* none = nullptr;
  EXPECT_EQ(decodeWAniFrameThreadJob(&t.ani, &none, out.size(), &t.info), 0);
  EXPECT_EQ(decodeWAniFrameThreadJob(nullptr, &dest, out.size(), &t.info), 0);
  EXPECT_EQ(Kelvo_WDecodeAniFrame_Low(nullptr, &dest, &t.info), 0);
}

TEST(WFrameEntry, Clip2) {
  struct Case {
    int value, max;
    uint8_t want;
  } cases[] = {{-1, 10, 0},  {INT32_MIN, 5, 0}, {0, 0, 0},      {5, 10, 5},
               {20, 10, 10}, {255, 255, 255},   {300, 400, 44}, {1000, 300, 44}};
  for (const Case& c : cases) EXPECT_EQ(clip2(c.value, c.max), c.want) << c.value << " " << c.max;
  saveRawFiles();
}

}  // namespace
}  // namespace kelvo::test
