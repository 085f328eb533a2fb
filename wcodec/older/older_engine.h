// The older-generation plane engine: one decode loop for every older plane
// decoder, driven by a description of the member (its plane format, residual
// alphabet, pixel arithmetic, quantiser and edge-rule quirks).
//
// A plane is opened with the shared W spine (container, inflate, side block,
// explicit-code trees, readers), then decoded row by row: block modes once
// per 4x4 block, quant levels once per 16-row band, and for every group of
// four columns (the tail group last) a copy mode or a prediction per pixel
// plus a residual from the local table or the escape area. Neighbours
// outside the plane read as 0. Every value the stream gives is checked: a
// mode outside 0-7, a form-B class 0, an index wider than 16 bits or past
// the table, an escape past the escape area, or a reader that ran past its
// end fails the plane.
#ifndef KELVO_WCODEC_OLDER_OLDER_ENGINE_H
#define KELVO_WCODEC_OLDER_OLDER_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "wcodec/plane_open.h"

namespace kelvo::older {

// The two older residual-class alphabets (classes of 8 and more take no
// residual in both).
enum class ResidualForm : uint8_t {
  kA,  // 0-6 table classes, 7 escape
  kB,  // 0 invalid, 1 escape, 2-7 table classes 0-5
};

// How a residual value is added to a prediction.
enum class Addition : uint8_t {
  kBytes,  // byte by byte mod 256, the bytes of quantMask scaled by the step
  kWord,   // one 32-bit addition, carries from byte to byte
  kRGB,    // the low 24 bits with carries, then alpha 0xFF
};

struct OlderMember {
  PlaneFormat format;
  EntryForm literals = EntryForm::kU32LE;  // form of the escape literals
  bool byteLiterals = false;               // one-byte escape literals instead
  uint32_t sampleBytes = 4;                // 1, 2 or 4 bytes per pixel
  ResidualForm form = ResidualForm::kA;
  Addition addition = Addition::kBytes;
  bool opaque = false;  // every pixel that takes a residual gets alpha 0xFF
  // One class and one residual word per unit of unitSamples one-byte pixels
  // of a group (the last unit of a tail may be shorter), byte j for the
  // unit's pixel j; otherwise one class per pixel.
  bool classPerGroup = false;
  uint32_t unitSamples = 4;
  // In a tail group, mode 5 copies each pixel's left neighbour (N for one in
  // column 0) and mode 6 the pixel above (the left one in row 0).
  bool tailCopiesPerPixel = false;
  // Quantised reconstruction: levels of levelBits from the quant stream,
  // threshold level x divisor, activity over the bytes of activityMask.
  bool quantised = false;
  uint32_t levelBits = 4;
  int32_t divisor = 3;
  uint32_t quantMask = 0xFFu;
  uint32_t activityMask = 0x1u;
  // Mode 4: the fourth pixel of every full group below row 0 takes N; the
  // last pixel of a tail group in row 0 takes the pixel two to the left.
  bool mode4FourthTakesN = false;
  bool tailRow0TakesWW = false;
  // Mode 4 in the last column takes N only in a tail group; in a full group
  // it keeps NE (the first pixel of the same row).
  bool mode4LastColumnInTailOnly = false;
  // Modes 12 (green first, then red and blue from the nearest neighbour)
  // and 20 (2W - WW per byte) besides 0-7.
  bool greenAndGradientModes = false;
  // Pixel (0, 0) in modes 0, 1, 2 and 4 reads no class symbol: class 7
  // unless a class-flag bit of 1 gives it the default.
  bool originForcedClass = false;
  // The first escape literal of row 0's first group is the pixel itself.
  bool firstEscapeIsPixel = false;
  // Inter-frame planes: the short descriptor block (8-symbol mode tree);
  // block mode 7 copies from the previous frame displaced by the motion
  // vector of the pixel's 8x8 block (from the motion table in the side
  // block, when the plane has one).
  bool interFrame = false;
  bool motionTable = false;
  // Mode 3 takes the pixel two to the left under the single-neighbour edge
  // rules, and pixel (0, 0) in it takes the forced class too.
  bool mode3TakesWW = false;
  // In a plane of 4 rows or more, its last h mod 4 rows apply no column-0
  // rule in modes 0 to 4.
  bool lastRowsNoColumnRule = false;
  // Sixteen class contexts, each with its own tree and class-flag section,
  // chosen by the activity over the bytes of contextMask.
  bool sixteenContexts = false;
  uint32_t contextMask = 0xFu;
  // After the last pixel, colour bytes above alpha are lowered to it.
  bool alphaClamp = false;
};

// The near-lossless colour coding of the 32-bit and 24-bit members: form
// B, each colour byte by itself scaled by the step (alpha never), 4-bit
// levels, threshold and divisor 3, activity over the colour bytes.
inline void useColourQuantiser(OlderMember* m) {
  m->form = ResidualForm::kB;
  m->addition = Addition::kBytes;
  m->quantised = true;
  m->levelBits = 4;
  m->divisor = 3;
  m->quantMask = 0x00FFFFFFu;
  m->activityMask = 0x7u;
}

// Where a plane decodes to.
struct OlderTarget {
  void* out = nullptr;
  size_t outBytes = 0;  // room at out
  int width = 0;
  int height = 0;
  int64_t limit = 0;  // quantised members: the step limit
  // Inter-frame members: the previous frame, w x h pixels of the output's
  // form in `previousBytes`; it may be the output buffer itself.
  const void* previous = nullptr;
  size_t previousBytes = 0;
};

// The local table: in place in the side block, or copied into the fixed
// array of kFixedTableEntries values (entries past tableCount read 0).
class LocalTable {
 public:
  // `count` entries of `form` at `stored`, which the caller has checked.
  bool init(const uint8_t* stored, uint32_t count, EntryForm form, bool fixed);
  // False for an index at or past the table's bound.
  bool at(uint32_t index, uint32_t* value) const {
    if (index >= count_) return false;
    *value = fixed_ ? fixed_.get()[index]
                    : loadEntry(form_, stored_ + static_cast<size_t>(index) * entrySize(form_));
    return true;
  }

 private:
  struct Free {
    void operator()(uint32_t* p) const;
  };
  std::unique_ptr<uint32_t, Free> fixed_;
  const uint8_t* stored_ = nullptr;
  uint32_t count_ = 0;
  EntryForm form_ = EntryForm::kU32LE;
};

struct ContextClasses;

// What a decode reads, once a plane (or a pre-parsed context) is open.
struct OlderStreams {
  PlaneReaders* readers = nullptr;  // quant unused
  const PlaneTrees* trees = nullptr;
  uint32_t base = 0;  // the class base BASE
  const LocalTable* table = nullptr;
  ContextClasses* contexts = nullptr;  // sixteen-context members
  const uint8_t* motion = nullptr;     // inter-frame members with a motion table
  BitReader* quant = nullptr;          // quantised members: the level stream
};

// Decodes from open streams into the target. False on any failure.
bool decodeOlderStreams(const OlderMember& member, const OlderStreams& streams,
                        const OlderTarget& target);

// Decodes the plane of `size` bytes. False on any failure: a negative size,
// an output too small for width x height samples, a plane that does not
// open, a value outside the format. Nothing is written past the output.
bool decodeOlderPlane(const OlderMember& member, const uint8_t* plane, size_t size,
                      const OlderTarget& target);

// The same, with the result of the members that report their output size:
// w x h x sampleBytes on success, 0 on failure.
uint32_t decodeOlderOutput(const OlderMember& member, const uint8_t* plane, size_t size,
                           const OlderTarget& target);

// The same, with the result of the members that report the plane's length:
// E + 12 + L1 + L2 + Z on success, 0 on failure.
uint32_t decodeOlderToLength(const OlderMember& member, const uint8_t* plane, size_t size,
                             const OlderTarget& target);

}  // namespace kelvo::older

#endif  // KELVO_WCODEC_OLDER_OLDER_ENGINE_H
