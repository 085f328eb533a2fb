// Hand-computed vectors for the older W decoders: pixel arithmetic (carries,
// byte-wise steps, alpha never scaled, the alpha clamp), the escape rules of
// the first group, the forced class of pixel (0, 0), edge rules of mode 4,
// MED, quantiser steps from negative and saturating limits, the fixed-table
// bound, results for empty planes, and the constant fill and stubs.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "support/older_hand_plane.h"

namespace kelvo::test {
namespace {

struct Vector {
  const char* name;
  OlderDecoder decoder;
  int w, h, param;
  std::function<HandPlane()> build;
  std::vector<uint32_t> want;
};

// Modes 0; pixel (0, 0) forced to an escape (form A) taken as the pixel.
HandPlane carries(uint32_t first, uint32_t tableValue) {
  HandPlane p;
  p.mode(0).escape(first).cls(0);
  p.p.table = {tableValue};
  return p;
}

// 2 x 2, form B: pixel (0, 0) is table class 5 (index 31), pixel (1, 1)
// adds bytes (1, 255, 0, 5) to (10, 20, 30, 40); quant level 2.
HandPlane formBStep() {
  HandPlane p;
  p.p.table.assign(32, 0);
  p.p.table[0] = 0x0500FF01;
  p.p.table[31] = 0x281E140A;
  p.p.quantStream = {0x20};
  p.mode(0).index(0, 5).cls(8).cls(8).cls(2);
  return p;
}

// 24-bit MED: rows 0-3 in mode 0, row 4 in mode 3 with W = (10, 20, 30),
// N = (20, 30, 40), NW = (15, 30, 35).
HandPlane rgbMed() {
  HandPlane p(TableEntry::kRGB);
  p.mode(0).escape(0x153035).cls(8);
  p.cls(8).cls(8).cls(8).cls(8);
  p.cls(8).cls(7).escape(0x0B000B);
  p.mode(3).cls(7).escape(0xEFEFF0).cls(8);
  return p;
}

// One-byte pixels, 8 x 2 in mode 4: row 0 from two escape words, row 1
// without residual, so it shows each pixel's neighbour.
HandPlane mode4Rows() {
  HandPlane p;
  p.p.quantStream = {0x00};
  p.mode(4).mode(4).cls(7).escape(0x04030201).cls(7).escape(0x08070605).cls(8).cls(8);
  return p;
}

// One-byte pixels, 2 x 2: (100, 100) then (100, 100 + step factor x 3).
HandPlane nearLosslessStep(uint8_t levels) {
  HandPlane p;
  p.p.quantStream = {levels};
  p.mode(0).cls(7).escape(0x00000064).cls(7).escape(0x00000300);
  return p;
}

HandPlane gray() { return HandPlane(TableEntry::kU16BE, TableEntry::kU16LE); }

// 16-bit gray, 4 x 1: the origin from table entry 31, a table residual
// carrying into the high byte, the first escape of the group unchanged, a
// carry out of the high byte lost.
HandPlane grayCarries() {
  HandPlane p = gray();
  p.p.table.assign(32, 0);
  p.p.table[0] = 0x000A;
  p.p.table[1] = 0x0001;
  p.p.table[31] = 0x01FA;
  p.mode(0).index(0, 5).cls(2).cls(1).escape(0xFFFF).cls(3).index(0, 1);
  return p;
}

// 16-bit gray, 4 x 2 in mode 4: row 1 shows each pixel's neighbour.
HandPlane grayMode4() {
  HandPlane p = gray();
  p.p.table.assign(32, 0);
  p.p.table[0] = 10;
  p.p.table[31] = 10;
  p.mode(4).index(0, 5).cls(1).escape(20).cls(2).cls(2);
  for (int i = 0; i < 4; ++i) p.cls(8);
  return p;
}

// 24-bit quantised, 2 x 2, quant level 2: pixel (1, 1) has W = (10, 20, 30),
// N = (20, 30, 40), NW = (15, 30, 35), activity 96, and adds the escape
// (01, 02, FF) to W.
HandPlane rgbStep() {
  HandPlane p(TableEntry::kRGB);
  p.p.table.assign(32, 0);
  p.p.table[31] = 0x153035;
  p.p.quantStream = {0x20};
  p.mode(0).index(0, 5).cls(1).escape(0x203040).cls(1).escape(0xFBF0FB).cls(1).escape(0x0102FF);
  return p;
}

// Mode 12 on row 4 of a 2 x 5 plane whose rows 0-3 are (10, 50, 10) but
// for pixel (1, 3) = (20, 60, 20); limit 0, so every step is 0.
HandPlane rgbGreen(bool escapeAtEnd) {
  HandPlane p(TableEntry::kRGB);
  p.p.modeCode = explicitCode({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
  p.p.table.assign(32, 0);
  p.p.table[31] = 0x105010;
  p.p.quantStream = {0x00};
  p.mode(0).index(0, 5).cls(8);
  for (int i = 0; i < 4; ++i) p.cls(8);
  p.cls(8).cls(1).escape(0x101010);
  p.mode(12).cls(7).escape(0x200220);
  if (escapeAtEnd)
    p.cls(7).escape(0x000200);
  else
    p.cls(8);
  return p;
}

const Vector kVectors[] = {
    {"gray: 16-bit carries, the first escape unchanged",
     OlderDecoder::kGray16,
     4,
     1,
     0,
     grayCarries,
     {0x01FA, 0x0204, 0xFFFF, 0x0000}},
    {"gray: table entries big-endian, escapes little-endian",
     OlderDecoder::kGray16,
     2,
     1,
     0,
     [] {
       HandPlane p = gray();
       p.p.table.assign(32, 0);
       p.p.table[31] = 0x3412;
       p.mode(0).index(0, 5).cls(1).escape(0x1234);
       return p;
     },
     {0x3412, 0x1234}},
    {"gray: mode 4 keeps NE in the last column of a full group",
     OlderDecoder::kGray16,
     4,
     2,
     0,
     grayMode4,
     {10, 20, 30, 40, 10, 30, 40, 10}},
    {"24-bit quality 5: step 16, each channel by itself",
     OlderDecoder::kRGB24PNL,
     2,
     2,
     5,
     rgbStep,
     {0xFF153035, 0xFF203040, 0xFF102030, 0xFF21421F}},
    {"24-bit limit 48 is quality 5",
     OlderDecoder::kRGB24NL,
     2,
     2,
     48,
     rgbStep,
     {0xFF153035, 0xFF203040, 0xFF102030, 0xFF21421F}},
    {"24-bit mode 20: 2W - WW per byte, clamped",
     OlderDecoder::kRGB24NL,
     3,
     1,
     7,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.p.flags.mode = true;
       p.p.flags.defaultMode = 20;
       p.p.flags.modeFlags = {0x80};
       p.p.quantStream = {0x00};
       p.cls(1).escape(0x702010).cls(1).escape(0xA0D0D0).cls(8);
       return p;
     },
     {0xFF702010, 0xFF8010F0, 0xFF9000FF}},
    {"24-bit mode 12: ties pick N, no residual keeps NW",
     OlderDecoder::kRGB24NL,
     2,
     5,
     0,
     [] { return rgbGreen(false); },
     {0xFF105010, 0xFF105010, 0xFF105010, 0xFF105010, 0xFF105010, 0xFF105010, 0xFF105010,
      0xFF206020, 0xFF305230, 0xFF105010}},
    {"24-bit mode 12: the nearest green is W's",
     OlderDecoder::kRGB24NL,
     2,
     5,
     0,
     [] { return rgbGreen(true); },
     {0xFF105010, 0xFF105010, 0xFF105010, 0xFF105010, 0xFF105010, 0xFF105010, 0xFF105010,
      0xFF206020, 0xFF305230, 0xFF305230}},
    {"form A: a carry runs into the next byte",
     OlderDecoder::kLocalTable,
     2,
     1,
     0,
     [] { return carries(0x000000FF, 0x00000001); },
     {0x000000FF, 0x00000100}},
    {"form A: a carry out of alpha is lost",
     OlderDecoder::kLocalTable,
     2,
     1,
     0,
     [] { return carries(0xFF000000, 0x01000000); },
     {0xFF000000, 0x00000000}},
    {"form A: a second escape in the first group is added",
     OlderDecoder::kLocalTable,
     2,
     1,
     0,
     [] {
       HandPlane p;
       p.mode(0).escape(0x01020304).cls(7).escape(0x01010101);
       return p;
     },
     {0x01020304, 0x02030405}},
    {"form A: the decoded pixel is delivered unclamped",
     OlderDecoder::kLocalTable,
     1,
     1,
     0,
     [] {
       HandPlane p;
       p.mode(0).escape(0x645A0AC8);
       return p;
     },
     {0x645A0AC8}},
    {"form B: step 2 scales colour bytes, alpha unscaled",
     OlderDecoder::kLocalTableNL,
     2,
     2,
     6,
     formBStep,
     {0x281E140A, 0x281E140A, 0x281E140A, 0x2D1E110D}},
    {"form B: a limit below 3 gives step 0",
     OlderDecoder::kLocalTableNL,
     2,
     2,
     2,
     formBStep,
     {0x281E140A, 0x281E140A, 0x281E140A, 0x2D1E130B}},
    {"quality 10 is the limit 8: activity 0 clamps to the threshold",
     OlderDecoder::kLocalTablePNL,
     2,
     2,
     10,
     formBStep,
     {0x281E140A, 0x281E140A, 0x281E140A, 0x2D1E110D}},
    {"the lowest quality clamps an activity of 0 to the threshold",
     OlderDecoder::kLocalTablePNL,
     2,
     2,
     INT_MIN,
     formBStep,
     {0x281E140A, 0x281E140A, 0x281E140A, 0x2D1E110D}},
    // 88 - 8 x INT_MAX over 3 is -5726623029, 203 mod 256: factor 204; the
    // colour bytes 214 and 72 are then clamped to alpha 45.
    {"the highest quality: its step taken mod 256",
     OlderDecoder::kLocalTablePNL,
     2,
     2,
     INT_MAX,
     formBStep,
     {0x281E140A, 0x281E140A, 0x281E140A, 0x2D1E2D2D}},
    {"form B: colour above alpha is lowered to it",
     OlderDecoder::kLocalTableNL,
     1,
     1,
     0,
     [] {
       HandPlane p;
       p.p.table.assign(32, 0);
       p.p.table[31] = 0x645A0AC8;
       p.p.quantStream = {0x00};
       p.mode(0).index(0, 5);
       return p;
     },
     {0x645A0A64}},
    {"24-bit: carries between channels, alpha 0xFF",
     OlderDecoder::kRGB24,
     4,
     1,
     0,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.p.table = {0x000001};
       p.mode(0).escape(0x1020FF).cls(0).cls(7).escape(0xEFDEFF).cls(7).escape(0x000001);
       return p;
     },
     {0xFF1020FF, 0xFF102100, 0xFFFFFFFF, 0xFF000000}},
    {"24-bit: only the first escape of the first group is the pixel",
     OlderDecoder::kRGB24,
     8,
     1,
     0,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.p.flags.classes = true;
       p.p.flags.defaultClass = 8;
       p.p.flags.classFlags = {0x99};  // 1 0 0 1 1 0 0 1
       p.mode(0).mode(0);
       p.cls(7).escape(0x102030).cls(7).escape(0x010101);
       p.cls(7).escape(0x010101).cls(7).escape(0x010101);
       return p;
     },
     {0x00000000, 0xFF102030, 0xFF112131, 0xFF112131, 0xFF112131, 0xFF122232, 0xFF132333,
      0xFF132333}},
    {"24-bit: a default class 7 at (0, 0) is the first escape",
     OlderDecoder::kRGB24,
     1,
     1,
     0,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.p.flags.classes = true;
       p.p.flags.defaultClass = 7;
       p.p.flags.classFlags = {0x80};
       p.mode(0).escape(0x123456);
       return p;
     },
     {0xFF123456}},
    {"24-bit: MED per channel",
     OlderDecoder::kRGB24,
     2,
     5,
     0,
     rgbMed,
     {0xFF153035, 0xFF153035, 0xFF153035, 0xFF153035, 0xFF153035, 0xFF153035, 0xFF153035,
      0xFF203040, 0xFF102030, 0xFF1B203B}},
    {"24-bit: the fixed table reads 0 past tableCount",
     OlderDecoder::kRGB24,
     2,
     1,
     0,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.p.table = {0x111111};
       p.mode(0).escape(0x202020).cls(1).index(1, 1);
       return p;
     },
     {0xFF202020, 0xFF202020}},
    {"one channel: the last tail pixel of row 0 in mode 4 takes the pixel two left",
     OlderDecoder::kOneChannel,
     6,
     1,
     0,
     [] {
       HandPlane p;
       p.mode(0).mode(4).cls(7).escape(0x0101010A).cls(7).escape(0x00000201);
       return p;
     },
     {10, 11, 12, 13, 14, 15}},
    {"one channel: mode 4 takes NE, N in the last column",
     OlderDecoder::kOneChannel,
     8,
     2,
     0,
     mode4Rows,
     {1, 3, 6, 10, 15, 21, 28, 36, 1, 6, 10, 15, 21, 28, 36, 36}},
    {"one channel near-lossless: mode 4 takes N at every fourth pixel",
     OlderDecoder::kOneChannelNL,
     8,
     2,
     40,
     mode4Rows,
     {1, 3, 6, 10, 15, 21, 28, 36, 1, 6, 10, 10, 21, 28, 36, 36}},
    {"one channel near-lossless: limit -5 gives step -2, factor -1",
     OlderDecoder::kOneChannelNL,
     2,
     2,
     -5,
     [] { return nearLosslessStep(0x00); },
     {100, 100, 100, 97}},
    {"one channel near-lossless: activity 0 clamps to the threshold 6",
     OlderDecoder::kOneChannelNL,
     2,
     2,
     7,
     [] { return nearLosslessStep(0xC0); },
     {100, 100, 100, 112}},
};

TEST(OlderVectors, HandComputed) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    const Bytes plane = v.build().bytes();
    const Decoded d = decodeOlder(v.decoder, plane, v.w, v.h, v.param);
    EXPECT_EQ(d.result, olderResult(v.decoder, v.w, v.h, plane.size()));
    EXPECT_TRUE(d.guardIntact);
    EXPECT_EQ(d.pixels, v.want);
  }
}

// The same quantised plane through _NL with a limit and through _PNL with
// the quality of that limit.
TEST(OlderVectors, QualityMatchesItsLimit) {
  OlderEncoding e = olderEncoding(OlderDecoder::kLocalTableNL, 24);
  e.mode = [](int bx, int by) { return static_cast<uint8_t>((bx + by) % 8); };
  e.level = [](int bx, int by) { return static_cast<uint8_t>((bx * 5 + by * 3) % 16); };
  OlderImage img{21, 19, {}};
  for (int i = 0; i < 21 * 19; ++i) img.pixels.push_back(0xF0000000u | (i * 0x030507u));
  const Bytes plane = encodeOlderPlane(img, e).plane;
  const Decoded nl = decodeOlder(OlderDecoder::kLocalTableNL, plane, 21, 19, 24);
  const Decoded pnl = decodeOlder(OlderDecoder::kLocalTablePNL, plane, 21, 19, 8);
  ASSERT_NE(nl.result, 0u);
  EXPECT_EQ(pnl.result, nl.result);
  EXPECT_EQ(pnl.pixels, nl.pixels);
}

TEST(OlderVectors, FixedTableHoldsAt4066Entries) {
  for (uint32_t count : {4066u, 4067u}) {
    SCOPED_TRACE(count);
    HandPlane p(TableEntry::kRGB);
    p.p.table.assign(count, 0x010101);
    p.mode(0).escape(0x010203);
    const Bytes plane = p.bytes();
    const Decoded d = decodeOlder(OlderDecoder::kRGB24, plane, 1, 1);
    if (count == 4066) {
      EXPECT_EQ(d.result, plane.size());
      EXPECT_EQ(d.pixels, std::vector<uint32_t>{0xFF010203});
    } else {
      EXPECT_EQ(d.result, 0u);
      EXPECT_EQ(d.pixels, std::vector<uint32_t>{0xC3C3C3C3});  // untouched
    }
  }
}

// An escape area far larger than the plane can use: only the literals the
// geometry can take are kept, and the plane decodes as written.
TEST(OlderVectors, OversizedEscapeAreaDecodes) {
  HandPlane p(TableEntry::kRGB);
  p.mode(0).escape(0x102030).cls(7).escape(0x010101);
  p.p.escapes.resize(p.p.escapes.size() + (4u << 20), 0);
  const Bytes plane = p.bytes();
  ASSERT_LT(plane.size(), 64u * 1024);
  const Decoded d = decodeOlder(OlderDecoder::kRGB24, plane, 2, 1);
  EXPECT_EQ(d.result, plane.size());
  EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0xFF102030, 0xFF112131}));
}

// An empty plane is still opened: the 24-bit decoder reports the plane's
// length, the others w x h (x 4), i.e. 0; nothing is written.
TEST(OlderVectors, EmptySizes) {
  HandPlane p(TableEntry::kRGB);
  const Bytes rgb = p.bytes();
  const Bytes words = HandPlane().bytes();
  for (auto [w, h] : {std::pair{0, 3}, std::pair{5, 0}}) {
    EXPECT_EQ(decodeOlder(OlderDecoder::kRGB24, rgb, w, h).result, rgb.size());
    for (OlderDecoder d : {OlderDecoder::kOneChannel, OlderDecoder::kLocalTable})
      EXPECT_EQ(decodeOlder(d, words, w, h).result, 0u);
  }
  // A plane that does not open fails even when empty.
  Bytes broken = rgb;
  broken[broken.size() - 3] ^= 0xFF;  // inside the zlib stream's check
  EXPECT_EQ(decodeOlder(OlderDecoder::kRGB24, broken, 0, 0).result, 0u);
}

TEST(OlderVectors, NegativeSizesAndNullsWriteNothing) {
  const Bytes plane = carries(0x000000FF, 1).bytes();
  for (OlderDecoder d :
       {OlderDecoder::kOneChannel, OlderDecoder::kOneChannelNL, OlderDecoder::kLocalTable,
        OlderDecoder::kLocalTableNL, OlderDecoder::kLocalTablePNL, OlderDecoder::kRGB24}) {
    SCOPED_TRACE(olderName(d));
    GuardedBuffer out(64);
    EXPECT_EQ(callOlder(d, plane.data(), out.data(), -1, -1, 0), 0u);
    EXPECT_EQ(callOlder(d, plane.data(), out.data(), -4, 2, 0), 0u);
    EXPECT_EQ(callOlder(d, nullptr, out.data(), 1, 1, 0), 0u);
    EXPECT_EQ(callOlder(d, plane.data(), nullptr, 1, 1, 0), 0u);
    EXPECT_TRUE(out.untouched());
  }
  uint32_t word = 0;
  EXPECT_EQ(PVcodecDecoder_32bits_local_table_PNL(plane.data(), &word, 1, 1, 0, nullptr), 0u);
  EXPECT_EQ(PVcodecDecoder_24bits(plane.data(), &word, 1, 1, nullptr), 0u);
}

// Without a local table the 24-bit decoder reads nothing of the plane (a
// one-byte buffer would be overrun by any read under the sanitizers).
TEST(OlderVectors, NoLocalTableReadsNothing) {
  const std::vector<uint8_t> oneByte(1, 0);
  VDec_info vdec{};
  uint32_t out = 0x12345678;
  EXPECT_EQ(PVcodecDecoder_24bits(oneByte.data(), &out, 1, 1, &vdec), 0u);
  EXPECT_EQ(out, 0x12345678u);
}

TEST(OlderVectors, OneColorAndStubs) {
  const uint8_t value[] = {0x7E, 0x11};
  GuardedBuffer out(6);
  EXPECT_EQ(PVcodecDecoder_onecolor(value, out.data(), 3, 2), 6u);
  EXPECT_EQ(out.contents(), std::vector<uint8_t>(6, 0x7E));
  EXPECT_TRUE(out.guardIntact());
  GuardedBuffer none(6);
  for (auto [w, h] : {std::pair{0, 5}, std::pair{-1, -1}, std::pair{-2, 3}, std::pair{4, 0}})
    EXPECT_EQ(PVcodecDecoder_onecolor(value, none.data(), w, h), 0u);
  EXPECT_EQ(PVcodecDecoder_onecolor(nullptr, none.data(), 1, 1), 0u);
  EXPECT_TRUE(none.untouched());
  EXPECT_EQ(PVcodecDecoder_32bits_local_table_DIV(), 0u);
  EXPECT_EQ(PVcodecDecoder_24bits_DIV(), 0u);
}

}  // namespace
}  // namespace kelvo::test
