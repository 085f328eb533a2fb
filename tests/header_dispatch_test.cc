// Recognising headers: the still-image dispatch, the version checks, the
// still-input check and the small queries.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "core/last_error.h"
#include "kelvo_api.h"
#include "kelvo_header.h"
#include "kelvo_types.h"
#include "support/header_writer.h"
#include "support/log_capture.h"

namespace kelvo::test {
namespace {

// Put in the last error before a call; reading it back unchanged shows that the call stored
// nothing.
constexpr int32_t kSentinel = 12345;

Bytes imHeader(char layout) {
  ImHeader h;
  h.layout = layout;
  return writeImHeader(h);
}

// Version 15 lies inside the range 11 to 16 that the version check accepts, so callers that pass
// no version get a header that both the dispatch and the check take.
Bytes klHeader(bool nk, uint8_t version = 15) {
  KlHeader h;
  h.nk = nk;
  h.version = version;
  return writeKlHeader(h);
}

// 13 passes the version check and 12 does not, while the reader already takes 12 and refuses 11,
// so the two limits have to be tested apart.
Bytes kwHeader(uint8_t version = 13) {
  KwHeader h;
  h.version = version;
  return writeKwHeader(h);
}

// The header padded with zeros to at least n bytes.
Bytes padded(Bytes b, size_t n) {
  if (b.size() < n) b.resize(n, 0);
  return b;
}

// ---- dispatch ------------------------------------------------------------

struct DispatchCase {
  const char* name;
  Bytes bytes;
  int32_t codecType;
  // Tells the four IM layouts apart (2, 3, 5 and 6), which share codec type 0 and would otherwise
  // look the same in the result.
  int32_t vdecVersion;
};

TEST(Dispatch, EachMagicReachesItsReader) {
  const DispatchCase cases[] = {
      {"IM Z", imHeader('Z'), 0, 2},
      {"IM [", imHeader('['), 0, 3},
      {"IM \\", imHeader('\\'), 0, 5},
      {"IM ]", imHeader(']'), 0, 6},
      {"IT", writeItHeader(ItHeader{}), 0, 1},
      {"IFEG", writeIfegHeader(IfegHeader{}), 0, 0},
      {"KL", klHeader(false), 0, 7},
      {"NK", klHeader(true), 0, 7},
      {"KW", kwHeader(), 1, 0},
      {"F", writeFHeader(FHeader{}), 4, 0},
  };
  for (const DispatchCase& c : cases) {
    const Bytes exact = prefix(c.bytes, c.bytes.size());
    KelvoDecoderInfo info;
    // With every byte preset to 0xA5, an expected 0 in codecType or vdecVersion passes only if the
    // reader really wrote it.
    std::memset(&info, 0xA5, sizeof info);
    storeError(kSentinel);
    LogCapture log;
    ASSERT_EQ(
        KelvoDecCommon_GetDecoderInfo_ANI(exact.data(), static_cast<int>(exact.size()), &info), 1)
        << c.name;
    EXPECT_EQ(info.width, 16) << c.name;
    EXPECT_EQ(info.height, 16) << c.name;
    EXPECT_EQ(info.codecType, c.codecType) << c.name;
    EXPECT_EQ(info.vdec.vdecVersion, c.vdecVersion) << c.name;
    EXPECT_EQ(lastError(), kSentinel) << c.name;
    EXPECT_TRUE(log.messages().empty()) << c.name;
  }
}

TEST(Dispatch, ReaderFailureNamesTheReader) {
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t error;  // stored by the reader; the dispatch stores nothing
    const char* message;
  } cases[] = {
      {"IM", imHeader('Y'), kSentinel, "KelvoDecCommon_VGetDecoderInfo return is false."},
      {"IT short", prefix(writeItHeader(ItHeader{}), 10), KL_DEC_INVALID_ADDRESS_ANI,
       "KelvoDecCommon_VGetDecoderInfo return is false."},
      {"KL", prefix(klHeader(false), 8), KL_DEC_INVALID_ADDRESS_ANI,
       "KelvoDecCommon_KGetDecoderInfo_ANI return is false."},
      {"KW", kwHeader(11), kSentinel, "KelvoDecCommon_WGetDecoderInfo return is false."},
      {"F", prefix(writeFHeader(FHeader{}), 12), KL_DEC_INVALID_ADDRESS_ANI,
       "KelvoDecCommon_FGetDecoderInfo return is false."},
      {"unknown", Bytes{'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kSentinel, "return is false."},
      // The four bytes 50 46 52 60 are no magic: the F header carries "mRFP".
      {"PFR`", Bytes{'P', 'F', 'R', '`', 0, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0},
       kSentinel, "return is false."},
      {"IFE", Bytes{'I', 'F', 'E'}, kSentinel, "return is false."},
      {"one byte", Bytes{'I'}, kSentinel, "return is false."},
  };
  for (const Case& c : cases) {
    const Bytes exact = prefix(c.bytes, c.bytes.size());
    KelvoDecoderInfo info;
    storeError(kSentinel);
    LogCapture log;
    EXPECT_EQ(
        KelvoDecCommon_GetDecoderInfo_ANI(exact.data(), static_cast<int>(exact.size()), &info), 0)
        << c.name;
    EXPECT_EQ(lastError(), c.error) << c.name;
    ASSERT_FALSE(log.messages().empty()) << c.name;
    // A reader may log its own message first, so the dispatch's message is looked for at the end
    // of the list.
    EXPECT_EQ(log.messages().back().body, c.message) << c.name;
    EXPECT_EQ(log.messages().back().function, "KelvoDecCommon_GetDecoderInfo_ANI") << c.name;
  }
}

// The dispatch checks no argument itself, but an empty or missing input
// matches no magic and is refused without a read.
TEST(Dispatch, NoInputMatchesNoMagic) {
  KelvoDecoderInfo info;
  LogCapture log;
  EXPECT_EQ(KelvoDecCommon_GetDecoderInfo_ANI(nullptr, 100, &info), 0);
  // The bytes are a valid magic, so only the size of 0 or -5 can be the cause of the refusal.
  const uint8_t im[] = {'I', 'M'};
  EXPECT_EQ(KelvoDecCommon_GetDecoderInfo_ANI(im, 0, &info), 0);
  EXPECT_EQ(KelvoDecCommon_GetDecoderInfo_ANI(im, -5, &info), 0);
  EXPECT_EQ(log.messages().size(), 3u);
  // A known magic with no record: the reader refuses it.
  storeError(kSentinel);
  const Bytes kl = klHeader(false);
  EXPECT_EQ(KelvoDecCommon_GetDecoderInfo_ANI(kl.data(), 16, nullptr), 0);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
}

// ---- version checks ------------------------------------------------------

struct VersionCase {
  const char* name;
  Bytes bytes;  // padded to 12 bytes
  int result;
};

Bytes withByte(Bytes b, size_t at, uint8_t v) {
  b = padded(std::move(b), 12);
  b[at] = v;
  return b;
}

TEST(VersionCheck, RulesPerMagic) {
  const Bytes it = writeItHeader(ItHeader{});
  const Bytes ifeg = writeIfegHeader(IfegHeader{});
  const Bytes f = writeFHeader(FHeader{});
  // The rows bracket the rules from both sides: IM layouts Z to ] pass while their neighbours Y
  // and ^ fail, and KL or NK versions pass at 11 and 16 but not at 10 and 17. For IT and IFEG,
  // 0x15 and 0x95 differ only in the top bit, and both pass. Byte 7 of the F header is the last
  // byte of the word that must be zero.
  const VersionCase cases[] = {
      {"IM Z", imHeader('Z'), 1},
      {"IM [", imHeader('['), 1},
      {"IM \\", imHeader('\\'), 1},
      {"IM ]", imHeader(']'), 1},
      {"IM Y", imHeader('Y'), 0},
      {"IM ^", imHeader('^'), 0},
      {"IT 0x15", it, 1},
      {"IT 0x95", withByte(it, 5, 0x95), 1},
      {"IT 0x14", withByte(it, 5, 0x14), 0},
      {"IFEG 0x15", ifeg, 1},
      {"IFEG 0x95", withByte(ifeg, 11, 0x95), 1},
      {"IFEG 0x35", withByte(ifeg, 11, 0x35), 0},
      {"KL 10", klHeader(false, 10), 0},
      {"KL 11", klHeader(false, 11), 1},
      {"NK 16", klHeader(true, 16), 1},
      {"NK 17", klHeader(true, 17), 0},
      {"KW 12", kwHeader(12), 0},  // passes the KW reader, not this check
      {"KW 13", kwHeader(13), 1},
      {"F", f, 1},
      {"F non-zero word", withByte(f, 7, 1), 0},
      {"PFR`", Bytes{'P', 'F', 'R', '`', 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"unknown", Bytes{'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const VersionCase& c : cases) {
    // Exactly the twelve bytes the check may read.
    const Bytes exact = prefix(padded(c.bytes, 12), 12);
    // The internal and the public function must agree on every row, so the same expectations run
    // through both.
    for (auto check : {KelvoDecCommon_VersionCheck_ANI, KelvoDecVersionCheck}) {
      // Reset for each function, since a code left by the first would let the second pass without
      // storing one.
      storeError(kSentinel);
      LogCapture log;
      EXPECT_EQ(check(exact.data()), c.result) << c.name;
      if (c.result) {
        EXPECT_EQ(lastError(), kSentinel) << c.name;
        EXPECT_TRUE(log.messages().empty()) << c.name;
      } else {
        EXPECT_EQ(lastError(), KL_DEC_UNSUPPORTED_VERSION_ANI) << c.name;
        EXPECT_TRUE(log.has("KL VersionCheck_ANI unsupported version ani", "KelvoDecCommon"))
            << c.name;
      }
    }
  }
}

// A null pointer is told apart from a bad version by its code, and unlike in the offset check
// below, nothing is logged.
TEST(VersionCheck, NullStoresInvalidAddressSilently) {
  storeError(kSentinel);
  LogCapture log;
  EXPECT_EQ(KelvoDecVersionCheck(nullptr), 0);
  EXPECT_EQ(KelvoDecGetLastErr(), KL_DEC_INVALID_ADDRESS_ANI);
  EXPECT_TRUE(log.messages().empty());
}

TEST(OffsetVersionCheck, OnlyNk) {
  // The inputs are two bytes long, so the check has to decide from the magic alone. N with a
  // lower-case k is refused, so the comparison respects case.
  struct Case {
    Bytes bytes;
    int result;
    int32_t error;
  } cases[] = {
      {Bytes{'N', 'K'}, 1, kSentinel},
      {Bytes{'K', 'L'}, 0, KL_DEC_UNSUPPORTED_VERSION_ANI},
      {Bytes{'N', 'k'}, 0, KL_DEC_UNSUPPORTED_VERSION_ANI},
      {Bytes{'I', 'M'}, 0, KL_DEC_UNSUPPORTED_VERSION_ANI},
  };
  for (const Case& c : cases) {
    for (auto check : {KelvoDecCommon_OffsetVersionCheck, KelvoDecOffsetVersionCheck}) {
      storeError(kSentinel);
      LogCapture log;
      EXPECT_EQ(check(c.bytes.data()), c.result);
      EXPECT_EQ(KelvoDecGetLastErr(), c.error);
      EXPECT_TRUE(log.messages().empty());
    }
  }
  storeError(kSentinel);
  LogCapture log;
  EXPECT_EQ(KelvoDecOffsetVersionCheck(nullptr), 0);
  EXPECT_EQ(KelvoDecGetLastErr(), KL_DEC_INVALID_ADDRESS_ANI);
  // Here null does log, while a wrong magic above stores its code without a message.
  EXPECT_TRUE(log.has("KL VersionCheck_ANI invalid address ani", "KelvoDecCommon"));
}

// ---- still-input check and queries ---------------------------------------

TEST(StillErrorCheck, Arguments) {
  uint8_t in[4] = {};
  uint8_t out[4] = {};
  // A null message stands for a call that must log nothing. Size 1 is the smallest accepted, and
  // INT_MIN checks that negative sizes are refused in the same way as 0.
  struct Case {
    const void* input;
    int size;
    const void* output;
    int result;
    int32_t error;
    const char* message;
  } cases[] = {
      {in, 4, out, 1, kSentinel, nullptr},
      {in, 1, out, 1, kSentinel, nullptr},
      {nullptr, 4, out, 0, KL_DEC_INVALID_ADDRESS_ANI,
       "KL StillErrorCheck_ANI invalid address ani"},
      {in, 4, nullptr, 0, KL_DEC_INVALID_ADDRESS_ANI, "KL StillErrorCheck_ANI invalid address ani"},
      {in, 0, out, 0, KL_DEC_INVALID_SIZE_ANI, "KL StillErrorCheck_ANI invalid size ani"},
      {in, INT_MIN, out, 0, KL_DEC_INVALID_SIZE_ANI, "KL StillErrorCheck_ANI invalid size ani"},
  };
  for (const Case& c : cases) {
    storeError(kSentinel);
    LogCapture log;
    EXPECT_EQ(KelvoDecCommon_StillErrorCheck_ANI(c.input, c.size, c.output), c.result);
    EXPECT_EQ(lastError(), c.error);
    if (c.message) {
      EXPECT_TRUE(log.has(c.message, "KelvoDecCommon"));
    } else {
      EXPECT_TRUE(log.messages().empty());
    }
  }
}

TEST(Queries, OpaqueFlag) {
  Bytes b = klHeader(false);
  // Only bit 0x20 of byte 11 counts: 0xDF has every other bit set and still reads as 0, while 0xFF
  // reads as 1.
  for (auto [byte11, opaque] : {std::pair<uint8_t, int>{0x20, 1}, {0xDF, 0}, {0xFF, 1}, {0, 0}}) {
    b[11] = byte11;
    const Bytes exact = prefix(b, 12);
    EXPECT_EQ(KelvoDecCommon_GetOpaqueInfo_ANI(exact.data()), opaque) << int(byte11);
    EXPECT_EQ(KelvoDecOrgOpaqueInfo(exact.data()), opaque) << int(byte11);
  }
  EXPECT_EQ(KelvoDecOrgOpaqueInfo(nullptr), 0);
}

TEST(Queries, Version) {
  EXPECT_EQ(KelvoDecCommon_GetVersion_ANI(), 0x01200610u);
  uint32_t v = 0;
  KelvoDecGetVersion(&v);
  EXPECT_EQ(v, 0x01200610u);
  // This call and the next pass by returning; there is no result to compare.
  KelvoDecGetVersion(nullptr);  // nothing to store into
  KelvoDecCommon_KelvoVersion_1_32_06();
}

TEST(Queries, LastErrorIsKeptAcrossSuccess) {
  storeError(KL_DEC_INVALID_SIZE_ANI);
  const Bytes kl = klHeader(false);
  KelvoDecoderInfo info;
  ASSERT_EQ(KelvoDecCommon_GetDecoderInfo_ANI(kl.data(), 16, &info), 1);
  // The error set before the parse is still there, so a caller must look at the return value
  // first; the last error alone does not tell whether the latest call failed.
  EXPECT_EQ(KelvoDecGetLastErr(), KL_DEC_INVALID_SIZE_ANI);
}

TEST(Queries, QuantisationBounds) {
  EXPECT_EQ(getDecQUANT_MIN(), 0);
  // The expected values follow 88 - 8 x n: 5 gives 48, 11 gives 0 and -1 gives 96. For INT_MAX the
  // exact value lies far below the int range, so plain int arithmetic would overflow.
  EXPECT_EQ(getDecQUANT_MAX(0), 88);
  EXPECT_EQ(getDecQUANT_MAX(5), 48);
  EXPECT_EQ(getDecQUANT_MAX(11), 0);
  EXPECT_EQ(getDecQUANT_MAX(-1), 96);
  // Far outside 0..11 the limit is held to the int range instead of overflowing.
  EXPECT_EQ(getDecQUANT_MAX(INT_MAX), INT_MIN);
  EXPECT_EQ(getDecQUANT_MAX(INT_MIN), INT_MAX);
}

}  // namespace
}  // namespace kelvo::test
