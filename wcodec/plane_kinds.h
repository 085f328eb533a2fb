// What each current-generation plane decoder fixes about its planes, as a
// description that the one reconstruction core (plane_reconstruct.h) reads:
// sample width and channels, residual unit, entry and literal forms,
// visiting order, edge and first-literal rules, and the quantiser.
#ifndef KELVO_WCODEC_PLANE_KINDS_H
#define KELVO_WCODEC_PLANE_KINDS_H

#include <cstdint>

#include "wcodec/inflate_retry.h"
#include "wcodec/side_block.h"

namespace kelvo {

// How an escape literal is stored.
enum class LiteralForm : uint8_t {
  kLE,   // little-endian, as wide as the residual unit
  kRGB,  // 3 bytes R, G, B: 0xRRGGBB
};

// Mode 4 (NE) at the end of a group or tail.
enum class Mode4Rule : uint8_t {
  // N on the fourth pixel of a full group and on the tail's last pixel,
  // below row 0.
  kStandard,
  // As kStandard in full groups; the tail's last pixel takes the pixel one
  // place left of the neighbour the other rules choose.
  kShiftTailLast,
  // NE also on the fourth pixel of a full group; N on the tail's last pixel,
  // on row 0 too.
  kGray,
};

// Which escape literal is the pixel itself rather than a residual.
enum class FirstLiteral : uint8_t {
  kNone,
  kFirstGroupRow0,     // the first of the first group of row 0
  kFirstBlockOfBand0,  // the first of the 4x4 block at (0, 0), in block order
};

// The fields are the description; every kind below fills all of them.
//   Sample        type of one output sample
//   kBytes        channel bytes predicted per sample
//   kUnit         samples per residual unit in a full group (the tail's
//                 units are as wide, the last one shorter)
//   kEntry        local-table entry form
//   kLiteral, kLiteralBytes   escape literal form and width
//   kBlockOrder   false: rows top to bottom; true: per band, column block by
//                 column block, each block's rows top to bottom
//   kMode4, kFirst, kForcedEscape (pixel (0, 0) in modes 0, 1, 2, 4 is an
//                 escape without a class symbol)
//   kFactor, kDivisor   threshold = factor x level; step divisor
//   kActivityMask one bit per byte counted in the activity
//   kQuantMask    0xFF per byte that the step scales
//   kWholeAdd     lossless residuals add as one integer (carry between bytes)
//   kTailColumn0Step   false: the column-0 step rule holds in full groups only
//   kSetBits      ORed into every stored sample (the opaque alpha)
//   kNarrowRow0   the escape rules of one-channel planes narrower than 4 on row 0

struct Colour32Kind {
  using Sample = uint32_t;
  static constexpr int kBytes = 4;
  static constexpr uint32_t kUnit = 1;
  static constexpr EntryForm kEntry = EntryForm::kU32LE;
  static constexpr LiteralForm kLiteral = LiteralForm::kLE;
  static constexpr uint32_t kLiteralBytes = 4;
  static constexpr bool kBlockOrder = false;
  static constexpr Mode4Rule kMode4 = Mode4Rule::kShiftTailLast;
  static constexpr FirstLiteral kFirst = FirstLiteral::kFirstGroupRow0;
  static constexpr bool kForcedEscape = true;
  static constexpr int32_t kFactor = 3, kDivisor = 3;
  static constexpr uint32_t kActivityMask = 0x7, kQuantMask = 0x00FFFFFF;
  static constexpr bool kWholeAdd = false;
  static constexpr bool kTailColumn0Step = true;
  static constexpr uint32_t kSetBits = 0;
  static constexpr bool kNarrowRow0 = false;
};

struct Colour24Kind {
  using Sample = uint32_t;
  static constexpr int kBytes = 3;
  static constexpr uint32_t kUnit = 1;
  static constexpr EntryForm kEntry = EntryForm::kRGB;
  static constexpr LiteralForm kLiteral = LiteralForm::kRGB;
  static constexpr uint32_t kLiteralBytes = 3;
  static constexpr bool kBlockOrder = true;
  static constexpr Mode4Rule kMode4 = Mode4Rule::kStandard;
  static constexpr FirstLiteral kFirst = FirstLiteral::kFirstBlockOfBand0;
  static constexpr bool kForcedEscape = true;
  static constexpr int32_t kFactor = 3, kDivisor = 3;
  static constexpr uint32_t kActivityMask = 0x7, kQuantMask = 0x00FFFFFF;
  static constexpr bool kWholeAdd = false;
  static constexpr bool kTailColumn0Step = true;
  static constexpr uint32_t kSetBits = 0xFF000000u;
  static constexpr bool kNarrowRow0 = false;
};

struct Rgb16Kind {
  using Sample = uint16_t;
  static constexpr int kBytes = 2;
  static constexpr uint32_t kUnit = 1;
  static constexpr EntryForm kEntry = EntryForm::kU16BE;
  static constexpr LiteralForm kLiteral = LiteralForm::kLE;
  static constexpr uint32_t kLiteralBytes = 2;
  static constexpr bool kBlockOrder = false;
  static constexpr Mode4Rule kMode4 = Mode4Rule::kStandard;
  static constexpr FirstLiteral kFirst = FirstLiteral::kFirstGroupRow0;
  static constexpr bool kForcedEscape = true;
  static constexpr int32_t kFactor = 2, kDivisor = 2;
  static constexpr uint32_t kActivityMask = 0x1, kQuantMask = 0xFF;
  static constexpr bool kWholeAdd = true;
  static constexpr bool kTailColumn0Step = true;
  static constexpr uint32_t kSetBits = 0;
  static constexpr bool kNarrowRow0 = false;
};

// Gray with alpha: gray in the low byte, alpha in the high byte.
struct Gray16Kind : Rgb16Kind {
  static constexpr Mode4Rule kMode4 = Mode4Rule::kGray;
};

template <uint32_t Unit, EntryForm Entry>
struct OneChannelKind {
  using Sample = uint8_t;
  static constexpr int kBytes = 1;
  static constexpr uint32_t kUnit = Unit;
  static constexpr EntryForm kEntry = Entry;
  static constexpr LiteralForm kLiteral = LiteralForm::kLE;
  static constexpr uint32_t kLiteralBytes = Unit;
  static constexpr bool kBlockOrder = false;
  static constexpr Mode4Rule kMode4 = Mode4Rule::kStandard;
  static constexpr FirstLiteral kFirst = FirstLiteral::kNone;
  static constexpr bool kForcedEscape = false;
  static constexpr int32_t kFactor = 2, kDivisor = 2;
  static constexpr uint32_t kActivityMask = 0x1, kQuantMask = 0xFF;
  static constexpr bool kWholeAdd = false;
  static constexpr bool kTailColumn0Step = false;
  static constexpr uint32_t kSetBits = 0;
  static constexpr bool kNarrowRow0 = true;
};
using OneChannel16Kind = OneChannelKind<2, EntryForm::kU16LE>;
using OneChannel32Kind = OneChannelKind<4, EntryForm::kU32LE>;

}  // namespace kelvo

#endif  // KELVO_WCODEC_PLANE_KINDS_H
