// Seeds for w_plane_fuzzer, made by the W plane assembler.
#include <algorithm>

#include "support/seeds.h"
#include "support/w_plane_writer.h"

namespace kelvo::test {
namespace {

// Puts the selector byte ahead of the plane. The section-table calls below pass 1 as the count of
// bytes before the plane, so the two must change together.
Bytes withSelector(uint8_t selector, const Bytes& plane) {
  Bytes b(plane.size() + 1);
  b[0] = selector;
  std::copy(plane.begin(), plane.end(), b.begin() + 1);
  return b;
}

std::vector<Bytes> wPlaneSeeds() {
  std::vector<Bytes> out;
  // The lengths form a complete prefix code: 1/4 + 3/8 + 3/16 + 3/32 + 6/64 = 1. Changing one
  // length alone leaves gaps or overlaps.
  const Lengths16 lengths = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 6, 6, 6};
  for (int variant = 0; variant < 4; ++variant) {
    CurrentDescriptorFields d;
    d.lossless = variant == 0;
    d.selector = variant == 2 ? 1 : 0;
    // Variant 2 alone has selector 1 and so carries eight class trees; the others carry one.
    d.classTrees.assign(d.selector == 1 ? 8 : 1, lengths);
    d.modeTree = lengths;
    d.quantLevels = {0x12, 0x34, 0x56};
    // Mode flags are on in variants 1 and 3, class flags in 2 and 3, so the four variants cover
    // each on/off pairing.
    d.flags.mode = variant & 1;
    d.flags.modeFlags = {0xA5, 0x5A};
    d.flags.classes = variant >= 2;
    d.flags.classFlags = {0x0F, 0xF0};
    SideBlockFields side;
    side.table = writeLocalTable({1, 2, 3, 4, 5, 6, 7, 8}, TableEntry::kU32LE);
    side.escapes = {9, 9, 9, 9};
    side.descriptor = writeCurrentDescriptor(d);
    WPlaneFields p;
    p.classParam = 0x21;
    // Must match the side block: eight table entries here, and four escape bytes below.
    p.tableCount = 8;
    p.escapeBytes = 4;
    p.indexStream = {0x5A, 0xC3, 0x0F};
    p.classStream = {0x12, 0x34, 0x56, 0x78, 0x9A};
    p.modeStream = {0xFE, 0xDC, 0xBA};
    p.side = writeSideBlock(side);
    const uint8_t quality = variant == 0 ? 0x40 : 0x00;
    const Bytes seed = withSelector(static_cast<uint8_t>(quality | (1 << 2)), writeWPlane(p));
    out.push_back(seed);
    // The section table behind the zlib data.
    if (variant == 0) out.push_back(withSectionTableBehind(seed, 1, false));
  }
  for (bool inter : {false, true}) {
    OlderDescriptorFields d;
    d.interFrame = inter;
    // Read with the lengths, classes 0, 1, 2 and 8 get the codes 0, 10, 110 and 111; length 0
    // leaves a class without a code.
    d.classCodes = {0, 2, 6, 0, 0, 0, 0, 0, 7};
    d.classLengths = {1, 2, 3, 0, 0, 0, 0, 0, 3};
    // Modes 0, 5 and 7 get the codes 1, 00 and 01, which again fill the code space.
    d.modeCodes[0] = 1, d.modeLengths[0] = 1;
    d.modeCodes[5] = 0, d.modeLengths[5] = 2;
    d.modeCodes[7] = 1, d.modeLengths[7] = 2;
    d.flags.mode = true;
    d.flags.modeFlags = {0x33};
    d.flags.classes = true;
    SideBlockFields side;
    side.table = writeLocalTable({0x010203, 0x040506}, TableEntry::kRGB);
    side.escapes = {1, 2, 3};
    if (inter) side.motion = Bytes(12, 0);
    side.descriptor = writeOlderDescriptor(d);
    WPlaneFields p;
    p.older = true;
    p.classParam = 1;
    p.tableCount = 2;
    p.escapeBytes = 3;
    p.quantStream = {0x11, 0x22};
    p.classStream = {0x6C, 0x00};
    p.modeStream = {0x2A};
    p.side = writeSideBlock(side);
    // Gives 0xB1 for the still plane and 0xF1 for the inter one, whose side block also holds
    // motion bytes.
    const Bytes seed = withSelector(
        static_cast<uint8_t>(0x80 | 0x20 | (inter ? 0x40 : 0) | (4 << 2) | 1), writeWPlane(p));
    out.push_back(seed);
    if (!inter) out.push_back(withSectionTableBehind(seed, 1, true));
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("w_plane_fuzzer", wPlaneSeeds);
}  // namespace kelvo::test
