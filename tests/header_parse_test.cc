// The header parse through the public KelvoDecParseHeader: every header kind
// from memory and from a file, the measured size-0 path, and the codes each
// failure leaves in the last error.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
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

// parseMemory and parseFile store this first, so their callers find it in the error field when the
// parse stored no code.
constexpr int32_t kSentinel = 12345;

// A file in the test's temporary directory, removed at the end of the scope.
class TempFile {
 public:
  explicit TempFile(const Bytes& contents) {
    // Counts files within the process, so several TempFile objects in one test never share a name.
    static int counter = 0;
    // Each test runs in its own process, so the process id keeps names apart.
    path_ = ::testing::TempDir() + "kelvo_header_parse_" + std::to_string(getpid()) + "_" +
            std::to_string(counter++) + ".bin";
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f) {
      // An empty vector may have a null data pointer, so the write is skipped; opening has created
      // the file all the same, which the empty-file case needs.
      if (!contents.empty()) std::fwrite(contents.data(), 1, contents.size(), f);
      std::fclose(f);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  // The pointer belongs to this object: it and the file are gone once the object is destroyed, so
  // the parse has to run within its scope.
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

struct Parsed {
  int result;
  KelvoDecoderHeader header;
  int32_t error;
};

// A size of -1 passes the whole vector; any other size cuts the input and passes the cut length,
// so that the stated size and the copy agree.
Parsed parseMemory(const Bytes& b, int size = -1) {
  const Bytes exact = prefix(b, size < 0 ? b.size() : static_cast<size_t>(size));
  storeError(kSentinel);
  Parsed p{};
  // The record is preset to non-zero bytes so that a field expected to be 0, or a record expected
  // to be cleared, must really have been written by the parse.
  std::memset(&p.header, 0xA5, sizeof p.header);
  // For size 0 the cut copy is empty and its data pointer may be null, which would be refused as a
  // missing input. Passing b's pointer with size 0 reaches the size check instead.
  p.result = KelvoDecParseHeader(exact.empty() ? b.data() : exact.data(), KL_INPUT_MEMORY,
                                 static_cast<int>(exact.size()), &p.header);
  p.error = KelvoDecGetLastErr();
  return p;
}

Parsed parseFile(const char* path, int size) {
  storeError(kSentinel);
  Parsed p{};
  std::memset(&p.header, 0xA5, sizeof p.header);
  p.result = KelvoDecParseHeader(path, KL_INPUT_FILE, size, &p.header);
  p.error = KelvoDecGetLastErr();
  return p;
}

// A KL still with every flag the parsed header copies, and a palette.
Bytes klPaletteStill() {
  KlHeader h;
  h.version = 15;
  h.rawType = RGBA;
  h.width = 100;
  h.height = 50;
  h.byte10 = 0x13;
  h.opaque = false;
  h.premultiplied = true;
  h.indexColor = true;
  h.gray = true;  // two channels: 16 entries fit raw
  Bytes b = writeKlHeader(h);
  // The palette count follows the 16-byte header as a little-endian word, which makes the whole
  // still 20 bytes long.
  appendU32LE(b, 16);
  return b;
}

TEST(ParseHeader, KlFieldsCopied) {
  Parsed p = parseMemory(klPaletteStill());
  ASSERT_EQ(p.result, 1);
  const KelvoDecoderHeader& h = p.header;
  EXPECT_EQ(h.aniFlag, 0);
  EXPECT_EQ(h.width, 100);
  EXPECT_EQ(h.height, 50);
  EXPECT_EQ(h.hdrByte10, 0x13);
  EXPECT_EQ(h.padding, 0);
  EXPECT_EQ(h.raw_type, RGBA);
  EXPECT_EQ(h.alphaFlag, 1);
  EXPECT_EQ(h.patch, 0);
  EXPECT_EQ(h.opaque, 0);
  EXPECT_EQ(h.premultiplied, 1);
  EXPECT_EQ(h.ColorCount, 16);
  EXPECT_EQ(h.indexColor, 1);
  EXPECT_EQ(h.gray, 1);
  EXPECT_EQ(h.planarAlpha, 0);
  EXPECT_EQ(h.totalFrameNumber, 1);
  EXPECT_EQ(h.frameNumber, 1);
  EXPECT_EQ(p.error, kSentinel);
}

TEST(ParseHeader, NkAnimationAndPatch) {
  KlHeader k;
  k.nk = true;
  k.rawType = RGB565;
  k.animation = true;
  k.totalFrames = 12;
  k.frameNumber = 3;
  k.aniInfoWord = 0x1234;
  k.aniInfoByte = 9;
  k.opaque = true;
  k.patch = true;
  k.indexColor = true;
  Bytes b = writeKlHeader(k);
  // With the patch flag set, a block that starts with its own byte length comes before the palette
  // count. Length 0 lets the count follow at once; without this word the 5 would be taken for the
  // patch length.
  appendU32LE(b, 0);  // empty patch block
  appendU32LE(b, 5);  // ColorCount
  Parsed p = parseMemory(b);
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.header.aniFlag, 1);
  EXPECT_EQ(p.header.totalFrameNumber, 12);
  EXPECT_EQ(p.header.frameNumber, 3);
  EXPECT_EQ(p.header.aniInfoWord, 0x1234);
  EXPECT_EQ(p.header.aniInfoByte, 9);
  EXPECT_EQ(p.header.opaque, 1);
  EXPECT_EQ(p.header.patch, 1);
  EXPECT_EQ(p.header.ColorCount, 5);
}

TEST(ParseHeader, EveryKindFromMemory) {
  ImHeader imLong;
  imLong.layout = '\\';
  imLong.width = 33;
  imLong.animation = true;
  imLong.totalFrames = 4;
  imLong.frameNumber = 2;
  imLong.aniInfoWord = 0xCAFE;
  imLong.aniInfoByte = 0x77;
  imLong.alphaAfterColour = true;
  imLong.planarAlpha = true;
  ImHeader imShort;
  imShort.layout = '[';
  imShort.alpha = true;
  IfegHeader ifeg;
  // With three frames this IFEG header is expected to report aniFlag 1, whereas the IT header
  // below has six and still reports 0.
  ifeg.totalFrames = 3;
  ifeg.format = 3;
  ItHeader it;
  it.height = 99;
  it.totalFrames = 6;
  it.frameNumber = 5;
  KwHeader kw;
  kw.animation = true;
  kw.rawType = BGR888;
  kw.byte10 = 0xF0;
  FHeader f;
  f.width = 640;
  f.height = 360;

  struct Case {
    const char* name;
    Bytes bytes;
    // The columns follow the order of the checks below. KW and F headers report 0 for both frame
    // numbers, even in the animated KW row.
    int32_t aniFlag, width, height, hdrByte10, rawType, alphaFlag, planarAlpha, total, frame,
        aniInfoWord, aniInfoByte;
  } cases[] = {
      {"IM \\", writeImHeader(imLong), 1, 33, 16, 0, RGB565_A, 1, 1, 4, 2, 0xCAFE, 0x77},
      {"IM [", writeImHeader(imShort), 0, 16, 16, 0, RGBA, 1, 0, 1, 1, 0, 0},
      {"IFEG", writeIfegHeader(ifeg), 1, 16, 16, 0, RGBA, 1, 0, 3, 1, 0, 0},
      {"IT", writeItHeader(it), 0, 16, 99, 0, RGB565, 0, 0, 6, 5, 0, 0},
      {"KW", writeKwHeader(kw), 1, 16, 16, 0xF0, BGR888, 0, 0, 0, 0, 0, 0},
      // An F image's header parses through the F reader.
      {"F", writeFHeader(f), 0, 640, 360, 0, RGB565, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Parsed p = parseMemory(c.bytes);
    ASSERT_EQ(p.result, 1) << c.name;
    const KelvoDecoderHeader& h = p.header;
    EXPECT_EQ(h.aniFlag, c.aniFlag) << c.name;
    EXPECT_EQ(h.width, c.width) << c.name;
    EXPECT_EQ(h.height, c.height) << c.name;
    EXPECT_EQ(h.hdrByte10, c.hdrByte10) << c.name;
    EXPECT_EQ(h.raw_type, c.rawType) << c.name;
    EXPECT_EQ(h.alphaFlag, c.alphaFlag) << c.name;
    EXPECT_EQ(h.planarAlpha, c.planarAlpha) << c.name;
    EXPECT_EQ(h.totalFrameNumber, c.total) << c.name;
    EXPECT_EQ(h.frameNumber, c.frame) << c.name;
    EXPECT_EQ(h.aniInfoWord, c.aniInfoWord) << c.name;
    EXPECT_EQ(h.aniInfoByte, c.aniInfoByte) << c.name;
    EXPECT_EQ(h.padding, 0) << c.name;
    EXPECT_EQ(h.ColorCount, 0) << c.name;
    EXPECT_EQ(p.error, kSentinel) << c.name;
  }
}

// ---- from a file ---------------------------------------------------------

TEST(ParseHeader, FromFile) {
  TempFile file(klPaletteStill());
  // The size argument does not bound a file parse: 1000 is far more than the 20 bytes present, and
  // the result is the same as with a measured size.
  for (int size : {0, -1, 20, 1000}) {  // below 1 the file is measured first
    Parsed p = parseFile(file.path(), size);
    ASSERT_EQ(p.result, 1) << size;
    EXPECT_EQ(p.header.width, 100);
    EXPECT_EQ(p.header.ColorCount, 16);
    EXPECT_EQ(p.error, kSentinel);
  }
}

// The bound of a file parse is the number of bytes read: the file's length
// up to 40.
TEST(ParseHeader, FileBoundIsBytesRead) {
  KlHeader k;
  k.rawType = RGBA;
  k.indexColor = true;  // four channels
  Bytes b = writeKlHeader(k);
  appendU32LE(b, 100);                            // a compressed palette:
  for (int i = 0; i < 4; ++i) appendU16LE(b, 7);  // sizes end at byte 27
  // The header takes 16 bytes, the count 4 and the four sizes 8, so 28 bytes are needed and 30
  // leave two to spare.
  b.resize(30, 0);
  {
    TempFile file(b);  // 30 bytes, measured: parses with a bound of 30
    Parsed p = parseFile(file.path(), 0);
    ASSERT_EQ(p.result, 1);
    EXPECT_EQ(p.header.ColorCount, 100);
  }
  {
    TempFile file(prefix(b, 27));  // one byte short of the last size
    Parsed p = parseFile(file.path(), 0);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.error, KL_DEC_UNSUPPORTED_FILE_ANI);
  }
  // Only 40 bytes are read: a count behind a 20-byte patch lies at 40-43.
  k.patch = true;
  Bytes patched = writeKlHeader(k);
  appendU32LE(patched, 20);
  // The 16-byte header, the length word and the 20 bytes of patch add up to exactly 40. The 0xEE
  // filling makes sure that a count read from inside the patch could not be 3.
  patched.resize(40, 0xEE);
  appendU32LE(patched, 3);
  patched.resize(64, 0);
  // The same bytes parse from memory, where the bound is all 64, so the refusal from the file can
  // only come from the shorter read.
  Parsed fromMemory = parseMemory(patched);
  ASSERT_EQ(fromMemory.result, 1);
  EXPECT_EQ(fromMemory.header.ColorCount, 3);
  TempFile file(patched);
  Parsed fromFile = parseFile(file.path(), 0);
  EXPECT_EQ(fromFile.result, 0);
  EXPECT_EQ(fromFile.error, KL_DEC_UNSUPPORTED_FILE_ANI);
}

// A file opened by the parse is closed on every path: with the open-file
// limit lowered, many more parses than the limit all still reach their own
// result instead of failing to open.
TEST(ParseHeader, FileClosedOnEveryPath) {
  TempFile shortFile(Bytes(10, 'K'));
  TempFile badFile(Bytes(16, 'X'));
  TempFile goodFile(klPaletteStill());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  // A limit that is already lower than 128 is kept. Only the soft limit changes, so the process
  // may raise it back to the saved value at the end.
  if (lowered.rlim_cur == RLIM_INFINITY || lowered.rlim_cur > 128) lowered.rlim_cur = 128;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  LogCapture quiet;
  // Each round runs four parses, 1200 in all. Leaking even one descriptor a round would use up the
  // 128 before the loop ends, and a failed open would then change the result or the code that is
  // checked.
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(parseFile(shortFile.path(), 0).error, KL_DEC_CORRUPTED_FILE_ANI) << i;
    ASSERT_EQ(parseFile(shortFile.path(), 10).error, KL_DEC_CORRUPTED_FILE_ANI) << i;
    ASSERT_EQ(parseFile(badFile.path(), 0).result, 0) << i;
    ASSERT_EQ(parseFile(goodFile.path(), 0).result, 1) << i;
  }
  setrlimit(RLIMIT_NOFILE, &saved);
}

// ---- failures and their codes --------------------------------------------

struct Failure {
  const char* name;
  int kind;             // 0 memory, 1 file, 2 no such file, 3 io type 2
  Bytes bytes;          // the memory input or the file's contents
  int size;             // -1: the whole vector (memory) / the size argument (file)
  int32_t error;        // kSentinel when nothing is stored
  const char* message;  // body of a message logged, or null for none at all
  // GoogleTest finds this by argument-dependent lookup and prints the name; otherwise a failing
  // case would be shown as a dump of the object's bytes.
  friend void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }
};

class ParseFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(ParseFailures, CodeAndMessage) {
  const Failure& c = GetParam();
  LogCapture log;
  Parsed p{};
  switch (c.kind) {
    case 0:
      p = parseMemory(c.bytes, c.size);
      break;
    case 1: {
      TempFile file(c.bytes);
      p = parseFile(file.path(), c.size);
      break;
    }
    case 2:
      p = parseFile("/nonexistent-dir/kelvo-missing.bin", c.size);
      break;
    // parseMemory always passes KL_INPUT_MEMORY, so the unknown input type 2 needs its own call,
    // with the same sentinel and preset.
    default: {
      storeError(kSentinel);
      std::memset(&p.header, 0xA5, sizeof p.header);
      p.result = KelvoDecParseHeader(c.bytes.data(), 2, 16, &p.header);
      p.error = KelvoDecGetLastErr();
      break;
    }
  }
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.error, c.error);
  if (c.message) {
    EXPECT_TRUE(log.has(c.message, "KelvoDecCommon")) << c.name;
  } else {
    EXPECT_TRUE(log.messages().empty()) << c.name << ": " << log.messages()[0].text;
  }
  // A failed parse leaves a zero record.
  const KelvoDecoderHeader zero{};
  // Together with the 0xA5 preset this shows that the parse cleared the record, leaving no fields
  // from a reader that failed halfway.
  EXPECT_EQ(std::memcmp(&p.header, &zero, sizeof zero), 0) << c.name;
}

Bytes itBadVersion() {
  ItHeader h;
  h.versionByte = 0x14;
  return writeItHeader(h);
}

Bytes kwType(uint8_t type) {
  KwHeader h;
  h.rawType = type;
  return writeKwHeader(h);
}

Bytes fWord() {
  FHeader h;
  h.word4 = 1;
  return writeFHeader(h);
}

const char* const kUnsupported = "KL ParseHeader_ANI unsupported file ani";
const char* const kCorrupted = "KL ParseHeader_ANI corrupted file ani";

// The code depends on how far the parse got. Size 0 and an unknown magic store nothing. Four bytes
// of memory are an invalid address, while seven bytes with a known magic are an unsupported file.
// Files of 0, 10 or 11 bytes are corrupted whatever the size argument says, even when they begin
// like a valid still, as the 11-byte one does. A row names just one message that must be present,
// so others may be logged beside it.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ParseFailures,
    ::testing::Values(
        Failure{"memory size zero", 0, writeFHeader(FHeader{}), 0, kSentinel,
                "Fuzzing error. input size is 0 "},
        Failure{"memory of four bytes", 0, writeFHeader(FHeader{}), 4, KL_DEC_INVALID_ADDRESS_ANI,
                "KL ParseHeader_ANI out of bound address ani"},
        Failure{"unknown magic", 0, Bytes{'Q', 'Q', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, kSentinel,
                nullptr},
        Failure{"old F dispatch magic", 0,
                Bytes{'P', 'F', 'R', '`', 0, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, -1,
                kSentinel, nullptr},
        Failure{"IT version byte", 0, itBadVersion(), -1, KL_DEC_UNSUPPORTED_FILE_ANI,
                "return is false."},
        Failure{"IM too short", 0, Bytes{'I', 'M', 1, 0, 1, 0, 0}, -1, KL_DEC_UNSUPPORTED_FILE_ANI,
                kUnsupported},
        Failure{"KW type 8", 0, kwType(8), -1, KL_DEC_UNSUPPORTED_FILE_ANI, kUnsupported},
        Failure{"F non-zero word", 0, fWord(), -1, KL_DEC_UNSUPPORTED_FILE_ANI, kUnsupported},
        Failure{"KL version word only", 0, Bytes{'K', 'L', 15, 0, 0, 0}, -1,
                KL_DEC_UNSUPPORTED_FILE_ANI, kUnsupported},
        Failure{"io type 2", 3, writeFHeader(FHeader{}), -1, KL_DEC_UNSUPPORTED_TYPE_ANI, nullptr},
        Failure{"missing file", 2, Bytes{}, 0, KL_DEC_INVALID_ADDRESS_ANI,
                "KL ParseHeader_ANI invalid address ani"},
        Failure{"file of 10 bytes measured", 1, Bytes(10, 'I'), 0, KL_DEC_CORRUPTED_FILE_ANI,
                kCorrupted},
        Failure{"file of 10 bytes with a size", 1, Bytes(10, 'I'), 100, KL_DEC_CORRUPTED_FILE_ANI,
                kCorrupted},
        Failure{"empty file", 1, Bytes{}, -1, KL_DEC_CORRUPTED_FILE_ANI, kCorrupted},
        Failure{"file of 11 bytes", 1, prefix(klPaletteStill(), 11), 5, KL_DEC_CORRUPTED_FILE_ANI,
                kCorrupted},
        Failure{"file with a bad header", 1, itBadVersion(), 0, KL_DEC_UNSUPPORTED_FILE_ANI,
                kUnsupported}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "IM too short" becomes
      // IM_too_short. They must also be unique, so two rows may not differ in punctuation alone.
      std::string n = info.param.name;
      // isalnum is undefined for negative values other than EOF, which a plain char can hold.
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(ParseHeader, NullArgumentsClearNothing) {
  const Bytes b = klPaletteStill();
  LogCapture log;
  KelvoDecoderHeader h;
  std::memset(&h, 0xA5, sizeof h);
  storeError(kSentinel);
  EXPECT_EQ(KelvoDecParseHeader(nullptr, KL_INPUT_MEMORY, 16, &h), 0);
  EXPECT_EQ(KelvoDecGetLastErr(), KL_DEC_INVALID_ADDRESS_ANI);
  // Unlike the failures above, a null input returns before the record is cleared, so the caller's
  // old contents survive.
  EXPECT_EQ(h.width, static_cast<int32_t>(0xA5A5A5A5u));
  storeError(kSentinel);
  EXPECT_EQ(KelvoDecParseHeader(b.data(), KL_INPUT_MEMORY, 16, nullptr), 0);
  EXPECT_EQ(KelvoDecGetLastErr(), KL_DEC_INVALID_ADDRESS_ANI);
  EXPECT_TRUE(log.has("KL ParseHeader_ANI invalid address ani", "KelvoDecCommon"));
}

// The codes the header layer stores, each read back through the public query
// after a sentinel: -2 to -5, -7 and -8 (-6 comes from allocations, which
// the header layer has none of).
TEST(ParseHeader, LastErrorCodes) {
  const Bytes kl = klPaletteStill();
  TempFile tiny(Bytes(5, 'K'));
  uint8_t out[4];
  struct Case {
    const char* name;
    // The call is stored here and run in the loop, after the log capture and the sentinel are in
    // place. Calling it in the table would run every case before the first check.
    std::function<int()> call;
    int32_t code;
  } cases[] = {
      {"corrupted file", [&] { return parseFile(tiny.path(), 0).result; },
       KL_DEC_CORRUPTED_FILE_ANI},
      {"unsupported file", [&] { return parseMemory(itBadVersion()).result; },
       KL_DEC_UNSUPPORTED_FILE_ANI},
      {"unsupported type",
       [&] {
         KelvoDecoderHeader h;
         return KelvoDecParseHeader(kl.data(), -1, 16, &h);
       },
       KL_DEC_UNSUPPORTED_TYPE_ANI},
      {"unsupported version", [&] { return KelvoDecVersionCheck(kl.data() + 1); },
       KL_DEC_UNSUPPORTED_VERSION_ANI},
      {"invalid address", [&] { return parseMemory(kl, 3).result; }, KL_DEC_INVALID_ADDRESS_ANI},
      {"invalid size", [&] { return KelvoDecCommon_StillErrorCheck_ANI(kl.data(), 0, out); },
       KL_DEC_INVALID_SIZE_ANI},
  };
  for (const Case& c : cases) {
    LogCapture quiet;
    storeError(kSentinel);
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(KelvoDecGetLastErr(), c.code) << c.name;
  }
}

}  // namespace
}  // namespace kelvo::test
