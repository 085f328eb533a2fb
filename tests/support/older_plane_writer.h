// Test-only writer of older-generation W planes, written from the format.
//
// Two levels:
// - OlderPlaneParts: the pieces of one plane as a test puts them together by
//   hand (explicit class and mode codes, the symbols of each stream, index
//   bits, escape literals, local table, flag sections, quant-level stream),
//   turned into plane bytes by olderPlaneFields + writeWPlane.
// - encodeOlderPlane: an encoder for a source image. It follows the older
//   block modes and their edge rules, picks a residual class per group or per
//   pixel, fills the local table and the escape area and, for quantised
//   members, reconstructs as a decoder must, so the image it reports is the
//   one a decoder has to produce.
#ifndef KELVO_TESTS_SUPPORT_OLDER_PLANE_WRITER_H
#define KELVO_TESTS_SUPPORT_OLDER_PLANE_WRITER_H

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "support/msb_bit_writer.h"
#include "support/w_plane_writer.h"

namespace kelvo::test {

// An explicit prefix code: a code value and a length per symbol (length 0:
// the symbol has no code).
struct ExplicitCode {
  std::vector<uint32_t> codes;
  std::vector<int> lengths;
  void put(MsbBitWriter& w, int symbol) const;  // throws for a symbol without code
};
// Canonical codes for the given lengths.
ExplicitCode explicitCode(const std::vector<int>& lengths);

// The 14-byte class-tree description of a 9-symbol code (codes of at most 8
// bits; longer codes keep their low 8 bits, as the format stores them).
Bytes writeOlderClassTree(const ExplicitCode& classes);

// One context's class-flag section of the sixteen-context form.
struct ContextFlags {
  bool present = false;
  uint8_t defaultClass = 0;
  Bytes flagBytes;
};

// The pieces of one older plane.
struct OlderPlaneParts {
  uint8_t base = 0;  // classParam
  TableEntry entryForm = TableEntry::kU32LE;
  std::vector<uint32_t> table;
  Bytes escapes;
  Bytes motion;
  ExplicitCode classCode;   // 9 symbols
  ExplicitCode modeCode;    // 16 symbols (8 in the inter-frame form)
  bool interFrame = false;  // the short descriptor block with the 8-symbol mode tree
  FlagFields flags;
  // Sixteen-context form: one class code and one class-flag section per
  // context (used when contextCodes is not empty).
  std::vector<ExplicitCode> contextCodes;
  std::vector<ContextFlags> contextFlags;
  MsbBitWriter classBits, modeBits, indexBits;
  Bytes quantStream;
};

// The descriptor block of the parts: the standard form, or the
// sixteen-context form when the parts carry context codes.
Bytes writeOlderDescriptorOf(const OlderPlaneParts& parts);
// Plane fields ready for writeWPlane (a test may still change them).
WPlaneFields olderPlaneFields(const OlderPlaneParts& parts);
Bytes writeOlderPlane(const OlderPlaneParts& parts, WPlaneLayout* layout = nullptr);

// What the encoder models.
enum class OlderPixel {
  kByte,    // one byte per pixel, one class and one 32-bit residual word per group
  kWord,    // 32-bit pixels, 32-bit addition with carries (form A) or byte-wise (form B)
  kRGB,     // 0xFFRRGGBB pixels, 3-byte entries, 24-bit addition with carries
            // (form A) or channel by channel (form B)
  kGray16,  // 16-bit values, 16-bit big-endian entries, 16-bit little-endian
            // escapes, one 16-bit addition
};

struct OlderEncoding {
  OlderPixel pixel = OlderPixel::kByte;
  bool formB = false;                      // classes 1 escape, 2-7 table classes 0-5
  bool mode4FourthTakesN = false;          // near-lossless members
  bool tailRow0TakesWW = false;            // mode 4, last tail pixel of row 0
  bool mode4LastColumnInTailOnly = false;  // a full group keeps NE in the last column
  int contextBytes = 4;                    // bytes of the sixteen-context activity
  // Inter-frame planes: mode 7 copies from `previous` displaced by the
  // (dx, dy) of each 8x8 block (one pair per block in row order; no motion
  // table when empty).
  bool interFrame = false;
  std::vector<uint32_t> previous;
  std::vector<std::pair<uint8_t, uint8_t>> motion;
  bool mode3TakesWW = false;          // mode 3 is the pixel two to the left
  bool lastRowsNoColumnRule = false;  // the last h mod 4 rows of a plane of 4 or more
  bool byteEscapes = false;           // one-byte escape literals
  // One-byte pixels: the pixels of one class decision (4, or 2 with 16-bit
  // residual words and escape literals).
  int unitSamples = 4;
  // Tail groups of modes 5 and 6 copy pixel by pixel: the left neighbour
  // (N in column 0), the pixel above (the left one in row 0).
  bool tailCopiesPerPixel = false;
  // 24-bit quantised planes: modes 12 (green first, red and blue from the
  // neighbour of nearest green) and 20 (2W - WW per byte; only as the default
  // mode byte, which the mode tree cannot code).
  bool greenAndGradientModes = false;
  // A local table to start from (planes that share one).
  std::vector<uint32_t> presetTable;
  bool sixteenContexts = false;  // per-pixel class contexts (32-bit lossless)
  bool alphaClamp = false;       // the decoded colour bytes are lowered to alpha at the end
  // Quantised reconstruction.
  bool quantised = false;
  int levelBits = 4;
  int divisor = 3;
  int32_t limit = 0;
  std::function<uint8_t(int bx16, int by16)> level = [](int, int) { return 0; };
  // The block mode asked for each 4x4 block; where the format forbids it
  // (a neighbour outside the plane) the encoder uses mode 0.
  std::function<uint8_t(int bx, int by)> mode = [](int, int) { return 0; };
  uint8_t base = 0;
  size_t tableLimit = 4066;  // entries the encoder may put into the table
  bool modeFlags = false;
  uint8_t defaultMode = 0;
  bool classFlags = false;
  uint8_t defaultClass = 8;
  std::vector<int> classLengths = {3, 3, 3, 3, 3, 3, 3, 4, 4};
  std::vector<int> modeLengths = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 6, 6, 6};
};

struct OlderImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // the low byte only for OlderPixel::kByte
};

struct EncodedOlderPlane {
  Bytes plane;
  OlderPlaneParts parts;
  std::vector<uint32_t> decoded;  // what a decoder must produce
  int escapes = 0;                // escape literals used
  int tableResiduals = 0;         // residuals taken from the table
};

EncodedOlderPlane encodeOlderPlane(const OlderImage& image, const OlderEncoding& enc);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_OLDER_PLANE_WRITER_H
