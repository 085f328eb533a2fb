// Opening W planes of both generations from arbitrary bytes, then reading a
// few bands of modes, classes, quant levels and index bits.
#include "fuzz/fuzz_input.h"
#include "platform/android_log.h"
#include "wcodec/block_grid.h"
#include "wcodec/plane_open.h"

namespace {


const kelvo::InflateRule* const kRules[] = {
    &kelvo::inflate_rules::k1Channel16New, &kelvo::inflate_rules::k1Channel32New,
    &kelvo::inflate_rules::kGray16New,     &kelvo::inflate_rules::k24,
    &kelvo::inflate_rules::k24Animation,   &kelvo::inflate_rules::kLocalTable};
const kelvo::EntryForm kForms[] = {kelvo::EntryForm::kU32LE, kelvo::EntryForm::kRGB,
                                   kelvo::EntryForm::kU16LE, kelvo::EntryForm::kU16BE};

// Walks up to eight bands of a plane 37 pixels wide. The caller passes null classes for the older
// generation, which skips the table index reads, and quantised false, which leaves the level
// stream unread and uses context tree 0 throughout.
void readSome(kelvo::PlaneReaders& r, const kelvo::PlaneTrees& trees,
              const kelvo::IndexClassTable* classes, bool quantised) {
  kelvo::BlockModeGrid grid;
  kelvo::QuantLevels levels;
  if (!grid.init(37) || !levels.init(37)) return;
  // The reader state is tested once per band, so the blocks left in a band are still read after a
  // stream runs out.
  for (int band = 0; band < 8 && r.ok(); ++band) {
    grid.readBand(r.modeFlags, r.modes, *trees.mode);
    if (quantised) levels.readStripe(r.quant);
    // 37 is not a multiple of 4: x runs 0 to 36, ten blocks, the last one a single pixel wide.
    for (uint32_t x = 0; x < 37; x += 4) {
      const HuffmanTree* tree = trees.classTree(quantised ? levels.levelAt(x) : 0);
      if (!tree) return;  // a level with no context tree fails the plane
      const uint32_t k = kelvo::decide(r.classFlags, r.classes, *tree);
      uint32_t index = 0;
      if (classes && k >= 2 && !kelvo::readTableIndex(*classes, k, r.index, &index)) return;
      // An index that was read successfully must lie inside the table; trapping makes a violation
      // a crash the fuzzer reports.
      if (classes && k >= 2 && index >= classes->tableCount) __builtin_trap();
      if (k == 1) r.escapes.u8();
    }
  }
}

}  // namespace

// Input: [selector byte] then the plane.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  const uint8_t sel = data[0];
  std::vector<uint8_t> plane = kelvo::fuzz::exactCopy(data + 1, size - 1);
  const uint8_t* p = plane.empty() ? nullptr : plane.data();
  kelvo::PlaneFormat format;
  format.entries = kForms[sel & 3];
  // All six upper bits take part, so the rule also varies with the generation and quality bits:
  // 0x85 gives 33 % 6 = 3, k24, with entry form 1, kRGB.
  format.inflate = kRules[(sel >> 2) % 6];
  if (sel & 0x80) {
    format.sections = kelvo::SectionForm::kOlder;
    format.maxTableCount = (sel & 0x20) ? kelvo::kFixedTableEntries : 0;
    const bool inter = sel & 0x40;
    kelvo::OlderPlane o;
    if (!kelvo::openOlderPlane(
            p, plane.size(), format,
            inter ? kelvo::OlderDescriptorForm::kInterFrame : kelvo::OlderDescriptorForm::kStandard,
            inter ? kelvo::motionTableBytes(17, 9) : 0, &o))
      return 0;
    kelvo::fuzz::touch(o.opened.sideData(), o.opened.sideSize());
    readSome(o.readers, o.trees, nullptr, false);
    kelvo::BitReader quant;
    if (kelvo::openQuantStream(o.opened.container, &quant)) quant.read(4);
  } else {
    // Bit 6 wins over bit 5: 0x60 gives 11, 0x20 gives 12 and 0x00 gives 4.
    const int quality = (sel & 0x40) ? 11 : (sel >> 5) & 1 ? 12 : 4;
    kelvo::CurrentPlane c;
    if (!kelvo::openCurrentPlane(p, plane.size(), format, quality, &c)) return 0;
    kelvo::fuzz::touch(c.opened.sideData(), c.opened.sideSize());
    readSome(c.readers, c.trees, &c.indexClasses, c.descriptor.quantised);
  }
  return 0;
}
