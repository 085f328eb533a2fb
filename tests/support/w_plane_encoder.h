// Test-only encoder of current-generation W planes, written from the format
// text. Two layers:
//
// - PlaneEvents: the decisions of a plane in the order a decoder meets them
//   (block modes, residual classes, index bits, escape literals, quant
//   levels). assemblePlane() turns them into a plane stream: Huffman codes
//   from the symbol counts, flag sections, side block, container. Hand-made
//   vectors (quantised planes, odd cases) are written at this level.
// - encodeLosslessPlane(): a closed-loop lossless encoder. Source samples
//   in, plane out; the plane decodes to exactly the source. Per 4x4 block it
//   picks the mode with the smallest residuals (or a forced one), and keeps
//   the most frequent residuals in the local table, the rest as escapes.
//
// Decoder kinds and their samples (one uint32_t per pixel of the source):
//   kColour32       32-bit pixels, byte 3 alpha  (PVcodecDecoder_32bits_NEW)
//   kColour24       0xRRGGBB; decodes to 0xFFRRGGBB (PVcodecDecoder_24bits_NEW)
//   kRgb16          16-bit values                (PVcodecDecoder_RGB_16bits_NEW)
//   kOneChannel16   bytes, 2-pixel residual units (PVcodecDecoder_1channel_16bits_NEW)
//   kOneChannel32   bytes, 4-pixel residual units (PVcodecDecoder_1channel_32bits_NEW)
//   kGray16         gray | alpha << 8            (PVcodecDecoder_GrayScale_16bits_NEW)
//
// The plane dispatcher's wrappers (selector byte, the 4 skipped bytes of a
// quantised gray plane, zip sections) are in w_plane_sections.h.
#ifndef KELVO_TESTS_SUPPORT_W_PLANE_ENCODER_H
#define KELVO_TESTS_SUPPORT_W_PLANE_ENCODER_H

#include <cstdint>
#include <optional>
#include <vector>

#include "support/w_plane_writer.h"

namespace kelvo::test {

enum class WPlaneKind { kColour32, kColour24, kRgb16, kOneChannel16, kOneChannel32, kGray16 };

// The stored forms of a kind.
// One channel of a predicting block mode (3, 7 to 15) from its neighbours,
// written out plainly from the format's table; 0 for any other mode.
uint32_t channelPrediction(int mode, int w, int n, int nw, int ne);

TableEntry tableEntryOf(WPlaneKind kind);
uint32_t literalBytesOf(WPlaneKind kind);
uint32_t unitSamplesOf(WPlaneKind kind);

struct ModeDecision {
  uint8_t mode = 0;
  bool byFlag = false;  // taken from the mode-flag section's default
};

struct ClassDecision {
  uint8_t cls = 0;
  uint8_t context = 0;  // class tree: the quant level with eight trees, else 0
  bool byFlag = false;  // the class-flag bit is 1 (the section's default)
  bool forced = false;  // forced escape: no class symbol (a flag bit is still read)
};

struct IndexField {
  uint32_t value = 0;
  uint32_t bits = 0;
};

struct PlaneEvents {
  std::vector<ModeDecision> modes;
  std::vector<ClassDecision> classes;
  std::vector<IndexField> index;
  Bytes escapes;
  std::vector<uint8_t> quantLevels;  // quantised planes: every level read, in order
  std::vector<uint32_t> table;       // local-table values
};

struct AssembleOptions {
  bool lossless = true;  // false: selector, quant-level nibbles
  uint8_t selector = 0;  // 1: eight context class trees
  uint8_t classParam = 0x22;
  // Flag sections: present, and their default bytes.
  bool modeFlags = false;
  uint8_t defaultMode = 0;
  bool classFlags = false;
  uint8_t defaultClass = 0;
};

Bytes assemblePlane(WPlaneKind kind, const PlaneEvents& events, const AssembleOptions& options,
                    WPlaneLayout* layout = nullptr);

// The index-class table of a plane, computed from the format's rule.
struct IndexClasses {
  uint32_t bits[16] = {};
  uint32_t base[16] = {};
  uint32_t lastClass = 0, lastBits = 0, lastCount = 0;
  // The class and index field of local-table entry i.
  void classOf(uint32_t i, uint8_t* cls, IndexField* field) const;
};
IndexClasses indexClasses(uint8_t classParam, uint32_t tableCount);

struct EncodeOptions {
  std::optional<uint8_t> forcedMode;  // every block in this mode (where it fits the format)
  bool modeFlags = false;             // mode-flag section, default the most frequent mode
  bool classFlags = false;            // class-flag section, default class 0
  uint8_t classParam = 0x22;
  uint32_t maxTable = 65535;  // 0: every residual an escape
};

// The option sets round-trip tests run over: plain, with both flag
// sections, without index bits (fourteen one-entry classes), escapes only.
struct EncodeVariant {
  const char* name;
  EncodeOptions options;
};
std::vector<EncodeVariant> encodeVariants();

struct EncodedPlane {
  Bytes plane;
  WPlaneLayout layout;
  PlaneEvents events;
  std::vector<uint32_t> decoded;  // what a decoder must produce (24-bit: alpha 0xFF)
};

EncodedPlane encodeLosslessPlane(WPlaneKind kind, const std::vector<uint32_t>& source, int w,
                                 int h, const EncodeOptions& options = EncodeOptions());

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_W_PLANE_ENCODER_H
