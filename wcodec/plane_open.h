// Opening a W plane for decoding, for both generations: the container is
// located and checked, the side block inflated and laid out, the Huffman
// tables built from the descriptor block and the readers started. What is
// left to a decoder is its own reconstruction loop.
//
// Every buffer of an opened plane is owned by it and released with it, so a
// decoder that returns on any path releases everything.
#ifndef KELVO_WCODEC_PLANE_OPEN_H
#define KELVO_WCODEC_PLANE_OPEN_H

#include <cstddef>
#include <cstdint>

#include "core/bit_reader.h"
#include "core/byte_cursor.h"
#include "wcodec/huffman/huffman_tree.h"
#include "wcodec/index_class.h"
#include "wcodec/inflate_retry.h"
#include "wcodec/plane_header.h"
#include "wcodec/plane_readers.h"
#include "wcodec/side_block.h"

namespace kelvo {

// The fixed local table of some older decoders holds this many entries; a
// larger tableCount is refused.
constexpr uint32_t kFixedTableEntries = 4066;

// What a current-generation plane of a given geometry can address in its
// side block beyond the local table: at most `escapeBytes` of its escape
// area and `descriptorBytes` from the start of its descriptor block. Only
// those bytes are kept when the side block is inflated (the rest is
// inflated and dropped, to apply the inflate rule to the whole stream).
struct SideBudget {
  uint64_t escapeBytes = 0;
  uint64_t descriptorBytes = 0;
};

// The budget of a w x h plane whose class decisions cover `unitSamples`
// samples and whose escape literals are `literalBytes` wide. It allows one
// literal per sample and per unit, the largest descriptor block, quant
// levels and flag sections the geometry needs, and 64 KiB of slack for
// writers that pad their sections.
SideBudget currentSideBudget(int w, int h, uint32_t unitSamples, uint32_t literalBytes);

// What a decoder fixes about its planes.
struct PlaneFormat {
  SectionForm sections = SectionForm::kCurrent;
  EntryForm entries = EntryForm::kU32LE;
  const InflateRule* inflate = nullptr;
  uint32_t maxTableCount = 0;  // 0: no bound; kFixedTableEntries for fixed-table decoders
  const SideBudget* budget = nullptr;  // null: the whole side block is kept
};

// Bytes of the motion table of an inter-frame plane: one pair per 8x8 block.
uint64_t motionTableBytes(int width, int height);

// The container with its inflated side block.
struct OpenedPlane {
  PlaneContainer container;
  InflatedBlock side;
  SideBlockLayout layout;

  const uint8_t* sideData() const { return side.data.get(); }
  uint32_t sideSize() const { return side.size; }
  // The stored local table (tableCount entries of the decoder's form).
  const uint8_t* localTable() const { return side.data.get(); }
  const uint8_t* motionTable() const { return side.data.get() + layout.motionOffset; }
};

// Steps shared by both generations: the container, the inflate under the
// decoder's rule, the table bound, the side-block layout up to the
// descriptor block. False on any failure (the inflate logs its own).
bool openPlane(const uint8_t* plane, size_t size, const PlaneFormat& format, uint64_t motionBytes,
               OpenedPlane* out);

// The Huffman tables of a plane: the mode tree and one or eight class trees
// (current generation) or one class tree (older generation).
struct PlaneTrees {
  HuffmanTreePtr mode;
  HuffmanTreePtr classes[8];
  uint32_t classCount = 0;
  // The class tree of a context (the quant level with eight trees, else 0);
  // null for a context that has no tree, which fails the plane.
  const HuffmanTree* classTree(uint32_t context) const {
    if (classCount == 1) return classes[0].get();
    return context < classCount ? classes[context].get() : nullptr;
  }
};

// The readers of one plane. The stream readers run to the end of the plane,
// the flag and nibble readers to the end of the side block; the escape
// cursor covers the escape area alone.
struct PlaneReaders {
  IndexBitReader index;
  SymbolReader classes;
  SymbolReader modes;
  FlagReader modeFlags;
  FlagReader classFlags;
  NibbleReader quant;
  ByteCursor escapes;
  // False once any reader has consumed beyond its end or an escape literal
  // was taken beyond the escape area.
  bool ok() const {
    return index.ok() && classes.ok() && modes.ok() && modeFlags.ok() && classFlags.ok() &&
           quant.ok() && escapes.ok();
  }
};

// A current-generation plane, ready to decode.
struct CurrentPlane {
  OpenedPlane opened;
  IndexClassTable indexClasses;
  CurrentDescriptor descriptor;
  PlaneTrees trees;
  PlaneReaders readers;
};

// Opens a current-generation plane of the given quality (11 = lossless).
// Refuses, beyond openPlane, a tableCount of 0 or an nOne above 14, and a
// descriptor block that does not fit the side block.
bool openCurrentPlane(const uint8_t* plane, size_t size, const PlaneFormat& format, int quality,
                      CurrentPlane* out);

// An older-generation plane, ready to decode.
struct OlderPlane {
  OpenedPlane opened;
  OlderDescriptor descriptor;
  PlaneTrees trees;
  PlaneReaders readers;  // quant unused: see openQuantStream
};

bool openOlderPlane(const uint8_t* plane, size_t size, const PlaneFormat& format,
                    OlderDescriptorForm form, uint64_t motionBytes, OlderPlane* out);

// The older quant-level stream at quantOffset, read to the end of the plane.
// False when quantOffset lies beyond it.
bool openQuantStream(const PlaneContainer& container, BitReader* out);

}  // namespace kelvo

#endif  // KELVO_WCODEC_PLANE_OPEN_H
