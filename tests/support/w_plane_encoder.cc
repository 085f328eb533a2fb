/*
 * Encodes source pixels as lossless plane streams for tests, and packs ready-made coding decisions
 * into the same stream form. encodeLosslessPlane chooses a prediction mode per 4x4 block, turns
 * samples into residual units, builds a table of repeated residuals and records modes, classes,
 * index fields and escape literals as PlaneEvents. assemblePlane then counts those decisions,
 * derives Huffman codes from the counts and writes the sections. Prediction must see just what a
 * decoder has at that point, so each kind's sample order matters, and the residual pass and the
 * emission pass must walk the blocks in the same order.
 */
#include "support/w_plane_encoder.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "support/canonical_code.h"
#include "support/msb_bit_writer.h"

namespace kelvo::test {
namespace {

// What the format fixes for each kind.
struct KindInfo {
  int bytes;       // channel bytes predicted per sample
  uint32_t unit;   // samples per residual unit
  bool rgbLiteral;
  bool blockOrder;      // 4x4 column blocks instead of rows
  bool forcedEscape;    // (0, 0) in modes 0, 1, 2, 4
  int firstLiteral;     // 0 none, 1 first group of row 0, 2 first block of band 0
  bool wholeAdd;        // 16-bit residuals with carry
  uint32_t mask;        // bits of a sample
};

KindInfo infoOf(WPlaneKind k) {
  switch (k) {
    case WPlaneKind::kColour32: return {4, 1, false, false, true, 1, false, 0xFFFFFFFFu};
    case WPlaneKind::kColour24: return {3, 1, true, true, true, 2, false, 0xFFFFFFu};
    case WPlaneKind::kRgb16: return {2, 1, false, false, true, 1, true, 0xFFFFu};
    case WPlaneKind::kGray16: return {2, 1, false, false, true, 1, true, 0xFFFFu};
    case WPlaneKind::kOneChannel16: return {1, 2, false, false, false, 0, false, 0xFFu};
    case WPlaneKind::kOneChannel32: return {1, 4, false, false, false, 0, false, 0xFFu};
  }
  throw std::logic_error("kind");
}

uint32_t chan(uint32_t v, int b) { return (v >> (8 * b)) & 0xFFu; }
// Values in 0 to 255 pass unchanged; others become the complement of their low byte. 300 (0x12C)
// gives 211, and -10, seen as 0xFFFFFFF6, gives 9.
uint32_t foldValue(int64_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return (u > 255 ? ~u : u) & 0xFFu;
}

}  // namespace

uint32_t channelPrediction(int mode, int w, int n, int nw, int ne) {
  switch (mode) {
    // A gradient clamped to the two neighbours: w 10 and n 20 give 18 for nw 12, 10 for nw 25 and
    // 20 for nw 5.
    case 3: {
      const int lo = std::min(w, n), hi = std::max(w, n);
      if (nw >= hi) return lo;
      if (nw > lo) return w + n - nw;
      return hi;
    }
    case 7: return (n + w) / 2;
    case 8: return (n + (ne + w) / 2) / 2;
    case 9: return (nw + w) / 2;
    case 10: return (nw + n) / 2;
    case 11: return (ne + n) / 2;
    case 12: return (n + w + nw + ne) / 4;
    // Takes w only when both neighbours are equally far from nw: w 10, n 14, nw 12 gives 10, while
    // any unequal distances give n.
    case 13: return std::abs(w - nw) == std::abs(n - nw) ? w : n;
    case 14: return foldValue(static_cast<int64_t>(w) + n - nw);
    // The halving is a logical shift on purpose of the arithmetic: for w 10, n 20 the difference
    // becomes 0x7FFFFFFB, the sum 0x80000005, and folding gives 250. A signed shift would give 5
    // instead.
    case 15: return foldValue(static_cast<int64_t>(w) + (static_cast<uint32_t>(w - n) >> 1));
  }
  // Modes 0 to 2 and 4 to 6 take whole samples in predictSample and copySample, so they have no
  // channel formula here.
  return 0;
}

namespace {

// The decoded image as a decoder sees it while it works: samples at their
// row-major index, 0 before the plane.
struct View {
  const std::vector<uint32_t>* px;
  int64_t at(int64_t i) const { return i < 0 ? 0 : (*px)[static_cast<size_t>(i)]; }
};

// Where a sample sits in its group of up to four columns: x0 is the group's first column, tail
// marks the narrower group at the right edge, and groupEnd marks the group's last column.
struct Pos {
  int x, y, x0;
  bool tail, groupEnd;
};

// The prediction of sample (x, y) in a non-copy mode, with the edge rules
// of each kind as its decoder's description gives them.
uint32_t predictSample(WPlaneKind kind, const KindInfo& info, int mode, const View& v, int w,
                       const Pos& q) {
  const int64_t p = static_cast<int64_t>(q.y) * w + q.x;
  // Neighbours are plain index offsets, so at column 0 W is the last sample of the row above. For
  // width 8, sample (0, 5) has p 40 and W 39, which is (7, 4); block order has not reached that
  // sample yet, so there it reads as 0.
  const int64_t W = p - 1, N = p - w, NW = p - w - 1, NE = p - w + 1;
  if (mode <= 2 || mode == 4) {
    int64_t nb = mode == 0 ? W : mode == 1 ? N : mode == 2 ? NW : NE;
    switch (kind) {
      case WPlaneKind::kColour32: {
        int64_t chosen;
        if (q.x == 0) chosen = N;
        else if (q.y == 0) chosen = W;
        else chosen = (mode == 4 && q.groupEnd && !q.tail) ? N : nb;
        // Below row 0 and away from column 0 this turns NE into N. On row 0 it reads two places
        // back instead of one: with width 5, sample (4, 0) is predicted from (2, 0).
        if (mode == 4 && q.tail && q.groupEnd) chosen -= 1;  // one place to the left
        return static_cast<uint32_t>(v.at(chosen));
      }
      case WPlaneKind::kColour24:
      case WPlaneKind::kOneChannel16:
      case WPlaneKind::kOneChannel32:
        if (q.y == 0) return static_cast<uint32_t>(v.at(W));
        if (q.x == 0) return static_cast<uint32_t>(v.at(N));
        // In block order the sample above right of a group's last column can belong to a block not
        // decoded yet, so N stands in for it.
        if (mode == 4 && q.groupEnd) return static_cast<uint32_t>(v.at(N));
        return static_cast<uint32_t>(v.at(nb));
      case WPlaneKind::kRgb16:
        if (q.x == 0) return static_cast<uint32_t>(v.at(N));
        if (q.y == 0) return static_cast<uint32_t>(v.at(W));
        if (mode == 4 && q.groupEnd) return static_cast<uint32_t>(v.at(N));
        return static_cast<uint32_t>(v.at(nb));
      case WPlaneKind::kGray16:
        // Tested before the row 0 rule, unlike for kRgb16: at the end of a tail group on row 0
        // this reads before the plane and predicts 0, not W. A full group's last column keeps NE
        // here.
        if (mode == 4 && q.tail && q.groupEnd) return static_cast<uint32_t>(v.at(N));
        if (q.x == 0) return static_cast<uint32_t>(v.at(N));
        if (q.y == 0) return static_cast<uint32_t>(v.at(W));
        return static_cast<uint32_t>(v.at(nb));
    }
  }
  const uint32_t wv = static_cast<uint32_t>(v.at(W)), nv = static_cast<uint32_t>(v.at(N));
  const uint32_t nwv = static_cast<uint32_t>(v.at(NW));
  uint32_t nev = static_cast<uint32_t>(v.at(NE));
  // The averaging modes follow the same group-end rule as mode 4, for every kind.
  if (mode >= 7 && mode <= 12 && q.groupEnd) nev = nv;
  uint32_t out = 0;
  for (int b = 0; b < info.bytes; ++b)
    out |= channelPrediction(mode, chan(wv, b), chan(nv, b), chan(nwv, b), chan(nev, b))
           << (8 * b);
  return out;
}

// The copy of a mode-5 or mode-6 sample.
uint32_t copySample(int mode, const View& v, int w, const Pos& q) {
  const int64_t p0 = static_cast<int64_t>(q.y) * w + q.x0;
  const int64_t p = static_cast<int64_t>(q.y) * w + q.x;
  // Mode 5 repeats one sample over the whole group row, the one left of the group or, in the first
  // group, the one above its first column. With width 8, group 1 of row 2 has p0 20 and copies
  // sample 19 four times.
  if (mode == 5) return static_cast<uint32_t>(q.x0 == 0 ? v.at(p0 - w) : v.at(p0 - 1));
  if (q.y == 0) return static_cast<uint32_t>(q.x0 == 0 ? 0 : v.at(p0 - 1));
  return static_cast<uint32_t>(v.at(p - w));
}

uint32_t residualOf(const KindInfo& info, uint32_t src, uint32_t pred) {
  // Here a borrow crosses from the low byte to the high one: 0x0100 less 0x00FF is 0x0001. The
  // per-byte form below would give 0x0101, which a decoder adding with carry could not undo.
  if (info.wholeAdd) return (src - pred) & 0xFFFFu;
  uint32_t r = 0;
  for (int b = 0; b < info.bytes; ++b) r |= ((chan(src, b) - chan(pred, b)) & 0xFFu) << (8 * b);
  return r;
}

// Sums each byte's distance from zero modulo 256, so a residual byte of 0xFF counts as 1, not 255.
// It only ranks modes and is not a bit count.
uint32_t cost(const KindInfo& info, uint32_t r) {
  uint32_t c = 0;
  const int n = info.wholeAdd ? 2 : info.bytes;
  for (int b = 0; b < n; ++b) {
    const uint32_t d = chan(r, b);
    c += std::min(d, 256 - d);
  }
  return c;
}

// Huffman code lengths from symbol counts; 16 symbols never need more than
// 15 bits.
Lengths16 huffmanLengths(const std::array<uint64_t, 16>& counts) {
  Lengths16 lengths{};
  struct Node {
    uint64_t weight;
    std::vector<int> symbols;
  };
  std::vector<Node> nodes;
  for (int s = 0; s < 16; ++s)
    if (counts[s]) nodes.push_back({counts[s], {s}});
  // A lone symbol would never be merged and would keep length 0, which means unused, so it is
  // given one bit.
  if (nodes.size() == 1) lengths[nodes[0].symbols[0]] = 1;
  while (nodes.size() > 1) {
    // Sorted heaviest first, so the two lightest nodes are at the back. Each merge adds one bit to
    // every symbol below it: counts 5, 2 and 1 end with lengths 1, 2 and 2.
    std::sort(nodes.begin(), nodes.end(),
              [](const Node& a, const Node& b) { return a.weight > b.weight; });
    Node a = nodes.back();
    nodes.pop_back();
    Node b = nodes.back();
    nodes.pop_back();
    for (int s : a.symbols) ++lengths[s];
    for (int s : b.symbols) ++lengths[s];
    a.symbols.insert(a.symbols.end(), b.symbols.begin(), b.symbols.end());
    nodes.push_back({a.weight + b.weight, a.symbols});
  }
  return lengths;
}

void putLE(Bytes& b, uint32_t v, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Byte order of local table entries only. Escape literals have their own: the 16-bit kinds are
// big-endian in the table but little-endian as escapes.
TableEntry tableEntryOf(WPlaneKind kind) {
  switch (kind) {
    case WPlaneKind::kColour32: return TableEntry::kU32LE;
    case WPlaneKind::kColour24: return TableEntry::kRGB;
    case WPlaneKind::kRgb16: return TableEntry::kU16BE;
    case WPlaneKind::kGray16: return TableEntry::kU16BE;
    case WPlaneKind::kOneChannel16: return TableEntry::kU16LE;
    case WPlaneKind::kOneChannel32: return TableEntry::kU32LE;
  }
  return TableEntry::kU32LE;
}

// Size of one whole escape unit. A one-channel unit at the right edge that holds fewer samples
// still takes all its bytes, the unused high ones being 0.
uint32_t literalBytesOf(WPlaneKind kind) {
  switch (kind) {
    case WPlaneKind::kColour32: return 4;
    case WPlaneKind::kColour24: return 3;
    case WPlaneKind::kOneChannel32: return 4;
    default: return 2;
  }
}

uint32_t unitSamplesOf(WPlaneKind kind) { return infoOf(kind).unit; }

// Splits the table slots among classes 2 to 15. The high nibble of classParam gives the number of
// leading classes with one slot each; later classes start at the low nibble's bit count and gain
// one bit per class. For 0x21, classes 2 and 3 hold slots 0 and 1, class 4 holds 2 and 3, and
// class 5 holds 4 to 7.
IndexClasses indexClasses(uint8_t classParam, uint32_t tableCount) {
  IndexClasses c;
  const uint32_t nOne = classParam >> 4, startBits = classParam & 15;
  for (uint32_t k = 2; k <= 15; ++k) c.bits[k] = k <= nOne + 1 ? 0 : startBits + (k - nOne - 2);
  c.base[2] = 0;
  for (uint32_t k = 3; k <= 15; ++k) c.base[k] = c.base[k - 1] + (1u << c.bits[k - 1]);
  for (uint32_t k = 2; k <= 15; ++k)
    if (tableCount - 1 < c.base[k] + (1u << c.bits[k])) {
      // Stays 0 when all fourteen classes together are too small for the table;
      // encodeLosslessPlane relies on that to detect it.
      c.lastClass = k;
      break;
    }
  // The last class in use is cut to the slots that exist and its field shrinks to fit. With 0x21
  // and 6 entries, class 5 holds only slots 4 and 5 and needs 1 bit, not 2.
  c.lastCount = tableCount - (c.lastClass ? c.base[c.lastClass] : 0);
  while ((1u << c.lastBits) < c.lastCount) ++c.lastBits;
  return c;
}

// Finds the class whose range holds slot i. The slot must be below the table count given to
// indexClasses, or the shortened field of the last class cannot hold it.
void IndexClasses::classOf(uint32_t i, uint8_t* cls, IndexField* field) const {
  uint32_t k = 2;
  while (k < 15 && i >= base[k + 1]) ++k;
  *cls = static_cast<uint8_t>(k);
  field->value = i - base[k];
  field->bits = (k == lastClass && lastCount != 0) ? lastBits : bits[k];
}

// Works in two passes because the codes depend on the symbol counts. Both passes must skip the
// same decisions, those made by flag or forced, or a symbol would be written that was never
// counted. A decision may be marked byFlag only when the matching flag section is enabled, as
// otherwise nothing records it.
Bytes assemblePlane(WPlaneKind kind, const PlaneEvents& ev, const AssembleOptions& o,
                    WPlaneLayout* layout) {
  // Only lossy planes with selector 1 have eight class trees, chosen by each decision's context;
  // all others share tree 0.
  const bool eight = !o.lossless && o.selector == 1;
  std::array<uint64_t, 16> modeCounts{};
  std::array<std::array<uint64_t, 16>, 8> classCounts{};
  for (const ModeDecision& m : ev.modes)
    if (!m.byFlag) ++modeCounts.at(m.mode);
  for (const ClassDecision& c : ev.classes)
    if (!c.byFlag && !c.forced) ++classCounts.at(eight ? c.context : 0).at(c.cls);
  const Lengths16 modeLengths = huffmanLengths(modeCounts);
  std::vector<Lengths16> classLengths;
  for (int t = 0; t < (eight ? 8 : 1); ++t) classLengths.push_back(huffmanLengths(classCounts[t]));

  const CanonicalCode modeCode = canonicalCode({modeLengths.begin(), modeLengths.end()});
  std::vector<CanonicalCode> classCode;
  for (const Lengths16& l : classLengths) classCode.push_back(canonicalCode({l.begin(), l.end()}));

  MsbBitWriter modes, modeFlags, classes, classFlags, index;
  for (const ModeDecision& m : ev.modes) {
    if (o.modeFlags) modeFlags.bit(m.byFlag);
    if (!m.byFlag) modeCode.put(modes, m.mode);
  }
  for (const ClassDecision& c : ev.classes) {
    // A forced class writes no symbol but still takes a flag bit, which keeps the flags in step
    // with the units.
    if (o.classFlags) classFlags.bit(c.byFlag);
    if (!c.byFlag && !c.forced) classCode.at(eight ? c.context : 0).put(classes, c.cls);
  }
  for (const IndexField& f : ev.index) index.put(f.value, f.bits);

  CurrentDescriptorFields d;
  d.lossless = o.lossless;
  d.selector = o.selector;
  d.classTrees = classLengths;
  d.modeTree = modeLengths;
  if (!o.lossless) {
    // Two levels per byte, the first in the high nibble: 3, 5, 7 becomes 0x35, 0x70.
    for (size_t i = 0; i < ev.quantLevels.size(); i += 2)
      d.quantLevels.push_back(static_cast<uint8_t>(
          (ev.quantLevels[i] << 4) | (i + 1 < ev.quantLevels.size() ? ev.quantLevels[i + 1] : 0)));
  }
  d.flags.mode = o.modeFlags;
  d.flags.defaultMode = o.defaultMode;
  d.flags.modeFlags = modeFlags.bytes();
  d.flags.classes = o.classFlags;
  d.flags.defaultClass = o.defaultClass;
  d.flags.classFlags = classFlags.bytes();

  std::vector<uint32_t> table = ev.table;
  if (table.empty()) table.push_back(0);  // a plane has at least one entry
  SideBlockFields side;
  side.table = writeLocalTable(table, tableEntryOf(kind));
  side.escapes = ev.escapes;
  side.descriptor = writeCurrentDescriptor(d);

  WPlaneFields p;
  p.classParam = o.classParam;
  p.tableCount = static_cast<uint16_t>(table.size());
  p.escapeBytes = static_cast<uint32_t>(ev.escapes.size());
  p.indexStream = index.bytes();
  p.classStream = classes.bytes();
  p.modeStream = modes.bytes();
  p.side = writeSideBlock(side);
  return writeWPlane(p, layout);
}

std::vector<EncodeVariant> encodeVariants() {
  std::vector<EncodeVariant> v;
  v.push_back({"plain", {}});
  EncodeOptions flags;
  flags.modeFlags = flags.classFlags = true;
  v.push_back({"flag sections", flags});
  EncodeOptions noIndexBits;
  // Fourteen one-slot classes, so the class alone names the slot. This addresses 14 entries at
  // most, hence the matching table limit.
  noIndexBits.classParam = 0xE0;
  noIndexBits.maxTable = 14;
  v.push_back({"no index bits", noIndexBits});
  EncodeOptions escapes;
  // With no table slots, every non-zero residual becomes a literal.
  escapes.maxTable = 0;
  v.push_back({"escapes only", escapes});
  return v;
}

EncodedPlane encodeLosslessPlane(WPlaneKind kind, const std::vector<uint32_t>& sourceIn, int w,
                                 int h, const EncodeOptions& o) {
  const KindInfo info = infoOf(kind);
  if (w < 0 || h < 0 || sourceIn.size() != static_cast<size_t>(w) * h)
    throw std::invalid_argument("source size");
  std::vector<uint32_t> source(sourceIn);
  for (uint32_t& s : source) s &= info.mask;
  // Width 10 gives two full groups and a tail of 2, so three blocks per band.
  const int groups = w / 4, tailWidth = w % 4;
  const int blocks = groups + (tailWidth ? 1 : 0);
  const int bands = (h + 3) / 4;

  // What the decoder has written when a sample is predicted: every earlier
  // sample in row order; in block order the samples of the blocks done so
  // far (the rest still 0).
  std::vector<uint32_t> progress(source.size(), 0);
  const View full{&source};
  const View partial{&progress};
  const View& view = info.blockOrder ? partial : full;

  auto rowsOf = [&](int band) { return std::min(4, h - 4 * band); };
  // For width 10 the tail group starts at x 8 and ends at x 9; full groups end at their fourth
  // column.
  auto posOf = [&](int g, int x, int y) {
    const bool tail = g == groups;
    const int x0 = 4 * g;
    return Pos{x, y, x0, tail, tail ? x + 1 == w : x - x0 == 3};
  };

  // Modes that may be used: band 0 keeps to those with edge rules (and the
  // copies, away from (0, 0)); the format lets no other mode read above the
  // plane.
  auto allowed = [&](int mode, int band, int g) {
    if (band == 0) {
      if (mode == 5 || mode == 6) return g > 0;
      return mode <= 2 || mode == 4;
    }
    return true;
  };

  // Block modes, chosen band by band in the decoder's order.
  std::vector<uint8_t> modes(static_cast<size_t>(bands) * blocks, 0);
  for (int band = 0; band < bands; ++band) {
    for (int g = 0; g < blocks; ++g) {
      const int width = g == groups ? tailWidth : 4;
      std::array<uint64_t, 16> costs{};
      std::array<bool, 16> ok{};
      for (int m = 0; m < 16; ++m) ok[m] = allowed(m, band, g);
      for (int y = 4 * band; y < 4 * band + rowsOf(band); ++y) {
        for (int x = 4 * g; x < 4 * g + width; ++x) {
          const Pos q = posOf(g, x, y);
          const uint32_t src = source[static_cast<size_t>(y) * w + x];
          for (int m = 0; m < 16; ++m) {
            if (!ok[m]) continue;
            if (m == 5 || m == 6) {
              if ((copySample(m, view, w, q) & info.mask) != src) ok[m] = false;
            } else {
              // Each sample's residual, and a bit for its class symbol: an
              // exact copy, which codes nothing, wins over a zero residual.
              costs[m] += 1 + cost(info, residualOf(info, src, predictSample(kind, info, m, view, w, q)));
            }
          }
          // Set only after every mode has been tried on this sample, so that no candidate can see
          // the value it predicts.
          progress[static_cast<size_t>(y) * w + x] = src;
        }
      }
      // A working copy mode costs 0 and every other mode at least 1 per sample, so copies win;
      // ties go to the lower mode. Mode 0 is allowed everywhere, so a mode is always found.
      int best = -1;
      for (int m = 0; m < 16; ++m)
        if (ok[m] && (best < 0 || costs[m] < costs[best])) best = m;
      // A forced mode is a wish: blocks where it is not allowed, or where a copy would not be
      // exact, keep the cheapest mode.
      if (o.forcedMode && ok[*o.forcedMode]) best = *o.forcedMode;
      modes[static_cast<size_t>(band) * blocks + g] = static_cast<uint8_t>(best);
    }
  }

  // The residual units in decoding order.
  struct Unit {
    uint32_t residual;
    uint32_t absoluteValue;
    bool forced, absolute;  // absolute: an escape here is the value itself
    bool narrowFirst;       // one-channel narrow row 0: byte 0 is the value
  };
  std::vector<Unit> units;
  std::fill(progress.begin(), progress.end(), 0);
  auto visitRow = [&](int band, int g, int y, uint32_t& escapesSeen) {
    const int mode = modes[static_cast<size_t>(band) * blocks + g];
    const int width = g == groups ? tailWidth : 4;
    const int x0 = 4 * g;
    if (mode == 5 || mode == 6) {
      // Copied blocks code no units, but later predictions in block order still need their
      // samples.
      for (int x = x0; x < x0 + width; ++x)
        progress[static_cast<size_t>(y) * w + x] = source[static_cast<size_t>(y) * w + x];
      return;
    }
    for (int u = 0; u < width; u += static_cast<int>(info.unit)) {
      const int len = std::min<int>(static_cast<int>(info.unit), width - u);
      Unit unit{0, 0, false, false, false};
      for (int i = 0; i < len; ++i) {
        const int x = x0 + u + i;
        const Pos q = posOf(g, x, y);
        const uint32_t src = source[static_cast<size_t>(y) * w + x];
        const uint32_t r = residualOf(info, src, predictSample(kind, info, mode, view, w, q));
        // One-channel units pack their samples with the leftmost in the low byte; a short unit
        // leaves the upper bytes 0.
        unit.residual |= info.unit == 1 ? r : (r << (8 * i));
        if (i == 0) unit.absoluteValue = src;
        progress[static_cast<size_t>(y) * w + x] = src;
      }
      unit.forced = info.forcedEscape && x0 + u == 0 && y == 0 && (mode <= 2 || mode == 4);
      unit.absolute = info.firstLiteral != 0 && x0 == 0 &&
                      (info.firstLiteral == 2 ? y < 4 : y == 0);
      unit.narrowFirst = info.unit > 1 && w < 4 && y == 0 && (mode <= 2 || mode == 4);
      units.push_back(unit);
      (void)escapesSeen;
    }
  };
  // Both passes go through this walk, so units come out in the order they went in. The escape
  // counter covers a whole block in block order but only one group row in row order, which sets
  // how far the first-literal rule reaches.
  auto forEachRow = [&](auto&& fn) {
    for (int band = 0; band < bands; ++band) {
      if (info.blockOrder) {
        for (int g = 0; g < blocks; ++g) {
          uint32_t seen = 0;
          for (int y = 4 * band; y < 4 * band + rowsOf(band); ++y) fn(band, g, y, seen);
        }
      } else {
        for (int y = 4 * band; y < 4 * band + rowsOf(band); ++y)
          for (int g = 0; g < blocks; ++g) {
            uint32_t seen = 0;
            fn(band, g, y, seen);
          }
      }
    }
  };
  forEachRow(visitRow);

  // The local table: the most frequent non-zero residuals seen twice or more.
  std::map<uint32_t, uint64_t> counts;
  // Forced units are always literals and zero residuals have class 0, so neither would use a table
  // slot.
  for (const Unit& u : units)
    if (!u.forced && u.residual != 0) ++counts[u.residual];
  std::vector<std::pair<uint64_t, uint32_t>> ranked;
  for (const auto& [value, n] : counts)
    if (n >= 2) ranked.push_back({n, value});
  // Frequent residuals get the low slots, whose classes have the shorter index fields. Equal
  // counts are ordered by value, which keeps the output the same from run to run.
  std::sort(ranked.begin(), ranked.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  EncodedPlane out;
  PlaneEvents& ev = out.events;
  std::map<uint32_t, uint32_t> slot;
  for (const auto& [n, value] : ranked) {
    // The table count is stored in 16 bits.
    if (ev.table.size() >= std::min<uint32_t>(o.maxTable, 65535)) break;
    slot[value] = static_cast<uint32_t>(ev.table.size());
    ev.table.push_back(value);
  }
  const uint32_t tableCount = std::max<uint32_t>(1, static_cast<uint32_t>(ev.table.size()));
  // A larger table than the classes can address widens the classes.
  uint8_t classParam = o.classParam;
  while (indexClasses(classParam, tableCount).lastClass == 0 && (classParam & 15) < 15) ++classParam;
  const IndexClasses ic = indexClasses(classParam, tableCount);
  // Widening raises only the low nibble and cannot help when the high nibble is 14 or 15: every
  // class then has one slot, so more than 14 entries end here.
  if (ic.lastClass == 0) throw std::invalid_argument("classParam cannot address the table");

  // Mode decisions.
  std::array<uint64_t, 256> modeUse{};
  // On equal use the lowest mode becomes the default.
  for (uint8_t m : modes) ++modeUse[m];
  const uint8_t defaultMode = static_cast<uint8_t>(
      std::max_element(modeUse.begin(), modeUse.end()) - modeUse.begin());
  for (uint8_t m : modes) ev.modes.push_back({m, o.modeFlags && m == defaultMode});

  // Class decisions, index bits and literals, in the same order.
  size_t next = 0;
  auto emitRow = [&](int band, int g, int y, uint32_t& escapesSeen) {
    const int mode = modes[static_cast<size_t>(band) * blocks + g];
    if (mode == 5 || mode == 6) return;
    const int width = g == groups ? tailWidth : 4;
    for (int u = 0; u < width; u += static_cast<int>(info.unit)) {
      // Pairs with the push in visitRow, so this pass must skip the same copied blocks.
      const Unit& unit = units.at(next++);
      ClassDecision c;
      uint32_t literal = unit.residual;
      bool escape = false;
      // The first sample is sent as a literal even when its residual is 0, because its class is
      // never read from the stream.
      if (unit.forced) {
        c.cls = 1;
        c.forced = true;
        escape = true;
      } else if (unit.residual == 0) {
        c.cls = 0;
        // With class flags on, class 0 is signalled by the flag alone, which holds only while the
        // default class set below is 0.
        c.byFlag = o.classFlags;
      } else if (slot.count(unit.residual)) {
        IndexField f;
        ic.classOf(slot[unit.residual], &c.cls, &f);
        ev.index.push_back(f);
      } else {
        c.cls = 1;
        escape = true;
      }
      if (escape) {
        if (unit.absolute && escapesSeen == 0) literal = unit.absoluteValue;
        // In planes narrower than 4, a literal on row 0 carries its first sample as the value
        // itself and the others as residuals. For width 3 and two-sample units this changes the
        // unit at x 2, whose prediction need not be 0.
        if (unit.narrowFirst) literal = (literal & ~0xFFu) | (unit.absoluteValue & 0xFFu);
        ++escapesSeen;
        const uint32_t n = literalBytesOf(kind);
        if (info.rgbLiteral) {
          ev.escapes.push_back(static_cast<uint8_t>(literal >> 16));
          ev.escapes.push_back(static_cast<uint8_t>(literal >> 8));
          ev.escapes.push_back(static_cast<uint8_t>(literal));
        } else {
          putLE(ev.escapes, literal, n);
        }
      }
      ev.classes.push_back(c);
    }
  };
  forEachRow(emitRow);

  AssembleOptions a;
  // The widened value, not the caller's: the index fields were laid out with it.
  a.classParam = classParam;
  a.modeFlags = o.modeFlags;
  a.defaultMode = defaultMode;
  a.classFlags = o.classFlags;
  a.defaultClass = 0;
  out.plane = assemblePlane(kind, ev, a, &out.layout);
  out.decoded = source;
  // The decoder's output for this kind has an opaque fourth byte, which the masked source lacks.
  if (kind == WPlaneKind::kColour24)
    for (uint32_t& s : out.decoded) s |= 0xFF000000u;
  return out;
}

}  // namespace kelvo::test
