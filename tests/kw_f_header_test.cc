// The "KW" and F header readers: fields, version rules and refusals.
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

using Reader = InfoReader;
using Parsed = ReaderCall;

// A size of -1 stands for the whole vector; any other value is the length the reader is told, so a
// case can claim fewer bytes than it holds.
Parsed read(Reader reader, const Bytes& b, int size = -1) { return callReader(reader, b, size); }

// Starts from KwHeader's defaults, applies the edit if there is one, then serialises. The defaults
// must stay acceptable to the reader, since each refusal case spoils one thing and expects the
// failure to come from that alone.
Bytes kw(std::function<void(KwHeader&)> edit = nullptr) {
  KwHeader h;
  if (edit) edit(h);
  return writeKwHeader(h);
}

// The F counterpart of kw(), with the same demand that an unedited header is accepted.
Bytes f(std::function<void(FHeader&)> edit = nullptr) {
  FHeader h;
  if (edit) edit(h);
  return writeFHeader(h);
}

TEST(KwHeader, Fields) {
  for (bool animation : {false, true}) {
    Bytes b = kw([&](KwHeader& h) {
      h.version = 13;
      h.animation = animation;
      h.rawType = ARGB;
      h.width = 640;
      h.height = 480;
      h.byte10 = 0xAB;
    });
    // Only the top bit is left as written: 0x80 becomes 0xFF and 0x00 becomes 0x7F, so aniFlag
    // must come from bit 7 alone in both passes of the loop.
    b[3] |= 0x7F;  // the other bits of byte 3 are not kept
    b[5] = 0xFF;   // byte 5 is not kept
    b[11] = 0xFF;  // byte 11 is not read
    Parsed p = read(KelvoDecCommon_WGetDecoderInfo, b);
    ASSERT_EQ(p.result, 1);
    const KelvoDecoderInfo& i = p.info;
    EXPECT_EQ(i.aniFlag, animation ? 1 : 0);
    EXPECT_EQ(i.raw_type, ARGB);
    EXPECT_EQ(i.bitsPerPixel, 32);
    EXPECT_EQ(i.alphaFlag, 1);
    EXPECT_EQ(i.width, 640);
    EXPECT_EQ(i.height, 480);
    EXPECT_EQ(i.hdrByte10, 0xAB);
    EXPECT_EQ(i.headerSize, 12);
    EXPECT_EQ(i.codecType, 1);
    EXPECT_EQ(i.totalFrameNumber, 0);
    EXPECT_EQ(i.frameNumber, 0);
    EXPECT_EQ(i.aniHeader, 0);
    EXPECT_EQ(i.vdec.vdecVersion, 0);
    // Success stores no error code: the sentinel is still there after the call.
    EXPECT_EQ(p.error, kSentinel);
  }
}

// With the magic 'K', 'W' the version must be at least 12, and 255 passing shows that the byte is
// compared as unsigned. Version 0xF1 is accepted even after 'Z', 'Z', while a lower-case 'w' is a
// different magic.
TEST(KwHeader, VersionRules) {
  struct Case {
    uint8_t m0, m1, version;
    int result;
  } cases[] = {
      {'K', 'W', 12, 1}, {'K', 'W', 255, 1},  {'K', 'W', 11, 0},
      {'K', 'W', 0, 0},  {'Z', 'Z', 0xF1, 1},  // other magics pass only with 0xF1
      {'Z', 'Z', 13, 0}, {'K', 'w', 13, 0},
  };
  for (const Case& c : cases) {
    Bytes b = kw();
    b[0] = c.m0;
    b[1] = c.m1;
    b[2] = c.version;
    // Created anew for each case and before the read, so the emptiness check covers this call
    // only.
    LogCapture log;
    Parsed p = read(KelvoDecCommon_WGetDecoderInfo, b);
    EXPECT_EQ(p.result, c.result) << c.m0 << c.m1 << int(c.version);
    EXPECT_EQ(p.error, kSentinel);
    EXPECT_TRUE(log.messages().empty());  // version refusals are silent
  }
}

TEST(FHeader, Fields) {
  Bytes b = f([](FHeader& h) {
    h.width = 1234;
    h.height = 77;
  });
  // Width lies in bytes 8 and 9 and height in 12 and 13, so the bytes around them can be filled
  // with junk. A reader that took either field as 32 bits would report a wrong size here.
  for (size_t at : {10u, 11u, 14u, 15u, 16u, 17u, 18u, 19u}) b[at] = 0xEE;  // not read
  Parsed p = read(KelvoDecCommon_FGetDecoderInfo, b);
  ASSERT_EQ(p.result, 1);
  const KelvoDecoderInfo& i = p.info;
  EXPECT_EQ(i.width, 1234);
  EXPECT_EQ(i.height, 77);
  EXPECT_EQ(i.bitsPerPixel, 2);
  EXPECT_EQ(i.alphaFlag, 0);
  EXPECT_EQ(i.raw_type, RGB565);
  EXPECT_EQ(i.headerSize, 20);
  EXPECT_EQ(i.codecType, 4);
  EXPECT_EQ(i.aniFlag, 0);
  EXPECT_EQ(i.totalFrameNumber, 0);
  EXPECT_EQ(i.frameNumber, 0);
  EXPECT_EQ(p.error, kSentinel);
}

// One malformed input with everything expected of its refusal. Failures over size store an error
// code, whereas failures over content leave the sentinel and are told apart only by their log
// message.
struct Refusal {
  const char* name;
  Reader reader;
  Bytes bytes;
  int size;             // -1: the whole vector
  int32_t error;        // kSentinel when nothing is stored
  const char* message;  // body of one of the messages logged
  // GoogleTest finds this through argument-dependent lookup and prints the case name instead of a
  // dump of the struct.
  friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

class KwFRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(KwFRefusals, FailCleanly) {
  const Refusal& c = GetParam();
  LogCapture log;
  Parsed p = read(c.reader, c.bytes, c.size);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.error, c.error);
  EXPECT_TRUE(log.has(c.message, "KelvoDecCommon")) << c.name;
}

// Both readers log this same text for a short buffer.
const char* const kShort = "KL GetDecoderInfo out of bound address ani";
const Reader kW = KelvoDecCommon_WGetDecoderInfo;
const Reader kF = KelvoDecCommon_FGetDecoderInfo;

// Size zero has its own code, separate from a buffer that is merely too short. Ten bytes end just
// before byte 10, which the KW reader keeps, and 19 bytes are one less than the F header's 20,
// refused even though its last six bytes are not read.
INSTANTIATE_TEST_SUITE_P(
    Malformed, KwFRefusals,
    ::testing::Values(Refusal{"KW size zero", kW, kw(), 0, KL_DEC_INVALID_SIZE_ANI,
                              "KL GetDecoderInfo invalid size ani"},
                      Refusal{"KW two bytes", kW, kw(), 2, KL_DEC_INVALID_ADDRESS_ANI, kShort},
                      Refusal{"KW ten bytes", kW, kw(), 10, KL_DEC_INVALID_ADDRESS_ANI, kShort},
                      Refusal{"KW type 8", kW, kw([](KwHeader& h) { h.rawType = 8; }), -1,
                              kSentinel, "return false(KelvoDecCommon_SetImageInfo)"},
                      Refusal{"KW type 200", kW, kw([](KwHeader& h) { h.rawType = 200; }), -1,
                              kSentinel, "return false, type is 200"},
                      Refusal{"KW zero width", kW, kw([](KwHeader& h) { h.width = 0; }), -1,
                              kSentinel, "Image size error. width 0 height 16."},
                      Refusal{"KW zero height", kW, kw([](KwHeader& h) { h.height = 0; }), -1,
                              kSentinel, "Image size error. width 16 height 0."},
                      Refusal{"F size zero", kF, f(), 0, KL_DEC_INVALID_SIZE_ANI,
                              "KL GetDecoderInfo invalid size ani"},
                      Refusal{"F of 19 bytes", kF, f(), 19, KL_DEC_INVALID_ADDRESS_ANI, kShort},
                      Refusal{"F of 4 bytes", kF, f(), 4, KL_DEC_INVALID_ADDRESS_ANI, kShort},
                      Refusal{"F other magic", kF, Bytes{'P', 'F', 'R', '`', 0, 0, 0, 0, 16, 0,
                                                         0,   0,   16,  0,   0, 0, 0, 0, 0,  0},
                              -1, kSentinel, "return false."},
                      Refusal{"F non-zero word", kF, f([](FHeader& h) { h.word4 = 0x01000000; }),
                              -1, kSentinel,
                              "return false(KL GetDecoderInfo get 4bytes little end)."},
                      Refusal{"F zero width", kF, f([](FHeader& h) { h.width = 0; }), -1, kSentinel,
                              "Image size error. width 0 height 16."},
                      Refusal{"F zero height", kF, f([](FHeader& h) { h.height = 0; }), -1,
                              kSentinel, "Image size error. width 16 height 0."}),
    [](const auto& info) {
      std::string n = info.param.name;
      // GoogleTest allows only letters, digits and underscores here, so "KW size zero" becomes
      // "KW_size_zero". Names must still differ after this replacement. The cast matters because
      // isalnum is undefined for negative char values.
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(KwFHeader, NullArguments) {
  for (Reader reader : {kW, kF}) {
    KelvoDecoderInfo info;
    // F bytes serve both readers: the KW reader must reject the null info before it looks at the
    // magic, as a refused magic would leave the sentinel in place.
    Bytes b = f();
    LogCapture log;
    storeError(kSentinel);
    EXPECT_EQ(reader(nullptr, 20, &info), 0);
    EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
    // Reset so that the second check can't pass on the code left by the first call.
    storeError(kSentinel);
    EXPECT_EQ(reader(b.data(), 20, nullptr), 0);
    EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
    EXPECT_TRUE(log.has("KL GetDecoderInfo invalid address ani", "KelvoDecCommon"));
  }
}

TEST(KwFHeader, MessagesNameTheirReader) {
  LogCapture log;
  // Five bytes are too few for either header, so each call logs exactly one message, and the
  // indexes below follow the order of the calls.
  read(kW, kw(), 5);
  read(kF, f(), 5);
  ASSERT_EQ(log.messages().size(), 2u);
  EXPECT_EQ(log.messages()[0].function, "KelvoDecCommon_WGetDecoderInfo");
  EXPECT_EQ(log.messages()[1].function, "KelvoDecCommon_FGetDecoderInfo");
}

}  // namespace
}  // namespace kelvo::test
