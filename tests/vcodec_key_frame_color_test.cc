// The colour key-frame decoder over hand-made frames: section-table forms
// and their checks, the plain and escape loops, frame delta tables, block
// kinds and sizes that are not multiples of 4, and truncated frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "kelvo_delta_tables.h"
#include "kelvo_vcodec.h"
#include "support/log_capture.h"
#include "vcodec_hand_bytes.h"
#include "vcodec/block_decoders.h"

namespace kelvo::test {
namespace {

constexpr const char* kPosition = "error pixel position out of image range.";

enum class Form { kA, kB, kC, kD, kE };

// The three streams of a frame, written by hand.
struct Streams {
  Bits bits;
  Bits classes;
  Bytes aux;
};

// Lays out a frame: `headerLen` header bytes (bytes 12-15 hold `headerAni`
// when there are 16 or more), the section table of `form`, the bit stream,
// the class stream and the aux stream. Stream offsets of the shifted forms
// are kept on multiples of 4; auxAt, when given, places the aux stream
// there instead.
struct Layout {
  Form form = Form::kC;
  int headerLen = 16;
  int32_t headerAni = 0;
  int32_t aniPosition = 0;  // forms B and E
  int64_t auxAt = -1;
};

Bytes buildFrame(const Streams& s, const Layout& l, int64_t* classOut = nullptr,
                 int64_t* auxOut = nullptr) {
  const bool shifted = l.form == Form::kA || l.form == Form::kB;
  const int tableBytes = l.form == Form::kA ? 4 : l.form == Form::kE ? 12 : 8;
  Bytes f(l.headerLen, 0);
  if (l.headerLen >= 16) {
    f[12] = static_cast<uint8_t>(l.headerAni);
    f[13] = static_cast<uint8_t>(l.headerAni >> 8);
    f[14] = static_cast<uint8_t>(l.headerAni >> 16);
    f[15] = static_cast<uint8_t>(l.headerAni >> 24);
  }
  const size_t tableAt = f.size();
  f.resize(f.size() + tableBytes, 0);
  append(f, s.bits.bytes());
  while (shifted && f.size() % 4) f.push_back(0);
  const int64_t classAt = static_cast<int64_t>(f.size());
  append(f, s.classes.bytes());
  while (shifted && f.size() % 4) f.push_back(0);
  if (l.auxAt >= 0) f.resize(static_cast<size_t>(l.auxAt), 0);
  const int64_t auxAt = static_cast<int64_t>(f.size());
  append(f, s.aux);
  Bytes t;
  switch (l.form) {
    case Form::kA:
      putU16(t, static_cast<uint32_t>(classAt / 4));
      putU16(t, static_cast<uint32_t>(auxAt / 4));
      break;
    case Form::kB:
      putU32(t, static_cast<uint32_t>(l.aniPosition));
      putU16(t, static_cast<uint32_t>(classAt / 4));
      putU16(t, static_cast<uint32_t>(auxAt / 4));
      break;
    case Form::kC:
    case Form::kD:
      putU32(t, static_cast<uint32_t>(classAt));
      putU32(t, static_cast<uint32_t>(auxAt));
      break;
    case Form::kE:
      putU32(t, static_cast<uint32_t>(l.aniPosition));
      putU32(t, static_cast<uint32_t>(classAt));
      putU32(t, static_cast<uint32_t>(auxAt));
      break;
  }
  std::copy(t.begin(), t.end(), f.begin() + tableAt);
  if (classOut) *classOut = classAt;
  if (auxOut) *auxOut = auxAt;
  return f;
}

void setForm(VDec_info& v, Form form) {
  v.header_len = 16;
  v.offsetShift = (form == Form::kA || form == Form::kB) ? 2 : 0;
  v.multiFrame = (form == Form::kB || form == Form::kD || form == Form::kE) ? 1 : 0;
  v.vdecVersion = form == Form::kD ? 7 : form == Form::kE ? 6 : 2;
}

struct Decoded {
  uint32_t result;
  std::vector<uint16_t> plane;
};

// Decodes into a plane pre-filled with `fill`, from an exact-size copy of
// the frame (or of its first `size` bytes).
Decoded decode(const Bytes& frame, const KelvoDecoderInfo& info, int64_t size = -1,
               uint16_t fill = 0xA5A5) {
  const int64_t n = size < 0 ? static_cast<int64_t>(frame.size()) : size;
  std::vector<uint8_t> exact(frame.begin(), frame.begin() + n);
  exact.shrink_to_fit();
  const int64_t stride = info.width + info.vdec.padding;
  Decoded d;
  d.plane.assign(static_cast<size_t>(stride * info.height), fill);
  d.result = decodeKeyFrameColor(exact.empty() ? nullptr : exact.data(), d.plane.data(), &info,
                                 &info.vdec, n, static_cast<int64_t>(d.plane.size()));
  return d;
}

uint16_t add(uint32_t pred, int32_t entry) { return static_cast<uint16_t>(pred + entry); }

// One 4x4 block, mode 4 (raw), 3-bit modes: 16 raw samples base + i.
Streams rawBlock4x4(uint16_t base) {
  Streams s;
  s.bits.put(4, 3);
  for (int i = 0; i < 16; ++i) putU16(s.aux, base + i);
  return s;
}

TEST(KeyFrameColor, LeftPredictedBlockFollowsTheRasterChain) {
  // Mode 0, no table-select bit (2-bit modes, tableSelect 0): sample 0 raw,
  // every other sample class 1 with mantissa i mod 4, so sample i is sample
  // i - 1 plus entry 6 + i mod 4 (column 0 takes the row above's last).
  const uint16_t p = 0x1234;
  Streams s;
  s.bits.put(0, 2);
  s.classes.cls(7);
  for (int i = 1; i < 16; ++i) {
    s.classes.cls(1);
    s.bits.put(i % 4, 2);
  }
  putU16(s.aux, 0);
  putU16(s.aux, p);
  int64_t auxAt = 0;
  const Bytes frame = buildFrame(s, Layout{}, nullptr, &auxAt);
  KelvoDecoderInfo info = makeInfo(4, 4);
  setForm(info.vdec, Form::kC);
  info.vdec.headerVersion = 11;

  const Decoded d = decode(frame, info);
  EXPECT_EQ(d.result, static_cast<uint32_t>(auxAt + 4));
  uint16_t want = p;
  EXPECT_EQ(d.plane[0], p);
  for (int i = 1; i < 16; ++i) {
    want = add(want, Kelvo_ori_deltaRGB[6 + i % 4]);
    EXPECT_EQ(d.plane[i], want) << i;
  }
  EXPECT_EQ(pKelvo_ori_deltaRGB, Kelvo_ori_deltaRGB + 2);
  EXPECT_EQ(pKelvo_deltaRGB_RGB121, Kelvo_deltaRGB_RGB121 + 2);
}

TEST(KeyFrameColor, PredictorOffsetsOfTheModes) {
  // Row 0 and column 0 raw, the inner nine samples class 0 mantissa 0
  // (entry 4): each inner sample is its mode's neighbour minus 32.
  for (uint32_t mode : {0u, 1u, 2u}) {
    Streams s;
    s.bits.put(mode, 2);
    putU16(s.aux, 0);
    std::vector<uint16_t> want(16);
    for (int i = 0; i < 16; ++i) {
      const int r = i / 4, c = i % 4;
      if (r == 0 || c == 0) {
        s.classes.cls(7);
        want[i] = static_cast<uint16_t>(0x1000 + 0x111 * i);
        putU16(s.aux, want[i]);
      } else {
        s.classes.cls(0);
        s.bits.put(0, 1);
        const int from = mode == 0 ? i - 1 : mode == 1 ? i - 4 : i - 5;
        want[i] = add(want[from], -32);
      }
    }
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, Form::kC);
    info.vdec.headerVersion = 11;
    const Decoded d = decode(buildFrame(s, Layout{}), info);
    EXPECT_NE(d.result, 0u) << mode;
    EXPECT_EQ(d.plane, want) << "mode " << mode;
  }
}

TEST(KeyFrameColor, HeaderVersionChoosesTheRgbTable) {
  // Class 1 mantissa 1 reaches entry 7: -2080 in the older table, 1 in the
  // newer one.
  struct Case {
    int headerVersion;
    const int32_t* table;
  } cases[] = {{11, Kelvo_ori_deltaRGB}, {12, Kelvo_ori_deltaRGB_new}, {0, Kelvo_ori_deltaRGB_new}};
  for (const Case& c : cases) {
    Streams s;
    s.bits.put(0, 2);
    s.classes.cls(7);
    s.classes.cls(1);
    s.bits.put(1, 2);
    putU16(s.aux, 0xFFFC);  // samples 2..15 copy their left neighbour
    putU16(s.aux, 0x4000);
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, Form::kC);
    info.vdec.headerVersion = c.headerVersion;
    const Decoded d = decode(buildFrame(s, Layout{}), info);
    ASSERT_NE(d.result, 0u);
    EXPECT_EQ(d.plane[1], add(0x4000, c.table[7])) << c.headerVersion;
    EXPECT_EQ(d.plane[15], d.plane[1]);
    EXPECT_EQ(pKelvo_ori_deltaRGB, c.table + 2);
  }
}

TEST(KeyFrameColor, TableSelectBitPicksTheCoarseTable) {
  // 3-bit modes always carry the bit in the plain loop; 2-bit modes only
  // with tableSelect set.
  struct Case {
    int modeBits, tableSelect;
    bool hasBit;
  } cases[] = {{3, 0, true}, {3, 1, true}, {2, 1, true}, {2, 0, false}};
  for (const Case& c : cases) {
    Streams s;
    s.bits.put(0, c.modeBits);
    if (c.hasBit) s.bits.put(1, 1);
    s.classes.cls(7);
    s.classes.cls(0);
    s.bits.put(0, 1);
    putU16(s.aux, 0xFFFC);
    putU16(s.aux, 0x0800);
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, Form::kC);
    info.vdec.headerVersion = 11;
    info.vdec.modeBits = c.modeBits;
    info.vdec.tableSelect = c.tableSelect;
    const Decoded d = decode(buildFrame(s, Layout{}), info);
    ASSERT_NE(d.result, 0u);
    const int32_t entry = c.hasBit ? Kelvo_deltaRGB_RGB121[4] : Kelvo_ori_deltaRGB[4];
    EXPECT_EQ(d.plane[1], add(0x0800, entry)) << c.modeBits << c.tableSelect;
  }
}

TEST(KeyFrameColor, SectionTableFormsAndResults) {
  // One raw 4x4 block (32 aux bytes) in every form; still frames return the
  // aux end, animated frames their ani_position.
  struct Case {
    Form form;
    int headerVersion;
    int32_t headerAni, aniPosition;
    int64_t want;  // -1: the aux end
  } cases[] = {
      {Form::kA, 0, 0, 0, -1},   {Form::kB, 0, 0, 77, 77},
      {Form::kC, 0, 0, 0, -1},   {Form::kD, 12, 50, 0, 200},  // x4 above header version 11
      {Form::kD, 11, 50, 0, 50}, {Form::kE, 0, 0, 90, 90},
  };
  for (const Case& c : cases) {
    Layout l;
    l.form = c.form;
    l.headerAni = c.headerAni;
    l.aniPosition = c.aniPosition;
    int64_t auxAt = 0;
    Bytes frame = buildFrame(rawBlock4x4(0x100), l, nullptr, &auxAt);
    frame.resize(std::max<size_t>(frame.size(), 200), 0);
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, c.form);
    info.vdec.modeBits = 3;
    info.vdec.headerVersion = c.headerVersion;
    const Decoded d = decode(frame, info);
    EXPECT_EQ(d.result, static_cast<uint32_t>(c.want < 0 ? auxAt + 32 : c.want))
        << static_cast<int>(c.form);
    EXPECT_EQ(d.plane[15], 0x10F);
  }
}

TEST(KeyFrameColor, StillResultRoundsTheAuxBytesUp) {
  // Aux stream at 100: a mask and 14 raw samples (30 bytes) give 132, a mask
  // and 13 raw samples (28 bytes) give 128.
  for (int raws : {14, 13}) {
    Streams s;
    s.bits.put(0, 2);
    putU16(s.aux, raws == 14 ? 0x0006 : 0x000E);  // samples 1, 2 (and 3) copy
    for (int i = 0; i < 16; ++i) {
      if (i >= 1 && i <= 16 - raws) continue;  // the copies
      s.classes.cls(7);
      putU16(s.aux, 0x100 + i);
    }
    Layout l;
    l.auxAt = 100;
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, Form::kC);
    const Decoded d = decode(buildFrame(s, l), info);
    EXPECT_EQ(d.result, raws == 14 ? 132u : 128u);
  }
}

TEST(KeyFrameColor, FrameDeltaTable) {
  // Signs 1 and magnitudes 0..511: code index c adds c - 1, so class 0
  // mantissa 0 (index 2) adds 1. 1536 + 30 aux bytes from 100 give 1668.
  for (uint8_t sign : {1, 0, 2}) {
    Bytes table;
    for (int i = 0; i < 512; ++i) table.push_back(sign);
    for (int i = 0; i < 512; ++i) putU16(table, i);
    // Samples 1 and 2 copy, sample 3 is class 0 mantissa 0, the rest raw:
    // 1536 + 2 + 13 x 2 = 1564 aux bytes.
    Streams t;
    t.aux = table;
    t.bits.put(0, 2);
    putU16(t.aux, 0x0006);
    t.classes.cls(7);
    putU16(t.aux, 0x2000);
    t.classes.cls(0);
    t.bits.put(0, 1);
    for (int i = 4; i < 16; ++i) {
      t.classes.cls(7);
      putU16(t.aux, 0x3000 + i);
    }
    // The same with sample 3 raw too: 1536 + 30 aux bytes.
    Streams s;
    s.aux = table;
    s.bits.put(0, 2);
    putU16(s.aux, 0x0006);
    for (int i = 0; i < 16; ++i) {
      if (i == 1 || i == 2) continue;
      s.classes.cls(7);
      putU16(s.aux, 0x3000 + i);
    }
    Layout l;
    l.auxAt = 100;
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, Form::kC);
    info.vdec.localTable = 1;
    info.vdec.headerVersion = 11;
    const Decoded d = decode(buildFrame(t, l), info);
    EXPECT_EQ(d.result, 100u + 1564u);
    EXPECT_EQ(pKelvo_ori_deltaRGB, Kelvo_ori_deltaRGB_LOCAL + 2);
    EXPECT_EQ(Kelvo_ori_deltaRGB_LOCAL[2], 0);
    EXPECT_EQ(Kelvo_ori_deltaRGB_LOCAL[3 + 5], sign == 1 ? 5 : -5);
    EXPECT_EQ(Kelvo_ori_deltaRGB_LOCAL[3 + 511], sign == 1 ? 511 : -511);
    EXPECT_EQ(d.plane[2], 0x2000);
    EXPECT_EQ(d.plane[3], add(0x2000, sign == 1 ? 1 : -1));

    const Decoded rounded = decode(buildFrame(s, l), info);
    EXPECT_EQ(rounded.result, 1668u);
  }
}

TEST(KeyFrameColor, EscapeLoop) {
  // Row 0: an escaped raw sample, then three class-7 deltas with 8-bit
  // mantissas (36 bits for the row with the escape bits), reaching entries
  // 258..513; rows 1-3 copy their left neighbour.
  Streams s;
  s.bits.put(0, 2);
  s.bits.put(1, 1);
  const uint32_t v[3] = {0, 100, 255};
  for (uint32_t m : v) {
    s.bits.put(0, 1);
    s.classes.cls(7);
    s.bits.put(m, 8);
  }
  putU16(s.aux, 0xFFF0);
  putU16(s.aux, 0x5555);
  KelvoDecoderInfo info = makeInfo(4, 4);
  setForm(info.vdec, Form::kC);
  info.vdec.rawEscape = 1;
  info.vdec.headerVersion = 11;
  const Decoded d = decode(buildFrame(s, Layout{}), info);
  ASSERT_NE(d.result, 0u);
  uint16_t want = 0x5555;
  EXPECT_EQ(d.plane[0], want);
  for (int i = 0; i < 3; ++i) {
    want = add(want, Kelvo_ori_deltaRGB[258 + v[i]]);
    EXPECT_EQ(d.plane[1 + i], want);
  }
  EXPECT_EQ(d.plane[15], want);
}

TEST(KeyFrameColor, EscapeLoopModesAndSelectBit) {
  // 3-bit modes in the escape loop: a full block of mode 4 is skipped, an
  // edge block of mode 4 predicts from its own samples, and tableSelect 0
  // means no table-select bit.
  Streams s;
  s.bits.put(4, 3);  // full block at x = 0: skipped
  s.bits.put(4, 3);  // right-edge block at x = 4, 4 x 1
  putU16(s.aux, 0);
  for (int r = 0; r < 4; ++r) {
    s.bits.put(0, 1);
    s.classes.cls(0);
    s.bits.put(1, 1);  // entry 5: +32
  }
  KelvoDecoderInfo info = makeInfo(5, 4);
  setForm(info.vdec, Form::kC);
  info.vdec.rawEscape = 1;
  info.vdec.modeBits = 3;
  info.vdec.headerVersion = 11;
  const Decoded d = decode(buildFrame(s, Layout{}), info, -1, 0x0100);
  ASSERT_NE(d.result, 0u);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(d.plane[r * 5 + c], 0x0100);
    EXPECT_EQ(d.plane[r * 5 + 4], 0x0120);
  }
}

TEST(KeyFrameColor, SkippedFullBlockAndOwnValueEdgeBlock) {
  // 5 x 8, 3-bit modes: raw blocks in block row 0; in block row 1 mode 6
  // skips the full block (3 bits only) and the edge block adds entry 4 to
  // each sample's present value.
  Streams s;
  s.bits.put(4, 3);
  for (int i = 0; i < 16; ++i) putU16(s.aux, 0x200 + i);
  s.bits.put(4, 3);
  for (int i = 0; i < 4; ++i) putU16(s.aux, 0x300 + i);
  s.bits.put(6, 3);
  s.bits.put(6, 3);
  s.bits.put(0, 1);       // table-select bit
  putU16(s.aux, 0x000A);  // rows 1 and 3 copy (offset 0: unchanged)
  for (int r : {0, 2}) {
    (void)r;
    s.classes.cls(0);
    s.bits.put(0, 1);
  }
  KelvoDecoderInfo info = makeInfo(5, 8);
  setForm(info.vdec, Form::kC);
  info.vdec.modeBits = 3;
  info.vdec.headerVersion = 11;
  const Decoded d = decode(buildFrame(s, Layout{}), info, -1, 0x7000);
  ASSERT_NE(d.result, 0u);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(d.plane[r * 5 + c], 0x200 + r * 4 + c);
    EXPECT_EQ(d.plane[r * 5 + 4], 0x300 + r);
  }
  for (int r = 4; r < 8; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(d.plane[r * 5 + c], 0x7000);
    EXPECT_EQ(d.plane[r * 5 + 4], (r % 2 == 0) ? add(0x7000, -32) : 0x7000) << r;
  }
}

TEST(KeyFrameColor, ModeThreeFillsFromTheLeftButNotAtTheOrigin) {
  // 8 x 4: block (0, 0) raw, block (4, 0) fill-left from column 3.
  Streams s = rawBlock4x4(0x40);
  s.bits.put(3, 3);
  KelvoDecoderInfo info = makeInfo(8, 4);
  setForm(info.vdec, Form::kC);
  info.vdec.modeBits = 3;
  const Decoded d = decode(buildFrame(s, Layout{}), info);
  ASSERT_NE(d.result, 0u);
  for (int r = 0; r < 4; ++r)
    for (int c = 4; c < 8; ++c) EXPECT_EQ(d.plane[r * 8 + c], 0x40 + r * 4 + 3);

  // Mode 3 in the first block, whatever its kind.
  for (int w : {4, 3}) {
    Streams f;
    f.bits.put(3, 2);
    f.classes.cls(0);  // streams that hold something
    putU16(f.aux, 0);
    KelvoDecoderInfo i2 = makeInfo(w, w);
    setForm(i2.vdec, Form::kC);
    LogCapture log;
    EXPECT_EQ(decode(buildFrame(f, Layout{}), i2).result, 0u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_A9LL");
    EXPECT_EQ(log.messages()[0].body, "mode is 3. error ");
    EXPECT_EQ(log.messages()[0].tag, "KelvoVDecoderLow");
  }
}

TEST(KeyFrameColor, PositionChecks) {
  struct Case {
    const char* what;
    int width;
    std::vector<uint32_t> modes;  // per block
    uint32_t mask;                // of the predicted block
    bool rowZeroRaw;              // its top row coded raw, the rest class 0
    bool ok;
  } cases[] = {
      {"copy of the first sample", 4, {0}, 0x0001, false, false},
      {"raw first sample, then a copy", 4, {0}, 0xFFFE, true, true},
      {"mode 1 at x = 4, top row predicted", 8, {4, 1}, 0x0000, false, false},
      {"mode 1 at x = 4, top row raw", 8, {4, 1}, 0x0000, true, true},
      {"mode 2 at x = 4, top row raw, column 0 up-left of row 1", 8, {4, 2}, 0, true, true},
      {"mode 0 at x = 4", 8, {4, 0}, 0x0000, false, true},
  };
  for (const Case& c : cases) {
    Streams s;
    for (uint32_t mode : c.modes) {
      s.bits.put(mode, 3);
      if (mode == 4) {
        for (int i = 0; i < 16; ++i) putU16(s.aux, i);
        continue;
      }
      s.bits.put(0, 1);
      putU16(s.aux, c.mask);
      for (int i = 0; i < 16; ++i) {
        if (c.mask & (1u << i)) continue;
        if (c.rowZeroRaw && i < 4) {
          s.classes.cls(7);
          putU16(s.aux, 0x500 + i);
        } else {
          s.classes.cls(0);
          s.bits.put(0, 1);
        }
      }
    }
    KelvoDecoderInfo info = makeInfo(c.width, 4);
    setForm(info.vdec, Form::kC);
    info.vdec.modeBits = 3;
    LogCapture log;
    const Decoded d = decode(buildFrame(s, Layout{}), info);
    EXPECT_EQ(d.result != 0, c.ok) << c.what;
    if (!c.ok) {
      ASSERT_EQ(log.messages().size(), 1u) << c.what;
      EXPECT_EQ(log.messages()[0].text, kPosition);
      EXPECT_EQ(log.messages()[0].tag, "KelvoVDecoderLow");
    }
  }
}

TEST(KeyFrameColor, ModeTwoFailsInColumnZeroOfTheSecondRow) {
  // 4 x 4 mode 2 with row 0 raw: sample (0, 1) has up-left index -1.
  Streams s;
  s.bits.put(2, 2);
  putU16(s.aux, 0);
  for (int i = 0; i < 4; ++i) {
    s.classes.cls(7);
    putU16(s.aux, i);
  }
  s.classes.cls(0);
  s.bits.put(0, 1);
  KelvoDecoderInfo info = makeInfo(4, 4);
  setForm(info.vdec, Form::kC);
  LogCapture log;
  EXPECT_EQ(decode(buildFrame(s, Layout{}), info).result, 0u);
  EXPECT_TRUE(log.has(kPosition));
}

TEST(KeyFrameColor, PaddingIsReadAsTheLeftNeighbourAndNeverWritten) {
  // 4 x 8 with padding 3: block row 1 of mode 0 copies everything; its
  // column 0 takes the last padding sample of the row above.
  Streams s;
  s.bits.put(4, 3);
  for (int i = 0; i < 16; ++i) putU16(s.aux, 0x900 + i);
  s.bits.put(0, 3);
  s.bits.put(0, 1);
  putU16(s.aux, 0xFFFF);
  KelvoDecoderInfo info = makeInfo(4, 8);
  setForm(info.vdec, Form::kC);
  info.vdec.modeBits = 3;
  info.vdec.padding = 3;
  const Decoded d = decode(buildFrame(s, Layout{}), info, -1, 0xBEEF);
  ASSERT_NE(d.result, 0u);
  for (int r = 0; r < 8; ++r) {
    for (int c = 4; c < 7; ++c) EXPECT_EQ(d.plane[r * 7 + c], 0xBEEF);
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(d.plane[r * 7 + c], r < 4 ? 0x900 + r * 4 + c : 0xBEEF) << r << c;
  }
}

TEST(KeyFrameColor, EdgeBlocksOfOddSizes) {
  // 1 x 1: one corner block, its sample raw.
  {
    Streams s;
    s.bits.put(0, 2);
    putU16(s.aux, 0);
    s.classes.cls(7);
    putU16(s.aux, 0xCAFE);
    int64_t auxAt = 0;
    const Bytes frame = buildFrame(s, Layout{}, nullptr, &auxAt);
    KelvoDecoderInfo info = makeInfo(1, 1);
    setForm(info.vdec, Form::kC);
    const Decoded d = decode(frame, info);
    EXPECT_EQ(d.result, static_cast<uint32_t>(auxAt + 4));
    EXPECT_EQ(d.plane, std::vector<uint16_t>{0xCAFE});
  }
  // 3 x 5: a right-edge block of 4 x 3 (mode 4 raw), then a corner block of
  // 1 x 3 (mode 1, copies from above, mask bits r * 3 + c).
  {
    Streams s;
    s.bits.put(4, 3);
    for (int i = 0; i < 12; ++i) putU16(s.aux, 0x10 + i);
    s.bits.put(1, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0x0005);  // columns 0 and 2 copy, column 1 is coded
    s.classes.cls(0);
    s.bits.put(1, 1);  // + entry 5 (+32)
    KelvoDecoderInfo info = makeInfo(3, 5);
    setForm(info.vdec, Form::kC);
    info.vdec.modeBits = 3;
    info.vdec.headerVersion = 11;
    const Decoded d = decode(buildFrame(s, Layout{}), info);
    ASSERT_NE(d.result, 0u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d.plane[i], 0x10 + i);
    EXPECT_EQ(d.plane[12], 0x10 + 9);
    EXPECT_EQ(d.plane[13], 0x10 + 10 + 32);
    EXPECT_EQ(d.plane[14], 0x10 + 11);
  }
  // 17 x 9: block row 0 raw (four full blocks and a 4 x 1 edge), block row
  // 1 mode 1 copying the row above, the bottom band fill-left (its block at
  // x = 0 takes the last sample of row 7), the corner mode 0 copying.
  {
    Streams s;
    std::vector<uint16_t> want(17 * 9);
    for (int x = 0; x < 16; x += 4) {
      s.bits.put(4, 3);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          const uint16_t v = static_cast<uint16_t>(r * 17 + x + c);
          putU16(s.aux, v);
          want[r * 17 + x + c] = v;
        }
    }
    s.bits.put(4, 3);
    for (int r = 0; r < 4; ++r) {
      putU16(s.aux, 0x800 + r);
      want[r * 17 + 16] = static_cast<uint16_t>(0x800 + r);
    }
    for (int x = 0; x <= 16; x += 4) {
      s.bits.put(1, 3);
      s.bits.put(0, 1);
      putU16(s.aux, 0xFFFF);
    }
    for (int r = 4; r < 8; ++r)
      for (int c = 0; c < 17; ++c) want[r * 17 + c] = want[3 * 17 + c];
    for (int x = 0; x < 16; x += 4) {
      s.bits.put(3, 3);
      for (int c = 0; c < 4; ++c) want[8 * 17 + x + c] = want[8 * 17 + x - 1];
    }
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0x0001);
    want[8 * 17 + 16] = want[8 * 17 + 15];
    KelvoDecoderInfo info = makeInfo(17, 9);
    setForm(info.vdec, Form::kC);
    info.vdec.modeBits = 3;
    const Decoded d = decode(buildFrame(s, Layout{}), info);
    ASSERT_NE(d.result, 0u);
    EXPECT_EQ(d.plane, want);
  }
}

// A valid frame whose last bytes are all read: every shorter prefix must
// fail cleanly.
TEST(KeyFrameColor, EveryTruncationFails) {
  // Plain loop: sample 0 raw, samples 4-7 copies, the rest class 2 deltas.
  Streams plain;
  plain.bits.put(0, 2);
  putU16(plain.aux, 0x00F0);
  plain.classes.cls(7);
  putU16(plain.aux, 0x1000);
  for (int i = 1; i < 16; ++i) {
    if (i >= 4 && i < 8) continue;
    plain.classes.cls(2);
    plain.bits.put(5, 3);
  }
  // Escape loop: sample 0 escaped raw, the rest copies.
  Streams escaped;
  escaped.bits.put(0, 2);
  putU16(escaped.aux, 0xFFFE);
  escaped.bits.put(1, 1);
  putU16(escaped.aux, 0x1234);

  for (bool escape : {false, true}) {
    const Bytes frame = buildFrame(escape ? escaped : plain, Layout{});
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, Form::kC);
    info.vdec.rawEscape = escape;
    ASSERT_NE(decode(frame, info).result, 0u);
    LogCapture quiet;
    for (int64_t n = 0; n < static_cast<int64_t>(frame.size()); ++n)
      EXPECT_EQ(decode(frame, info, n).result, 0u) << n;
  }
}

struct TableCase {
  const char* what;
  Form form;
  int headerLen;        // header_len in the record
  int32_t classDelta;   // added to the class offset in the table (32-bit forms)
  int32_t auxOverride;  // replaces the aux offset when not INT32_MIN
  int32_t aniOverride;  // replaces ani_position (B, E) / header word (D)
  int headerVersion;
  std::string message;  // "" : decodes
};

TEST(KeyFrameColor, SectionTableChecks) {
  const int32_t none = INT32_MIN;
  // The frame: a raw 4x4 block, 57 bytes in forms C and D, 61 in form E.
  const TableCase cases[] = {
      {"table past the end", Form::kC, 60, 0, none, 0, 0, "pos"},
      {"negative header_len", Form::kC, -2, 0, none, 0, 0, "pos"},
      {"aux < 0", Form::kC, 16, 0, -4, 0, 0, "size_stream12 < 0. size_stream12 -4 "},
      {"aux > EncSize", Form::kC, 16, 0, 99, 0, 0, "size_stream12 > EncSize"},
      {"class < 0", Form::kC, 16, -100, none, 0, 0, "pos < 0. pos -75 "},
      {"class = EncSize", Form::kC, 16, 32, none, 0, 0, "pos < 0. pos 57 "},
      {"ani < 0", Form::kE, 16, 0, none, -1, 0, "ani_position < 0. ani_position -1 "},
      {"ani > EncSize", Form::kE, 16, 0, none, 62, 0,
       "ani_position > EncSize. ani_position 62 EncSize 61 "},
      {"ani = EncSize", Form::kE, 16, 0, none, 61, 0, ""},
      {"ani x4 > EncSize", Form::kD, 16, 0, none, 25, 12,
       "ani_position > EncSize. ani_position 100 EncSize 57 "},
      {"ani x1 at version 11", Form::kD, 16, 0, none, 25, 11, ""},
      {"ani x4 overflow", Form::kD, 16, 0, none, 0x40000000, 12, "ani_position > EncSize"},
      {"aux = EncSize animated", Form::kD, 16, 0, 57, 4, 11, "pos < 0. pos 57 "},
      {"ani < 0, 16-bit offsets", Form::kB, 16, 0, none, -5, 0, "ani_position < 0"},
  };
  for (const TableCase& c : cases) {
    Layout l;
    l.form = c.form;
    l.headerAni = c.form == Form::kD ? c.aniOverride : 0;
    l.aniPosition = c.aniOverride;
    int64_t classAt = 0, auxAt = 0;
    Bytes frame = buildFrame(rawBlock4x4(1), l, &classAt, &auxAt);
    const size_t t = 16;
    if (c.form == Form::kC || c.form == Form::kD) {
      const uint32_t cls = static_cast<uint32_t>(classAt + c.classDelta);
      const uint32_t aux = c.auxOverride == none ? static_cast<uint32_t>(auxAt)
                                                 : static_cast<uint32_t>(c.auxOverride);
      for (int i = 0; i < 4; ++i) {
        frame[t + i] = static_cast<uint8_t>(cls >> (8 * i));
        frame[t + 4 + i] = static_cast<uint8_t>(aux >> (8 * i));
      }
    }
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, c.form);
    info.vdec.modeBits = 3;
    info.vdec.header_len = c.headerLen;
    info.vdec.headerVersion = c.headerVersion;
    LogCapture log;
    const Decoded d = decode(frame, info);
    if (c.message.empty()) {
      EXPECT_NE(d.result, 0u) << c.what;
      EXPECT_TRUE(log.messages().empty()) << c.what;
      continue;
    }
    EXPECT_EQ(d.result, 0u) << c.what;
    ASSERT_EQ(log.messages().size(), 1u) << c.what;
    EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_A9LL");
    EXPECT_NE(log.messages()[0].body.find(" Fuzzing error " + c.message), std::string::npos)
        << c.what << ": " << log.messages()[0].body;
  }
}

TEST(KeyFrameColor, AuxAtTheEndPassesOnlyForStillFrames) {
  // A 4x4 full block of mode 5 reads nothing after its mode: an empty aux
  // stream is enough.
  for (Form form : {Form::kC, Form::kD}) {
    Streams s;
    s.bits.put(5, 3);
    s.classes.cls(0);
    Layout l;
    l.form = form;
    l.headerAni = 4;
    int64_t auxAt = 0;
    const Bytes frame = buildFrame(s, l, nullptr, &auxAt);
    ASSERT_EQ(auxAt, static_cast<int64_t>(frame.size()));
    KelvoDecoderInfo info = makeInfo(4, 4);
    setForm(info.vdec, form);
    info.vdec.modeBits = 3;
    info.vdec.headerVersion = 11;
    LogCapture log;
    const Decoded d = decode(frame, info);
    EXPECT_EQ(d.result, form == Form::kC ? static_cast<uint32_t>(auxAt) : 0u);
    EXPECT_EQ(log.messages().size(), form == Form::kC ? 0u : 1u);
  }
}

TEST(KeyFrameColor, RefusesWithoutReadingOrWriting) {
  const Bytes frame = buildFrame(rawBlock4x4(1), Layout{});
  KelvoDecoderInfo info = makeInfo(4, 4);
  setForm(info.vdec, Form::kC);
  info.vdec.modeBits = 3;
  std::vector<uint16_t> plane(16, 7);
  // Arguments, in the order they are checked.
  struct Null {
    bool plane, vdec, info, stream;
    const char* body;
  } nulls[] = {{true, true, true, true, "pDecBuf is KL_NULL"},
               {false, true, true, true, "pVDec_info is KL_NULL"},
               {false, false, true, true, "pImageInfo is KL_NULL"},
               {false, false, false, true, "pInputStream is KL_NULL"}};
  for (const Null& n : nulls) {
    LogCapture log;
    EXPECT_EQ(
        __KL_DecodeOneFrame_A9LL(n.stream ? nullptr : frame.data(),
                                 n.plane ? nullptr : plane.data(), n.info ? nullptr : &info,
                                 n.vdec ? nullptr : &info.vdec, static_cast<int32_t>(frame.size())),
        0u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].body, n.body);
  }
  // A plane smaller than the image, odd mode widths and negative padding.
  EXPECT_EQ(decodeKeyFrameColor(frame.data(), plane.data(), &info, &info.vdec,
                                static_cast<int64_t>(frame.size()), 15),
            0u);
  for (int modeBits : {0, 1, 4, 33}) {
    KelvoDecoderInfo odd = info;
    odd.vdec.modeBits = modeBits;
    EXPECT_EQ(decode(frame, odd).result, 0u) << modeBits;
  }
  KelvoDecoderInfo padded = info;
  padded.vdec.padding = -1;
  EXPECT_EQ(decodeKeyFrameColor(frame.data(), plane.data(), &padded, &padded.vdec,
                                static_cast<int64_t>(frame.size()), 16),
            0u);
  EXPECT_EQ(plane, std::vector<uint16_t>(16, 7));
  // The exported form decodes the same frame.
  EXPECT_NE(__KL_DecodeOneFrame_A9LL(frame.data(), plane.data(), &info, &info.vdec,
                                     static_cast<int32_t>(frame.size())),
            0u);
  EXPECT_EQ(plane[15], 16);
}

}  // namespace
}  // namespace kelvo::test
