// Opening W planes of both generations: container, side block, descriptor
// blocks and flag sections, and the modes, classes, quant levels and index
// bits that the readers then yield. Planes come from the test assembler.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/canonical_code.h"
#include "support/log_capture.h"
#include "support/msb_bit_writer.h"
#include "support/w_plane_writer.h"
#include "wcodec/block_grid.h"
#include "wcodec/plane_open.h"

namespace kelvo::test {
namespace {

// Each format names the section-table form, the local-table entry form, the inflate rules and a
// fixed-table entry limit. Only the older format below passes a nonzero limit, which the
// FixedTableBound test probes.
const PlaneFormat kCurrent32{SectionForm::kCurrent, EntryForm::kU32LE,
                             &inflate_rules::k1Channel32New, 0};
const PlaneFormat kCurrent16{SectionForm::kCurrent, EntryForm::kU16LE,
                             &inflate_rules::k1Channel16New, 0};
const PlaneFormat kGray16{SectionForm::kCurrent, EntryForm::kU16BE, &inflate_rules::kGray16New, 0};
const PlaneFormat kOlder24{SectionForm::kOlder, EntryForm::kRGB, &inflate_rules::k24,
                           kFixedTableEntries};

// Both length sets form complete prefix codes, so any bit pattern decodes to some symbol. Here 1/4
// + 3/8 + 3/16 + 3/32 + 6/64 = 1; the class set halves down to two codes of 15 bits, which also
// reaches 1. Tests that feed arbitrary stream bytes rely on this.
const Lengths16 kModeLengths = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 6, 6, 6};
const Lengths16 kClassLengths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15};

std::vector<int> toVector(const Lengths16& l) { return std::vector<int>(l.begin(), l.end()); }

// Every stream gets a different size, so a mixed-up pair of fields shows as a wrong number. The
// offsets chain on from each other: section table at 9, index bits at 17, entropy block at 22,
// class stream at 30, mode stream at 40, zlib data at 48.
TEST(PlaneContainer, CurrentFormOffsets) {
  WPlaneFields p;
  p.classParam = 0x21;
  p.tableCount = 300;
  // Three gap bytes push the section table from 6, right behind the header, to 9. The reader must
  // therefore follow the stored offset and not assume a fixed position.
  p.gap = {9, 9, 9};
  p.escapeBytes = 7;
  p.indexStream = {1, 2, 3, 4, 5};
  p.classStream = Bytes(10, 0xC1);
  p.modeStream = Bytes(4, 0x3E);
  p.side = Bytes(50, 1);
  // Bytes behind the plane. The end and the plane length checked below leave these 20 out.
  p.trailer = Bytes(20, 0xEE);
  WPlaneLayout lay;
  const Bytes b = writeWPlane(p, &lay);
  PlaneContainer c;
  ASSERT_TRUE(readPlaneContainer(b.data(), b.size(), SectionForm::kCurrent, &c));
  EXPECT_EQ(c.classParam, 0x21);
  EXPECT_EQ(c.tableCount, 300);
  EXPECT_EQ(c.sectionOffset, 9);
  EXPECT_EQ(c.entropyOffset, 9u + 8 + 5);
  EXPECT_EQ(c.escapeBytes, 7u);
  EXPECT_EQ(c.indexStart, 17u);
  EXPECT_EQ(c.classBytes, 10u);
  EXPECT_EQ(c.modeBytes, 4u);
  EXPECT_EQ(c.classStart, c.entropyOffset + 8u);
  EXPECT_EQ(c.modeStart, c.classStart + 10);
  // The mode stream is 4 bytes long and the 4-byte zlib length field follows it, hence 4 + 4.
  EXPECT_EQ(c.zlibStart, c.modeStart + 4 + 4);
  EXPECT_EQ(c.zlibBytes, lay.zlibBytes);
  EXPECT_EQ(c.end, lay.planeLength);
  // The 12 covers the three 4-byte length fields of the entropy block: class, mode and zlib.
  EXPECT_EQ(c.planeLength(), c.entropyOffset + 10 + 4 + c.zlibBytes + 12);
  EXPECT_EQ(c.sectionSum(), 9 + c.entropyOffset + 10 + 4 + c.zlibBytes + 6);
  EXPECT_EQ(b[c.classStart], 0xC1);
  EXPECT_EQ(b[c.modeStart], 0x3E);
}

// In the older form the quant stream sits at 6, directly behind the header, and moves the section
// table to 8. That table takes 12 bytes instead of 8, because it also holds the tables offset; the
// distance from the entropy offset to the tables offset is the escape byte count.
TEST(PlaneContainer, OlderFormOffsets) {
  WPlaneFields p;
  p.older = true;
  p.classParam = 2;
  p.tableCount = 4;
  p.quantStream = {0xAB, 0xCD};
  p.escapeBytes = 12;
  p.indexStream = {7};
  p.side = Bytes(30, 0);
  WPlaneLayout lay;
  const Bytes b = writeWPlane(p, &lay);
  PlaneContainer c;
  ASSERT_TRUE(readPlaneContainer(b.data(), b.size(), SectionForm::kOlder, &c));
  EXPECT_EQ(c.quantOffset, 6u);
  EXPECT_EQ(c.sectionOffset, 8);
  EXPECT_EQ(c.entropyOffset, 8u + 12 + 1);
  EXPECT_EQ(c.tablesOffset, c.entropyOffset + 12);
  EXPECT_EQ(c.escapeBytes, 12u);
  EXPECT_EQ(c.indexStart, 20u);
  EXPECT_EQ(b[c.indexStart], 7);
  BitReader q;
  ASSERT_TRUE(openQuantStream(c, &q));
  // Reads go from the high bit down and may cross a byte border: from AB CD the first 4 bits give
  // A and the next 8 give BC.
  EXPECT_EQ(q.read(4), 0xAu);
  EXPECT_EQ(q.read(8), 0xBCu);
}

// The index-bit stream runs from the end of the section table up to the
// entropy block: a table that ends exactly at E leaves an empty stream, one
// that ends a byte later (or lies behind the zlib data) has none at all.
TEST(PlaneContainer, SectionTableMustEndByTheEntropyBlock) {
  for (SectionForm form : {SectionForm::kCurrent, SectionForm::kOlder}) {
    const bool older = form == SectionForm::kOlder;
    // The 6-byte header plus a table of 12 or 8 bytes.
    const uint32_t tableEnd = older ? 18 : 14;  // section table at 6
    for (uint32_t e : {tableEnd, tableEnd - 1}) {
      SCOPED_TRACE(std::string(older ? "older" : "current") + " E " + std::to_string(e));
      // Empty streams and an empty zlib field; the table's other fields are
      // zero, so the entropy block may share its last byte.
      Bytes b(e + 12, 0);
      b[4] = 6;
      // The entropy offset is the first field of the current table, at byte 6, but lies 4 bytes
      // into the older one, at byte 10. The values are small enough that writing the low byte of
      // the little-endian field is sufficient.
      b[older ? 10 : 6] = static_cast<uint8_t>(e);
      if (older) b[14] = static_cast<uint8_t>(e);  // tablesOffset: no escape area
      PlaneContainer c;
      EXPECT_EQ(readPlaneContainer(b.data(), b.size(), form, &c), e == tableEnd);
      if (e == tableEnd) {
        EXPECT_EQ(c.indexStart, c.entropyOffset);
        EXPECT_EQ(c.end, b.size());
      }
    }
    // A valid plane with its section table moved behind the zlib data, with
    // spare bytes behind the plane so that the table lies in the buffer.
    WPlaneFields p;
    p.older = older;
    p.tableCount = 1;
    p.indexStream = {1, 2, 3, 4};
    p.side = Bytes(20, 0);
    Bytes b = writeWPlane(p);
    PlaneContainer c;
    // Proves that the plane is good before its table is moved, so that the refusal below can only
    // come from the new position.
    ASSERT_TRUE(readPlaneContainer(b.data(), b.size(), form, &c));
    moveSectionTableBehind(b, 0, older, 2);
    b.resize(b.size() + 64, 0);
    EXPECT_FALSE(readPlaneContainer(b.data(), b.size(), form, &c));
  }
}

TEST(LocalTable, EntryForms) {
  const uint8_t bytes[] = {1, 2, 3, 4};
  // The same bytes give 0x0102 = 258 in big-endian order and 0x0201 = 513 in little-endian order.
  // The RGB form puts the first byte highest and reads just three: 0x010203 = 66051.
  EXPECT_EQ(loadEntry(EntryForm::kU16BE, bytes), 258u);
  EXPECT_EQ(loadEntry(EntryForm::kU16LE, bytes), 513u);
  EXPECT_EQ(loadEntry(EntryForm::kRGB, bytes), 66051u);
  EXPECT_EQ(loadEntry(EntryForm::kU32LE, bytes), 0x04030201u);
  const std::vector<uint32_t> values = {0x123456, 0xABCDEF, 0x000102};
  for (auto [form, stored] : {std::pair{EntryForm::kRGB, TableEntry::kRGB},
                              std::pair{EntryForm::kU32LE, TableEntry::kU32LE}}) {
    const Bytes b = writeLocalTable(values, stored);
    uint32_t out[3];
    convertLocalTable(b.data(), 3, form, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 3), values);
  }
  const Bytes be = writeLocalTable({0x1234, 0xFFFE}, TableEntry::kU16BE);
  uint16_t out16[2];
  convertLocalTable(be.data(), 2, EntryForm::kU16BE, out16);
  EXPECT_EQ(out16[0], 0x1234);
  EXPECT_EQ(out16[1], 0xFFFE);
}

// A current-generation plane whose streams carry known symbols.
struct Scene {
  int quality = 11;
  uint8_t selector = 0;
  uint8_t classParam = 0x21;  // nOne 2, startBits 1
  std::vector<uint32_t> table = {10, 11, 12, 13, 14, 15};
  FlagFields flags;
  Bytes quantLevels;
  Bytes classStream, modeStream, indexStream;
  Bytes escapes = {0xE0, 0xE1, 0xE2, 0xE3};
};

// Derives the descriptor from the scene. Quality 11 means lossless, and eight class trees are
// written only when the plane is lossy and the selector is 1; otherwise there is one.
CurrentDescriptorFields descriptorOf(const Scene& s) {
  CurrentDescriptorFields d;
  d.lossless = s.quality == 11;
  d.selector = s.selector;
  const int trees = (!d.lossless && s.selector == 1) ? 8 : 1;
  d.classTrees.assign(trees, kClassLengths);
  // Turning the lengths left by j moves the one-bit code from symbol 0 to symbol 16 - j, for
  // example to 13 in tree 3. This makes the trees distinguishable by decoding a single zero bit.
  for (int j = 1; j < trees; ++j)
    std::rotate(d.classTrees[j].begin(), d.classTrees[j].begin() + j, d.classTrees[j].end());
  d.modeTree = kModeLengths;
  d.quantLevels = s.quantLevels;
  d.flags = s.flags;
  return d;
}

// Assembles the whole plane. The fields go out through the pointer before the plane is written, so
// a caller can alter them and call writeWPlane itself. The side block in them is already compiled
// from the scene: later changes to the scene's flags or levels do not reach it unless it is built
// again.
Bytes planeOf(const Scene& s, WPlaneFields* fields = nullptr) {
  WPlaneFields p;
  p.classParam = s.classParam;
  p.tableCount = static_cast<uint16_t>(s.table.size());
  p.escapeBytes = static_cast<uint32_t>(s.escapes.size());
  p.indexStream = s.indexStream;
  p.classStream = s.classStream;
  p.modeStream = s.modeStream;
  SideBlockFields side;
  side.table = writeLocalTable(s.table, TableEntry::kU32LE);
  side.escapes = s.escapes;
  side.descriptor = writeCurrentDescriptor(descriptorOf(s));
  p.side = writeSideBlock(side);
  if (fields) *fields = p;
  return writeWPlane(p);
}

TEST(CurrentPlane, LosslessPlaneYieldsModesClassesAndIndexBits) {
  const CanonicalCode modes = canonicalCode(toVector(kModeLengths));
  const CanonicalCode classes = canonicalCode(toVector(kClassLengths));
  // Width 10: two full groups and a tail, so three modes a band.
  const std::vector<int> bandModes = {3, 15, 0, 7, 7, 1};
  // The last two classes, 3 and 14, are written but not decoded: the loop below stops once three
  // indices have been read.
  const std::vector<int> classSeq = {0, 5, 1, 15, 2, 4, 5, 3, 14};
  MsbBitWriter mw, cw, iw;
  for (int m : bandModes) modes.put(mw, m);
  for (int c : classSeq) classes.put(cw, c);
  // Class and index bits travel in separate streams, so the index bits must be put in the order in
  // which classes 4 and 5 occur in classSeq: 5, 4, 5. Class 5 covers entries 4 and 5, so its bit 1
  // gives index 5 and its bit 0 gives index 4.
  iw.put(1, 1);  // class 5 (last class, one bit): index 5
  iw.put(0, 1);  // class 4: index 2
  iw.put(0, 1);  // class 5: index 4
  Scene s;
  s.modeStream = mw.bytes();
  s.classStream = cw.bytes();
  s.indexStream = iw.bytes();
  const Bytes b = planeOf(s);

  CurrentPlane p;
  ASSERT_TRUE(openCurrentPlane(b.data(), b.size(), kCurrent32, 11, &p));
  // Six entries of 4 bytes put the escapes at 24, and four escape bytes put the descriptor at 28.
  // Being lossless, it starts with the class tree, whose sixteen lengths take 8 bytes, so the mode
  // tree begins at 36.
  EXPECT_EQ(p.opened.layout.escapeOffset, 24u);
  EXPECT_EQ(p.opened.layout.descriptorOffset, 28u);
  EXPECT_FALSE(p.descriptor.quantised);
  EXPECT_EQ(p.descriptor.classTreeOffset[0], 28u);
  EXPECT_EQ(p.descriptor.modeTreeOffset, 36u);
  EXPECT_EQ(p.trees.classCount, 1u);
  EXPECT_EQ(p.indexClasses.lastClass, 5u);
  EXPECT_EQ(p.indexClasses.lastBits, 1u);
  EXPECT_EQ(loadEntry(EntryForm::kU32LE, p.opened.localTable() + 4 * 3), 13u);
  EXPECT_EQ(p.readers.escapes.u8(), 0xE0);

  PlaneReaders& r = p.readers;
  BlockModeGrid grid;
  ASSERT_TRUE(grid.init(10));
  EXPECT_EQ(grid.groups(), 2u);
  EXPECT_TRUE(grid.hasTail());
  grid.readBand(r.modeFlags, r.modes, *p.trees.mode);
  // A group spans four columns: column 0 is in the first, column 7 in the second, and columns 8
  // and 9 form the tail. The second readBand call goes on in the same stream and replaces the
  // three modes.
  EXPECT_EQ(grid.modeAt(0), 3);
  EXPECT_EQ(grid.modeAt(7), 15);
  EXPECT_EQ(grid.modeAt(9), 0);
  grid.readBand(r.modeFlags, r.modes, *p.trees.mode);
  EXPECT_EQ(grid.modeAt(0), 7);
  EXPECT_EQ(grid.modeAt(9), 1);

  std::vector<uint32_t> indices;
  for (int expected : classSeq) {
    const uint32_t k = decide(r.classFlags, r.classes, *p.trees.classTree(0));
    // Asserted rather than expected, because one wrong class would also put the index stream out
    // of step and make the later failures meaningless.
    ASSERT_EQ(k, static_cast<uint32_t>(expected));
    if (k == 4 || k == 5) {
      uint32_t index = 0;
      ASSERT_TRUE(readTableIndex(p.indexClasses, k, r.index, &index));
      indices.push_back(index);
      if (indices.size() == 3) break;
    }
  }
  EXPECT_EQ(indices, (std::vector<uint32_t>{5, 2, 4}));
  EXPECT_TRUE(r.ok());
}

// Expected positions relative to the start of the descriptor. A quant offset of 0 marks the
// lossless rows, where it is not checked.
struct LayoutCase {
  int quality;
  uint8_t selector;
  uint32_t trees, mode, quant, flags;  // offsets in the descriptor block
};

// Checks the descriptor order by its offsets. For quality 5 with selector 1: selector byte at 0,
// eight trees from 1 to 64, mode tree at 65, a 4-byte quant length at 73, three quant bytes at 77
// and the flags byte at 80. With one tree the same steps give 9, 21 and 24.
TEST(CurrentPlane, DescriptorLayouts) {
  const LayoutCase cases[] = {
      {11, 0, 1, 8, 0, 16},  {11, 1, 1, 8, 0, 16},  // lossless: no selector
      {5, 1, 8, 65, 77, 80}, {0, 0, 1, 9, 21, 24}, {10, 2, 1, 9, 21, 24}, {12, 255, 1, 9, 21, 24},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "q " << c.quality << " m " << int(c.selector));
    Scene s;
    s.quality = c.quality;
    s.selector = c.selector;
    // The lossless cases set these levels as well, yet their flags byte is expected at 16, right
    // behind the mode tree: a lossless descriptor carries no quant part.
    s.quantLevels = {0x12, 0x34, 0x50};
    s.flags.classes = true;
    s.flags.defaultClass = 9;
    const Bytes b = planeOf(s);
    CurrentPlane p;
    ASSERT_TRUE(openCurrentPlane(b.data(), b.size(), kCurrent32, c.quality, &p));
    const uint32_t d = p.opened.layout.descriptorOffset;
    EXPECT_EQ(p.trees.classCount, c.trees);
    EXPECT_EQ(p.descriptor.classTreeOffset[c.trees - 1] - d, (c.trees == 8      ? 57u
                                                              : c.quality == 11 ? 0u
                                                                                : 1u));
    EXPECT_EQ(p.descriptor.modeTreeOffset - d, c.mode);
    if (c.quality != 11) {
      EXPECT_EQ(p.descriptor.quantBytes, 3u);
      EXPECT_EQ(p.descriptor.quantOffset - d, c.quant);
      QuantLevels levels;
      ASSERT_TRUE(levels.init(40));  // three 16-column blocks
      // Levels are four bits each, high half first. The first stripe takes 1, 2 and 3 out of 12 34
      // 50 and stops in the middle of the second byte; the next one starts with the 4 left there.
      levels.readStripe(p.readers.quant);
      EXPECT_EQ(levels.levelAt(0), 1);
      EXPECT_EQ(levels.levelAt(16), 2);
      EXPECT_EQ(levels.levelAt(39), 3);
      levels.readStripe(p.readers.quant);  // the stream runs on mid-byte
      EXPECT_EQ(levels.levelAt(0), 4);
      EXPECT_EQ(levels.levelAt(16), 5);
    }
    // Bit 1 of the flags byte announces the class section and bit 0 the mode section, so both
    // together give 3 in the next test.
    EXPECT_EQ(p.descriptor.flags.flags, 2);
    // One flags byte and the five-byte head of the class section come before its flag bits.
    EXPECT_EQ(p.descriptor.flags.classes.bitsOffset - d,
              c.flags + 6);  // right behind the flags byte
    EXPECT_EQ(p.readers.classFlags.defaultValue(), 9);
    // The eight context trees differ: the symbol of the all-zeros code
    // length 1 is j for context j.
    for (uint32_t j = 0; j < c.trees; ++j) {
      const uint8_t zeros[4] = {0, 0, 0, 0};
      BitReader br(zeros, 4);
      EXPECT_EQ(decodeSymbol(br, *p.trees.classTree(j)), static_cast<int32_t>((16 - j) % 16)) << j;
    }
    // With eight trees a context of 8 is out of range and yields null. With a single tree the
    // context does not matter and the one tree is returned.
    EXPECT_EQ(p.trees.classTree(8), c.trees == 8 ? nullptr : p.trees.classes[0].get());
  }
}

// A flag bit of 1 takes the default and leaves the symbol stream alone; a 0 decodes the next
// symbol from it. Flags are used from the high bit of each byte, and the ninth decision moves on
// to the second flag byte.
TEST(CurrentPlane, FlagSectionsTakeDefaultsWithoutStreamBits) {
  const CanonicalCode modes = canonicalCode(toVector(kModeLengths));
  const CanonicalCode classes = canonicalCode(toVector(kClassLengths));
  // Ten mode decisions: flags 1 0 1 1 0 1 1 1 | 0 1 -> stream symbols for 2nd, 5th, 9th.
  MsbBitWriter mw, cw;
  for (int m : {4, 9, 14}) modes.put(mw, m);
  for (int c : {6, 0}) classes.put(cw, c);
  Scene s;
  s.flags.mode = true;
  s.flags.defaultMode = 200;  // any byte, taken unchanged
  s.flags.modeFlags = {0b10110111, 0b01000000};
  s.flags.classes = true;
  s.flags.defaultClass = 3;
  s.flags.classFlags = {0b01100000};
  s.modeStream = mw.bytes();
  s.classStream = cw.bytes();
  const Bytes b = planeOf(s);
  CurrentPlane p;
  ASSERT_TRUE(openCurrentPlane(b.data(), b.size(), kCurrent32, 11, &p));
  EXPECT_EQ(p.descriptor.flags.flags, 3);
  EXPECT_EQ(p.descriptor.flags.mode.flagBytes, 2u);
  // The class-flag section follows the n mode-flag bytes (C = M + 5 + n).
  EXPECT_EQ(p.descriptor.flags.classes.bitsOffset, p.descriptor.flags.mode.bitsOffset + 2 + 5);
  PlaneReaders& r = p.readers;
  std::vector<uint32_t> got;
  for (int i = 0; i < 10; ++i) got.push_back(decide(r.modeFlags, r.modes, *p.trees.mode));
  EXPECT_EQ(got, (std::vector<uint32_t>{200, 4, 200, 200, 9, 200, 200, 200, 14, 200}));
  // Only modes 4, 9 and 14 were decoded, with codes of 4, 5 and 6 bits. The reader must stand at
  // bit 15, which shows that the seven defaults consumed nothing.
  EXPECT_EQ(r.modes.bits().bitPosition(), mw.bitCount());
  got.clear();
  for (int i = 0; i < 4; ++i) got.push_back(decide(r.classFlags, r.classes, *p.trees.classTree(0)));
  EXPECT_EQ(got, (std::vector<uint32_t>{6, 3, 3, 0}));
  EXPECT_TRUE(r.ok());
}

// With no class bytes, both readers start at the same position. Sixteen set flags answer sixteen
// class decisions by the default, and the mode reader still finds its own symbol 2 afterwards.
TEST(CurrentPlane, EmptyClassStreamWithDefaults) {
  Scene s;  // classBytes 0: the class reader starts on the mode stream
  s.flags.classes = true;
  s.flags.defaultClass = 0;
  s.flags.classFlags = {0xFF, 0xFF};
  const CanonicalCode modes = canonicalCode(toVector(kModeLengths));
  MsbBitWriter mw;
  modes.put(mw, 2);
  s.modeStream = mw.bytes();
  const Bytes b = planeOf(s);
  CurrentPlane p;
  ASSERT_TRUE(openCurrentPlane(b.data(), b.size(), kCurrent32, 11, &p));
  EXPECT_EQ(p.opened.container.classBytes, 0u);
  EXPECT_EQ(p.opened.container.modeStart, p.opened.container.classStart);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(decide(p.readers.classFlags, p.readers.classes, *p.trees.classTree(0)), 0u);
  EXPECT_EQ(decide(p.readers.modeFlags, p.readers.modes, *p.trees.mode), 2u);
  EXPECT_TRUE(p.readers.ok());
}

TEST(CurrentPlane, ReadersPastThePlaneEndAreSeen) {
  Scene s;
  s.classStream = {0xFF};  // 1111 1111 then zeros, past the end of the plane soon
  const Bytes b = planeOf(s);
  CurrentPlane p;
  ASSERT_TRUE(openCurrentPlane(b.data(), b.size(), kCurrent32, 11, &p));
  const size_t planeBits = (p.opened.container.end - p.opened.container.classStart) * 8;
  // Each code is at least one bit long, so the position keeps growing and the loop ends. It leaves
  // off only when a bit beyond the plane has been consumed, because a reader standing exactly at
  // the end has not yet overrun.
  while (p.readers.classes.bits().bitPosition() <= planeBits)
    p.readers.classes.decode(*p.trees.classTree(0));
  EXPECT_FALSE(p.readers.classes.ok());
  EXPECT_FALSE(p.readers.ok());
  // The escape cursor covers the escape area alone.
  Scene e;
  const Bytes be = planeOf(e);
  CurrentPlane q;
  ASSERT_TRUE(openCurrentPlane(be.data(), be.size(), kCurrent32, 11, &q));
  // Taking exactly the four escape bytes is still fine; the fifth read fails, and that one cursor
  // turns the combined ok() false.
  EXPECT_NE(q.readers.escapes.take(4), nullptr);
  EXPECT_TRUE(q.readers.ok());
  q.readers.escapes.u8();
  EXPECT_FALSE(q.readers.ok());
}

// Older generation: explicit codes, standard and inter-frame descriptors.
OlderDescriptorFields olderDescriptor(bool interFrame) {
  OlderDescriptorFields d;
  d.interFrame = interFrame;
  // Class codes: 0 -> "0", 1 -> "10", 2 -> "110", 8 -> "111".
  d.classCodes = {0, 2, 6, 0, 0, 0, 0, 0, 7};
  d.classLengths = {1, 2, 3, 0, 0, 0, 0, 0, 3};
  // Mode codes: 5 -> "00", 7 -> "01", 0 -> "1".
  d.modeCodes[0] = 1, d.modeLengths[0] = 1;
  d.modeCodes[5] = 0, d.modeLengths[5] = 2;
  d.modeCodes[7] = 1, d.modeLengths[7] = 2;
  d.flags.mode = true;
  d.flags.defaultMode = 6;
  // Sixteen zero flags send the mode decisions to the symbol stream, so the default 6 does not
  // appear among the decoded modes.
  d.flags.modeFlags = {0x00, 0x00};
  d.flags.classes = true;
  d.flags.defaultClass = 8;
  return d;
}

// Runs one plane through both descriptor forms. In the inter-frame form a motion table lies
// between the escapes and the descriptor, and modes have 3 bits instead of 4; the remaining
// expectations are shared.
TEST(OlderPlane, StandardAndInterFrameDescriptors) {
  for (bool interFrame : {false, true}) {
    SCOPED_TRACE(interFrame ? "inter-frame" : "standard");
    // Blocks of 8 pixels, rounded up: 17 gives 3 and 9 gives 2, and six pairs of 2 bytes make the
    // 12 motion bytes used below.
    const int w = 17, h = 9;  // motion table of 3 x 2 pairs
    WPlaneFields p;
    p.older = true;
    p.classParam = 1;
    p.tableCount = 3;
    p.escapeBytes = 6;
    SideBlockFields side;
    side.table = writeLocalTable({0x010203, 0x040506, 0x070809}, TableEntry::kRGB);
    side.escapes = Bytes(6, 0xE5);
    if (interFrame) side.motion = Bytes(12, 0x44);
    side.descriptor = writeOlderDescriptor(olderDescriptor(interFrame));
    p.side = writeSideBlock(side);
    MsbBitWriter cw, mw;
    // The classes 2, 0 and 8 as raw codes, followed by the modes 5, 0 and 7.
    for (uint32_t bits : {0b110u, 0b0u, 0b111u}) cw.put(bits, bits == 0 ? 1 : 3);
    mw.put(0b00, 2), mw.put(0b1, 1), mw.put(0b01, 2);
    p.classStream = cw.bytes();
    p.modeStream = mw.bytes();
    const Bytes b = writeWPlane(p);
    OlderPlane o;
    const PlaneFormat format{SectionForm::kOlder, EntryForm::kRGB,
                             interFrame ? &inflate_rules::k24Animation : &inflate_rules::k24,
                             kFixedTableEntries};
    ASSERT_TRUE(openOlderPlane(
        b.data(), b.size(), format,
        interFrame ? OlderDescriptorForm::kInterFrame : OlderDescriptorForm::kStandard,
        interFrame ? motionTableBytes(w, h) : 0, &o));
    EXPECT_EQ(o.opened.layout.escapeOffset, 9u);
    EXPECT_EQ(o.opened.layout.motionBytes, interFrame ? 12u : 0u);
    // Three RGB entries take 9 bytes and the escapes 6, which gives 15; the 12 motion bytes move
    // the descriptor to 27.
    EXPECT_EQ(o.opened.layout.descriptorOffset, interFrame ? 27u : 15u);
    EXPECT_EQ(o.descriptor.modeBits, interFrame ? 3 : 4);
    EXPECT_EQ(o.opened.container.indexStart, o.opened.container.sectionOffset + 12u);
    uint32_t table[3];
    convertLocalTable(o.opened.localTable(), 3, EntryForm::kRGB, table);
    EXPECT_EQ(table[1], 0x040506u);
    PlaneReaders& r = o.readers;
    // Classes are decoded directly instead of through decide, because the descriptor sets a class
    // default but supplies no class-flag bits to consult.
    EXPECT_EQ(r.classes.decode(*o.trees.classTree(0)), 2);
    EXPECT_EQ(r.classes.decode(*o.trees.classTree(0)), 0);
    EXPECT_EQ(r.classes.decode(*o.trees.classTree(0)), 8);
    for (int m : {5, 0, 7}) EXPECT_EQ(decide(r.modeFlags, r.modes, *o.trees.mode), uint32_t(m));
    EXPECT_TRUE(r.classFlags.present());
    EXPECT_EQ(r.classFlags.defaultValue(), 8);
    EXPECT_TRUE(r.ok());
  }
}

// The side block holds all 3 * count table bytes in both runs, so the refusal of 4067 comes from
// the entry limit and not from missing data.
TEST(OlderPlane, FixedTableBound) {
  for (uint32_t count : {4066u, 4067u}) {
    WPlaneFields p;
    p.older = true;
    p.tableCount = static_cast<uint16_t>(count);
    SideBlockFields side;
    side.table = Bytes(3 * count, 1);
    side.descriptor = writeOlderDescriptor(OlderDescriptorFields());
    p.side = writeSideBlock(side);
    const Bytes b = writeWPlane(p);
    OlderPlane o;
    EXPECT_EQ(openOlderPlane(b.data(), b.size(), kOlder24, OlderDescriptorForm::kStandard, 0, &o),
              count == 4066)
        << count;
  }
}

// Malformed planes: each must be refused cleanly (and under the sanitizers,
// without a read outside the plane or the side block).
struct Malformed {
  const char* name;
  std::function<void(Scene&, WPlaneFields&)> edit;
  const PlaneFormat* format = &kCurrent32;
};

// Builds a small lossy plane, applies one edit and writes the result. The edit runs after the side
// block is made, so a case that changes the scene must also replace p.side, which sideWith does.
Bytes planeAfter(const Malformed& m) {
  Scene s;
  s.quality = 5;
  s.quantLevels = {0x11};
  s.flags.mode = true;
  s.flags.modeFlags = {0xFF};
  s.flags.classes = true;
  s.classStream = {1, 2, 3};
  s.modeStream = {4, 5};
  s.indexStream = {6};
  WPlaneFields p;
  planeOf(s, &p);  // the fields the edits start from
  m.edit(s, p);
  return writeWPlane(p);
}

Bytes sideWith(const Scene& s, const std::function<void(SideBlockFields&)>& edit) {
  SideBlockFields side;
  side.table = writeLocalTable(s.table, TableEntry::kU32LE);
  side.escapes = s.escapes;
  side.descriptor = writeCurrentDescriptor(descriptorOf(s));
  edit(side);
  return writeSideBlock(side);
}

TEST(CurrentPlane, MalformedPlanesFail) {
  // The control case leaves the plane unchanged and must open. Without it, a mistake in the shared
  // scene would make every other case pass for the wrong reason.
  const Malformed cases[] = {
      {"control", [](Scene&, WPlaneFields&) {}},
      {"section offset past the end", [](Scene&, WPlaneFields& p) { p.sectionOffset = 60000; }},
      {"section table across the end",
       [](Scene&, WPlaneFields& p) {
         // Leaves 5 of the 8 table bytes inside the plane.
         p.sectionOffset = static_cast<uint16_t>(writeWPlane(p).size() - 5);
       }},
      {"entropy offset past the end",
       [](Scene&, WPlaneFields& p) { p.entropyOffset = 0xFFFFFFF0u; }},
      {"class length past the end", [](Scene&, WPlaneFields& p) { p.classBytes = 0xFFFFFFFFu; }},
      {"mode length past the end", [](Scene&, WPlaneFields& p) { p.modeBytes = 1000; }},
      {"zlib length past the end", [](Scene&, WPlaneFields& p) { p.zlibBytes = 0x80000000u; }},
      {"zlib length one too long",
       [](Scene&, WPlaneFields& p) {
         // The zlib data is the last part of the plane, so a single extra byte already reaches
         // beyond the end.
         p.zlibBytes = static_cast<uint32_t>(zlibCompress(p.side).size() + 1);
       }},
      {"corrupt zlib",
       [](Scene&, WPlaneFields& p) {
         Bytes z = zlibCompress(p.side);
         z[z.size() / 2] ^= 0x55;
         // The last byte belongs to the Adler-32 check value, so the stream is damaged there as
         // well as in its compressed data.
         z.back() ^= 1;
         p.zlibRaw = z;
       }},
      {"zlib bomb over the cap",
       [](Scene&, WPlaneFields& p) { p.side = Bytes(kCap10MiB + 100, 0); }, &kGray16},
      {"table past the side block", [](Scene&, WPlaneFields& p) { p.tableCount = 2000; }},
      {"escape area past the side block", [](Scene&, WPlaneFields& p) { p.escapeField = 5000; }},
      {"descriptor cut short",
       [](Scene& s, WPlaneFields& p) {
         // The mode tree occupies bytes 9 to 16 of this descriptor, so 15 bytes cut it in two.
         p.side = sideWith(s, [](SideBlockFields& side) { side.descriptor.resize(15); });
       }},
      {"quant length past the side block",
       [](Scene& s, WPlaneFields& p) {
         CurrentDescriptorFields d = descriptorOf(s);
         // Changes the stated length only; the stream itself still has one byte.
         d.quantLengthOverride = 200;
         p.side = sideWith(
             s, [&](SideBlockFields& side) { side.descriptor = writeCurrentDescriptor(d); });
       }},
      {"mode-flag count past the side block",
       [](Scene& s, WPlaneFields& p) {
         // The largest 32-bit count: added to an offset such as 28 in 32 bits it would wrap to 27
         // and look small, so the bound has to hold without that wrap.
         s.flags.modeCountOverride = 0xFFFFFFFFu;
         p.side = sideWith(s, [](SideBlockFields&) {});
       }},
      {"flags byte missing",
       [](Scene& s, WPlaneFields& p) {
         // With one tree and one quant byte the flags byte sits at 22, so this keeps everything
         // before it and nothing from it on.
         p.side = sideWith(s, [](SideBlockFields& side) { side.descriptor.resize(22); });
       }},
      {"class-flag head cut short",
       [](Scene& s, WPlaneFields& p) {
         // With no flag bytes behind it the section head ends the descriptor, and removing one
         // byte leaves four of its five.
         s.flags.classFlags.clear();
         p.side = sideWith(s, [](SideBlockFields& side) { side.descriptor.pop_back(); });
       }},
      {"table count 0", [](Scene&, WPlaneFields& p) { p.tableCount = 0; }},
      {"nOne 15", [](Scene&, WPlaneFields& p) { p.classParam = 0xF1; }},
  };
  for (const Malformed& m : cases) {
    SCOPED_TRACE(m.name);
    LogCapture quiet;
    const Bytes b = planeAfter(m);
    const Bytes exact(b.begin(), b.end());  // a heap copy of exactly the plane
    CurrentPlane p;
    EXPECT_EQ(openCurrentPlane(exact.data(), exact.size(), *m.format, 5, &p),
              std::string(m.name) == "control");
  }
}

TEST(OlderPlane, MalformedPlanesFail) {
  WPlaneFields p;
  p.older = true;
  p.tableCount = 2;
  p.escapeBytes = 3;
  SideBlockFields side;
  side.table = Bytes(6, 1);
  side.escapes = Bytes(3, 2);
  side.descriptor = writeOlderDescriptor(OlderDescriptorFields());
  p.side = writeSideBlock(side);
  OlderPlane o;
  {
    const Bytes b = writeWPlane(p);
    ASSERT_TRUE(
        openOlderPlane(b.data(), b.size(), kOlder24, OlderDescriptorForm::kStandard, 0, &o));
  }
  const std::vector<std::pair<const char*, std::function<void(WPlaneFields&)>>> edits = {
      {"tables offset below entropy offset", [](WPlaneFields& q) { q.tablesOffset = 3; }},
      {"escape area past the side block", [](WPlaneFields& q) { q.escapeBytes = 100; }},
      {"descriptor cut short", [](WPlaneFields& q) { q.side.resize(q.side.size() - 2); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    WPlaneFields q = p;
    edit(q);
    const Bytes b = writeWPlane(q);
    EXPECT_FALSE(
        openOlderPlane(b.data(), b.size(), kOlder24, OlderDescriptorForm::kStandard, 0, &o));
  }
  // A motion table that does not fit.
  const Bytes b = writeWPlane(p);
  // By the 8-pixel rule this asks for 125 * 125 * 2 = 31250 bytes, while the table and escapes
  // here come to 9.
  EXPECT_FALSE(openOlderPlane(b.data(), b.size(), kOlder24, OlderDescriptorForm::kInterFrame,
                              motionTableBytes(1000, 1000), &o));
  // A quant-level stream offset past the plane.
  WPlaneFields q = p;
  q.quantOffset = 100000;
  const Bytes bq = writeWPlane(q);
  // Opening the plane succeeds even so: the quant offset is checked only by openQuantStream, whose
  // result a caller therefore has to test.
  ASSERT_TRUE(
      openOlderPlane(bq.data(), bq.size(), kOlder24, OlderDescriptorForm::kStandard, 0, &o));
  BitReader quant;
  EXPECT_FALSE(openQuantStream(o.opened.container, &quant));
}

// Every truncation of a good plane fails, and none reads past its bytes.
TEST(CurrentPlane, EveryTruncationFails) {
  Scene s;
  s.quality = 3;
  s.selector = 1;
  s.quantLevels = {0x12};
  s.flags.mode = true;
  s.flags.modeFlags = {0xAA};
  s.flags.classes = true;
  s.classStream = {1, 2, 3};
  const Bytes full = planeOf(s);
  LogCapture quiet;
  CurrentPlane p;
  ASSERT_TRUE(openCurrentPlane(full.data(), full.size(), kCurrent32, 3, &p));
  // The plane ends with its zlib data and has no trailer, so even the longest prefix lacks a
  // needed byte. Each prefix gets its own buffer, and p still holds the good plane from before,
  // which must not turn a failure into success.
  for (size_t n = 0; n < full.size(); ++n) {
    const Bytes cut(full.begin(), full.begin() + n);
    EXPECT_FALSE(openCurrentPlane(cut.empty() ? nullptr : cut.data(), n, kCurrent32, 3, &p)) << n;
  }
}

TEST(CurrentPlane, InflateFailureIsLoggedWithTheDecoderName) {
  Scene s;
  WPlaneFields p;
  planeOf(s, &p);
  Bytes z = zlibCompress(p.side);
  z[0] = 0x00;  // not a zlib header
  p.zlibRaw = z;
  const Bytes b = writeWPlane(p);
  LogCapture log;
  CurrentPlane out;
  // The stream fails before the table is touched, so it does not matter that the scene holds
  // 32-bit entries while this format expects 16-bit ones. The format is chosen for the decoder
  // name that its inflate rules put into the message.
  EXPECT_FALSE(openCurrentPlane(b.data(), b.size(), kCurrent16, 11, &out));
  ASSERT_EQ(log.messages().size(), 1u);
  // The -3 is zlib's Z_DATA_ERROR. Exactly one message is expected, so the failure must not be
  // logged again by an outer layer.
  EXPECT_EQ(log.messages()[0].text, "[PVcodecDecoder_1channel_16bits_NEW:4180]ok != ret. ret: -3");
}

}  // namespace
}  // namespace kelvo::test
