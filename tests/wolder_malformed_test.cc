// Malformed older planes: each fails with 0 through the bounded cores (which
// are given the real plane length) and writes nothing past the output.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/older_hand_plane.h"
#include "wcodec/older/older_decoders.h"

namespace kelvo::test {
namespace {

// Runs the bounded core named by d. The size is a separate argument, not taken from the plane, so
// a case can report fewer bytes than the plane holds. Each core also gets the output size in
// bytes, even when it writes 16-bit or 32-bit samples.
uint32_t callCore(OlderDecoder d, const Bytes& plane, size_t size, GuardedBuffer& out, int w, int h,
                  int param) {
  using namespace older;
  const uint8_t* p = plane.data();
  uint8_t* bytes = out.data();
  auto* words = reinterpret_cast<uint32_t*>(out.data());
  const size_t room = out.size();
  // Both info and the vdec pointer into it are locals here, so they stay valid for the whole call
  // of the core. The param reaches some cores through info and others as a plain argument.
  const KelvoDecoderInfo info = olderInfo(param);
  const VDec_info* vdec = &info.vdec;
  switch (d) {
    case OlderDecoder::kOneChannel:
      return decodeOneChannel(p, size, bytes, room, w, h);
    case OlderDecoder::kOneChannelNL:
      return decodeOneChannelNL(p, size, bytes, room, w, h, param);
    case OlderDecoder::kLocalTable:
      return decodeLocalTable(p, size, words, room, w, h);
    case OlderDecoder::kLocalTableNL:
      return decodeLocalTableNL(p, size, words, room, w, h, param);
    case OlderDecoder::kLocalTablePNL:
      return decodeLocalTablePNL(p, size, words, room, w, h, &info);
    case OlderDecoder::kRGB24:
      return decodeRGB24(p, size, words, room, w, h, vdec);
    case OlderDecoder::kRGB24PNL:
      return decodeRGB24PNL(p, size, words, room, w, h, vdec, &info);
    case OlderDecoder::kRGB24NL:
      return decodeRGB24NL(p, size, words, room, w, h, vdec, param);
    case OlderDecoder::kGray16:
      return decodeGray16(p, size, reinterpret_cast<uint16_t*>(bytes), room, w, h, vdec);
  }
  // Reached only by a value that has no case above; 0 is the same result as for a refused plane.
  return 0;
}

// A good 4 x 4 plane of 32-bit pixels (one escape, table classes, no
// residual), which each case then breaks.
HandPlane goodWords() {
  // A 4 x 4 image is one block, so one mode symbol is enough. The first pixel is the escape, and
  // the other 15 alternate class 8, which has no index bits, with class 1, which has one. Class 1
  // with bit 1 is index 2, as in the in-place table case below, so the three table entries are
  // just enough.
  HandPlane p;
  p.p.table = {1, 2, 3};
  p.mode(0).escape(0x11223344);
  for (int i = 0; i < 15; ++i) p.cls(i % 2 == 0 ? 8 : 1).index(i % 4 == 1 ? 1 : 0, i % 2);
  return p;
}

// The change is made on the finished fields, after the layout and before the bytes are written, so
// a case can falsify one offset or count and keep the rest as the good plane has them. The
// HandPlane itself is not altered.
Bytes withFields(const HandPlane& p, const std::function<void(WPlaneFields&)>& change) {
  WPlaneFields f = olderPlaneFields(p.p);
  change(f);
  return writeWPlane(f);
}

// The good plane with its section table behind the zlib data, followed by
// `moved` of its index bytes, and spare bytes behind it all.
Bytes sectionTableBehind(size_t moved) {
  Bytes b = goodWords().bytes();
  moveSectionTableBehind(b, 0, true, moved);
  // The spare bytes count towards the size the core is given, so the displaced parts do not end
  // exactly where the input ends.
  b.resize(b.size() + 32, 0);
  return b;
}

// One broken plane with the decoder and geometry to run it through. The width and height also set
// the output size, so they must describe the image that the plane was written for.
struct Malformed {
  const char* name;
  OlderDecoder decoder;
  int w, h, param;
  // A function rather than ready bytes, so that each plane is built inside the test, under the
  // trace with the name of its case, and not during static initialisation.
  std::function<Bytes()> build;
  int cut = 0;  // bytes of the plane withheld from the core
};

const Malformed kCases[] = {
    {"the plane cut short by one byte", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return goodWords().bytes(); }, 1},
    {"section table past the end", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return withFields(goodWords(), [](WPlaneFields& f) { f.sectionOffset = 0xFFF0; }); }},
    {"section table behind the zlib data", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return sectionTableBehind(0); }},
    {"section table behind the zlib data, all index bytes behind it", OlderDecoder::kLocalTable, 4,
     4, 0, [] { return sectionTableBehind(SIZE_MAX); }},
    {"entropyOffset past the end", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return withFields(goodWords(), [](WPlaneFields& f) { f.entropyOffset = 1u << 20; }); }},
    {"classBytes past the end", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return withFields(goodWords(), [](WPlaneFields& f) { f.classBytes = 0xFFFFFFF0u; }); }},
    {"zlibBytes past the end", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return withFields(goodWords(), [](WPlaneFields& f) { f.zlibBytes = 5000; }); }},
    {"tablesOffset below entropyOffset", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return withFields(goodWords(), [](WPlaneFields& f) { f.tablesOffset = 1; }); }},
    {"escape area past the side block", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return withFields(goodWords(), [](WPlaneFields& f) { f.tablesOffset = 0x7FFFFFFFu; }); }},
    {"local table past the side block", OlderDecoder::kLocalTable, 4, 4, 0,
     [] { return withFields(goodWords(), [](WPlaneFields& f) { f.tableCount = 60000; }); }},
    {"corrupt zlib stream", OlderDecoder::kLocalTable, 4, 4, 0,
     [] {
       return withFields(goodWords(), [](WPlaneFields& f) {
         // The first two bytes are a well-formed zlib header. The low three bits of the next byte,
         // 0xFF, announce a final block of the reserved type 3, so inflating fails at the first
         // block and not at the header.
         f.zlibRaw = Bytes{0x78, 0x9C, 0xFF, 0xFF, 0};
       });
     }},
    {"side block without its descriptor block", OlderDecoder::kLocalTable, 4, 4, 0,
     [] {
       HandPlane p = goodWords();
       // Capturing p by reference is enough, because withFields runs the change before it returns.
       return withFields(p, [&](WPlaneFields& f) {
         // The side block is rebuilt from the table and the escape bytes alone, leaving out the
         // block that describes the codes.
         f.side = writeLocalTable(p.p.table, TableEntry::kU32LE);
         f.side.insert(f.side.end(), p.p.escapes.begin(), p.p.escapes.end());
       });
     }},
    {"default mode byte above 7", OlderDecoder::kOneChannel, 4, 4, 0,
     [] {
       HandPlane p;
       p.p.table = {0};
       p.p.flags.mode = true;
       p.p.flags.defaultMode = 9;
       p.p.flags.modeFlags = {0x80};
       p.cls(8).cls(8).cls(8).cls(8);
       return p.bytes();
     }},
    {"mode symbol above 7", OlderDecoder::kRGB24, 4, 4, 0,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.p.table = {0};
       // Symbols 0 and 9 each get a one-bit code, so the 9 decodes as a valid symbol and the plane
       // has to be refused for its value.
       p.p.modeCode = explicitCode({1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
       p.mode(9).escape(0);
       for (int i = 0; i < 15; ++i) p.cls(8);
       return p.bytes();
     }},
    {"table index past an in-place table", OlderDecoder::kLocalTable, 2, 1, 0,
     [] {
       HandPlane p;
       p.p.table = {5};
       p.mode(0).escape(1).cls(1).index(1, 1);  // index 2 of a table of 1
       return p.bytes();
     }},
    {"index of 17 bits (base 12, class 5)", OlderDecoder::kOneChannel, 4, 1, 0,
     [] {
       HandPlane p;
       p.p.base = 12;
       p.p.table.assign(4, 0);
       p.mode(0).cls(5).index(0, 17);
       return p.bytes();
     }},
    {"escape past the escape area", OlderDecoder::kOneChannel, 8, 1, 0,
     [] {
       HandPlane p;
       // Both groups of four pixels have class 7, but only the first one brings its four escape
       // bytes.
       p.mode(0).mode(0).cls(7).escape(0x01010101).cls(7);
       return p.bytes();
     }},
    {"form B class 0", OlderDecoder::kLocalTableNL, 2, 1, 8,
     [] {
       HandPlane p;
       // In the 16-bit worked example of the inter-frame tests a first pixel written as index(0,
       // 5) takes entry 31. With 32 entries that lookup stays inside the table, which leaves class
       // 0 of the second pixel as the fault.
       p.p.table.assign(32, 0);
       p.p.quantStream = {0};
       p.mode(0).index(0, 5).cls(0);
       return p.bytes();
     }},
    {"form B with no class codes at all", OlderDecoder::kLocalTableNL, 2, 1, 8,
     [] {
       HandPlane p;
       p.p.table.assign(32, 0);
       p.p.quantStream = {0};
       // All nine lengths are 0, so no class has a code. The first pixel needs only its index, so
       // the second is the first to ask for a class.
       p.p.classCode = explicitCode({0, 0, 0, 0, 0, 0, 0, 0, 0});
       p.mode(0).index(0, 5);
       return p.bytes();
     }},
    {"class and mode streams run past the plane", OlderDecoder::kOneChannel, 64, 64, 0,
     [] {
       HandPlane p;
       // No symbols are written at all, while 64 x 64 pixels need 256 block modes and 1024
       // classes, one for each four pixels.
       p.p.table = {0};
       return p.bytes();
     }},
    {"quantOffset past the plane", OlderDecoder::kOneChannelNL, 4, 4, 4,
     [] {
       HandPlane p;
       return withFields(p, [](WPlaneFields& f) { f.quantOffset = 1u << 30; });
     }},
    {"sixteen-context descriptor cut short", OlderDecoder::kLocalTablePNL, 4, 4, 11,
     [] { return goodWords().bytes(); }},
    {"mode 13 where only 12 and 20 are added", OlderDecoder::kRGB24NL, 4, 1, 0,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.p.table = {0};
       p.p.quantStream = {0};
       p.p.flags.mode = true;
       // The 13 travels in the default mode byte, and the single flag bit set below gives it to
       // the only block, so no mode symbol is involved.
       p.p.flags.defaultMode = 13;
       p.p.flags.modeFlags = {0x80};
       for (int i = 0; i < 4; ++i) p.cls(8);
       return p.bytes();
     }},
    {"gray: fixed table of 4067 entries", OlderDecoder::kGray16, 1, 1, 0,
     [] {
       HandPlane p(TableEntry::kU16BE);
       p.p.table.assign(4067, 0);
       p.mode(0).index(0, 5);
       return p.bytes();
     }},
    {"24-bit by quality 11 without the sixteen-context block", OlderDecoder::kRGB24PNL, 2, 1, 11,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.mode(0).escape(0).cls(8);
       return p.bytes();
     }},
    {"fixed table of 4067 entries", OlderDecoder::kRGB24, 1, 1, 0,
     [] {
       HandPlane p(TableEntry::kRGB);
       p.p.table.assign(4067, 0);
       p.mode(0).escape(0);
       return p.bytes();
     }},
};

TEST(OlderMalformed, FailCleanly) {
  for (const Malformed& m : kCases) {
    SCOPED_TRACE(m.name);
    const Bytes plane = m.build();
    // The room is exactly the decoded image, so the guard check catches a write beyond the last
    // pixel. What a failing core leaves inside the image is not checked.
    GuardedBuffer out(static_cast<size_t>(m.w) * m.h * olderPixelBytes(m.decoder));
    // Only the reported size shrinks by the cut; the buffer keeps its bytes. A cut must not exceed
    // the plane size, since the unsigned subtraction would wrap.
    EXPECT_EQ(callCore(m.decoder, plane, plane.size() - m.cut, out, m.w, m.h, m.param), 0u);
    EXPECT_TRUE(out.guardIntact());
  }
}

// The good plane the cases start from decodes, so each case fails by its
// own fault.
TEST(OlderMalformed, StartingPlaneDecodes) {
  const Bytes plane = goodWords().bytes();
  GuardedBuffer out(4 * 4 * 4);
  // The expected 64 equals the output size, 16 pixels of 4 bytes.
  EXPECT_EQ(callCore(OlderDecoder::kLocalTable, plane, plane.size(), out, 4, 4, 0), 64u);
}

}  // namespace
}  // namespace kelvo::test
