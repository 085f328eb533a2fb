// The older-plane decode loop.
#include "wcodec/older/older_engine.h"

#include <algorithm>
#include <memory>

#include "core/byte_cursor.h"
#include "core/shim_buffer.h"
#include "kelvo_shims.h"
#include "wcodec/block_grid.h"
#include "wcodec/older/context_classes.h"
#include "wcodec/predictors.h"

namespace kelvo::older {
namespace {

constexpr uint32_t kLastMode = 7;
constexpr uint32_t kMotionMode = 7;  // in inter-frame planes
constexpr uint32_t kGreenMode = 12;
constexpr uint32_t kGradientMode = 20;
constexpr uint32_t kNoResidual = 8;     // classes from 8 up take no residual
constexpr uint32_t kOriginClass = 7;    // the forced class of pixel (0, 0)
constexpr uint32_t kMaxIndexBits = 16;  // no local table needs a wider index

}  // namespace

bool LocalTable::init(const uint8_t* stored, uint32_t count, EntryForm form, bool fixed) {
  count_ = count;
  form_ = form;
  stored_ = stored;
  fixed_.reset();
  if (!fixed) return true;
  fixed_.reset(static_cast<uint32_t*>(DravoKelvo_Calloc(kFixedTableEntries, sizeof(uint32_t))));
  if (!fixed_) return false;
  convertLocalTable(stored_, count_, form, fixed_.get());
  count_ = kFixedTableEntries;
  return true;
}

void LocalTable::Free::operator()(uint32_t* p) const { DravoKelvo_Free(p); }

namespace {

template <class Sample>
class Decoder {
 public:
  Decoder(const OlderMember& m, const OlderTarget& t, const OlderStreams& s)
      : m_(m),
        out_(static_cast<Sample*>(t.out)),
        w_(static_cast<uint32_t>(t.width)),
        h_(static_cast<uint32_t>(t.height)),
        limit_(t.limit),
        r_(*s.readers),
        trees_(*s.trees),
        contexts_(s.contexts),
        table_(*s.table),
        base_(s.base),
        previous_(static_cast<const Sample*>(t.previous)),
        motion_(s.motion),
        literalBytes_(m.byteLiterals ? 1 : entrySize(m.literals)),
        literalForm_(m.literals) {}

  bool run(BitReader* quant);

 private:
  uint32_t at(int64_t i) const { return i >= 0 ? static_cast<uint32_t>(out_[i]) : 0u; }

  int64_t singleNeighbour(uint32_t mode, uint32_t x, uint32_t y, uint32_t x0, uint32_t width,
                          bool tail) const;
  uint32_t predict(uint32_t mode, uint32_t x, uint32_t y, int64_t i, uint32_t x0, uint32_t width,
                   bool tail) const;
  uint32_t classAt(uint32_t x, uint32_t y, int64_t i);
  uint32_t originClass();
  bool residual(uint32_t cls, ResidualForm form, bool firstGroup, uint32_t* value,
                bool* literalPixel);
  uint32_t stepAt(uint32_t x, uint32_t y, int64_t i) const;
  uint32_t add(uint32_t p, uint32_t v, uint32_t step) const;
  bool group(uint32_t mode, uint32_t x0, uint32_t width, bool tail, uint32_t y);
  bool greenPixel(uint32_t x, uint32_t y, int64_t i);
  bool motionSource(uint32_t x0, uint32_t width, uint32_t y, int64_t* source) const;
  bool readersOk() const { return r_.ok() && (!contexts_ || contexts_->ok()); }

  const OlderMember& m_;
  Sample* out_;
  const uint32_t w_, h_;
  const int64_t limit_;
  PlaneReaders& r_;
  const PlaneTrees& trees_;
  ContextClasses* contexts_;
  const LocalTable& table_;
  const uint32_t base_;
  const Sample* previous_;
  const uint8_t* motion_;
  uint32_t noColumnRuleFrom_ = UINT32_MAX;  // first row without the column-0 rule
  const uint32_t literalBytes_;
  const EntryForm literalForm_;
  ShimBuffer levels_;
  bool firstEscapePending_ = true;
};

// The flat offset of the one neighbour that modes 0, 1, 2 and 4 predict
// from, by the edge rules: row 0 takes W (or, for mode 4 at the end of a
// tail group in some members, the pixel two to the left); column 0 takes N;
// mode 4 in the last column moves one pixel left of its NE, and in the
// near-lossless members the fourth pixel of a full group takes N.
template <class Sample>
int64_t Decoder<Sample>::singleNeighbour(uint32_t mode, uint32_t x, uint32_t y, uint32_t x0,
                                         uint32_t width, bool tail) const {
  const int64_t w = w_;
  if (y == 0) return (mode == 4 && tail && x == x0 + width - 1 && m_.tailRow0TakesWW) ? -2 : -1;
  int64_t off;
  if (x == 0 && y < noColumnRuleFrom_)
    off = -w;
  else
    off = mode == 0 ? -1 : mode == 1 ? -w : mode == 2 ? -w - 1 : mode == 3 ? -2 : 1 - w;
  if (mode == 4) {
    if (x == w_ - 1 && (tail || !m_.mode4LastColumnInTailOnly))
      off -= 1;
    else if (m_.mode4FourthTakesN && !tail && x == x0 + 3)
      off = -w;
  }
  return off;
}

template <class Sample>
uint32_t Decoder<Sample>::predict(uint32_t mode, uint32_t x, uint32_t y, int64_t i, uint32_t x0,
                                  uint32_t width, bool tail) const {
  const int64_t w = w_;
  if (mode == 3 && !m_.mode3TakesWW)
    return wpredict::perByte<4>(at(i - 1), at(i - w), at(i - w - 1), wpredict::median);
  if (mode == 7) return wpredict::avg2(at(i - 1), at(i - w));
  if (mode == kGradientMode)
    return wpredict::perByte<4>(at(i - 1), at(i - 2), 0, [](uint32_t a, uint32_t b, uint32_t) {
      const int32_t v = 2 * static_cast<int32_t>(a) - static_cast<int32_t>(b);
      return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    });
  return at(i + singleNeighbour(mode, x, y, x0, width, tail));
}

template <class Sample>
uint32_t Decoder<Sample>::classAt(uint32_t x, uint32_t y, int64_t i) {
  if (!contexts_) return decide(r_.classFlags, r_.classes, *trees_.classes[0]);
  uint32_t k = kClassContexts - 1;
  if (x != 0 && y != 0) k = classContext(at(i - 1), at(i - w_), at(i - w_ - 1), m_.contextMask);
  FlagReader& flags = contexts_->flags[k];
  if (flags.takesDefault()) return flags.defaultValue();
  return contexts_->decode(k);
}

template <class Sample>
uint32_t Decoder<Sample>::originClass() {
  FlagReader& flags = contexts_ ? contexts_->flags[kClassContexts - 1] : r_.classFlags;
  return flags.takesDefault() ? flags.defaultValue() : kOriginClass;
}

// The residual value of a class below 8: a table entry or an escape
// literal. *literalPixel is set when the literal is the pixel itself.
template <class Sample>
bool Decoder<Sample>::residual(uint32_t cls, ResidualForm form, bool firstGroup, uint32_t* value,
                               bool* literalPixel) {
  *literalPixel = false;
  uint32_t k;
  bool escape;
  if (form == ResidualForm::kA) {
    escape = cls == 7;
    k = cls;
  } else {
    if (cls == 0) return false;
    escape = cls == 1;
    k = cls - 2;
  }
  if (escape) {
    const uint8_t* p = r_.escapes.take(literalBytes_);
    if (!p) return false;
    *value = m_.byteLiterals ? p[0] : loadEntry(literalForm_, p);
    if (m_.firstEscapeIsPixel && firstGroup && firstEscapePending_) {
      firstEscapePending_ = false;
      *literalPixel = true;
    }
    return true;
  }
  const uint32_t bits = k + base_;
  uint32_t b;
  if (bits > kMaxIndexBits || !r_.index.field(bits, &b)) return false;
  return table_.at((((1u << k) - 1u) << base_) + b, value);
}

// The step of a quantised pixel, reduced mod 256 (only step + 1 mod 256
// reaches the pixel), so that no limit or quality can overflow it.
template <class Sample>
uint32_t Decoder<Sample>::stepAt(uint32_t x, uint32_t y, int64_t i) const {
  if (!m_.quantised || x == 0 || y == 0) return 0;
  const int32_t threshold = static_cast<int32_t>(levels_.get()[x / 16]) * m_.divisor;
  int64_t step;
  if (threshold >= limit_) {
    step = limit_ / m_.divisor;
  } else {
    const uint32_t w = at(i - 1), n = at(i - w_), nw = at(i - w_ - 1);
    const uint32_t act = m_.activityMask == 0x1u ? wpredict::activity<0x1u>(w, n, nw)
                                                 : wpredict::activity<0x7u>(w, n, nw);
    // Above the largest activity a limit clamps nothing, so any larger one
    // acts as INT32_MAX.
    const int32_t limit = static_cast<int32_t>(std::min<int64_t>(limit_, INT32_MAX));
    step = wpredict::quantStep(threshold, limit, act, m_.divisor);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(step) & 0xFFu);
}

template <class Sample>
uint32_t Decoder<Sample>::add(uint32_t p, uint32_t v, uint32_t step) const {
  const uint32_t alpha = m_.opaque ? 0xFF000000u : 0u;
  switch (m_.addition) {
    case Addition::kWord:
      return (p + v) | alpha;
    case Addition::kRGB:
      return ((p + v) & 0xFFFFFFu) | alpha;
    case Addition::kBytes:
      break;
  }
  return wpredict::reconstructBytes(p, v, static_cast<int32_t>(step), m_.quantMask) | alpha;
}

template <class Sample>
bool Decoder<Sample>::group(uint32_t mode, uint32_t x0, uint32_t width, bool tail, uint32_t y) {
  const bool extra = m_.greenAndGradientModes && (mode == kGreenMode || mode == kGradientMode);
  if (mode > kLastMode && !extra) return false;
  int64_t source = -1;  // mode 7 of an inter-frame plane: the first pixel's source
  if (m_.interFrame && mode == kMotionMode && !motionSource(x0, width, y, &source)) return false;
  const int64_t w = w_;
  const int64_t i0 = static_cast<int64_t>(y) * w + x0;
  if (tail && m_.tailCopiesPerPixel && wpredict::isCopyMode(mode)) {
    // Each pixel copies its left neighbour (mode 5; N for the first one in
    // column 0) or the pixel above it (mode 6; in row 0 the left one).
    for (uint32_t k = 0; k < width; ++k) {
      const int64_t i = i0 + k;
      const bool left = mode == wpredict::kCopyLeft ? !(x0 + k == 0) : y == 0;
      out_[i] = static_cast<Sample>(at(left ? i - 1 : i - w));
    }
    return true;
  }
  if (mode == wpredict::kCopyLeft) {
    const Sample v = static_cast<Sample>(at((!tail && x0 == 0) ? i0 - w : i0 - 1));
    for (uint32_t k = 0; k < width; ++k) out_[i0 + k] = v;
    return true;
  }
  if (mode == wpredict::kCopyUp) {
    for (uint32_t k = 0; k < width; ++k)
      out_[i0 + k] = static_cast<Sample>((y == 0 && !tail) ? at(i0 - 1) : at(i0 + k - w));
    return true;
  }
  if (m_.classPerGroup) {
    // One class and one residual word per unit of the group, byte j of
    // the word for the unit's pixel j.
    for (uint32_t u = 0; u < width; u += m_.unitSamples) {
      const uint32_t n = std::min(m_.unitSamples, width - u);
      const uint32_t cls = classAt(x0 + u, y, i0 + u);
      uint32_t word = 0;
      bool literalPixel;
      if (cls < kNoResidual && !residual(cls, m_.form, false, &word, &literalPixel)) return false;
      for (uint32_t j = 0; j < n; ++j) {
        const uint32_t x = x0 + u + j;
        const int64_t i = i0 + u + j;
        const uint32_t p = predict(mode, x, y, i, x0, width, tail);
        const uint32_t v = (word >> (8 * j)) & 0xFFu;
        out_[i] = static_cast<Sample>(cls < kNoResidual ? add(p, v, stepAt(x, y, i)) : p);
      }
    }
    return true;
  }
  if (mode == kGreenMode) {
    for (uint32_t k = 0; k < width; ++k)
      if (!greenPixel(x0 + k, y, i0 + k)) return false;
    return true;
  }
  const bool single = wpredict::isSingleNeighbour(mode) || (mode == 3 && m_.mode3TakesWW);
  const bool firstGroup = y == 0 && x0 == 0;
  for (uint32_t k = 0; k < width; ++k) {
    const uint32_t x = x0 + k;
    const int64_t i = i0 + k;
    // The source is read before the pixel is written: the output may be the
    // previous frame, and no source lies before the pixel it serves.
    const uint32_t p = source >= 0 ? static_cast<uint32_t>(previous_[source + k])
                                   : predict(mode, x, y, i, x0, width, tail);
    const uint32_t cls =
        (m_.originForcedClass && i == 0 && single) ? originClass() : classAt(x, y, i);
    if (cls >= kNoResidual) {
      out_[i] = static_cast<Sample>(p);
      continue;
    }
    uint32_t v;
    bool literalPixel;
    if (!residual(cls, m_.form, firstGroup, &v, &literalPixel)) return false;
    if (literalPixel)
      out_[i] = static_cast<Sample>(m_.opaque ? v | 0xFF000000u : v);
    else
      out_[i] = static_cast<Sample>(add(p, v, stepAt(x, y, i)));
  }
  return true;
}

// The previous-frame index of a mode-7 group's first pixel, displaced by
// its 8x8 block's motion vector. False without a motion table or when the
// group's last source lies beyond the previous frame.
template <class Sample>
bool Decoder<Sample>::motionSource(uint32_t x0, uint32_t width, uint32_t y, int64_t* source) const {
  if (!motion_ || !previous_) return false;
  const uint64_t bw = (static_cast<uint64_t>(w_) + 7) / 8;
  const uint64_t block = (y / 8) * bw + x0 / 8;
  const uint64_t dx = motion_[2 * block], dy = motion_[2 * block + 1];
  const uint64_t first = (y + dy) * w_ + x0 + dx;
  if (first + width > static_cast<uint64_t>(w_) * h_) return false;
  *source = static_cast<int64_t>(first);
  return true;
}

// Mode 12: the class first; green from NW's green plus its residual; then
// red and blue from whichever of NW, N and W has the green nearest the new
// one. Residuals are in form A and an escape is always a residual.
template <class Sample>
bool Decoder<Sample>::greenPixel(uint32_t x, uint32_t y, int64_t i) {
  const uint32_t cls = classAt(x, y, i);
  uint32_t r = 0, step = 0;
  bool literalPixel;
  if (cls < kNoResidual) {
    if (!residual(cls, ResidualForm::kA, false, &r, &literalPixel)) return false;
    step = stepAt(x, y, i);
  }
  const uint32_t nw = at(i - w_ - 1), n = at(i - w_), w = at(i - 1);
  auto green = [](uint32_t v) { return (v >> 8) & 0xFFu; };
  const uint32_t g =
      cls < kNoResidual ? (green(nw) + ((step + 1) & 0xFFu) * green(r)) & 0xFFu : green(nw);
  const uint32_t dNW = wpredict::absDiff(green(nw), g), dN = wpredict::absDiff(green(n), g),
                 dW = wpredict::absDiff(green(w), g);
  const uint32_t src = dNW < dW ? (dNW < dN ? nw : n) : (dN < dW ? n : w);
  uint32_t v;
  if (cls >= kNoResidual)
    v = (src & 0xFFFF00FFu) | (g << 8);
  else
    v = wpredict::reconstructBytes(src & 0x00FF00FFu, r & 0x00FF00FFu, static_cast<int32_t>(step),
                                   0x00FFFFFFu) |
        (g << 8) | 0xFF000000u;
  out_[i] = static_cast<Sample>(v);
  return true;
}

template <class Sample>
bool Decoder<Sample>::run(BitReader* quant) {
  BlockModeGrid grid;
  if (!grid.init(static_cast<int>(w_))) return false;
  if (m_.lastRowsNoColumnRule && h_ >= 4) noColumnRuleFrom_ = h_ - h_ % 4;
  const uint32_t levelCount = (w_ + 15) / 16;
  if (m_.quantised) {
    levels_.reset(static_cast<uint8_t*>(DravoKelvo_Malloc(16 + w_ / 16)));
    if (!levels_) return false;
  }
  const uint32_t full = grid.groups();
  for (uint32_t y = 0; y < h_; ++y) {
    if (y % 4 == 0) grid.readBand(r_.modeFlags, r_.modes, *trees_.mode);
    if (m_.quantised && y % 16 == 0)
      for (uint32_t b = 0; b < levelCount; ++b)
        levels_.get()[b] = static_cast<uint8_t>(quant->read(m_.levelBits));
    for (uint32_t g = 0; g < full; ++g)
      if (!group(grid.modes()[g], 4 * g, 4, false, y)) return false;
    if (grid.hasTail() && !group(grid.modes()[full], 4 * full, w_ % 4, true, y)) return false;
    if (!readersOk() || (quant && !quant->ok())) return false;
  }
  if constexpr (sizeof(Sample) == 4) {
    if (m_.alphaClamp) {
      const uint64_t n = static_cast<uint64_t>(w_) * h_;
      for (uint64_t i = 0; i < n; ++i) {
        const uint32_t v = out_[i];
        const uint32_t a = v >> 24;
        uint32_t c = v;
        for (int s = 0; s < 24; s += 8)
          if (((v >> s) & 0xFFu) > a) c = (c & ~(0xFFu << s)) | (a << s);
        out_[i] = c;
      }
    }
  }
  return true;
}

// The output (and previous frame) can take w x h samples.
bool targetFits(const OlderMember& m, const OlderTarget& t) {
  if (!t.out || t.width < 0 || t.height < 0) return false;
  const int64_t need = checkedProduct(t.width, t.height, m.sampleBytes);
  if (need < 0 || static_cast<uint64_t>(need) > t.outBytes) return false;
  return !m.interFrame || (t.previous && static_cast<uint64_t>(need) <= t.previousBytes);
}

}  // namespace

bool decodeOlderStreams(const OlderMember& m, const OlderStreams& s, const OlderTarget& t) {
  if (!targetFits(m, t) || !s.readers || !s.trees || !s.table || !s.trees->mode) return false;
  if (!s.contexts && !s.trees->classes[0]) return false;
  if (m.quantised && !s.quant) return false;
  if (m.sampleBytes == 1) return Decoder<uint8_t>(m, t, s).run(s.quant);
  if (m.sampleBytes == 2) return Decoder<uint16_t>(m, t, s).run(s.quant);
  return Decoder<uint32_t>(m, t, s).run(s.quant);
}

bool decodeOlderPlane(const OlderMember& m, const uint8_t* plane, size_t size,
                      const OlderTarget& t) {
  if (!plane || !targetFits(m, t)) return false;
  const uint64_t motionBytes = m.motionTable ? motionTableBytes(t.width, t.height) : 0;

  // Only the side-block bytes this geometry can address are kept: one
  // escape literal per class decision at most, and the descriptor block with
  // flag sections for every decision. The current generation's budget covers
  // both older descriptor forms (their largest heads lie within its slack).
  const SideBudget budget = currentSideBudget(
      t.width, t.height, m.classPerGroup ? m.unitSamples : 1, entrySize(m.literals));
  PlaneFormat format = m.format;
  format.budget = &budget;
  OlderPlane opened;
  ContextClasses contexts;
  const bool ok = m.sixteenContexts ? openContextPlane(plane, size, format, &opened, &contexts)
                                    : openOlderPlane(plane, size, format,
                                                     m.interFrame ? OlderDescriptorForm::kInterFrame
                                                                  : OlderDescriptorForm::kStandard,
                                                     motionBytes, &opened);
  if (!ok) return false;
  const PlaneContainer& c = opened.opened.container;
  LocalTable table;
  if (!table.init(opened.opened.localTable(), c.tableCount, m.format.entries,
                  m.format.maxTableCount != 0))
    return false;
  BitReader quant;
  if (m.quantised && !openQuantStream(c, &quant)) return false;

  OlderStreams s;
  s.readers = &opened.readers;
  s.trees = &opened.trees;
  s.base = c.classParam;
  s.table = &table;
  s.contexts = m.sixteenContexts ? &contexts : nullptr;
  s.motion = m.motionTable ? opened.opened.motionTable() : nullptr;
  s.quant = m.quantised ? &quant : nullptr;
  return decodeOlderStreams(m, s, t);
}

uint32_t decodeOlderOutput(const OlderMember& m, const uint8_t* plane, size_t size,
                           const OlderTarget& t) {
  if (!decodeOlderPlane(m, plane, size, t)) return 0;
  return static_cast<uint32_t>(t.width) * static_cast<uint32_t>(t.height) * m.sampleBytes;
}

uint32_t decodeOlderToLength(const OlderMember& m, const uint8_t* plane, size_t size,
                             const OlderTarget& t) {
  if (!decodeOlderPlane(m, plane, size, t)) return 0;
  PlaneContainer c;
  if (!readPlaneContainer(plane, size, m.format.sections, &c)) return 0;
  return c.planeLength();
}

}  // namespace kelvo::older
