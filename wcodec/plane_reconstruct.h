// The reconstruction core of every current-generation plane decoder: the
// block-mode grid, the predictors with their edge rules, the residual
// classes with their escape literals and table entries, and lossless or
// quantised reconstruction. A decoder supplies its description (a kind of
// plane_kinds.h); the core opens nothing and allocates nothing per pixel.
//
// Bounds: every neighbour outside the plane reads as 0; a block mode above
// 15, a used default class above 15, a context tree that does not exist, an
// escape literal past the escape area, a table index at or past tableCount
// and any reader that ran past its end fail the plane.
#ifndef KELVO_WCODEC_PLANE_RECONSTRUCT_H
#define KELVO_WCODEC_PLANE_RECONSTRUCT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "kelvo_shims.h"
#include "wcodec/block_grid.h"
#include "wcodec/plane_kinds.h"
#include "wcodec/plane_open.h"
#include "wcodec/predictors.h"

namespace kelvo {

// The per-unit decode inlines its readers' steps whole.
#if defined(__GNUC__) || defined(__clang__)
#define KELVO_FLATTEN __attribute__((flatten))
#else
#define KELVO_FLATTEN
#endif

template <class K>
class PlaneReconstructor {
 public:
  using Sample = typename K::Sample;

  // out holds w x h samples; table holds the plane's tableCount entries as
  // values.
  PlaneReconstructor(CurrentPlane& plane, const uint32_t* table, Sample* out, uint32_t w,
                     uint32_t h, int quality)
      : r_(plane.readers),
        trees_(plane.trees),
        classes_(plane.indexClasses),
        table_(table),
        out_(out),
        w_(w),
        h_(h),
        quantised_(quality != 11),
        limit_(wpredict::quantLimit(quality)) {}

  bool run() {
    if (!grid_.init(static_cast<int>(w_)) || !levels_.init(static_cast<int>(w_))) return false;
    const uint32_t blockCount = grid_.groups() + (grid_.hasTail() ? 1 : 0);
    runEnds_.reset(static_cast<uint8_t*>(DravoKelvo_Malloc(4u * blockCount + 4u)));
    if (!runEnds_) return false;
    for (uint32_t t = 0; t < trees_.classCount; ++t) classTables_[t].build(*trees_.classes[t]);
    modeTable_.build(*trees_.mode);
    // Run tables: the mode table's and one per class tree, each class one
    // built when a stripe first uses its tree.
    runStorage_.reset(static_cast<uint8_t*>(
        DravoKelvo_Malloc(4u * SymbolRunTable::kEntries * (trees_.classCount + 1))));
    if (!runStorage_) return false;
    modeRun_.build(modeTable_, runEntries(trees_.classCount));
    if (trees_.classCount == 1) prepareClassRun(0);
    const uint32_t groups = grid_.groups();
    const uint32_t blocks = groups + (grid_.hasTail() ? 1 : 0);
    const uint32_t tailWidth = w_ % 4;
    for (uint32_t y0 = 0; y0 < h_; y0 += 4) {
      grid_.readBand(r_.modeFlags, r_.modes, modeRun_);
      findRuns(blocks);
      if (quantised_ && y0 % 16 == 0) {
        levels_.readStripe(r_.quant);
        if (trees_.classCount > 1)
          for (uint32_t x = 0; x < w_; x += 16) prepareClassRun(levels_.levelAt(x));
      }
      const uint32_t rows = h_ - y0 < 4 ? h_ - y0 : 4;
      if (K::kBlockOrder) {
        for (uint32_t g = 0; g < blocks; ++g)
          if (!columnBlock(g, y0, rows, g == groups, tailWidth)) return false;
      } else {
        for (uint32_t y = y0; y < y0 + rows; ++y)
          if (!row(y, groups, blocks, tailWidth)) return false;
      }
      if (!r_.ok()) return false;
    }
    return r_.ok();
  }

 private:
  // The readers that the pixel loop uses, copied out of the plane for the
  // length of a row (or column block) so that their state stays in
  // registers instead of going through memory at every symbol.
  struct HotReaders {
    SymbolReader classes;
    IndexBitReader index;
    FlagReader flags;
    ByteCursor escapes;
  };
  HotReaders takeReaders() const { return {r_.classes, r_.index, r_.classFlags, r_.escapes}; }
  void putReaders(const HotReaders& h) {
    r_.classes = h.classes;
    r_.index = h.index;
    r_.classFlags = h.flags;
    r_.escapes = h.escapes;
  }

  uint32_t* runEntries(uint32_t slot) {
    return reinterpret_cast<uint32_t*>(runStorage_.get()) + slot * SymbolRunTable::kEntries;
  }
  // The run table of a class tree, built on first use.
  void prepareClassRun(uint32_t level) {
    if (level >= trees_.classCount || (builtRuns_ >> level) & 1u) return;
    classRuns_[level].build(classTables_[level], runEntries(level));
    builtRuns_ |= 1u << level;
  }

  // For each block of the band, where the run of equal modes it starts ends
  // (computed once per band, used by its four rows).
  void findRuns(uint32_t blocks) {
    const uint8_t* modes = grid_.modes();
    uint32_t* ends = reinterpret_cast<uint32_t*>(runEnds_.get());
    uint32_t end = blocks;
    for (uint32_t g = blocks; g-- > 0;) {
      if (g + 1 < blocks && modes[g + 1] != modes[g]) end = g + 1;
      ends[g] = end;
    }
  }

  // One row in row order: the groups left to right, then the tail.
  KELVO_FLATTEN bool row(uint32_t y, uint32_t groups, uint32_t blocks, uint32_t tailWidth) {
    HotReaders h = takeReaders();
    const uint8_t* modes = grid_.modes();
    bool ok = true;
    for (uint32_t g = 0; g < blocks && ok;) {
      // A run of copy groups is one copy: of the row above (mode 6 below
      // row 0), or of the one sample that the first group of the run
      // repeats, which every later group of the run repeats too (mode 5,
      // and mode 6 on row 0, where both repeat the sample on the left, or 0
      // at column 0).
      const uint8_t mode = modes[g];
      if (wpredict::isCopyMode(mode)) {
        const uint32_t end = reinterpret_cast<const uint32_t*>(runEnds_.get())[g];
        const uint32_t x0 = 4 * g, x1 = end == blocks ? w_ : 4 * end;
        const ptrdiff_t p0 = static_cast<ptrdiff_t>(y) * w_ + x0;
        if (mode == wpredict::kCopyUp && y > 0)
          std::memcpy(out_ + p0, out_ + p0 - w_, (x1 - x0) * sizeof(Sample));
        else
          fill(p0, x1 - x0, x0 == 0 ? at(p0 - static_cast<ptrdiff_t>(w_)) : out_[p0 - 1]);
        g = end;
        continue;
      }
      uint32_t escapes = 0;
      const bool tail = g == groups;
      ok = groupRow(h, mode, 4 * g, tail ? tailWidth : 4, y, tail, escapes);
      ++g;
    }
    putReaders(h);
    return ok;
  }

  // One column block in block order: its rows top to bottom.
  KELVO_FLATTEN bool columnBlock(uint32_t g, uint32_t y0, uint32_t rows, bool tail,
                                 uint32_t tailWidth) {
    HotReaders h = takeReaders();
    uint32_t escapes = 0;
    bool ok = true;
    for (uint32_t y = y0; y < y0 + rows && ok; ++y)
      ok = groupRow(h, grid_.modes()[g], 4 * g, tail ? tailWidth : 4, y, tail, escapes);
    putReaders(h);
    return ok;
  }

  // One row of a group or tail: n pixels from column x0 of row y.
  bool groupRow(HotReaders& h, uint32_t mode, uint32_t x0, uint32_t n, uint32_t y, bool tail,
                uint32_t& escapes) {
    const ptrdiff_t p0 = static_cast<ptrdiff_t>(y) * w_ + x0;
    if (mode == wpredict::kCopyLeft) {
      const uint32_t src = x0 == 0 ? at(p0 - static_cast<ptrdiff_t>(w_)) : out_[p0 - 1];
      fill(p0, n, src);
      return true;
    }
    if (mode == wpredict::kCopyUp) {
      if (y == 0) {
        fill(p0, n, x0 == 0 ? 0u : out_[p0 - 1]);
      } else {
        for (uint32_t i = 0; i < n; ++i) out_[p0 + i] = out_[p0 + i - w_];
      }
      return true;
    }
    const bool interior = y > 0 && x0 > 0;
    switch (mode) {
#define KELVO_MODE_CASE(m) \
  case m:                  \
    return interior ? units<m, true>(h, x0, n, y, tail, escapes) : units<m, false>(h, x0, n, y, tail, escapes);
      KELVO_MODE_CASE(0)
      KELVO_MODE_CASE(1)
      KELVO_MODE_CASE(2)
      KELVO_MODE_CASE(3)
      KELVO_MODE_CASE(4)
      KELVO_MODE_CASE(7)
      KELVO_MODE_CASE(8)
      KELVO_MODE_CASE(9)
      KELVO_MODE_CASE(10)
      KELVO_MODE_CASE(11)
      KELVO_MODE_CASE(12)
      KELVO_MODE_CASE(13)
      KELVO_MODE_CASE(14)
      KELVO_MODE_CASE(15)
#undef KELVO_MODE_CASE
      default:
        return false;  // modes 16 to 255 have no predictor
    }
  }

  // n samples of value v from p0, a group at a time.
  void fill(ptrdiff_t p0, uint32_t n, uint32_t v) {
    Sample* __restrict o = out_ + p0;
    const Sample s = static_cast<Sample>(v | K::kSetBits);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      o[i] = s;
      o[i + 1] = s;
      o[i + 2] = s;
      o[i + 3] = s;
    }
    for (; i < n; ++i) o[i] = s;
  }

  // The class table of a context: the quant level with eight trees, else
  // the one tree; null for a level with no tree.
  const SymbolTable* classTable(uint32_t level) const {
    if (trees_.classCount == 1) return &classTables_[0];
    return level < trees_.classCount ? &classTables_[level] : nullptr;
  }
  const SymbolRunTable& classRun(uint32_t level) const {
    return classRuns_[trees_.classCount == 1 ? 0 : level];
  }

  // The classes of the units of one group row, unit j's in byte j: one run
  // of class symbols when the plane has no class flags and the row holds no
  // forced escape, else unit by unit (flag bit, forced escape or symbol).
  // The flag, class and escape streams are separate, so taking the
  // decisions of a group row before its residuals reads each in its order.
  template <bool Single, bool Interior>
  bool decideClasses(HotReaders& h, uint32_t level, uint32_t x0, uint32_t y, uint32_t count,
                     uint32_t* packed) {
    const SymbolTable* tree = classTable(level);
    const bool forced = K::kForcedEscape && Single && !Interior && y == 0 && x0 == 0;
    if (!h.flags.present() && !forced) {
      if (!tree) return false;  // a quant level with no context tree
      *packed = h.classes.decodeRun(classRun(level), count) & 0x0F0F0F0Fu;
      return true;
    }
    uint32_t classes = 0;
    for (uint32_t j = 0; j < count; ++j) {
      uint32_t k;
      if (h.flags.takesDefault()) {
        k = h.flags.defaultValue();
        if (k > 15) return false;
      } else if (forced && j == 0) {
        k = 1;
      } else {
        if (!tree) return false;
        k = static_cast<uint32_t>(h.classes.decode(*tree)) & 15u;
      }
      classes |= k << (8 * j);
    }
    *packed = classes;
    return true;
  }

  // A neighbour that may lie before the plane.
  uint32_t at(ptrdiff_t i) const { return at(out_, i); }
  static uint32_t at(const Sample* out, ptrdiff_t i) {
    return i >= 0 ? static_cast<uint32_t>(out[i]) : 0u;
  }

  static bool literal(HotReaders& h, uint32_t* value) {
    const uint8_t* q = h.escapes.take(K::kLiteralBytes);
    if (!q) return false;
    if (K::kLiteral == LiteralForm::kRGB) {
      *value = (static_cast<uint32_t>(q[0]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[2];
    } else {
      uint32_t v = 0;
      for (uint32_t b = 0; b < K::kLiteralBytes; ++b) v |= static_cast<uint32_t>(q[b]) << (8 * b);
      *value = v;
    }
    return true;
  }

  template <uint32_t M, bool Interior>
  bool units(HotReaders& h, uint32_t x0, uint32_t n, uint32_t y, bool tail, uint32_t& escapes) {
    // The output is no reader's state: the readers stay in registers.
    Sample* __restrict out = out_;
    const ptrdiff_t w = static_cast<ptrdiff_t>(w_);
    const ptrdiff_t p0 = static_cast<ptrdiff_t>(y) * w + x0;
    const uint32_t level = quantised_ ? levels_.levelAt(x0) : 0;
    const int32_t threshold = K::kFactor * static_cast<int32_t>(level);
    constexpr bool kSingle = M <= 2 || M == 4;
    const bool narrowRow0 = K::kNarrowRow0 && y == 0 && w_ < 4;
    uint32_t classes = 0;
    if (!decideClasses<kSingle, Interior>(h, level, x0, y, (n + K::kUnit - 1) / K::kUnit, &classes))
      return false;
    if (classes == 0) {
      // Class 0 throughout: every sample is its prediction (a full group's
      // four unrolled).
      if (!tail) return predictOnly<M, Interior>(out, x0, 4, y, p0, false);
      return predictOnly<M, Interior>(out, x0, n, y, p0, true);
    }
    for (uint32_t u = 0; u < n; u += K::kUnit, classes >>= 8) {
      const uint32_t len = n - u < K::kUnit ? n - u : K::kUnit;
      const uint32_t k = classes & 0xFFu;
      uint32_t residual = 0;
      bool absolute = false;
      if (k == 1) {
        if (!literal(h, &residual)) return false;
        if (K::kFirst != FirstLiteral::kNone && x0 == 0 && escapes == 0)
          absolute = K::kFirst == FirstLiteral::kFirstBlockOfBand0 ? y < 4 : y == 0;
        ++escapes;
      } else if (k >= 2) {
        uint32_t index = 0;
        if (!readTableIndex(classes_, k, h.index, &index)) return false;
        residual = table_[index];
      }
      for (uint32_t i = 0; i < len; ++i) {
        const uint32_t x = x0 + u + i;
        const ptrdiff_t p = p0 + u + i;
        const uint32_t wv = Interior ? out[p - 1] : at(out, p - 1);
        const uint32_t nv = Interior ? out[p - w] : at(out, p - w);
        const uint32_t nwv = Interior ? out[p - w - 1] : at(out, p - w - 1);
        const uint32_t nev = Interior ? out[p - w + 1] : at(out, p - w + 1);
        const bool groupEnd = tail ? x + 1 == w_ : x - x0 == 3;
        const uint32_t pred = predictAt<M, Interior>(x, y, p, tail, groupEnd, wv, nv, nwv, nev);
        uint32_t v;
        if (k == 0) {
          v = pred;
        } else if (absolute && i == 0) {
          v = residual;
        } else if (K::kNarrowRow0 && narrowRow0 && k == 1 && narrowAbsolute(M, i, residual, &v)) {
          // taken as it stands
        } else if (K::kNarrowRow0 && narrowRow0 && k == 1 && narrowFurther(M)) {
          uint32_t further = 0;
          if (!literal(h, &further)) return false;
          v = further & 0xFFu;
        } else {
          const uint32_t r =
              K::kUnit == 1 ? residual : (residual >> (8 * i)) & 0xFFu;
          if (!quantised_) {
            v = K::kWholeAdd ? (pred + r) & 0xFFFFu : wpredict::addBytes(pred, r);
          } else {
            int32_t step = 0;
            if (y != 0 && !(x == 0 && (!tail || K::kTailColumn0Step)))
              step = wpredict::quantStep(
                  threshold, limit_, wpredict::activity<K::kActivityMask>(wv, nv, nwv),
                  K::kDivisor);
            v = wpredict::reconstructBytes(pred, r, step, K::kQuantMask);
          }
        }
        out[p] = static_cast<Sample>(v | K::kSetBits);
      }
    }
    return true;
  }

  template <uint32_t M, bool Interior>
  KELVO_HOT_INLINE bool predictOnly(Sample* __restrict out, uint32_t x0, uint32_t n, uint32_t y,
                                    ptrdiff_t p0, bool tail) {
    const ptrdiff_t w = static_cast<ptrdiff_t>(w_);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t x = x0 + i;
      const ptrdiff_t p = p0 + i;
      const uint32_t wv = Interior ? out[p - 1] : at(out, p - 1);
      const uint32_t nv = Interior ? out[p - w] : at(out, p - w);
      const uint32_t nwv = Interior ? out[p - w - 1] : at(out, p - w - 1);
      const uint32_t nev = Interior ? out[p - w + 1] : at(out, p - w + 1);
      const bool groupEnd = tail ? x + 1 == w_ : i == 3;
      out[p] = static_cast<Sample>(predictAt<M, Interior>(x, y, p, tail, groupEnd, wv, nv, nwv, nev) |
                                   K::kSetBits);
    }
    return true;
  }

  // Planes narrower than 4, row 0, class 1: in modes 0, 1, 2 and 4 the first
  // pixel of the unit takes its residual byte as its value.
  static bool narrowAbsolute(uint32_t mode, uint32_t i, uint32_t residual, uint32_t* v) {
    if (!wpredict::isSingleNeighbour(mode) || i != 0) return false;
    *v = residual & 0xFFu;
    return true;
  }
  // ... and in modes 3 and 13 to 15 every pixel takes the low byte of a
  // further literal.
  static bool narrowFurther(uint32_t mode) { return mode == 3 || mode >= 13; }

  template <uint32_t M, bool Interior>
  uint32_t predictAt(uint32_t x, uint32_t y, ptrdiff_t p, bool tail, bool groupEnd, uint32_t wv,
                     uint32_t nv, uint32_t nwv, uint32_t nev) const {
    if constexpr (M <= 2 || M == 4) {
      if (M == 4 && K::kMode4 == Mode4Rule::kGray && tail && groupEnd) return nv;
      if (M == 4 && K::kMode4 == Mode4Rule::kShiftTailLast && tail && groupEnd) {
        // one place left of the neighbour the rules choose
        if (!Interior && x == 0) return nwv;
        if (!Interior && y == 0) return at(p - 2);
        return nv;
      }
      if (!Interior && x == 0) return nv;
      if (!Interior && y == 0) return wv;
      if (M == 0) return wv;
      if (M == 1) return nv;
      if (M == 2) return nwv;
      if (groupEnd && !(K::kMode4 == Mode4Rule::kGray && !tail)) return nv;
      return nev;
    } else if constexpr (M >= 7 && M <= 12) {
      return wpredict::predict<K::kBytes>(M, wv, nv, nwv, groupEnd ? nv : nev);
    } else {
      return wpredict::predict<K::kBytes>(M, wv, nv, nwv, nev);
    }
  }

  PlaneReaders& r_;
  const PlaneTrees& trees_;
  const IndexClassTable& classes_;
  const uint32_t* table_;
  Sample* out_;
  uint32_t w_, h_;
  bool quantised_;
  int32_t limit_;
  BlockModeGrid grid_;
  QuantLevels levels_;
  SymbolTable classTables_[8];
  SymbolTable modeTable_;
  SymbolRunTable classRuns_[8];
  SymbolRunTable modeRun_;
  ShimBuffer runStorage_;  // the run tables' entries
  uint32_t builtRuns_ = 0;                          // class run tables built, one bit per tree
  ShimBuffer runEnds_;  // uint32_t per block of the band
};

// A plane's local table as values, in memory from the shims.
struct LocalTableValues {
  ShimBuffer storage;
  const uint32_t* values() const { return reinterpret_cast<const uint32_t*>(storage.get()); }
};

inline bool convertTable(const CurrentPlane& plane, EntryForm form, LocalTableValues* out) {
  const uint32_t count = plane.opened.container.tableCount;
  out->storage.reset(static_cast<uint8_t*>(DravoKelvo_Malloc(4u * count + 4u)));
  if (!out->storage) return false;
  convertLocalTable(plane.opened.localTable(), count, form,
                    reinterpret_cast<uint32_t*>(out->storage.get()));
  return true;
}

// Opens and reconstructs one current-generation plane of kind K into out
// (w x h samples, which the caller has checked it holds). The container is
// given back for the decoder's result. False on any failure.
template <class K>
bool decodeCurrentPlane(const uint8_t* plane, size_t planeSize, const InflateRule& rule, int w,
                        int h, int quality, typename K::Sample* out, PlaneContainer* container) {
  if (w < 0 || h < 0) return false;
  const SideBudget budget = currentSideBudget(w, h, K::kUnit, K::kLiteralBytes);
  PlaneFormat format;
  format.sections = SectionForm::kCurrent;
  format.entries = K::kEntry;
  format.inflate = &rule;
  format.budget = &budget;
  CurrentPlane cp;
  if (!openCurrentPlane(plane, planeSize, format, quality, &cp)) return false;
  *container = cp.opened.container;
  LocalTableValues table;
  if (!convertTable(cp, K::kEntry, &table)) return false;
  PlaneReconstructor<K> core(cp, table.values(), out, static_cast<uint32_t>(w),
                             static_cast<uint32_t>(h), quality);
  return core.run();
}

}  // namespace kelvo

#endif  // KELVO_WCODEC_PLANE_RECONSTRUCT_H
