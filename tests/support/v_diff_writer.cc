/*
 * Codes one plane against the previous one as a difference frame and chains such frames behind a
 * key frame. DiffCoder tries the ways to code each area, keeps the cheapest and collects bit
 * fields and raw samples in separate lists; the frame writers then lay these out as head, bit
 * stream and raw samples and fill in the offsets last. Colour and alpha share the coder and differ
 * in the DiffGrammar and the head. Each frame's resulting plane must be passed as the previous
 * plane of the next, as writeVAnimation does. The evolve functions make successive pictures that
 * mix still, moved, slightly changed and new areas.
 */
#include "support/v_diff_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "kelvo_delta_tables.h"

namespace kelvo::test {

void VDiffStats::add(const VDiffStats& o) {
  for (int i = 0; i < kMacroKinds; ++i) macro[i] += o.macro[i];
  for (int i = 0; i < 4; ++i) intraModes[i] += o.intraModes[i];
  for (int i = 0; i < 8; ++i) interModes[i] += o.interModes[i];
  for (int i = 0; i < 7; ++i) deltas[i] += o.deltas[i];
  tableSelectOnes += o.tableSelectOnes;
  copies += o.copies;
  rawSamples += o.rawSamples;
  pieceRaw += o.pieceRaw;
  stripsSkipped += o.stripsSkipped;
  stripsCoded += o.stripsCoded;
  piecesSkipped += o.piecesSkipped;
  piecesCoded += o.piecesCoded;
  edgeReads += o.edgeReads;
}

// The four forms as the format's table of difference-frame headers lists
// them: what chooses each, and where its fields stand from H = header_len.
const VDiffHeaderLayout kVDiffHeaderForms[] = {
    // form, set by diffHeaderForm, vdecVersions, bytes, frame size at,
    // size_stream at, its bytes, unread at, unread bytes, long deltas, older table
    {1, true, {}, 8, 0, 4, 4, -1, 0, true, false},
    {2, false, {3, 5}, 8, 0, 4, 2, 6, 2, true, false},
    {3, false, {6}, 12, 0, 4, 4, 8, 4, false, true},
    {4, false, {7}, 8, -1, 0, 4, 4, 4, false, false},
};

// A nonzero diffHeaderForm selects the first row whatever the version is. With 0 the version
// decides: 3 and 5 give form 2, 6 gives form 3, 7 gives form 4, and a version in no row, such as
// 4, gives null.
const VDiffHeaderLayout* vDiffHeaderLayout(const VDec_info& v) {
  for (const VDiffHeaderLayout& row : kVDiffHeaderForms) {
    if (row.byDiffHeaderForm ? v.diffHeaderForm != 0 : v.diffHeaderForm == 0) {
      for (int version : row.vdecVersions) {
        if (version == v.vdecVersion) return &row;
      }
      if (row.byDiffHeaderForm) return &row;
    }
  }
  return nullptr;
}

// 0 stands for a record that selects no header form; the real forms count from 1.
int vDiffHeaderForm(const VDec_info& v) {
  const VDiffHeaderLayout* row = vDiffHeaderLayout(v);
  return row ? row->form : 0;
}

namespace {

// Throws, so that a plane or record that cannot be coded stops the caller instead of giving a
// wrong stream. Callers rely on it not returning: writeVDiffFrame dereferences the layout right
// after its null check.
[[noreturn]] void writerFault(const std::string& what) {
  throw std::logic_error("V difference-frame writer: " + what);
}

// Bits the decoder never reads, written as a recognisable pattern.
constexpr uint32_t kUnread = 0xC3A55A3Cu;

// For a 16-bit difference, the smallest code index whose table entry yields
// it, in the short form (code index (2 << k) + v, k + 1 mantissa bits,
// indices 2 to 255) or the long form ((4 << k) + v, k + 2 bits, 4 to 511).
class CodeMap {
 public:
  CodeMap(const int32_t* base, bool longForm) : map_(65536, -1), long_(longForm) {
    const int lo = longForm ? 4 : 2, hi = longForm ? 511 : 255;
    // Counting down lets the lower index overwrite a higher one with the same difference, and a
    // lower index never needs more mantissa bits. The mask stores an entry of -1 under 65535,
    // matching the 16-bit wrap of the difference looked up in find.
    for (int c = hi; c >= lo; --c) map_[static_cast<uint32_t>(base[c]) & 0xFFFFu] = c;
  }
  // Length class and mantissa of the difference, or false.
  bool find(uint16_t diff, int* k, int* v) const {
    const int c = map_[diff];
    if (c < 0) return false;
    // Finds the largest power-of-two step not above the index. In the short form index 13 lies
    // between 8 and 16, so k is 2 and v is 5, written in 3 bits. The highest index of either form
    // gives k = 6, which leaves class 7 free to mark a raw sample.
    const int shift = long_ ? 4 : 2;
    int kk = 0;
    while ((shift << (kk + 1)) <= c) ++kk;
    *k = kk;
    *v = c - (shift << kk);
    return true;
  }
  int mantissaBits(int k) const { return k + (long_ ? 2 : 1); }

 private:
  std::vector<int16_t> map_;
  bool long_;
};

// The fields and raw samples of one coded piece, in stream order.
struct Code {
  // Value and bit count of each field. Nothing is packed into bytes until bitBytes, so a candidate
  // can be dropped or appended to another without regard to bit alignment.
  std::vector<std::pair<uint32_t, int>> fields;
  std::vector<uint16_t> raws;
  int64_t cost = 0;  // bits, a raw sample counting 16
  VDiffStats stats;

  void put(uint32_t v, int n) {
    fields.emplace_back(v, n);
    cost += n;
  }
  void raw(uint16_t v) {
    raws.push_back(v);
    cost += 16;
  }
  // Moves bits, raw samples, cost and counts over together, so the totals describe only candidates
  // that were really chosen. The raw samples must stay in the order of the fields that announce
  // them, as no position is stored with them.
  void append(const Code& o) {
    fields.insert(fields.end(), o.fields.begin(), o.fields.end());
    raws.insert(raws.end(), o.raws.begin(), o.raws.end());
    cost += o.cost;
    stats.add(o.stats);
  }
};

// All that tells one plane's coding from another's. Sizes are in 16-bit samples, so for alpha the
// width is half the picture's, rounded up.
struct DiffGrammar {
  int width = 0, height = 0, stride = 0;  // in samples
  bool lineSkip = false;
  bool tableSelectBit = false;
  bool longForm = false;
  const int32_t* primary = nullptr;  // code index c selects primary[c]
  const int32_t* coarse = nullptr;
};

// Codes the plane once, in stream order. cur_ starts as the previous plane and takes on the
// target's samples as areas are finished, so the predictors read what has been rebuilt so far.
// Trial coding must leave cur_ as it found it; only settle and rawRun make a result permanent.
// Motion reads prev_ instead, which stays unchanged throughout.
class DiffCoder {
 public:
  DiffCoder(const DiffGrammar& g, const std::vector<uint16_t>& prev, std::vector<uint16_t> target,
            const VDiffOptions& opt)
      : g_(g),
        opt_(opt),
        prev_(prev),
        target_(std::move(target)),
        cur_(prev),
        primaryMap_(g.primary, g.longForm),
        coarseMap_(g.coarse, g.longForm) {}

  // Full 16-row strips come first, each with its macroblocks from left to right and then its right
  // edge, and the rows below the last full strip come at the end. The strip skip bit exists only
  // with lineSkip and covers the full width, right edge included; the bottom rows have no such
  // bit.
  Code run() {
    Code out;
    const int h16 = g_.height & ~15, w16 = g_.width & ~15;
    int strip = 0;
    for (int y = 0; y < h16; y += 16, ++strip) {
      if (g_.lineSkip) {
        const bool code =
            !unchanged(0, y, g_.width, 16) || (opt_.codeStrip && opt_.codeStrip(strip));
        out.put(code ? 0 : 1, 1);
        if (!code) {
          ++out.stats.stripsSkipped;
          continue;
        }
        ++out.stats.stripsCoded;
      }
      for (int x = 0; x < w16; x += 16) out.append(macroblock(x, y));
      if (g_.width % 16 != 0) out.append(rightEdge(y));
    }
    if (g_.height % 16 != 0) out.append(bottom());
    // Compares the padding too. It matches because targetOver took the target's padding from the
    // previous plane, which is also where cur_ started.
    if (cur_ != target_) writerFault("plane does not match the source after coding");
    return out;
  }

  const std::vector<uint16_t>& plane() const { return cur_; }

 private:
  int64_t at(int x, int y) const { return static_cast<int64_t>(y) * g_.stride + x; }
  int64_t planeSize() const { return static_cast<int64_t>(g_.height) * g_.stride; }
  // Checks the position in the plane, not the column. A vector that leaves a row at its side is
  // still usable and reads from the neighbouring row or the padding; only positions before the
  // first or after the last sample are refused.
  bool inPrev(int64_t q) const { return q >= 0 && q < planeSize(); }

  // Compares with cur_, which still holds the previous frame's samples wherever nothing has been
  // settled yet.
  bool unchanged(int x, int y, int w, int h) const {
    for (int r = y; r < y + h; ++r) {
      for (int c = x; c < x + w; ++c) {
        if (cur_[at(c, r)] != target_[at(c, r)]) return false;
      }
    }
    return true;
  }
  void settle(int x, int y, int w, int h) {
    for (int r = y; r < y + h; ++r) {
      for (int c = x; c < x + w; ++c) cur_[at(c, r)] = target_[at(c, r)];
    }
  }
  std::vector<uint16_t> save(int x, int y, int w, int h) const {
    std::vector<uint16_t> s;
    for (int r = y; r < y + h; ++r) {
      for (int c = x; c < x + w; ++c) s.push_back(cur_[at(c, r)]);
    }
    return s;
  }
  void restore(int x, int y, int w, int h, const std::vector<uint16_t>& s) {
    size_t i = 0;
    for (int r = y; r < y + h; ++r) {
      for (int c = x; c < x + w; ++c) cur_[at(c, r)] = s[i++];
    }
  }

  // One sample: a copy of `base` (copy bit 1), base + a table entry, or a
  // raw sample (length class 7). `usable` says whether base may be read.
  void sample(Code& c, bool usable, uint16_t base, uint16_t t, const CodeMap& map) {
    // A copy costs 1 bit, a table entry 5 to 11 bits in the short form and 6 to 12 in the long
    // one, a raw sample 20. Without a usable base the first two are ruled out, even if the
    // placeholder base of 0 happens to equal the target.
    if (usable && base == t) {
      c.put(1, 1);
      ++c.stats.copies;
      return;
    }
    c.put(0, 1);
    int k = 0, v = 0;
    if (usable && map.find(static_cast<uint16_t>(t - base), &k, &v)) {
      c.put(static_cast<uint32_t>(k), 3);
      c.put(static_cast<uint32_t>(v), map.mantissaBits(k));
      ++c.stats.deltas[k];
      return;
    }
    c.put(7, 3);
    c.raw(t);
    ++c.stats.rawSamples;
  }

  // Distance to the predicting neighbour: left, above, or above and left. With a stride of 20
  // these are -1, -20 and -21.
  int predictorOffset(int mode) const {
    switch (mode) {
      case 0:
        return -1;
      case 1:
        return -g_.stride;
      default:
        return -g_.stride - 1;
    }
  }

  int64_t displaced(int x, int y, VMotion mv) const { return at(x + mv.x, y + mv.y); }

  // A block in one mode and table; false when the mode cannot reproduce it.
  // The plane is left as it was.
  bool planBlock(const VDiffBlock& b, int mode, bool coarse, Code* out) {
    Code c;
    c.put(static_cast<uint32_t>(mode), b.inter ? 3 : 2);
    // Written for every mode, including those that code no samples, so the field's presence
    // depends on the grammar alone.
    if (g_.tableSelectBit) c.put(coarse ? 1 : 0, 1);
    if (coarse) ++c.stats.tableSelectOnes;
    if (b.inter) {
      ++c.stats.interModes[mode];
    } else {
      ++c.stats.intraModes[mode];
    }
    const CodeMap& map = coarse ? coarseMap_ : primaryMap_;
    const int x0 = b.x, y0 = b.y;
    bool ok = true;
    if (mode <= 2) {
      // Samples are stored as they are coded because later ones in the block are predicted from
      // them. The saved copy undoes this, so that the next mode tried starts from the same plane.
      const std::vector<uint16_t> saved = save(x0, y0, 4, 4);
      const int d = predictorOffset(mode);
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
          // Only the start of the plane lacks a neighbour. In column 0 of a later row, the left
          // neighbour is the last sample of the row above, padding included.
          const int64_t p = at(x0 + col, y0 + r);
          const bool usable = p + d >= 0;
          sample(c, usable, usable ? cur_[p + d] : 0, target_[p], map);
          cur_[p] = target_[p];
        }
      }
      restore(x0, y0, 4, 4, saved);
    } else if (mode == 3) {
      // Fill-left: the sample left of each row's first sample.
      if (at(x0, y0) == 0) return false;
      // No sample bits are written, so the mode works only if each row equals its left neighbour
      // throughout. For a block in column 0 that neighbour is the end of the row above, which may
      // still hold the previous frame's sample.
      for (int r = 0; r < 4 && ok; ++r) {
        const uint16_t left = cur_[at(x0, y0 + r) - 1];
        for (int col = 0; col < 4; ++col) ok = ok && target_[at(x0 + col, y0 + r)] == left;
      }
    } else if (mode == 4) {
      // cur_ has not been touched inside this block yet, so the base is the previous frame's
      // sample at the same place.
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
          const int64_t p = at(x0 + col, y0 + r);
          sample(c, true, cur_[p], target_[p], map);
        }
      }
    } else if (mode == 5) {
      ok = unchanged(x0, y0, 4, 4);
    } else if (mode == 6) {
      // Each sample is judged alone: one displaced to outside the plane is coded raw, while the
      // others may still be copies or table entries.
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
          const int64_t q = displaced(x0 + col, y0 + r, b.mv);
          const bool usable = inPrev(q);
          sample(c, usable, usable ? prev_[q] : 0, target_[at(x0 + col, y0 + r)], map);
        }
      }
    } else {
      // All or nothing: one displaced sample that is outside the plane or differs rules the mode
      // out, as it has no bits to correct a sample.
      for (int r = 0; r < 4 && ok; ++r) {
        for (int col = 0; col < 4 && ok; ++col) {
          const int64_t q = displaced(x0 + col, y0 + r, b.mv);
          ok = inPrev(q) && prev_[q] == target_[at(x0 + col, y0 + r)];
        }
      }
      if (ok && readsEdge(x0, y0, 4, b.mv)) ++c.stats.edgeReads;
    }
    if (!ok) return false;
    *out = std::move(c);
    return true;
  }

  // Tells whether the displaced area sticks out at a side, or has the first or last row of the
  // plane as its own first or last row. At width 32, a block of 16 at x = 16 moved by 1 ends at 33
  // and counts.
  bool readsEdge(int x, int y, int size, VMotion mv) const {
    const int c0 = x + mv.x, r0 = y + mv.y;
    return c0 < 0 || c0 + size > g_.width || r0 == 0 || r0 + size == g_.height;
  }

  // Tries the second table only if the grammar has a bit to announce it, and takes it only when
  // strictly cheaper, so a tie stays with the primary table.
  bool bestInMode(const VDiffBlock& b, int mode, Code* out) {
    Code best;
    if (!planBlock(b, mode, false, &best)) return false;
    Code other;
    if (g_.tableSelectBit && planBlock(b, mode, true, &other) && other.cost < best.cost) {
      best = std::move(other);
    }
    *out = std::move(best);
    return true;
  }

  // A block coded in its cheapest mode, or the forced one; the plane then
  // holds the block's target samples.
  Code block(const VDiffBlock& b) {
    // Matches the mode field in planBlock: 3 bits for inter blocks, 2 for the others.
    const int modes = b.inter ? 8 : 4;
    Code best;
    bool have = false;
    if (opt_.forceMode) {
      const int forced = opt_.forceMode(b);
      if (forced >= 0 && forced < modes) have = bestInMode(b, forced, &best);
    }
    // Also reached when the forced mode is out of range or cannot reproduce the block, so
    // forceMode is a wish and not a guarantee. Equal costs keep the lower mode. Modes 0 to 2 can
    // always fall back on raw samples, so the search finds at least one.
    if (!have) {
      for (int mode = 0; mode < modes; ++mode) {
        Code c;
        if (bestInMode(b, mode, &c) && (!have || c.cost < best.cost)) {
          best = std::move(c);
          have = true;
        }
      }
    }
    if (!have) writerFault("no block mode reproduces the block");
    settle(b.x, b.y, 4, 4);
    return best;
  }

  // Sixteen blocks of a macroblock in raster order; the plane is restored.
  Code blocks(int x, int y, bool inter, VMotion mv, int indexBase) {
    // Blocks settle themselves as they are coded, since later ones predict from earlier ones. The
    // whole macroblock is put back at the end because macroblock may code the same area again as
    // another kind and compare the costs.
    const std::vector<uint16_t> saved = save(x, y, 16, 16);
    Code c;
    // Numbers the blocks through the coded macroblocks: the sixth block of macroblock 2 gets 2 *
    // 16 + 5 = 37. Edge blocks get -1 instead.
    int i = 0;
    for (int by = 0; by < 16; by += 4) {
      for (int bx = 0; bx < 16; bx += 4)
        c.append(block({x + bx, y + by, inter, mv, indexBase + i++}));
    }
    restore(x, y, 16, 16, saved);
    return c;
  }

  bool fullCopyMatches(int x, int y, VMotion mv) const {
    for (int r = 0; r < 16; ++r) {
      for (int col = 0; col < 16; ++col) {
        const int64_t q = displaced(x + col, y + r, mv);
        if (!inPrev(q) || prev_[q] != target_[at(x + col, y + r)]) return false;
      }
    }
    return true;
  }

  // The vector of the search square whose displaced samples match most.
  bool searchMotion(int x, int y, VMotion* mv) const {
    // Starting at 0 with a strict comparison means a vector that matches nothing is never
    // returned, and among equal scores the first in scan order, top row first, wins. When no
    // vector is found, mv is left as it was.
    int bestScore = 0;
    const int range = opt_.searchRange;
    for (int dy = -range; dy <= range; ++dy) {
      for (int dx = -range; dx <= range; ++dx) {
        if (dx == 0 && dy == 0) continue;
        int score = 0;
        for (int r = 0; r < 16; ++r) {
          for (int col = 0; col < 16; ++col) {
            const int64_t q = displaced(x + col, y + r, {dx, dy});
            if (inPrev(q) && prev_[q] == target_[at(x + col, y + r)]) ++score;
          }
        }
        if (score > bestScore) {
          bestScore = score;
          *mv = {dx, dy};
        }
      }
    }
    return bestScore > 0;
  }

  // 19 bits in all. The offsets make both parts non-negative: the vector (-3, 2) is stored as 124
  // and 65. The range check comes first because a value outside it would not fit its 8 or 7 bits.
  static void putMotion(Code& c, VMotion mv, bool fullCopy) {
    if (mv.x < -127 || mv.x > 128 || mv.y < -63 || mv.y > 64) writerFault("vector out of range");
    c.put(1, 1);
    c.put(0, 1);
    c.put(0, 1);
    c.put(static_cast<uint32_t>(mv.x + 127), 8);
    c.put(static_cast<uint32_t>(mv.y + 63), 7);
    c.put(fullCopy ? 1 : 0, 1);
  }

  // The kinds are told apart by a prefix, high bit first: 0 intra, 11 unchanged, 101 zero motion,
  // 100 a vector, whose last bit separates the full copy from coded blocks. The plane is not
  // changed here; the caller settles it.
  Code macroCode(VMacroKind kind, int x, int y, VMotion mv, int index) {
    Code c;
    ++c.stats.macro[static_cast<int>(kind)];
    switch (kind) {
      case VMacroKind::kIntra:
        c.put(0, 1);
        c.append(blocks(x, y, false, {}, index * 16));
        break;
      case VMacroKind::kUnchanged:
        c.put(3, 2);
        break;
      case VMacroKind::kZeroMotion:
        c.put(5, 3);
        c.append(blocks(x, y, true, {}, index * 16));
        break;
      case VMacroKind::kDisplacedCopy:
        putMotion(c, mv, true);
        if (readsEdge(x, y, 16, mv)) ++c.stats.edgeReads;
        break;
      case VMacroKind::kMotionBlocks:
        putMotion(c, mv, false);
        c.append(blocks(x, y, true, mv, index * 16));
        break;
    }
    return c;
  }

  Code macroblock(int x, int y) {
    // The index counts coded macroblocks only: a strip skipped in run never gets here, so it does
    // not advance the number that the option callbacks see.
    const VMacroblock mb{macroIndex_++, x, y};
    VMotion mv;
    const bool given = opt_.motion && opt_.motion(mb, &mv);
    // The search runs only if no vector was supplied.
    const bool haveMotion = given || searchMotion(x, y, &mv);
    const bool still = unchanged(x, y, 16, 16);
    const bool copies = haveMotion && fullCopyMatches(x, y, mv);
    Code c;
    int forced = opt_.forceMacro ? opt_.forceMacro(mb) : -1;
    // Drops a forced kind that could not give the target samples. Intra and zero motion need no
    // test, since their blocks can always use raw samples. A value outside the known kinds also
    // ends up in the free choice below.
    switch (static_cast<VMacroKind>(forced)) {
      case VMacroKind::kUnchanged:
        if (!still) forced = -1;
        break;
      case VMacroKind::kDisplacedCopy:
        if (!copies) forced = -1;
        break;
      case VMacroKind::kMotionBlocks:
        if (!haveMotion) forced = -1;
        break;
      default:
        break;
    }
    if (forced >= 0 && forced < kMacroKinds) {
      c = macroCode(static_cast<VMacroKind>(forced), x, y, mv, mb.index);
    } else if (still) {
      c = macroCode(VMacroKind::kUnchanged, x, y, mv, mb.index);
    } else if (copies) {
      c = macroCode(VMacroKind::kDisplacedCopy, x, y, mv, mb.index);
    } else {
      // Only these kinds have costs worth comparing; the two tried before carry no sample data.
      // Intra wins ties, then zero motion.
      c = macroCode(VMacroKind::kIntra, x, y, mv, mb.index);
      Code zero = macroCode(VMacroKind::kZeroMotion, x, y, mv, mb.index);
      if (zero.cost < c.cost) c = std::move(zero);
      if (haveMotion) {
        Code moved = macroCode(VMacroKind::kMotionBlocks, x, y, mv, mb.index);
        if (moved.cost < c.cost) c = std::move(moved);
      }
    }
    // Needed for every kind, because coding blocks restores the plane and the copy kinds never
    // write to it.
    settle(x, y, 16, 16);
    return c;
  }

  // Adds no bit fields, only raw samples, and settles them at once. The samples join the same list
  // as those of the blocks, so the order of calls is part of the format.
  void rawRun(Code& c, int x, int y, int w) {
    for (int col = x; col < x + w; ++col) {
      c.raw(target_[at(col, y)]);
      ++c.stats.pieceRaw;
      cur_[at(col, y)] = target_[at(col, y)];
    }
  }

  // Writes the piece's leading bit, 1 for skipped. When it returns false, the caller must code the
  // whole piece, even if codeUnchangedPieces is the only reason.
  bool skipPiece(Code& c, int x, int y, int w, int h) {
    if (unchanged(x, y, w, h) && !opt_.codeUnchangedPieces) {
      c.put(1, 1);
      ++c.stats.piecesSkipped;
      return true;
    }
    c.put(0, 1);
    ++c.stats.piecesCoded;
    return false;
  }

  Code rightEdge(int y) {
    Code c;
    // At width 23 the edge starts at 16, holds one column of 4 x 4 blocks, and leaves columns 20
    // to 22 to be sent raw. Each band of four rows sends its blocks first and then its raw
    // columns.
    const int w16 = g_.width & ~15, w4 = g_.width & ~3, wr = g_.width - w4;
    if (skipPiece(c, w16, y, g_.width - w16, 16)) return c;
    for (int by = 0; by < 16; by += 4) {
      for (int bx = 0; bx < w4 - w16; bx += 4) c.append(block({w16 + bx, y + by, false, {}, -1}));
      if (wr > 0) {
        for (int r = 0; r < 4; ++r) rawRun(c, w4, y + by + r, wr);
      }
    }
    return c;
  }

  Code bottom() {
    Code c;
    // At 23 x 22 the bottom starts at row 16, with hb = 4 rows for blocks and hr = 2 raw rows. The
    // pieces are 16 and 7 samples wide, and the second has gw = 4 and wr = 3.
    const int h16 = g_.height & ~15, hb = (g_.height - h16) & ~3, hr = g_.height % 4;
    const int w4 = g_.width & ~3, wr = g_.width - w4;
    for (int x = 0; x < g_.width; x += 16) {
      const bool full = x + 16 <= g_.width;
      const int gw = full ? 16 : (g_.width % 16) & ~3;
      if (skipPiece(c, x, h16, std::min(16, g_.width - x), g_.height - h16)) continue;
      for (int by = 0; by < hb; by += 4) {
        for (int bx = 0; bx < gw; bx += 4) c.append(block({x + bx, h16 + by, false, {}, -1}));
        if (!full && wr > 0) {
          for (int r = 0; r < 4; ++r) rawRun(c, w4, h16 + by + r, wr);
        }
      }
      if (hr > 0) {
        // The last rows go out in groups of four columns, each group from top to bottom, and not
        // as full rows across the piece.
        for (int bx = 0; bx < gw; bx += 4) {
          for (int r = h16 + hb; r < g_.height; ++r) rawRun(c, x + bx, r, 4);
        }
        if (!full && wr > 0) {
          for (int r = h16 + hb; r < g_.height; ++r) rawRun(c, w4, r, wr);
        }
      }
    }
    return c;
  }

  const DiffGrammar g_;
  // Options and previous plane are held by reference and must outlive the coder; the target and
  // the working plane are its own.
  const VDiffOptions& opt_;
  const std::vector<uint16_t>& prev_;
  std::vector<uint16_t> target_;
  std::vector<uint16_t> cur_;
  CodeMap primaryMap_;
  CodeMap coarseMap_;
  int macroIndex_ = 0;
};

// `prev` with columns 0 to width - 1 of each row replaced by `rows`.
std::vector<uint16_t> targetOver(const std::vector<uint16_t>& prev,
                                 const std::vector<uint16_t>& rows, int width, int height,
                                 int stride) {
  if (prev.size() != static_cast<size_t>(stride) * height) writerFault("previous plane size");
  // Starting from the previous plane keeps its padding, which the coder never codes and so has to
  // find unchanged.
  std::vector<uint16_t> t = prev;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      t[static_cast<size_t>(y) * stride + x] = rows[static_cast<size_t>(y) * width + x];
    }
  }
  return t;
}

// The bit stream of the fields, its trailing zero bytes dropped if asked.
Bytes bitBytes(const Code& c, bool trim) {
  MsbBitWriter w;
  for (const auto& [v, n] : c.fields) w.put(v, n);
  Bytes b = w.bytes();
  if (trim) {
    while (!b.empty() && b.back() == 0) b.pop_back();
  }
  return b;
}

void appendRaws(Bytes& out, const Code& c) {
  for (uint16_t r : c.raws) appendU16LE(out, r);
}

void alignTo(Bytes& out, size_t align) {
  while (out.size() % align != 0) out.push_back(0);
}

// Packs two pixels into a sample, the even one in the low byte. A row of 0x10, 0x20, 0x30 gives
// 0x2010 and 0x0030, as an odd width leaves the last high byte 0.
std::vector<uint16_t> alphaSamples(const std::vector<uint8_t>& alpha, int width, int height) {
  if (alpha.size() != static_cast<size_t>(width) * height) writerFault("alpha size differs");
  const int aw = (width + 1) / 2;
  std::vector<uint16_t> s(static_cast<size_t>(aw) * height);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < aw; ++i) {
      const size_t row = static_cast<size_t>(y) * width;
      const uint16_t lo = alpha[row + 2 * i];
      const uint16_t hi = 2 * i + 1 < width ? alpha[row + 2 * i + 1] : 0;
      s[static_cast<size_t>(y) * aw + i] = static_cast<uint16_t>(lo | hi << 8);
    }
  }
  return s;
}

}  // namespace

std::vector<uint16_t> planeOf(const Rgb565Image& img, int stride, uint16_t fill) {
  std::vector<uint16_t> p(static_cast<size_t>(stride) * img.height, fill);
  return targetOver(p, img.px, img.width, img.height, stride);
}

std::vector<uint16_t> alphaPlaneOf(const std::vector<uint8_t>& alpha, int width, int height,
                                   int alphaStride, uint16_t fill) {
  std::vector<uint16_t> p(static_cast<size_t>(alphaStride) * height, fill);
  return targetOver(p, alphaSamples(alpha, width, height), (width + 1) / 2, height, alphaStride);
}

// ---------------------------------------------------------------------------
// Colour plane of a difference frame.

VDiffFrame writeVDiffFrame(const KelvoDecoderInfo& info, const std::vector<uint16_t>& prev,
                           const Rgb565Image& img, const VDiffOptions& opt) {
  const VDec_info& v = info.vdec;
  if (img.width != info.width || img.height != info.height) writerFault("image size differs");
  const VDiffHeaderLayout* layout = vDiffHeaderLayout(v);
  if (!layout) writerFault("the record fields select no difference-frame header");
  DiffGrammar g;
  g.width = info.width;
  g.height = info.height;
  g.stride = info.width + v.padding;
  g.lineSkip = v.lineSkip != 0;
  // The bit is left out only when modeBits is 2 and tableSelect is 0.
  g.tableSelectBit = v.modeBits != 2 || v.tableSelect != 0;
  g.longForm = layout->longDeltas;
  const int32_t* rgb = (layout->olderTable || v.headerVersion == 11) ? Kelvo_ori_deltaRGB
                                                                       : Kelvo_ori_deltaRGB_new;
  // Both forms thus begin at table entry 4: the short form's first index 2 plus the shift of 2, or
  // the long form's first index 4 with no shift.
  const int base = g.longForm ? 0 : 2;
  g.primary = rgb + base;
  g.coarse = Kelvo_deltaRGB_RGB121 + base;

  DiffCoder coder(g, prev, targetOver(prev, img.px, g.width, g.height, g.stride), opt);
  const Code code = coder.run();

  const int64_t h = v.header_len;
  // The frame size goes to byte 12 below, so the header has to cover bytes 12 to 15. A shorter one
  // would let it overwrite the form's own fields.
  if (layout->frameSizeAt < 0 && h < 16)
    writerFault("this form keeps the frame size in the header's bytes 12-15");
  Bytes out = opt.header;
  // Brings the header to header_len, cutting or zero-filling as needed, and makes room for the
  // form's head, whose fields are filled in once the sizes are known.
  out.resize(static_cast<size_t>(h + layout->headBytes), 0);
  VDiffFrame f;
  f.bitStart = static_cast<int64_t>(out.size());
  const Bytes bits = bitBytes(code, opt.trimBitStream);
  out.insert(out.end(), bits.begin(), bits.end());
  // A 16-bit size_stream is stored divided by 4.
  if (layout->streamBytes == 2) alignTo(out, 4);
  f.sizeStream = static_cast<int64_t>(out.size());
  appendRaws(out, code);
  // Taken before the final alignment, so rawEnd marks the last real sample while result includes
  // the padding bytes.
  f.rawEnd = static_cast<int64_t>(out.size());
  alignTo(out, 4);
  f.result = static_cast<int32_t>(out.size());
  const auto hp = static_cast<size_t>(h);
  const auto size = static_cast<uint32_t>(f.result);
  const auto stream = static_cast<uint32_t>(f.sizeStream);
  putU32LE(out, layout->frameSizeAt < 0 ? 12 : hp + layout->frameSizeAt, size);
  if (layout->streamBytes == 2) {
    // The largest offset that fits is 65535 * 4 = 262140.
    if (stream / 4 > 0xFFFF) writerFault("stream offset does not fit 16 bits");
    putU16LE(out, hp + layout->streamAt, stream / 4);
  } else {
    putU32LE(out, hp + layout->streamAt, stream);
  }
  if (layout->unreadBytes == 2) putU16LE(out, hp + layout->unreadAt, kUnread & 0xFFFF);
  if (layout->unreadBytes == 4) putU32LE(out, hp + layout->unreadAt, kUnread);
  f.bytes = std::move(out);
  f.plane = coder.plane();
  f.stride = g.stride;
  f.stats = code.stats;
  return f;
}

// ---------------------------------------------------------------------------
// Alpha stream of a difference frame.

VDiffFrame writeVAlphaDiffFrame(const KelvoDecoderInfo& info,
                                const std::vector<uint16_t>& prevAlpha,
                                const std::vector<uint8_t>& alpha, const VDiffOptions& opt) {
  DiffGrammar g;
  g.width = (info.width + 1) / 2;
  g.height = info.height;
  g.stride = alphaStrideOf(info);
  g.lineSkip = false;
  g.tableSelectBit = false;
  g.longForm = false;
  g.primary = Kelvo_ori_deltaRGB_8bit + 2;
  g.coarse = Kelvo_ori_deltaRGB_8bit + 2;  // never selected: no table-select bit

  DiffCoder coder(g, prevAlpha,
                  targetOver(prevAlpha, alphaSamples(alpha, info.width, info.height), g.width,
                             g.height, g.stride),
                  opt);
  const Code code = coder.run();

  // The head is two 32-bit words, stream size and raw-sample offset, written below when both are
  // known.
  Bytes out(8, 0);
  VDiffFrame f;
  f.bitStart = 8;
  const Bytes bits = bitBytes(code, opt.trimBitStream);
  out.insert(out.end(), bits.begin(), bits.end());
  f.sizeStream = static_cast<int64_t>(out.size());
  appendRaws(out, code);
  f.rawEnd = static_cast<int64_t>(out.size());
  alignTo(out, 4);
  f.result = static_cast<int32_t>(out.size());
  // Offsets count from byte 0 of the stream for the KL/NK layout, else from
  // byte 8, and the result then adds 8 to the stored size.
  const int64_t base = info.vdec.vdecVersion == 7 ? 0 : 8;
  // A stream of 40 bytes stores 40 for vdecVersion 7 and 32 for the others.
  putU32LE(out, 0, static_cast<uint32_t>(f.result - base));
  putU32LE(out, 4, static_cast<uint32_t>(f.sizeStream - base));
  f.bytes = std::move(out);
  f.plane = coder.plane();
  f.stride = g.stride;
  f.stats = code.stats;
  return f;
}

// ---------------------------------------------------------------------------
// Frame sequences.

Rgb565Image evolveImage(const Rgb565Image& prev, uint32_t seed) {
  static const int32_t kSmall[] = {-32, 32, -1, 1, 2048, -2048, 2, -2, 4096, -33, 4226, -128};
  Rgb565Image next = prev;
  const Rgb565Image fresh = makeMixedImage(prev.width, prev.height, seed * 17u + 3u);
  const int sx = static_cast<int>(mixBits(seed) % 7) - 3;
  const int sy = static_cast<int>(mixBits(seed + 1) % 5) - 2;
  // Reads the previous picture, or the fresh one at the nearest edge position when the moved
  // coordinates fall outside, so a move brings new content in at the borders.
  auto from = [&](int x, int y) -> uint16_t {
    return x >= 0 && x < prev.width && y >= 0 && y < prev.height
               ? prev.at(x, y)
               : fresh.at(std::clamp(x, 0, prev.width - 1), std::clamp(y, 0, prev.height - 1));
  };
  for (int y = 0; y < prev.height; ++y) {
    // One strip in four stays as it was.
    if (mixBits(seed * 31u + static_cast<uint32_t>(y / 16)) % 4 == 0) continue;
    // Because of the shift below, the first tile column is 11 samples wide and the first tile row
    // 13 high.
    for (int x = 0; x < prev.width; ++x) {
      // Tiles of 16 x 16 shifted by 5 x 3, so that their edges cut across
      // the macroblocks now and then.
      const uint32_t tile = mixBits(seed * 7919u + static_cast<uint32_t>((x + 5) / 16) * 131u +
                                static_cast<uint32_t>((y + 3) / 16) * 977u);
      const size_t i = static_cast<size_t>(y) * prev.width + x;
      switch (tile % 6) {
        case 0:
          break;  // unchanged
        case 1:
          next.px[i] = from(x - sx, y - sy);
          break;   // the whole picture moves
        case 2: {  // small changes on some samples
          const uint32_t r = mixBits(seed ^ static_cast<uint32_t>(i * 2654435761u));
          if (r % 3 == 0) next.px[i] = static_cast<uint16_t>(prev.px[i] + kSmall[(r >> 4) % 12]);
          break;
        }
        case 3:  // noise in part of the tile
          if ((x + y) % 3 == 0)
            next.px[i] = static_cast<uint16_t>(mixBits(seed + static_cast<uint32_t>(i)));
          break;
        case 4:
          next.px[i] = fresh.px[i];
          break;    // new content
        default: {  // a move of the tile's own
          const int tx = static_cast<int>((tile >> 8) % 9) - 4;
          const int ty = static_cast<int>((tile >> 12) % 7) - 3;
          next.px[i] = from(x - tx, y - ty);
          break;
        }
      }
    }
  }
  return next;
}

std::vector<uint8_t> evolveAlpha(const std::vector<uint8_t>& prev, int width, int height,
                                 uint32_t seed) {
  std::vector<uint8_t> next = prev;
  const std::vector<uint8_t> fresh = makeMixedAlpha(width, height, seed * 13u + 1u);
  // Moves by whole samples (pairs of pixels) keep the pairs together.
  const int sx = 2 * (static_cast<int>(mixBits(seed) % 5) - 2);
  const int sy = static_cast<int>(mixBits(seed + 7) % 5) - 2;
  for (int y = 0; y < height; ++y) {
    if (mixBits(seed * 37u + static_cast<uint32_t>(y / 16)) % 4 == 0) continue;
    for (int x = 0; x < width; ++x) {
      // 32 pixels make 16 samples, so a tile covers exactly one macroblock of the alpha plane.
      const uint32_t tile = mixBits(seed * 104729u + static_cast<uint32_t>(x / 32) * 131u +
                                static_cast<uint32_t>(y / 16) * 977u);
      const size_t i = static_cast<size_t>(y) * width + x;
      switch (tile % 5) {
        case 0:
          break;
        case 1: {
          const int fx = x - sx, fy = y - sy;
          next[i] = fx >= 0 && fx < width && fy >= 0 && fy < height
                        ? prev[static_cast<size_t>(fy) * width + fx]
                        : fresh[i];
          break;
        }
        case 2:
          if (mixBits(seed ^ static_cast<uint32_t>(i)) % 3 == 0)
            next[i] = static_cast<uint8_t>(prev[i] + 1);
          break;
        case 3:
          next[i] = fresh[i];
          break;
        default:
          next[i] = static_cast<uint8_t>(mixBits(seed + static_cast<uint32_t>(i) * 7u));
          break;
      }
    }
  }
  return next;
}

std::vector<VAnimationFrame> writeVAnimation(const KelvoDecoderInfo& info,
                                             const std::vector<Rgb565Image>& images,
                                             const std::vector<std::vector<uint8_t>>& alphas,
                                             const VAnimationOptions& opt) {
  if (!alphas.empty() && alphas.size() != images.size()) writerFault("one alpha image per frame");
  std::vector<VAnimationFrame> frames;
  std::vector<uint16_t> plane, alphaPlane;
  for (size_t n = 0; n < images.size(); ++n) {
    const int frameNumber = static_cast<int>(n) + 1;
    // A copy for each frame, so the caller's record keeps its own frame number.
    KelvoDecoderInfo fi = info;
    fi.frameNumber = frameNumber;
    const Bytes header = opt.header ? opt.header(frameNumber) : Bytes{};
    const bool hasAlpha = !alphas.empty();
    VAnimationFrame out;
    Bytes colour, alphaBytes;
    if (n == 0) {
      VWriteOptions key = opt.key;
      key.fill = opt.fill;
      key.header = header;
      const VFrame f = writeVKeyFrame(fi, images[0], key);
      colour = f.bytes;
      // Zero-fills up to the frame's result if the bytes end earlier, so the alpha stream appended
      // behind never starts before that position.
      colour.resize(std::max(colour.size(), static_cast<size_t>(f.result)), 0);
      out.colourResult = static_cast<int32_t>(f.result);
      out.plane = f.plane;
      if (hasAlpha) {
        VWriteOptions a;
        a.fill = opt.alphaFill.value_or(opt.fill);
        const VFrame af = writeVAlphaFrame(fi, alphas[0], a);
        alphaBytes = af.bytes;
        out.alphaResult = static_cast<int32_t>(af.result);
        out.alphaPlane = af.plane;
      }
    } else {
      // Asked for separately for colour and, with true, for alpha, so the two planes of a frame
      // can be steered differently. The header from opt.header then replaces any the callback set.
      VDiffOptions d = opt.diff ? opt.diff(frameNumber, false) : VDiffOptions{};
      d.header = header;
      const VDiffFrame f = writeVDiffFrame(fi, plane, images[n], d);
      colour = f.bytes;
      out.colourResult = f.result;
      out.plane = f.plane;
      out.stats = f.stats;
      if (hasAlpha) {
        const VDiffOptions da = opt.diff ? opt.diff(frameNumber, true) : VDiffOptions{};
        const VDiffFrame af = writeVAlphaDiffFrame(fi, alphaPlane, alphas[n], da);
        alphaBytes = af.bytes;
        out.alphaResult = af.result;
        out.alphaPlane = af.plane;
        out.stats.add(af.stats);
      }
    }
    out.alphaOffset = static_cast<int64_t>(colour.size());
    // Patched only now, as the offset is the final size of the colour part. It overwrites four
    // bytes already written, so the position must lie inside that part.
    if (hasAlpha && opt.alphaPositionAt >= 0) {
      putU32LE(colour, static_cast<size_t>(opt.alphaPositionAt),
               static_cast<uint32_t>(out.alphaOffset));
    }
    out.bytes = colour;
    out.bytes.insert(out.bytes.end(), alphaBytes.begin(), alphaBytes.end());
    // The next difference frame is coded against these planes, padding included, and not against
    // the source images.
    plane = out.plane;
    alphaPlane = out.alphaPlane;
    frames.push_back(std::move(out));
  }
  return frames;
}

}  // namespace kelvo::test
