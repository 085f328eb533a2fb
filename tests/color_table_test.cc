// Colour tables of palette frames: every channel layout in the raw and the
// compressed form, patch blocks, short inflates, refusals, and the expansion
// of decoded index frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelvo_color_table.h"
#include "kelvo_types.h"
#include "support/header_writer.h"
#include "support/log_capture.h"
#include "support/palette_writer.h"
#include "support/w_frame_writer.h"

namespace kelvo::test {
namespace {

// Checks how the colour table of a palette frame is built and how a decoded index frame is
// expanded with it. The first half makes a Palette, writes it into a frame, and passes an exactly
// sized copy through build() to KelvoDecCommon_MakeColorTable, comparing the 4-byte entries with
// ones computed by the test support code. The second half places a frame inside a larger input
// through FrameInput and lets indexColorProcess turn one-byte indices into 4-byte pixels in the
// same buffer. Output buffers are prefilled with known bytes, so a write that should not happen
// shows up as a changed byte.
constexpr uint8_t kUntouched = 0xAB;

// count colours of distinct bytes.
Palette makePalette(int channels, int count, int seed = 0) {
  Palette p;
  p.channels = channels;
  for (int i = 0; i < count; ++i) {
    Bytes c(channels);
    for (int j = 0; j < channels; ++j) c[j] = static_cast<uint8_t>(i * 37 + j * 101 + seed + 1);
    p.colours.push_back(c);
  }
  return p;
}

// The table the decoder should produce: one 4-byte entry per colour in palette order, whatever the
// channel count.
Bytes expectedTable(const Palette& p) {
  Bytes t;
  for (const Bytes& c : p.colours) {
    const Entry e = expectedEntry(p.channels, c);
    t.insert(t.end(), e.begin(), e.end());
  }
  return t;
}

// Return value and output of one table build; the table carries four guard bytes after its last
// entry.
struct Built {
  int result;
  Bytes table;
};

// Builds the table of the first `size` bytes of frame (all when size < 0)
// from an exact copy, so a read past them is caught.
Built build(const Bytes& frame, size_t entries, int size = -1) {
  const size_t n = size < 0 ? frame.size() : static_cast<size_t>(size);
  Bytes input(frame.begin(), frame.begin() + n);
  // Four bytes beyond the entries stay at kUntouched unless the builder writes too far. They also
  // keep the buffer non-empty when entries is 0.
  Built b{0, Bytes(entries * 4 + 4, kUntouched)};
  b.result = KelvoDecCommon_MakeColorTable(input.data(), static_cast<int>(n), b.table.data());
  return b;
}

// What build() leaves in its table when nothing was written, guard bytes included; it must match
// the size and fill used there.
Bytes untouchedTable(size_t entries) { return Bytes(entries * 4 + 4, kUntouched); }

enum class Frame { StillAlphaType, StillNoAlphaType, Animation };

// The raw type and the animation flag vary the header around the palette, while the expected
// entries depend only on the palette's own channel count.
KlHeader headerFor(Frame f) {
  KlHeader h;
  h.width = 4;
  h.height = 2;
  h.rawType = f == Frame::StillNoAlphaType ? RGB565 : RGBA;
  if (f == Frame::Animation) {
    h.animation = true;
    h.totalFrames = 2;
  }
  return h;
}

// One palette shape, the storage form expected for it, and the kind of header it is written under.
struct LayoutCase {
  int channels;
  int count;
  bool compressed;
  Frame frame;
};

// Counts sit on both sides of the point where the writer changes form. Colour data of up to 32
// bytes is stored raw and longer data is compressed: 4 channels by 8 colours is 32 bytes and raw,
// 4 by 9 is 36 and compressed, and 3 by 10 against 3 by 11 gives 30 and 33.
TEST(ColorTable, EveryLayoutRawAndCompressed) {
  const LayoutCase cases[] = {
      {4, 8, false, Frame::StillAlphaType},    {4, 9, true, Frame::StillAlphaType},
      {1, 32, false, Frame::StillNoAlphaType}, {1, 33, true, Frame::StillNoAlphaType},
      {2, 16, false, Frame::Animation},        {2, 17, true, Frame::Animation},
      {3, 10, false, Frame::StillAlphaType},   {3, 11, true, Frame::StillNoAlphaType},
      {3, 200, true, Frame::Animation},        {1, 256, true, Frame::StillAlphaType},
      {4, 1, false, Frame::StillNoAlphaType},  {2, 300, true, Frame::StillAlphaType},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE("channels " + std::to_string(c.channels) + " count " + std::to_string(c.count));
    const Palette p = makePalette(c.channels, c.count);
    // Confirms the case really exercises the form it names; otherwise a changed threshold would
    // quietly leave one form untested.
    ASSERT_EQ(paletteIsCompressed(p), c.compressed);
    Bytes frame = writePaletteFrame(headerFor(c.frame), p, Bytes(8, 0));
    Built b = build(frame, p.colours.size());
    ASSERT_EQ(b.result, 1);
    Bytes want = expectedTable(p);
    EXPECT_EQ(Bytes(b.table.begin(), b.table.begin() + want.size()), want);
    // Nothing is written past the ColorCount entries.
    EXPECT_EQ(Bytes(b.table.end() - 4, b.table.end()), Bytes(4, kUntouched));
  }
}

// Compressed palettes made by hand, plane by plane, to pin the plane order.
Bytes handCompressedFrame(int channels, int count, const Bytes& planes) {
  KlHeader h;
  h.rawType = RGBA;
  h.indexColor = true;
  setPaletteFlags(h, channels);
  Bytes f = writeKlHeader(h);
  appendU32LE(f, static_cast<uint32_t>(count));
  const Bytes z = zlibCompress(planes);
  for (int j = 0; j < channels; ++j) {
    // The stream's length is the first word, the second for gray with alpha.
    const bool carries = channels == 2 ? j == 1 : j == 0;
    // The words that do not carry the length are written as 0 but still take up space, so the
    // stream starts 2 * channels bytes after the count.
    appendU16LE(f, carries ? static_cast<uint32_t>(z.size()) : 0);
  }
  f.insert(f.end(), z.begin(), z.end());
  return f;
}

// Eleven colours of three channels make 33 bytes, just enough for the compressed form. The high
// digit of each byte names its plane and the low digit its colour: the last colour has 0x1A, 0x2A
// and 0x3A in planes 0, 1 and 2 and must come out as 3A 2A 1A FF.
TEST(ColorTable, CompressedPlanesAreStoredLastChannelFirst) {
  const int count = 11;
  Bytes planes;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < count; ++i) planes.push_back(static_cast<uint8_t>(0x10 * (j + 1) + i));
  Built b = build(handCompressedFrame(3, count, planes), count);
  ASSERT_EQ(b.result, 1);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.table[4 * i + 0], 0x30 + i);  // plane 2
    EXPECT_EQ(b.table[4 * i + 1], 0x20 + i);  // plane 1
    EXPECT_EQ(b.table[4 * i + 2], 0x10 + i);  // plane 0
    EXPECT_EQ(b.table[4 * i + 3], 0xFF);
  }
}

// Two planes become four bytes: gray is repeated three times and alpha goes last. Colour 3 has
// alpha 0xA3 and gray 3, so its entry is 03 03 03 A3. Seventeen colours give 34 bytes, which is
// over the raw limit.
TEST(ColorTable, CompressedGrayWithAlphaStoresAlphaPlaneFirst) {
  const int count = 17;
  Bytes planes;
  for (int i = 0; i < count; ++i) planes.push_back(static_cast<uint8_t>(0xA0 + i));  // alpha
  for (int i = 0; i < count; ++i) planes.push_back(static_cast<uint8_t>(i));         // gray
  Built b = build(handCompressedFrame(2, count, planes), count);
  ASSERT_EQ(b.result, 1);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Bytes(b.table.begin() + 4 * i, b.table.begin() + 4 * i + 4),
              (Bytes{uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(0xA0 + i)}));
  }
}

// The patch block lies between the header and the colour count, so its length shifts the count,
// the size words and the colours. Seven bytes is an odd length, which also puts the count at an
// odd offset.
TEST(ColorTable, PaletteAfterPatchBlock) {
  for (int count : {5, 40}) {  // raw (20 bytes) and compressed (160 bytes)
    SCOPED_TRACE(count);
    Palette p = makePalette(4, count, 9);
    p.patch = Bytes{1, 2, 3, 4, 5, 6, 7};
    Built b = build(writePaletteFrame(headerFor(Frame::StillAlphaType), p), count);
    ASSERT_EQ(b.result, 1);
    const Bytes want = expectedTable(p);
    EXPECT_EQ(Bytes(b.table.begin(), b.table.begin() + want.size()), want);
  }
}

// A stream that inflates to too little, or not at all, still counts as success. The missing plane
// bytes read as zero and the alpha byte stays 0xFF, because a three-channel palette has no alpha
// plane.
TEST(ColorTable, ShortOrFailingInflateLeavesZeroPlanes) {
  const int count = 20;
  Palette p = makePalette(3, count);
  Bytes plane0(count);
  for (int i = 0; i < count; ++i) plane0[i] = static_cast<uint8_t>(0x40 + i);

  struct Case {
    const char* name;
    Bytes stream;
    Bytes plane0;  // what plane 0 holds afterwards; planes 1 and 2 stay zero
  };
  const Case cases[] = {
      {"one plane only", zlibCompress(plane0), plane0},
      {"not zlib", Bytes{0x12, 0x34, 0x56, 0x78, 0x9A}, Bytes(count, 0)},
      {"empty stream", Bytes{}, Bytes(count, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces only the stream; the count still says 20 colours, so 60 plane bytes are expected
    // while at most 20 arrive.
    p.zlibOverride = c.stream;
    Built b = build(writePaletteFrame(headerFor(Frame::StillAlphaType), p), count);
    ASSERT_EQ(b.result, 1);
    for (int i = 0; i < count; ++i) {
      // Plane 0 lands in the third byte of the entry, so the one plane that did inflate shows up
      // there and the first two bytes stay 0.
      EXPECT_EQ(Bytes(b.table.begin() + 4 * i, b.table.begin() + 4 * i + 4),
                (Bytes{0, 0, c.plane0[i], 0xFF}));
    }
  }
}

// An empty palette is an error with its own log message, not an empty table that succeeds.
TEST(ColorTable, ColorCountZeroIsRefused) {
  LogCapture log;
  Palette p = makePalette(4, 0);
  Built b = build(writePaletteFrame(headerFor(Frame::StillAlphaType), p), 0);
  EXPECT_EQ(b.result, 0);
  EXPECT_TRUE(log.has("ColorCount zero.", "KelvoDecCommon"));
  EXPECT_EQ(b.table, untouchedTable(0));
}

// Each frame breaks one length, count or header rule. The result must be 0 with the table
// unchanged, so the checks have to finish before the first entry is stored; a caller never sees a
// half-filled table.
TEST(ColorTable, MalformedFramesFailCleanly) {
  const Bytes raw = writePaletteFrame(headerFor(Frame::StillAlphaType), makePalette(4, 8));
  const Bytes packed = writePaletteFrame(headerFor(Frame::StillAlphaType), makePalette(4, 30));
  Palette patched = makePalette(4, 30);
  patched.patch = Bytes(3, 0x55);
  const Bytes patchedPacked = writePaletteFrame(headerFor(Frame::StillAlphaType), patched);
  Palette oversize = makePalette(1, 40);
  // Setting the override gives the test the exact stream length, which it needs below to claim one
  // byte more.
  oversize.zlibOverride = zlibCompress(palettePlanes(oversize));
  Bytes claimsMore = writePaletteFrame(headerFor(Frame::StillAlphaType), oversize);
  // The count takes four bytes after the 16-byte header, so offset 20 is the first size word, the
  // one that carries the length for a gray palette.
  putU16LE(claimsMore, 16 + 4, static_cast<uint32_t>(oversize.zlibOverride->size() + 1));
  Bytes wrongMagic = raw;
  wrongMagic[0] = 'X';
  Bytes negativeCount = raw;
  // Read as a signed 32-bit number this count is -16.
  putU32LE(negativeCount, 16, 0xFFFFFFF0u);
  KlHeader plain = headerFor(Frame::StillAlphaType);
  Bytes notIndexed = writeKlHeader(plain);
  // Padding puts bytes where a palette would be, so the refusal comes from the missing index flag
  // rather than from a short input.
  notIndexed.resize(40, 0);

  // Holds the frame by reference, so the frames above must outlive the case list.
  struct Case {
    const char* name;
    const Bytes& frame;
    size_t size;
  };
  // The cut sizes add up the layout: 20 is the header plus the count with no colours, and 16 + 4 +
  // 5 stops inside the eight bytes of size words for four channels. With a patch, four bytes of
  // block header and three of data come before the count.
  const Case cases[] = {
      {"raw colours cut by one byte", raw, raw.size() - 1},
      {"raw colours missing", raw, 20},
      {"zlib stream cut by one byte", packed, packed.size() - 1},
      {"size words cut", packed, 16 + 4 + 5},
      {"patched size words cut", patchedPacked, 16 + 4 + 3 + 4 + 5},
      {"patched zlib stream cut", patchedPacked, patchedPacked.size() - 2},
      {"size word past the end", claimsMore, claimsMore.size()},
      {"wrong magic", wrongMagic, wrongMagic.size()},
      {"header cut", raw, 11},
      {"count cut", raw, 18},
      {"negative count", negativeCount, negativeCount.size()},
      {"not an index frame", notIndexed, notIndexed.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture quiet;
    // Forty entries is the largest positive count among these frames, so even a mistaken success
    // would have room and be seen as changed bytes.
    Built b = build(c.frame, 40, static_cast<int>(c.size));
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.table, untouchedTable(40));
  }
}

// The exported function reports bad arguments through the log as well as its result. With both
// pointers null it logs both messages, table first, instead of stopping at the first problem.
TEST(ColorTable, ExportedEntryChecksItsArguments) {
  const Bytes frame = writePaletteFrame(headerFor(Frame::StillAlphaType), makePalette(4, 2));
  Bytes table(8);
  struct Case {
    const char* name;
    bool stream;
    bool table;
    int size;
    int result;
    std::vector<std::string> messages;
  };
  const int n = static_cast<int>(frame.size());
  const Case cases[] = {
      {"valid", true, true, n, 1, {}},
      {"size zero", true, true, 0, 0, {"Fuzzing error, input_size 0."}},
      {"size negative", true, true, -3, 0, {"Fuzzing error, input_size -3."}},
      {"no table", true, false, n, 0, {"pColorTable is null."}},
      {"no stream", false, true, n, 0, {"pInputStream is null."}},
      {"neither", false, false, n, 0, {"pColorTable is null.", "pInputStream is null."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_EQ(KelvoMakeColorTable(c.stream ? frame.data() : nullptr, c.size,
                                  c.table ? table.data() : nullptr),
              c.result);
    // Compares the whole list, so the valid call must log nothing and a refused call nothing
    // extra.
    EXPECT_EQ(log.bodies(), c.messages);
    for (const auto& m : log.messages()) {
      EXPECT_EQ(m.tag, "KelvoDecoder");
      EXPECT_EQ(m.function, "KelvoMakeColorTable");
    }
  }
}

// An input holding a leading frame of junk and then the frame under test,
// and the frame's private animation record over it.
struct FrameInput {
  Bytes input;
  KelvoDecoderAniInfo record{};

  // The leading junk makes the frame start at a non-zero offset, so code that reads from the start
  // of the input instead of from bufferpoint finds 0x5A bytes and no header.
  FrameInput(const Bytes& frame, size_t lead = 40) {
    input.assign(lead, 0x5A);
    input.insert(input.end(), frame.begin(), frame.end());
    input.shrink_to_fit();
    record.input_type = KL_INPUT_MEMORY;
    // Taken only after the last change to the vector, since growing or shrinking can move its
    // storage. The record borrows this pointer, so a copied FrameInput would still point into the
    // original.
    record.pReadbuffer = input.data();
    record.input_size = static_cast<int32_t>(input.size());
    record.bytesInBuffer = record.input_size;
    record.bufferpoint = static_cast<int32_t>(lead);
  }
};

// Shared by the expansion tests as the header of a later animation frame; w * h must equal the
// number of indices the test puts in the output buffer.
KlHeader indexHeader(uint16_t w, uint16_t h) {
  KlHeader k;
  k.nk = true;
  k.rawType = RGBA;
  k.codecType = 8;
  k.animation = true;
  k.totalFrames = 3;
  k.frameNumber = 2;
  k.width = w;
  k.height = h;
  return k;
}

// The indices sit in the first w * h bytes of the buffer that receives the pixels. Pixel 0 covers
// bytes 0 to 3, which hold all four indices, so the expansion must not overwrite an index before
// using it.
TEST(IndexColorProcess, TwoByTwoFrame) {
  Palette p;
  p.channels = 4;
  p.colours = {{0x11, 0x22, 0x33, 0x44}, {0xA1, 0xB2, 0xC3, 0xD4}};
  FrameInput in(writePaletteFrame(indexHeader(2, 2), p, Bytes{0, 1, 1, 0}));
  Bytes out(16, 0xEE);
  out[0] = 0;
  out[1] = 1;
  out[2] = 1;
  out[3] = 0;
  // The size the threaded path reports is the decoder's success size.
  indexColorProcess(&in.record, out.data(), 16, in.input.data());
  EXPECT_EQ(out, (Bytes{0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2, 0xC3, 0xD4, 0xA1, 0xB2, 0xC3, 0xD4,
                        0x11, 0x22, 0x33, 0x44}));
}

// The indices run through i * 7 % 48 over a palette of 40 colours. Pixels 6 and 13 get 42 and 43,
// which have no entry, and the other pixels hit real colours.
TEST(IndexColorProcess, CompressedPaletteAndIndicesWithoutEntry) {
  const uint16_t w = 5, h = 3;
  const Palette p = makePalette(3, 40, 3);
  Bytes indices;
  for (int i = 0; i < w * h; ++i) indices.push_back(static_cast<uint8_t>(i * 7 % 48));
  FrameInput in(writePaletteFrame(indexHeader(w, h), p, indices));
  Bytes out(w * h * 4, 0xEE);
  std::copy(indices.begin(), indices.end(), out.begin());
  indexColorProcess(&in.record, out.data(), 4 * w * h, in.input.data());
  for (int i = 0; i < w * h; ++i) {
    SCOPED_TRACE(i);
    const Bytes got(out.begin() + 4 * i, out.begin() + 4 * i + 4);
    if (indices[i] < 40) {
      const Entry e = expectedEntry(3, p.colours[indices[i]]);
      EXPECT_EQ(got, Bytes(e.begin(), e.end()));
    } else {
      EXPECT_EQ(got, Bytes(4, 0));  // no entry: transparent black
    }
  }
}

// When the expansion cannot go ahead, the buffer keeps its indices and the bytes after them
// exactly as they were.
TEST(IndexColorProcess, LeavesOutUntouched) {
  const Palette p = makePalette(4, 2);
  const Bytes frame = writePaletteFrame(indexHeader(2, 2), p, Bytes{0, 1, 1, 0});
  KlHeader plainHeader = indexHeader(2, 2);
  Bytes plain = writeKlHeader(plainHeader);
  plain.resize(60, 0);
  // A compressed palette whose stream runs past the end of the input: the
  // reported size (a success size) would reach further, the frame does not.
  Bytes cut = writePaletteFrame(indexHeader(2, 2), makePalette(4, 30));
  cut.resize(cut.size() - 3);

  struct Case {
    const char* name;
    const Bytes& frame;
    bool base;
    int inputSize;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"not an index frame", plain, true, 16, {}},
      {"no input base", frame, false, 16, {"pInputStream is null."}},
      {"input size zero", frame, true, 0, {"Fuzzing error, input_size 0."}},
      {"palette past the end of the input", cut, true, 1 << 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameInput in(c.frame);
    const Bytes before{0, 1, 1, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    Bytes out = before;
    LogCapture log;
    indexColorProcess(&in.record, out.data(), c.inputSize, c.base ? in.input.data() : nullptr);
    EXPECT_EQ(out, before);
    // Only looks for the named messages, so a case with an empty list does not claim that the log
    // stays silent.
    for (const std::string& m : c.messages) EXPECT_TRUE(log.has(m, "KelvoDecoder")) << m;
  }
}

// An offset equal to the input size is the first one past the end and must be refused like -1 and
// the larger one.
TEST(IndexColorProcess, FrameOffsetOutsideTheInputIsIgnored) {
  FrameInput in(writePaletteFrame(indexHeader(2, 2), makePalette(4, 2), Bytes{0, 1, 1, 0}));
  const Bytes before(16, 7);
  for (int32_t at : {-1, in.record.input_size, in.record.input_size + 100}) {
    SCOPED_TRACE(at);
    in.record.bufferpoint = at;
    Bytes out = before;
    indexColorProcess(&in.record, out.data(), 16, in.input.data());
    EXPECT_EQ(out, before);
  }
}

// A palette may declare far more colours than a one-byte index can reach;
// the expansion makes only the first 256 entries, from the planes the zlib
// stream actually holds (the rest of each plane reads 0), so neither time
// nor memory grows with the declared count.
TEST(IndexColorProcess, HugeColorCountExpandsTheReachableEntries) {
  // Only 40 gray values exist in the stream. Index 39 is the last real one; 40 and 255 fall inside
  // the declared count, so they give opaque black, unlike an index beyond the count, which gives
  // transparent black.
  const KlHeader h = indexHeader(2, 2);
  const Palette p = makePalette(1, 40);  // gray, compressed
  Bytes frame = writePaletteFrame(h, p, Bytes{0, 39, 40, 255});
  const uint32_t declared = 600000000;  // 2.4 GB of 4-byte entries
  const size_t at = klHeaderSize(h);
  // Overwrites the count after the frame is written, low byte first, so the size word and the
  // stream still describe the 40 real colours.
  for (int i = 0; i < 4; ++i) frame[at + i] = static_cast<uint8_t>(declared >> (8 * i));
  FrameInput in(frame);
  Bytes out(16, 0xEE);
  out[0] = 0;
  out[1] = 39;
  out[2] = 40;
  out[3] = 255;
  indexColorProcess(&in.record, out.data(), 16, in.input.data());
  const uint8_t g0 = p.colours[0][0], g39 = p.colours[39][0];
  EXPECT_EQ(out, (Bytes{g0, g0, g0, 0xFF, g39, g39, g39, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}));
}

}  // namespace
}  // namespace kelvo::test
