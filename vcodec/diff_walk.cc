#include "vcodec/diff_walk.h"

#include "vcodec/delta_code.h"
#include "vcodec/key_block.h"

namespace kelvo {
namespace {

// Inter block modes (3 bits).
enum InterMode : uint32_t {
  kFillLeft = 3,
  kDeltaOnSample = 4,
  kUnchanged = 5,
  kDeltaOnDisplaced = 6,
  kDisplacedCopy = 7
};

constexpr uint32_t kRawClass = 7;

class DiffWalker {
 public:
  DiffWalker(const DiffPlanes& pl, DiffStreams& st, const DiffCoding& cd)
      : cur_(pl.cur),
        prev_(pl.prev),
        width_(pl.width),
        height_(pl.height),
        stride_(pl.stride),
        size_(pl.height * pl.stride),
        bits_(st.bits),
        raw_(st.raw),
        cd_(cd) {}

  DiffStatus run() {
    const int64_t h16 = height_ & ~int64_t{15};
    const int64_t w16 = width_ & ~int64_t{15};
    for (int64_t y = 0; y < h16; y += 16) {
      if (cd_.stripSkip && bits_.bit()) continue;
      for (int64_t x = 0; x < w16; x += 16)
        if (!macroblock(x, y)) return status_;
      if (width_ % 16 != 0 && !rightEdge(y)) return status_;
    }
    if (height_ % 16 != 0 && !bottomPiece(h16)) return status_;
    return DiffStatus::kOk;
  }

 private:
  bool fail(DiffStatus s) {
    status_ = s;
    return false;
  }
  // Raw samples are read through a cursor that yields zeros past the end;
  // callers test it once per block or run of raw samples.
  bool rawOk() { return raw_.ok() || fail(DiffStatus::kRawOverrun); }

  int64_t at(int64_t x, int64_t y) const { return y * stride_ + x; }

  const int32_t* blockTable() { return cd_.selectBit && bits_.bit() ? cd_.coarse : cd_.table; }

  // The delta of length class k (0..6): its mantissa, looked up in `table`.
  int32_t delta(uint32_t k, const int32_t* table) {
    if (cd_.longForm) return table[longCodeIndex(k, bits_.read(longMantissaBits(k)))];
    return table[shortCodeIndex(k, bits_.read(shortMantissaBits(k)))];
  }

  // True when every displaced sample of a rows x cols area whose top-left
  // sample is `base` lies in the previous plane. Indices grow in raster
  // order (cols <= stride), so the first and the last bound them all.
  bool displacedInside(int64_t base, int rows, int cols) const {
    return base >= 0 && base + (rows - 1) * stride_ + cols - 1 < size_;
  }

  // n raw samples into row y from column x on.
  void rawRun(int64_t x, int64_t y, int64_t n) {
    uint16_t* s = cur_ + at(x, y);
    for (int64_t i = 0; i < n; ++i) s[i] = raw_.u16le();
  }

  // Fill-left block: refused at the plane origin, which has no left sample.
  bool fillLeft(int64_t base) {
    if (base == 0) return fail(DiffStatus::kBadPosition);
    fillLeftBlock(KeyPlane{cur_, stride_}, base, 4, 4);
    return true;
  }

  // A block predicted from the current plane at offset d: per sample a copy
  // bit (1: the predictor), else a class (7: raw; 0..6: predictor + delta).
  // Only a block whose first sample's predictor lies before the plane start
  // checks its samples one by one.
  bool predictedBlock(int64_t base, int64_t d, const int32_t* table) {
    const bool checked = base + d < 0;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        const int64_t p = base + r * stride_ + c;
        if (bits_.bit()) {
          if (checked && p + d < 0) return fail(DiffStatus::kBadPosition);
          cur_[p] = cur_[p + d];
          continue;
        }
        const uint32_t k = bits_.read(3);
        if (k == kRawClass) {
          cur_[p] = raw_.u16le();
          continue;
        }
        if (checked && p + d < 0) return fail(DiffStatus::kBadPosition);
        cur_[p] = addDelta(cur_[p + d], delta(k, table));
      }
    }
    return rawOk();
  }

  // Inter mode 4: per sample a copy bit (1: keep), else a class (7: raw;
  // 0..6: the sample's present value + delta).
  bool deltaOnSample(int64_t base, const int32_t* table) {
    for (int r = 0; r < 4; ++r) {
      uint16_t* row = cur_ + base + r * stride_;
      for (int c = 0; c < 4; ++c) {
        if (bits_.bit()) continue;
        const uint32_t k = bits_.read(3);
        row[c] = k == kRawClass ? raw_.u16le() : addDelta(row[c], delta(k, table));
      }
    }
    return rawOk();
  }

  // Inter mode 6: per sample a copy bit (1: the displaced sample), else a
  // class (7: raw; 0..6: displaced sample + delta). A raw sample reads no
  // displaced sample, so a block reaching outside the previous plane is
  // checked sample by sample.
  bool deltaOnDisplaced(int64_t base, int64_t disp, const int32_t* table) {
    const bool checked = !displacedInside(base + disp, 4, 4);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        const int64_t p = base + r * stride_ + c;
        const int64_t q = p + disp;
        const bool copy = bits_.bit() != 0;
        uint32_t k = 0;
        if (!copy) {
          k = bits_.read(3);
          if (k == kRawClass) {
            cur_[p] = raw_.u16le();
            continue;
          }
        }
        if (checked && (q < 0 || q >= size_)) return fail(DiffStatus::kBadPosition);
        cur_[p] = copy ? prev_[q] : addDelta(prev_[q], delta(k, table));
      }
    }
    return rawOk();
  }

  // rows x cols samples from their displaced samples.
  bool displacedCopy(int64_t base, int64_t disp, int rows, int cols) {
    if (!displacedInside(base + disp, rows, cols)) return fail(DiffStatus::kBadPosition);
    for (int r = 0; r < rows; ++r) {
      uint16_t* dst = cur_ + base + r * stride_;
      const uint16_t* src = prev_ + base + disp + r * stride_;
      for (int c = 0; c < cols; ++c) dst[c] = src[c];
    }
    return true;
  }

  // Intra block: 2-bit mode, select bit; 3 fill-left, 0..2 predicted.
  bool intraBlock(int64_t x0, int64_t y0) {
    const uint32_t mode = bits_.read(2);
    const int32_t* table = blockTable();
    const int64_t base = at(x0, y0);
    if (mode == kFillLeft) return fillLeft(base);
    return predictedBlock(base, modeOffset(mode, stride_), table);
  }

  // Inter block of a macroblock displaced by disp samples: 3-bit mode,
  // select bit, then the mode's samples.
  bool interBlock(int64_t x0, int64_t y0, int64_t disp) {
    const uint32_t mode = bits_.read(3);
    const int32_t* table = blockTable();
    const int64_t base = at(x0, y0);
    switch (mode) {
      case kFillLeft:
        return fillLeft(base);
      case kDeltaOnSample:
        return deltaOnSample(base, table);
      case kUnchanged:
        return true;
      case kDeltaOnDisplaced:
        return deltaOnDisplaced(base, disp, table);
      case kDisplacedCopy:
        return displacedCopy(base, disp, 4, 4);
      default:
        return predictedBlock(base, modeOffset(mode, stride_), table);
    }
  }

  // Macroblock codes: 0 intra; 11 unchanged; 101 zero motion + blocks;
  // 100 dx(8) dy(7) then 1 full displaced copy or 0 + blocks.
  bool macroblock(int64_t x, int64_t y) {
    if (!bits_.bit()) {
      for (int by = 0; by < 16; by += 4)
        for (int bx = 0; bx < 16; bx += 4)
          if (!intraBlock(x + bx, y + by)) return false;
      return true;
    }
    if (bits_.bit()) return true;
    int64_t disp = 0;
    if (!bits_.bit()) {
      const int64_t mvx = static_cast<int64_t>(bits_.read(8)) - 127;
      const int64_t mvy = static_cast<int64_t>(bits_.read(7)) - 63;
      disp = mvy * stride_ + mvx;
      if (bits_.bit()) return displacedCopy(at(x, y), disp, 16, 16);
    }
    for (int by = 0; by < 16; by += 4)
      for (int bx = 0; bx < 16; bx += 4)
        if (!interBlock(x + bx, y + by, disp)) return false;
    return true;
  }

  // Columns W16..width-1 of the strip at row y: a skip bit, then per band
  // of 4 rows its intra blocks and its raw columns.
  bool rightEdge(int64_t y) {
    if (bits_.bit()) return true;
    const int64_t w16 = width_ & ~int64_t{15};
    const int64_t w4 = width_ & ~int64_t{3};
    const int64_t wr = width_ - w4;
    for (int by = 0; by < 16; by += 4) {
      for (int64_t x = w16; x < w4; x += 4)
        if (!intraBlock(x, y + by)) return false;
      if (wr > 0) {
        for (int r = 0; r < 4; ++r) rawRun(w4, y + by + r, wr);
        if (!rawOk()) return false;
      }
    }
    return true;
  }

  // Rows h16..height-1 in column groups of 16; the last group, when the
  // width is not a multiple of 16, has gw block columns and wr raw columns.
  // Each group: a skip bit, bands of 4 rows (intra blocks, raw columns),
  // then the last hr rows as raw samples, block column by block column.
  bool bottomPiece(int64_t h16) {
    const int64_t w4 = width_ & ~int64_t{3};
    const int64_t wr = width_ - w4;
    const int64_t rest = height_ - h16;
    const int64_t hb = rest & ~int64_t{3};
    const int64_t hr = rest - hb;
    for (int64_t x = 0; x < width_; x += 16) {
      if (bits_.bit()) continue;
      const bool full = x + 16 <= width_;
      const int64_t gw = full ? 16 : w4 - x;
      const bool rawCols = !full && wr > 0;
      for (int64_t by = 0; by < hb; by += 4) {
        for (int64_t bx = 0; bx < gw; bx += 4)
          if (!intraBlock(x + bx, h16 + by)) return false;
        if (rawCols) {
          for (int r = 0; r < 4; ++r) rawRun(w4, h16 + by + r, wr);
          if (!rawOk()) return false;
        }
      }
      if (hr > 0) {
        for (int64_t bx = 0; bx < gw; bx += 4)
          for (int64_t r = 0; r < hr; ++r) rawRun(x + bx, h16 + hb + r, 4);
        if (rawCols)
          for (int64_t r = 0; r < hr; ++r) rawRun(w4, h16 + hb + r, wr);
        if (!rawOk()) return false;
      }
    }
    return true;
  }

  uint16_t* cur_;
  const uint16_t* prev_;
  const int64_t width_, height_, stride_, size_;
  BitReader& bits_;
  ByteCursor& raw_;
  const DiffCoding& cd_;
  DiffStatus status_ = DiffStatus::kOk;
};

}  // namespace

DiffStatus decodeDiffPlane(const DiffPlanes& pl, DiffStreams& st, const DiffCoding& cd) {
  return DiffWalker(pl, st, cd).run();
}

}  // namespace kelvo
