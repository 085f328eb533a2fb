/*
 * Encodes 16-bit sample planes as V key frames, small-header frames and alpha streams, and makes
 * test images for them. Each of the three writers describes its variant in a Grammar, builds the
 * plane the decode should leave and hands both to a BlockCoder. The coder walks the blocks in a
 * fixed order, tries modes against the plane as decoded so far and writes the cheapest, or a
 * forced one, into a bit stream, a length-class stream and an aux stream. placeStreams lays these
 * out behind the head, and the writer fills in the offsets last, once the positions are known.
 */
#include "support/v_stream_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "kelvo_delta_tables.h"

namespace kelvo::test {

// Every step can be undone (the multipliers are odd), so different inputs give different outputs,
// and 0 stays 0. The result depends on the argument alone, which keeps the test images the same
// from run to run.
uint32_t mixBits(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

namespace {

[[noreturn]] void writerFault(const std::string& what) {
  throw std::logic_error("V stream writer: " + what);
}

// ---------------------------------------------------------------------------
// The block grammar shared by the three frame kinds.

enum class Variant { kColor, kTiny, kAlpha };

// What tells one variant from another. The table pointers are already moved two entries on, so a
// code index serves directly as the subscript; they are not owned and must be valid when the coder
// is built.
struct Grammar {
  Variant variant = Variant::kColor;
  int width = 0;  // samples per row that the decoder writes
  int height = 0;
  int stride = 0;  // samples between two row starts
  int modeBits = 2;
  bool escapeLoop = false;
  bool tableSelectBit = false;       // predicted blocks carry one
  const int32_t* primary = nullptr;  // addressed from entry 2: code index c is primary[c]
  int primaryEntries = 0;            // entries readable from `primary`
  const int32_t* coarse = nullptr;
};

// For a 16-bit difference, the smallest code index whose entry yields it.
class DeltaIndex {
 public:
  DeltaIndex(const int32_t* table, int entries, int maxCode) : map_(65536, -1) {
    // Walking down lets a lower code overwrite a higher one for the same difference, and a lower
    // code is never longer. Codes 0 and 1 are left out because the shortest class starts at 2. A
    // difference without a code keeps -1 and is sent raw.
    for (int c = std::min(maxCode, entries - 1); c >= 2; --c) {
      map_[static_cast<uint32_t>(table[c]) & 0xFFFFu] = static_cast<int16_t>(c);
    }
  }
  int find(uint16_t diff) const { return map_[diff]; }

 private:
  std::vector<int16_t> map_;
};

// Length class and mantissa of a short-form code index c = (2 << k) + v.
void splitCode(int c, int* k, int* v) {
  // Code 9 passes 4 and 8 but not 16, giving k = 2 and v = 9 - 8 = 1, stored in k + 1 = 3 bits.
  // Code 255 gives k = 6, code 511 gives k = 7. Below 2, v would turn negative.
  int kk = 0;
  while ((4 << kk) <= c) ++kk;
  *k = kk;
  *v = c - (2 << kk);
}

enum class Act { kPredict, kFill, kRawBlock, kSkip };

struct SampleCode {
  enum Kind { kCopy, kDelta, kRaw } kind;
  int k = 0;
  int v = 0;
  uint16_t raw = 0;
};

// The cost counts the bits of the three streams together, so that modes can be compared. codes
// holds one entry per sample in row order for kPredict and is empty for the other acts.
struct Plan {
  int mode = 0;
  Act act = Act::kPredict;
  bool coarse = false;
  int64_t cost = 0;
  std::vector<SampleCode> codes;
};

// Good for one use: construct it, call run, then read the streams and the plane. It keeps a
// reference to the options, so these must outlive it. plane_ takes its size from target_, so
// target_ has to stay declared before it.
class BlockCoder {
 public:
  BlockCoder(const Grammar& g, std::vector<uint16_t> target, const VWriteOptions& opt)
      : g_(g),
        opt_(opt),
        target_(std::move(target)),
        plane_(target_.size(), opt.fill),
        primaryIndex_(g.primary, g.primaryEntries, g.escapeLoop ? 511 : 255),
        coarseIndex_(g.coarse, 513, g.escapeLoop ? 511 : 255) {}

  void run() {
    // A 10 x 7 plane gives w4 = 8, wr = 2, h4 = 4 and hr = 3: two full blocks and a right-edge
    // piece of 4 rows by 2, then two bottom pieces and a corner of 3 rows by 2, numbered 0 to 5.
    const int h4 = g_.height & ~3, w4 = g_.width & ~3;
    const int hr = g_.height - h4, wr = g_.width - w4;
    int index = 0;
    for (int y = 0; y < h4; y += 4) {
      for (int x = 0; x < w4; x += 4) codeBlock({index++, x, y, 4, 4, VBlockKind::kFull});
      if (wr > 0) codeBlock({index++, w4, y, 4, wr, VBlockKind::kRightEdge});
    }
    if (hr > 0) {
      for (int x = 0; x < w4; x += 4) codeBlock({index++, x, h4, hr, 4, VBlockKind::kBottomBand});
      if (wr > 0) codeBlock({index++, w4, h4, hr, wr, VBlockKind::kCorner});
    }
    // codeBlock copies a block's target samples into the plane, and the padding starts out equal
    // on both sides, so a difference here means the walk left a sample out.
    if (plane_ != target_) writerFault("plane does not match the source after coding");
  }

  MsbBitWriter bits;
  MsbBitWriter classes;
  Bytes aux;
  VWriterStats stats;
  std::vector<int> modes;
  const std::vector<uint16_t>& plane() const { return plane_; }

 private:
  int64_t at(const VBlock& b, int r, int c) const {
    return static_cast<int64_t>(b.y + r) * g_.stride + b.x + c;
  }

  // Modes above 3 need more than 2 mode bits. They skip full blocks, but in edge pieces they
  // predict from the value the sample holds before it is written. Without the escape loop mode 4
  // means a raw block, so skipping starts at 5 rather than 4.
  Act actFor(int mode, bool full) const {
    if (mode <= 2) return Act::kPredict;
    if (mode == 3) return Act::kFill;
    if (!g_.escapeLoop && mode == 4) return Act::kRawBlock;
    return full ? Act::kSkip : Act::kPredict;
  }

  int modeOffset(int mode) const {
    switch (mode) {
      case 0:
        return -1;
      case 1:
        return -g_.stride;
      case 2:
        return -g_.stride - 1;
      default:
        return 0;
    }
  }

  // Predictor offset of sample (r, c), with the border rules of the
  // small-header frame; `inForce` carries the offset from pixel to pixel.
  int offsetFor(const VBlock& b, int mode, int r, int c, int* inForce) const {
    const int base = modeOffset(mode);
    if (g_.variant != Variant::kTiny) return base;
    const int w = g_.width;
    switch (b.kind) {
      case VBlockKind::kFull:
        // In the top-left block the borders overrule the mode: row 0 predicts from the left and
        // column 0 from above, since the sample a mode names may lie before the plane. The very
        // first sample still has no predictor and is sent raw.
        if (b.x == 0 && b.y == 0) return r == 0 ? -1 : (c == 0 ? -w : base);
        return base;
      case VBlockKind::kRightEdge:
        if (b.y == 0 && b.x + c == 0) *inForce = -w;
        return *inForce;
      case VBlockKind::kBottomBand:
        if (b.y + r == 0) *inForce = -1;
        return *inForce;
      case VBlockKind::kCorner:
        // For a 3 x 3 image the samples of row 0 get the offsets -3, -1, -1; the later rows start
        // with -3 and keep it to their end.
        if (b.y + r == 0) {
          *inForce = b.x + c == 0 ? -w : -1;
        } else if (b.x + c == 0) {
          *inForce = -w;
        }
        return *inForce;
    }
    return base;
  }

  // Whether a sample at plane index p may take its predictor at offset d.
  bool predictorAllowed(const VBlock& b, int64_t p, int d) const {
    // One test at the block's top-left sample decides for all 16. With a stride of 8, mode 1 at x
    // = 4, y = 0 gives 4 - 8 < 0, so rows 1 to 3 are sent raw too, although there are samples
    // above them.
    if (g_.variant == Variant::kAlpha && b.kind == VBlockKind::kFull) {
      return static_cast<int64_t>(b.y) * g_.stride + b.x + d >= 0;
    }
    return p + d >= 0;
  }

  int64_t rawCost() const { return g_.escapeLoop ? 1 + 16 : 3 + 16; }

  Plan planPredict(const VBlock& b, int mode, bool coarse) {
    Plan plan;
    plan.mode = mode;
    plan.act = Act::kPredict;
    plan.coarse = coarse;
    plan.cost = g_.modeBits + (g_.tableSelectBit ? 1 : 0) + 16;
    const DeltaIndex& index = coarse ? coarseIndex_ : primaryIndex_;
    std::vector<uint16_t> saved;
    int inForce = modeOffset(mode);
    for (int r = 0; r < b.rows; ++r) {
      for (int c = 0; c < b.cols; ++c) {
        const int64_t p = at(b, r, c);
        saved.push_back(plane_[p]);
        const int d = offsetFor(b, mode, r, c, &inForce);
        const uint16_t t = target_[p];
        SampleCode code{SampleCode::kRaw};
        code.raw = t;
        if (predictorAllowed(b, p, d)) {
          // The predictor comes from plane_, not target_. Without padding, the sample before
          // column 0 is the last one of the row above, which may belong to a block that is not
          // coded yet and so still hold the fill value.
          const uint16_t pred = plane_[p + d];
          if (pred == t) {
            code.kind = SampleCode::kCopy;
          } else {
            const int ci = index.find(static_cast<uint16_t>(t - pred));
            if (ci >= 0) {
              code.kind = SampleCode::kDelta;
              splitCode(ci, &code.k, &code.v);
            }
          }
        }
        switch (code.kind) {
          case SampleCode::kCopy:
            break;
          case SampleCode::kDelta:
            plan.cost += (g_.escapeLoop ? 1 : 0) + 3 + code.k + 1;
            break;
          case SampleCode::kRaw:
            plan.cost += rawCost();
            break;
        }
        plan.codes.push_back(code);
        // Later samples of the block predict from this one, so it must be in the plane before the
        // next step. restore takes it back afterwards, so that the next mode starts from the same
        // state.
        plane_[p] = t;
      }
    }
    restore(b, saved);
    return plan;
  }

  bool fillMatches(const VBlock& b) {
    // The top-left block has no sample before its first one; its left neighbour would be index -1.
    if (b.x == 0 && b.y == 0) return false;
    std::vector<uint16_t> saved;
    bool ok = true;
    for (int r = 0; r < b.rows; ++r) {
      // For a block at column 0 this is the last sample of the row above. It can be part of the
      // same block, which is why the target goes into the plane row by row here.
      const uint16_t left = plane_[at(b, r, 0) - 1];
      for (int c = 0; c < b.cols; ++c) {
        const int64_t p = at(b, r, c);
        saved.push_back(plane_[p]);
        if (target_[p] != left) ok = false;
        plane_[p] = target_[p];
      }
    }
    restore(b, saved);
    return ok;
  }

  // A skipped block keeps what the plane already holds. Here that is the fill value, so a skip
  // fits blocks whose samples all equal it.
  bool alreadyMatches(const VBlock& b) const {
    for (int r = 0; r < b.rows; ++r) {
      for (int c = 0; c < b.cols; ++c) {
        if (plane_[at(b, r, c)] != target_[at(b, r, c)]) return false;
      }
    }
    return true;
  }

  void restore(const VBlock& b, const std::vector<uint16_t>& saved) {
    size_t i = 0;
    for (int r = 0; r < b.rows; ++r) {
      for (int c = 0; c < b.cols; ++c) plane_[at(b, r, c)] = saved[i++];
    }
  }

  Plan bestPredict(const VBlock& b, int mode) {
    Plan best = planPredict(b, mode, false);
    if (g_.tableSelectBit) {
      Plan other = planPredict(b, mode, true);
      if (other.cost < best.cost) best = std::move(other);
    }
    return best;
  }

  // A plan for a mode, or false when the mode cannot reproduce the block.
  bool planFor(const VBlock& b, int mode, Plan* out) {
    if (mode < 0 || mode >= (1 << g_.modeBits)) return false;
    const bool full = b.kind == VBlockKind::kFull;
    switch (actFor(mode, full)) {
      case Act::kPredict:
        *out = bestPredict(b, mode);
        return true;
      case Act::kFill:
        if (!fillMatches(b)) return false;
        *out = Plan{mode, Act::kFill, false, g_.modeBits, {}};
        return true;
      case Act::kSkip:
        if (!alreadyMatches(b)) return false;
        *out = Plan{mode, Act::kSkip, false, g_.modeBits, {}};
        return true;
      // A raw block has no mask and no classes. With 2 mode bits a full one costs 2 + 16 * 16 =
      // 258 bits, against 2 + 16 + 16 * 19 = 322 for a predicted block without a select bit where
      // no sample finds a predictor or code.
      case Act::kRawBlock:
        *out = Plan{mode, Act::kRawBlock, false, g_.modeBits + 16LL * b.rows * b.cols, {}};
        return true;
    }
    return false;
  }

  Plan choose(const VBlock& b) {
    Plan plan;
    if (opt_.forceMode) {
      const int forced = opt_.forceMode(b);
      if (forced >= 0 && planFor(b, forced, &plan)) return plan;
    }
    // The first of several equally cheap candidates wins, so a skip goes before a fill, which
    // costs the same mode bits. Modes 0 to 2 can code any block, at worst with raw samples, so a
    // choice always exists.
    std::vector<int> candidates;
    if (g_.modeBits == 3 && b.kind == VBlockKind::kFull) {
      // A skipped full block: vary the mode value over the ones that skip.
      candidates.push_back(g_.escapeLoop ? 4 + b.index % 4 : 5 + b.index % 3);
    }
    candidates.insert(candidates.end(), {3, 0, 1, 2});
    if (!g_.escapeLoop) candidates.push_back(4);
    bool have = false;
    for (int mode : candidates) {
      Plan p;
      if (planFor(b, mode, &p) && (!have || p.cost < plan.cost)) {
        plan = std::move(p);
        have = true;
      }
    }
    if (!have) writerFault("no mode codes the block");
    return plan;
  }

  void putAux16(uint16_t v) {
    aux.push_back(static_cast<uint8_t>(v));
    aux.push_back(static_cast<uint8_t>(v >> 8));
  }

  void codeBlock(const VBlock& b) {
    const Plan plan = choose(b);
    modes.push_back(plan.mode);
    ++stats.modes[plan.mode];
    bits.put(static_cast<uint32_t>(plan.mode), g_.modeBits);
    switch (plan.act) {
      case Act::kFill:
        ++stats.fills;
        break;
      case Act::kSkip:
        ++stats.skips;
        break;
      case Act::kRawBlock:
        ++stats.rawBlocks;
        for (int r = 0; r < b.rows; ++r) {
          for (int c = 0; c < b.cols; ++c) putAux16(target_[at(b, r, c)]);
        }
        break;
      case Act::kPredict: {
        if (plan.mode > 2) ++stats.ownValueBlocks;
        if (g_.tableSelectBit) {
          bits.put(plan.coarse ? 1 : 0, 1);
          ++(plan.coarse ? stats.tableSelectOnes : stats.tableSelectZeros);
        }
        // In a corner of 2 columns the sample in row 1, column 0 has mask bit 2; in a full block
        // or a bottom piece it has bit 4.
        const bool packedByWidth =
            b.kind == VBlockKind::kRightEdge || b.kind == VBlockKind::kCorner;
        uint32_t mask = 0;
        for (int r = 0; r < b.rows; ++r) {
          for (int c = 0; c < b.cols; ++c) {
            if (plan.codes[static_cast<size_t>(r * b.cols + c)].kind == SampleCode::kCopy) {
              mask |= 1u << (packedByWidth ? r * b.cols + c : 4 * r + c);
            }
          }
        }
        putAux16(static_cast<uint16_t>(mask));
        for (const SampleCode& code : plan.codes) {
          switch (code.kind) {
            case SampleCode::kCopy:
              ++stats.copies;
              break;
            case SampleCode::kDelta:
              ++stats.deltas[code.k];
              if (g_.escapeLoop) bits.put(0, 1);
              classes.put(static_cast<uint32_t>(code.k), 3);
              bits.put(static_cast<uint32_t>(code.v), code.k + 1);
              break;
            case SampleCode::kRaw:
              ++stats.rawSamples;
              // With the escape loop a flag bit marks raw samples, which leaves class 7 free for
              // codes 256 to 511. Without it class 7 is the raw mark, and that is why the delta
              // indexes then stop at code 255.
              if (g_.escapeLoop) {
                bits.put(1, 1);
              } else {
                classes.put(7, 3);
              }
              putAux16(code.raw);
              break;
          }
        }
        break;
      }
    }
    for (int r = 0; r < b.rows; ++r) {
      for (int c = 0; c < b.cols; ++c) plane_[at(b, r, c)] = target_[at(b, r, c)];
    }
  }

  const Grammar g_;
  const VWriteOptions& opt_;
  std::vector<uint16_t> target_;
  std::vector<uint16_t> plane_;
  DeltaIndex primaryIndex_;
  DeltaIndex coarseIndex_;
};

// The destination plane the decode must leave: the source in columns
// 0 to width - 1, the fill value in the padding.
std::vector<uint16_t> targetPlane(const std::vector<uint16_t>& rows, int width, int height,
                                  int stride, uint16_t fill) {
  std::vector<uint16_t> t(static_cast<size_t>(stride) * height, fill);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      t[static_cast<size_t>(y) * stride + x] = rows[static_cast<size_t>(y) * width + x];
    }
  }
  return t;
}

void append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

void padTo(Bytes& out, int64_t size) {
  if (static_cast<int64_t>(out.size()) < size) out.resize(static_cast<size_t>(size), 0);
}

void alignTo(Bytes& out, int64_t align) {
  while (out.size() % static_cast<size_t>(align) != 0) out.push_back(0);
}

// With a shift of 2, offset 24 is stored as 6 and 262140 is the largest that fits. An offset that
// is not aligned would lose its low bits in the shift, so it throws.
uint16_t field16(int64_t offset, int shift) {
  if (offset % (int64_t{1} << shift) != 0) writerFault("16-bit offset not aligned");
  const int64_t v = offset >> shift;
  if (v > 0xFFFF) writerFault("offset does not fit a 16-bit field");
  return static_cast<uint16_t>(v);
}

// Places the bit stream (already in `out`), then the length-class and aux
// streams in the order asked for; `resultOf(auxOffset, auxEnd)` gives the
// end that a still frame reports, which the frame is padded to.
template <typename ResultOf>
void placeStreams(Bytes& out, BlockCoder& coder, const Bytes& auxHead, int64_t align,
                  bool classLast, ResultOf resultOf, VFrame* f) {
  Bytes aux = auxHead;
  append(aux, coder.aux);
  Bytes classes = coder.classes.bytes();
  // A stream offset must point inside the frame, so even an unused
  // length-class stream gets a byte.
  if (classes.empty()) classes.push_back(0);
  alignTo(out, align);
  if (!classLast) {
    f->classOffset = static_cast<int64_t>(out.size());
    append(out, classes);
    f->classEnd = static_cast<int64_t>(out.size());
    alignTo(out, align);
  }
  f->auxOffset = static_cast<int64_t>(out.size());
  append(out, aux);
  f->auxEnd = static_cast<int64_t>(out.size());
  f->result = static_cast<uint32_t>(resultOf(f->auxOffset, f->auxEnd));
  padTo(out, f->result);
  if (classLast) {
    alignTo(out, align);
    f->classOffset = static_cast<int64_t>(out.size());
    append(out, classes);
    f->classEnd = static_cast<int64_t>(out.size());
  }
  f->minSize = classLast ? f->classEnd : f->auxEnd;
}

void finish(BlockCoder& coder, VFrame* f, int stride) {
  f->plane = coder.plane();
  f->stride = stride;
  f->modes = coder.modes;
  f->stats = coder.stats;
}

}  // namespace

// ---------------------------------------------------------------------------
// Test images.

Rgb565Image makeMixedImage(int width, int height, uint32_t seed) {
  Rgb565Image img;
  img.width = width;
  img.height = height;
  img.px.resize(static_cast<size_t>(width) * height);
  static const int32_t kSteps[] = {-32, 32, -1, 1, 2048, -2048, -33, -2080};
  static const int32_t kCoarse[] = {2, -2, 4096, -4096, 4226, -128, 128};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Regions of 5 x 3 samples, so their edges cut across the 4 x 4 blocks.
      const uint32_t region = mixBits(seed * 7919u + static_cast<uint32_t>(x / 5) * 131u +
                                  static_cast<uint32_t>(y / 3) * 977u);
      const uint32_t base = region >> 8;
      uint32_t v = 0;
      switch (region % 8) {
        case 0:
          v = base;
          break;  // flat
        case 1:
          v = base + static_cast<uint32_t>(x * kSteps[base % 8]);
          break;  // along the row
        case 2:
          v = base + static_cast<uint32_t>(y * kSteps[base % 8]);
          break;  // down the column
        case 3:
          v = base + static_cast<uint32_t>((x + y) * kCoarse[base % 7]);
          break;  // coarse
        case 4:
          v = mixBits(seed ^ static_cast<uint32_t>(y * 4099 + x));
          break;  // noise
        case 5:
          v = base + static_cast<uint32_t>((x - y) * 32);
          break;  // along the diagonal
        case 6:
          v = base + static_cast<uint32_t>(y * 2048);
          break;  // rows of one colour
        default: {
          // Steps that only the long codes reach (table entries 258 on).
          const int32_t* table = (base & 1) ? Kelvo_ori_deltaRGB : Kelvo_ori_deltaRGB_new;
          // Table entry e has code e - 2, so entry 258 is code 256, the first above the limit of
          // 255 without the escape loop. The modulus keeps the index at 511 or below.
          v = base + static_cast<uint32_t>(x * table[258 + (base >> 1) % 254]);
          break;
        }
      }
      // The cut to 16 bits makes ramps wrap around, and neighbouring samples still differ by the
      // same 16-bit step.
      img.px[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(v);
    }
  }
  return img;
}

std::vector<uint8_t> makeMixedAlpha(int width, int height, uint32_t seed) {
  std::vector<uint8_t> a(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t region = mixBits(seed * 31u + static_cast<uint32_t>(x / 6) * 257u +
                                  static_cast<uint32_t>(y / 3) * 1031u);
      uint32_t v = 0;
      switch (region % 5) {
        case 0:
          v = region >> 24;
          break;  // flat
        case 1:
          v = 255;
          break;  // opaque
        // Two neighbouring pixels share one sample of the alpha stream, the even one in the low
        // byte. This ramp therefore changes high bytes alone, and the one in the default case low
        // bytes alone.
        case 2:
          v = (region >> 24) + static_cast<uint32_t>(x % 2 ? y : 0);
          break;  // odd pixels ramp
        case 3:
          v = mixBits(seed + static_cast<uint32_t>(y * 977 + x));
          break;  // noise
        default:
          v = (region >> 24) + static_cast<uint32_t>(x % 2 ? 0 : x + y);
          break;  // even pixels ramp
      }
      a[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v);
    }
  }
  return a;
}

LocalDeltaTable makeLocalTableFor(const Rgb565Image& img) {
  std::map<uint16_t, int> count;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (x > 0) ++count[static_cast<uint16_t>(img.at(x, y) - img.at(x - 1, y))];
      if (y > 0) ++count[static_cast<uint16_t>(img.at(x, y) - img.at(x, y - 1))];
    }
  }
  // Equal samples are sent as copies, so a difference of 0 needs no table entry.
  count.erase(0);
  std::vector<std::pair<int, uint16_t>> order;
  // The negated count sorts the most frequent difference first, which later gives it the shortest
  // code; equal counts go by the 16-bit value.
  for (const auto& [diff, n] : count) order.emplace_back(-n, diff);
  std::sort(order.begin(), order.end());
  std::vector<int32_t> values;
  for (const auto& [n, diff] : order) {
    if (values.size() == 510) break;
    values.push_back(diff >= 0x8000 ? int32_t{diff} - 0x10000 : int32_t{diff});
  }
  // The rest: small magnitudes not used yet, so short codes stay useful.
  for (int32_t m = 1; values.size() < 510; ++m) {
    for (int32_t v : {m, -m}) {
      if (values.size() < 510 && !count.count(static_cast<uint16_t>(v))) values.push_back(v);
    }
  }
  LocalDeltaTable t;
  int negatives = 0;
  auto set = [&](int i, int32_t v) {
    if (v >= 0) {
      t.sign[i] = 1;
      t.magnitude[i] = static_cast<uint16_t>(v);
    } else {
      t.sign[i] = (negatives++ % 2) ? 2 : 0;
      t.magnitude[i] = static_cast<uint16_t>(-v);
    }
  };
  set(0, 0x1234);
  // writeVKeyFrame maps code c to entry c - 1, so values[0] becomes code 2 and values[509] code
  // 511. Entries 0 and 511 fall outside these codes, and the coder cannot pick the fixed numbers
  // in them.
  for (int i = 0; i < 510; ++i) set(i + 1, values[i]);
  set(511, -0x4321);
  return t;
}

// ---------------------------------------------------------------------------
// Colour plane with its section table.

VFrame writeVKeyFrame(const KelvoDecoderInfo& info, const Rgb565Image& img,
                      const VWriteOptions& opt) {
  const VDec_info& v = info.vdec;
  if (img.width != info.width || img.height != info.height) writerFault("image size differs");
  Grammar g;
  g.variant = Variant::kColor;
  g.width = info.width;
  g.height = info.height;
  g.stride = info.width + v.padding;
  g.modeBits = v.modeBits;
  g.escapeLoop = v.rawEscape != 0;
  g.tableSelectBit = g.escapeLoop ? v.tableSelect != 0 : (v.modeBits != 2 || v.tableSelect != 0);
  g.coarse = Kelvo_deltaRGB_RGB121 + 2;
  g.primaryEntries = 513;

  LocalDeltaTable local;
  std::vector<int32_t> localEntries(515, 0);
  Bytes auxHead;
  if (v.localTable) {
    local = opt.localTable ? *opt.localTable : makeLocalTableFor(img);
    for (int i = 0; i < 512; ++i) localEntries[3 + i] = local.value(i);
    auxHead.assign(local.sign.begin(), local.sign.end());
    for (int i = 0; i < 512; ++i) appendU16LE(auxHead, local.magnitude[i]);
    g.primary = localEntries.data() + 2;
  } else {
    g.primary = (v.headerVersion == 11 ? Kelvo_ori_deltaRGB : Kelvo_ori_deltaRGB_new) + 2;
  }

  BlockCoder coder(g, targetPlane(img.px, g.width, g.height, g.stride, opt.fill), opt);
  coder.run();

  enum Form { A, B, C, D, E } form;
  // A and B store 16-bit offsets divided by 1 << offsetShift, C to E store 32-bit byte offsets. B
  // and E also carry the frame size in the table, while D puts it into the frame header.
  if (v.offsetShift != 0) {
    form = v.multiFrame ? B : A;
  } else if (!v.multiFrame) {
    form = C;
  } else {
    form = v.vdecVersion == 7 ? D : E;
  }
  static const int kTableBytes[] = {4, 8, 8, 8, 12};
  const int64_t t = v.header_len;
  VFrame f;
  Bytes out = opt.header;
  // The header is cut or zero-extended to header_len, so that the section table starts exactly
  // there. The second resize reserves the table, which is filled once the streams are placed.
  out.resize(static_cast<size_t>(t), 0);
  out.resize(static_cast<size_t>(t + kTableBytes[form]), 0);
  f.bitStart = static_cast<int64_t>(out.size());
  append(out, coder.bits.bytes());
  const int64_t align = v.offsetShift != 0 ? (int64_t{1} << v.offsetShift) : 1;
  placeStreams(
      out, coder, auxHead, align, opt.classStreamLast,
      [](int64_t auxOffset, int64_t auxEnd) {
        const int64_t u = auxEnd - auxOffset;
        return auxOffset + u + (u % 4 != 0 ? 2 : 0);
      },
      &f);
  // With multiFrame set the result is the whole frame size rather than the end of the aux data.
  // The multiple of 4 keeps the division by 4 in form D exact.
  if (v.multiFrame) {
    alignTo(out, 4);
    f.result = static_cast<uint32_t>(out.size());
    f.minSize = f.result;
  }
  const auto tp = static_cast<size_t>(t);
  const int s = v.offsetShift;
  switch (form) {
    case A:
      putU16LE(out, tp, field16(f.classOffset, s));
      putU16LE(out, tp + 2, field16(f.auxOffset, s));
      break;
    case B:
      putU32LE(out, tp, f.result);
      putU16LE(out, tp + 4, field16(f.classOffset, s));
      putU16LE(out, tp + 6, field16(f.auxOffset, s));
      break;
    case C:
    case D:
      putU32LE(out, tp, static_cast<uint32_t>(f.classOffset));
      putU32LE(out, tp + 4, static_cast<uint32_t>(f.auxOffset));
      if (form == D) {
        // With a shorter header, bytes 12-15 would overlap the section table written just above.
        if (t < 16) writerFault("form D needs the header's bytes 12-15");
        putU32LE(out, 12, v.headerVersion > 11 ? f.result / 4 : f.result);
      }
      break;
    case E:
      putU32LE(out, tp, f.result);
      putU32LE(out, tp + 4, static_cast<uint32_t>(f.classOffset));
      putU32LE(out, tp + 8, static_cast<uint32_t>(f.auxOffset));
      break;
  }
  f.bytes = std::move(out);
  finish(coder, &f, g.stride);
  return f;
}

// ---------------------------------------------------------------------------
// Small-header frame.

VFrame writeVTinyFrame(const KelvoDecoderInfo& info, const Rgb565Image& img,
                       const VWriteOptions& opt) {
  if (img.width != info.width || img.height != info.height) writerFault("image size differs");
  if (info.width < 1 || info.width > 255 || info.height < 1 || info.height > 255) {
    writerFault("small-header frames hold 8-bit sizes");
  }
  Grammar g;
  g.variant = Variant::kTiny;
  g.width = info.width;
  g.height = info.height;
  g.stride = info.width;
  g.modeBits = info.vdec.modeBits;
  g.escapeLoop = false;
  g.tableSelectBit = true;
  g.primary = Kelvo_ori_deltaRGB + 2;
  g.primaryEntries = 513;
  g.coarse = Kelvo_deltaRGB_RGB121 + 2;

  BlockCoder coder(g, targetPlane(img.px, g.width, g.height, g.stride, opt.fill), opt);
  coder.run();

  VFrame f;
  Bytes out = {'I',
               'T',
               static_cast<uint8_t>(info.width),
               static_cast<uint8_t>(info.height),
               static_cast<uint8_t>((info.vdec.tableSelect & 0x0F) << 4),
               0x15,
               1,
               1,
               0,
               0,
               0,
               0};
  f.bitStart = static_cast<int64_t>(out.size());
  append(out, coder.bits.bytes());
  padTo(out, 16);  // the header reader reads bytes 12-15
  placeStreams(
      out, coder, {}, 1, opt.classStreamLast,
      [](int64_t auxOffset, int64_t auxEnd) {
        return auxEnd + ((auxEnd - auxOffset) % 4 != 0 ? 2 : 0);
      },
      &f);
  // Both offsets are plain 16-bit byte positions, so field16 throws when a stream starts beyond
  // 65535.
  putU16LE(out, 8, field16(f.classOffset, 0));
  putU16LE(out, 10, field16(f.auxOffset, 0));
  f.bytes = std::move(out);
  finish(coder, &f, g.stride);
  return f;
}

// ---------------------------------------------------------------------------
// Alpha stream.

VFrame writeVAlphaFrame(const KelvoDecoderInfo& info, const std::vector<uint8_t>& alpha,
                        const VWriteOptions& opt) {
  const int width = info.width, height = info.height;
  if (alpha.size() != static_cast<size_t>(width) * height) writerFault("alpha size differs");
  const int alphaWidth = (width + 1) / 2;
  // A width of 5 with padding 3 gives 3 samples a row and a stride of 9 / 2 = 4.
  const int alphaStride = (width + 1 + info.vdec.padding) / 2;
  std::vector<uint16_t> samples(static_cast<size_t>(alphaWidth) * height);
  for (int y = 0; y < height; ++y) {
    for (int s = 0; s < alphaWidth; ++s) {
      const size_t row = static_cast<size_t>(y) * width;
      const uint16_t lo = alpha[row + 2 * s];
      const uint16_t hi = 2 * s + 1 < width ? alpha[row + 2 * s + 1] : 0;
      samples[static_cast<size_t>(y) * alphaWidth + s] = static_cast<uint16_t>(lo | hi << 8);
    }
  }
  Grammar g;
  g.variant = Variant::kAlpha;
  g.width = alphaWidth;
  g.height = height;
  g.stride = alphaStride;
  g.modeBits = info.vdec.modeBits;
  g.escapeLoop = false;
  g.tableSelectBit = info.vdec.modeBits == 3;
  g.primary = Kelvo_ori_deltaRGB_8bit + 2;
  g.primaryEntries = 257;
  g.coarse = Kelvo_deltaRGB_RGB121 + 2;

  BlockCoder coder(g, targetPlane(samples, alphaWidth, height, alphaStride, opt.fill), opt);
  coder.run();

  VFrame f;
  Bytes out(8, 0);
  f.bitStart = 8;
  append(out, coder.bits.bytes());
  // The end position itself is tested here, not the length of the aux data as in the colour
  // frames: aux data from 21 to 29 reports 31, where a colour frame would report 29.
  placeStreams(
      out, coder, {}, 1, opt.classStreamLast,
      [](int64_t, int64_t auxEnd) { return auxEnd + (auxEnd % 4 != 0 ? 2 : 0); }, &f);
  // Version 7 counts the offsets from the start of the stream, the others from behind the 8-byte
  // head: a class stream at byte 20 is stored as 20 or as 12.
  const int64_t base = info.vdec.vdecVersion == 7 ? 0 : 8;
  putU32LE(out, 0, static_cast<uint32_t>(f.classOffset - base));
  putU32LE(out, 4, static_cast<uint32_t>(f.auxOffset - base));
  f.bytes = std::move(out);
  finish(coder, &f, g.stride);
  return f;
}

}  // namespace kelvo::test
