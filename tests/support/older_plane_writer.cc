/*
 * Builds older planes in two layers. The lower one serialises an OlderPlaneParts: descriptor,
 * table, escapes and motion go into a side block, which joins the bit streams in writeWPlane. The
 * upper one, Encoder, fills such parts from an image. It walks the pixels in decoding order and
 * predicts each from its own reconstruction, then writes a class with index bits or an escape
 * literal. The result carries both the plane and the pixels a decoder should produce from it.
 */
#include "support/older_plane_writer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "support/canonical_code.h"

namespace kelvo::test {

// A length of 0 marks a symbol without a code. Asking for one throws, so a mode or class missing
// from the tree fails here instead of shifting the rest of the stream.
void ExplicitCode::put(MsbBitWriter& w, int symbol) const {
  if (symbol < 0 || symbol >= static_cast<int>(lengths.size()) || lengths[symbol] == 0)
    throw std::logic_error("symbol without a code");
  w.put(codes[symbol], static_cast<unsigned>(lengths[symbol]));
}

// Code lengths must fit one prefix code: {1, 1, 1} would need 3/2 of the code space.
ExplicitCode explicitCode(const std::vector<int>& lengths) {
  if (!kraftOk(lengths)) throw std::logic_error("over-subscribed code lengths");
  const CanonicalCode c = canonicalCode(lengths);
  return ExplicitCode{c.codes, c.lengths};
}

// Nine code bytes, then the lengths of classes 0 to 7 as half bytes with the even class in the
// high half, then the length of class 8 in a byte of its own. The length of class 3 lands in the
// low half of byte 10.
Bytes writeOlderClassTree(const ExplicitCode& classes) {
  Bytes b(14, 0);
  for (size_t s = 0; s < 9 && s < classes.codes.size(); ++s) {
    b[s] = static_cast<uint8_t>(classes.codes[s]);
    const uint8_t len = static_cast<uint8_t>(classes.lengths[s]);
    if (s < 8)
      b[9 + s / 2] |= static_cast<uint8_t>(s % 2 == 0 ? (len & 15) << 4 : (len & 15));
    else
      b[13] = len;
  }
  return b;
}

namespace {

Bytes sixteenContextDescriptor(const OlderPlaneParts& p) {
  if (p.contextCodes.size() != 16 || p.contextFlags.size() != 16)
    throw std::logic_error("sixteen contexts need sixteen codes and flag sections");
  Bytes b;
  for (const ExplicitCode& c : p.contextCodes) {
    const Bytes t = writeOlderClassTree(c);
    b.insert(b.end(), t.begin(), t.end());
  }
  // Indexes sixteen mode symbols without a bound, so this form needs a mode code of that size,
  // with zero lengths for unused modes.
  for (int s = 0; s < 16; ++s) {
    b.push_back(static_cast<uint8_t>(p.modeCode.codes[s]));
    b.push_back(static_cast<uint8_t>(p.modeCode.codes[s] >> 8));
  }
  for (int i = 0; i < 8; ++i)
    b.push_back(static_cast<uint8_t>(((p.modeCode.lengths[2 * i] & 15) << 4) |
                                     (p.modeCode.lengths[2 * i + 1] & 15)));
  // Bit 0 is the same in all sixteen bytes, since the mode flags are shared; bit 1 tells whether
  // that context has a section of its own below.
  for (int k = 0; k < 16; ++k)
    b.push_back(static_cast<uint8_t>((p.flags.mode ? 1 : 0) | (p.contextFlags[k].present ? 2 : 0)));
  if (p.flags.mode) {
    b.push_back(p.flags.defaultMode);
    appendBE32(b, static_cast<uint32_t>(p.flags.modeFlags.size()));
    b.insert(b.end(), p.flags.modeFlags.begin(), p.flags.modeFlags.end());
  }
  for (const ContextFlags& f : p.contextFlags) {
    // An absent section takes no bytes, so the sections that follow move up; bit 1 of the flag
    // bytes tells which ones are there.
    if (!f.present) continue;
    b.push_back(f.defaultClass);
    appendBE32(b, static_cast<uint32_t>(f.flagBytes.size()));
    b.insert(b.end(), f.flagBytes.begin(), f.flagBytes.end());
  }
  return b;
}

}  // namespace

// Filling contextCodes is what selects the sixteen-context form, and classCode is then ignored. In
// the single-tree form, symbols beyond the given code keep the defaults of the descriptor fields.
Bytes writeOlderDescriptorOf(const OlderPlaneParts& p) {
  if (!p.contextCodes.empty()) return sixteenContextDescriptor(p);
  OlderDescriptorFields d;
  for (size_t s = 0; s < 9 && s < p.classCode.codes.size(); ++s) {
    d.classCodes[s] = static_cast<uint8_t>(p.classCode.codes[s]);
    d.classLengths[s] = static_cast<uint8_t>(p.classCode.lengths[s]);
  }
  d.interFrame = p.interFrame;
  for (size_t s = 0; s < 16 && s < p.modeCode.codes.size(); ++s) {
    d.modeCodes[s] = static_cast<uint16_t>(p.modeCode.codes[s]);
    d.modeLengths[s] = static_cast<uint8_t>(p.modeCode.lengths[s]);
  }
  d.flags = p.flags;
  return writeOlderDescriptor(d);
}

// Splits the parts between the plane's own streams and its side block. The descriptor is rebuilt
// from p on each call, so a test may edit the parts and write them again.
WPlaneFields olderPlaneFields(const OlderPlaneParts& p) {
  WPlaneFields f;
  f.older = true;
  f.classParam = p.base;
  f.tableCount = static_cast<uint16_t>(p.table.size());
  f.quantStream = p.quantStream;
  f.escapeBytes = static_cast<uint32_t>(p.escapes.size());
  f.indexStream = p.indexBits.bytes();
  f.classStream = p.classBits.bytes();
  f.modeStream = p.modeBits.bytes();
  SideBlockFields side;
  side.table = writeLocalTable(p.table, p.entryForm);
  side.escapes = p.escapes;
  side.motion = p.motion;
  side.descriptor = writeOlderDescriptorOf(p);
  f.side = writeSideBlock(side);
  return f;
}

Bytes writeOlderPlane(const OlderPlaneParts& parts, WPlaneLayout* layout) {
  return writeWPlane(olderPlaneFields(parts), layout);
}

// ---------------------------------------------------------------------------
// The encoder.

namespace {

uint32_t byteOf(uint32_t v, int k) { return (v >> (8 * k)) & 0xFFu; }

// The gradient-limited predictor, byte by byte, with a left, b above and c above left. For a = 10
// and b = 20, c = 15 gives 10 + 20 - 15 = 15, c = 25 gives 10 and c = 5 gives 20. The sum is used
// only when c lies between a and b, so it fits a byte.
uint32_t perByteMed(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const int x = static_cast<int>(byteOf(a, k)), y = static_cast<int>(byteOf(b, k)),
              z = static_cast<int>(byteOf(c, k));
    int v;
    if (z >= std::max(x, y))
      v = std::min(x, y);
    else if (z > std::min(x, y))
      v = x + y - z;
    else
      v = std::max(x, y);
    out |= static_cast<uint32_t>(v) << (8 * k);
  }
  return out;
}

// Adds the bytes one at a time so that no carry reaches the next byte; halves round down, so 3 and
// 4 give 3.
uint32_t perByteAverage(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) out |= ((byteOf(a, k) + byteOf(b, k)) >> 1) << (8 * k);
  return out;
}

// Encodes one image. rec_ must at each moment hold what a decoder has rebuilt so far, because
// predictions, steps and contexts are all computed from it; using source pixels instead would
// drift once residuals are quantised. The image and settings are held by reference and must
// outlive the object. run() appends to member streams, so it is meant for one call per object.
class Encoder {
 public:
  Encoder(const OlderImage& img, const OlderEncoding& enc) : img_(img), enc_(enc) {
    w_ = img.width;
    h_ = img.height;
    rec_.assign(static_cast<size_t>(w_) * h_, 0);
    // The highest table class, which has top + base index bits; more than 16 is refused.
    const uint32_t top = formB() ? 5 : 6;
    if (top + enc.base > 16) throw std::logic_error("base too large for the table classes");
    // The table ends where the last class ends: form A with base 2 has room for 127 * 4 = 508
    // entries, unless tableLimit is lower.
    capacity_ = std::min<size_t>(enc.tableLimit, classStart(top + 1));
    table_ = enc.presetTable;
    used_.assign(table_.size(), true);
    // emplace keeps the first index of a value that the preset table holds twice.
    for (size_t i = 0; i < table_.size(); ++i)
      indexOf_.emplace(table_[i], static_cast<uint32_t>(i));
  }

  EncodedOlderPlane run();

 private:
  bool formB() const { return enc_.formB; }
  bool perPixel() const { return enc_.pixel != OlderPixel::kByte; }
  // Class k covers 2^(k + base) table slots, so with base 2 the classes start at 0, 4, 12, 28 and
  // so on.
  uint32_t classStart(uint32_t k) const { return ((1u << k) - 1u) << enc_.base; }
  size_t at(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }

  uint8_t modeFor(int bx, int by, bool tail) const;
  uint32_t predict(uint8_t mode, int x, int y, int x0, int width, bool tail) const;
  int32_t step(int x, int y) const;
  uint32_t chooseResidual(uint32_t target, uint32_t p, int32_t s, uint32_t* recon) const;
  int context(int x, int y) const;
  uint32_t tableIndex(uint32_t value, bool* found);
  void putClass(int cls, int ctx);
  void putEscape(uint32_t literal);
  void putResidual(uint32_t residual);
  void encodeGroupByte(uint8_t mode, int x0, int y, int width, bool tail);
  void encodeUnitByte(uint8_t mode, int x0, int u, int n, int y, int width, bool tail);
  void encodePixel(uint8_t mode, int x, int y, int x0, int width, bool tail);
  void encodeGreenPixel(int x, int y);

  const OlderImage& img_;
  const OlderEncoding& enc_;
  int w_ = 0, h_ = 0;
  std::vector<uint32_t> rec_;
  std::vector<uint8_t> modes_;
  size_t capacity_ = 0;
  std::vector<uint32_t> table_;
  // Marks the slots of table_ that hold a real value. The origin pixel of form B can claim a high
  // slot early, which leaves free slots below it.
  std::vector<bool> used_;
  std::map<uint32_t, uint32_t> indexOf_;
  OlderPlaneParts parts_;
  ExplicitCode classCode_;
  std::vector<ExplicitCode> contextCodes_;
  MsbBitWriter modeFlagBits_, classFlagBits_;
  std::vector<MsbBitWriter> contextFlagBits_ = std::vector<MsbBitWriter>(16);
  std::vector<uint8_t> levels_;
  int levelBlocks_ = 0;
  // Tells encodePixel whether an escape is the first one of the row's first group.
  int escapesInGroup_ = 0;
  int escapes_ = 0, tableResiduals_ = 0;
};

// Returns the requested mode, or 0 where its prediction would need pixels that do not exist at
// this block. A mode covers four rows, so a block in the first block row is judged by its first
// row.
uint8_t Encoder::modeFor(int bx, int by, bool tail) const {
  const uint8_t m = enc_.mode(bx, by);
  const bool firstRow = by == 0;
  if (enc_.greenAndGradientModes && m == 12) return firstRow ? 0 : 12;
  // Mode 20 is accepted only as the default mode, which a flag bit signals without a symbol from
  // the mode tree.
  if (enc_.greenAndGradientModes && m == 20)
    return (bx == 0 && by == 0) || !enc_.modeFlags || enc_.defaultMode != 20 ? 0 : 20;
  bool ok = m <= 7;
  if (enc_.interFrame && m == 7) {
    // Every source of the block's groups must lie in the previous frame.
    if (enc_.motion.empty()) return 0;
    const int x0 = 4 * bx, width = tail ? w_ % 4 : 4;
    for (int y = 4 * by; y < std::min(h_, 4 * by + 4); ++y) {
      const auto [dx, dy] = enc_.motion[static_cast<size_t>(y / 8) * ((w_ + 7) / 8) + x0 / 8];
      // Compares the linear position just past the group's last source pixel with the frame's end.
      // In an 8 by 8 frame, the group at x 4 of row 7 ends at 64 with a zero vector and is
      // accepted; dx = 1 gives 65 and the block falls back to mode 0.
      if (static_cast<int64_t>(y + dy) * w_ + x0 + dx + width > static_cast<int64_t>(w_) * h_)
        return 0;
    }
    return 7;
  }
  // Modes 3 and 7 read the row above, except for mode 3 in its two-to-the-left variant.
  if (firstRow && ((m == 3 && !enc_.mode3TakesWW) || m == 7)) ok = false;
  // Modes 5 and 6 copy a neighbour, and the first group has none to the left or above.
  if (bx == 0 && by == 0 && (m == 5 || m == 6)) ok = false;
  // A tail in mode 6 copies from the row above even in row 0, unlike a full group, which repeats
  // the pixel to its left.
  if (firstRow && tail && m == 6) ok = false;
  if (firstRow && m == 4 && (w_ == 1 || (w_ == 2 && enc_.tailRow0TakesWW))) ok = false;
  return ok ? m : 0;
}

// The prediction of pixel (x, y) of a group starting at x0, from the pixels
// reconstructed so far, by the older block modes and their edge rules.
uint32_t Encoder::predict(uint8_t mode, int x, int y, int x0, int width, bool tail) const {
  const size_t i = at(x, y);
  if (mode == 7 && enc_.interFrame) {
    const auto [dx, dy] = enc_.motion[static_cast<size_t>(y / 8) * ((w_ + 7) / 8) + x / 8];
    return enc_.previous[static_cast<size_t>(y + dy) * w_ + x + dx];
  }
  const bool ww = mode == 3 && enc_.mode3TakesWW;
  // Picks the rows left over after the last full block row: at height 10 these are rows 8 and 9. A
  // height that is a multiple of 4 has none.
  const bool noColumnRule = enc_.lastRowsNoColumnRule && h_ >= 4 && y >= h_ - h_ % 4;
  // Here the neighbour is a plain distance back in the pixel array. Without the column rule, mode
  // 0 at x 0 therefore reads the last pixel of the row above.
  if (ww || (noColumnRule && (mode <= 2 || mode == 4))) {
    if (y == 0) return x == 0 ? 0 : rec_[i - 1];
    if (x == 0 && !noColumnRule) return rec_[i - w_];
    const size_t back = mode == 0 ? 1 : mode == 1 ? w_ : mode == 2 ? w_ + 1 : mode == 3 ? 2 : 0;
    if (mode == 4) {
      if (x == w_ - 1) return rec_[i - w_];
      return rec_[i - w_ + 1];
    }
    return i >= back ? rec_[i - back] : 0;
  }
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 4: {
      if (y == 0) {
        if (x == 0) return 0;
        const bool lastOfTail = tail && x == x0 + width - 1;
        // At width 6 the tail is columns 4 and 5, so column 5 of row 0 is predicted from column 3.
        if (mode == 4 && lastOfTail && enc_.tailRow0TakesWW) return x >= 2 ? rec_[i - 2] : 0;
        return rec_[i - 1];
      }
      // Column 0 has no left neighbour in its own row, so these modes all take the pixel above.
      if (x == 0) {
        if (mode == 4 && w_ == 1) return y >= 2 ? rec_[i - 2] : 0;  // two rows up
        return rec_[i - w_];
      }
      if (mode == 0) return rec_[i - 1];
      if (mode == 1) return rec_[i - w_];
      if (mode == 2) return rec_[i - w_ - 1];
      const bool fourthOfFull = !tail && x == x0 + 3;
      const bool lastColumn = x == w_ - 1 && (tail || !enc_.mode4LastColumnInTailOnly);
      if (lastColumn || (fourthOfFull && enc_.mode4FourthTakesN)) return rec_[i - w_];
      return rec_[i - w_ + 1];
    }
    case 3:
      // No column rule applies: at x 0, the left pixel is the last one of the row above, and the
      // upper left one is a row higher still. This stays inside the plane because modeFor keeps
      // the mode out of the first block row.
      return perByteMed(rec_[i - 1], rec_[i - w_], rec_[i - w_ - 1]);
    case 7:
      return perByteAverage(rec_[i - 1], rec_[i - w_]);
    case 20: {
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) {
        // Continues the slope of the two pixels before: 120 then 200 would give 280, which is
        // clamped to 255.
        const int v =
            2 * static_cast<int>(byteOf(rec_[i - 1], k)) - static_cast<int>(byteOf(rec_[i - 2], k));
        out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << (8 * k);
      }
      return out;
    }
  }
  throw std::logic_error("no prediction for this mode");
}

// The quantisation step less one, so 0 means a lossless residual, as in the first row and column.
// It follows local activity, the differences between the rebuilt left, upper and upper left
// pixels, between a floor set by the block's level and the limit. With level 2, divisor 3 and
// limit 48, activity 3 gives 6 / 3 = 2, activity 20 gives 6, and activity 100 gives 16.
int32_t Encoder::step(int x, int y) const {
  if (!enc_.quantised || x == 0 || y == 0) return 0;
  const int32_t level = levels_[static_cast<size_t>(y / 16) * levelBlocks_ + x / 16];
  const int32_t threshold = level * enc_.divisor;
  const int32_t limit = enc_.limit;
  // A floor at or above the limit fixes the step, whatever the neighbours hold.
  if (threshold >= limit) return limit / enc_.divisor;
  const size_t i = at(x, y);
  const uint32_t W = rec_[i - 1], N = rec_[i - w_], NW = rec_[i - w_ - 1];
  const int colourBytes = enc_.pixel == OlderPixel::kByte ? 1 : 3;
  int64_t a = 0;
  for (int k = 0; k < colourBytes; ++k) {
    const int wv = byteOf(W, k), nv = byteOf(N, k), nwv = byteOf(NW, k);
    a += std::abs(wv - nv) + std::abs(nv - nwv) + std::abs(nwv - wv);
  }
  a = std::max<int64_t>(std::min<int64_t>(a, limit), threshold);
  return static_cast<int32_t>(a / enc_.divisor);
}

// The residual that brings prediction p nearest to target under step s, and
// the pixel a decoder rebuilds from it.
uint32_t Encoder::chooseResidual(uint32_t target, uint32_t p, int32_t s, uint32_t* recon) const {
  switch (enc_.pixel) {
    case OlderPixel::kGray16:
      *recon = target & 0xFFFFu;
      // Unquantised residuals are differences modulo the pixel width, and adding one back restores
      // the target exactly. In the form A cases below, borrows may cross from one colour byte to
      // the next; form B works byte by byte.
      return (target - p) & 0xFFFFu;
    case OlderPixel::kRGB:
      if (formB()) break;
      *recon = ((p + ((target - p) & 0xFFFFFFu)) & 0xFFFFFFu) | 0xFF000000u;
      return (target - p) & 0xFFFFFFu;
    case OlderPixel::kWord:
      if (!formB()) {
        *recon = target;
        return target - p;
      }
      break;
    case OlderPixel::kByte:
      break;
  }
  const int bytes = enc_.pixel == OlderPixel::kByte ? 1 : enc_.pixel == OlderPixel::kRGB ? 3 : 4;
  uint32_t r = 0, out = enc_.pixel == OlderPixel::kRGB ? 0xFF000000u : 0u;
  for (int k = 0; k < bytes; ++k) {
    const int q = (k == 3) ? 1 : s + 1;  // alpha is never scaled
    // The difference is taken modulo 256 and read as signed, so going from 5 to 250 costs -11
    // rather than 245.
    const int diff = static_cast<int8_t>(static_cast<uint8_t>(byteOf(target, k) - byteOf(p, k)));
    // Rounds to the nearest multiple of q, halves away from zero: a difference of 7 with q = 3
    // gives 2, and the pixel is rebuilt 6 above the prediction.
    const int rk = static_cast<int>(diff >= 0 ? (diff + q / 2) / q : -((-diff + q / 2) / q));
    r |= (static_cast<uint32_t>(rk) & 0xFFu) << (8 * k);
    out |= ((byteOf(p, k) + static_cast<uint32_t>(q * rk)) & 0xFFu) << (8 * k);
  }
  *recon = out;
  return r;
}

// Chooses one of sixteen class codes by local activity: a difference sum of 40 gives context 5,
// and sums of 120 or more give 15. The first row and column, which lack neighbours, use 15 too.
int Encoder::context(int x, int y) const {
  if (x == 0 || y == 0) return 15;
  const size_t i = at(x, y);
  const uint32_t W = rec_[i - 1], N = rec_[i - w_], NW = rec_[i - w_ - 1];
  int g = 0;
  for (int k = 0; k < enc_.contextBytes; ++k) {
    const int wv = byteOf(W, k), nv = byteOf(N, k), nwv = byteOf(NW, k);
    g += std::abs(nv - nwv) + std::abs(wv - nv) + std::abs(nwv - wv);
  }
  return std::min(g >> 3, 15);
}

// A non-zero residual: its table class and index bits when the local table
// holds it, else class 7 and an escape literal.
void Encoder::putResidual(uint32_t residual) {
  bool found;
  const uint32_t idx = tableIndex(residual, &found);
  if (found) {
    // Finds the class whose range holds the index. With base 2, index 13 lies in class 2 (slots 12
    // to 27) and is written as offset 1 in 4 bits. This numbering, with 7 as the escape, is used
    // for one-byte units and mode 12 even when the plane is form B.
    uint32_t k = 0;
    while (k < 6 && classStart(k + 1) <= idx) ++k;
    putClass(static_cast<int>(k), 0);
    parts_.indexBits.put(idx - classStart(k), k + enc_.base);
    ++tableResiduals_;
  } else {
    putClass(7, 0);
    putEscape(residual);
  }
}

// Builds the local table while encoding: a known value returns its index, and a new one takes the
// lowest free slot. Values met early therefore get the classes with the fewest index bits. Slots
// are never reassigned, since indices already written refer to them. When no slot below the
// capacity is free, found is false and the caller must write an escape.
uint32_t Encoder::tableIndex(uint32_t value, bool* found) {
  auto it = indexOf_.find(value);
  if (it != indexOf_.end()) {
    *found = true;
    return it->second;
  }
  size_t idx = 0;
  while (idx < used_.size() && used_[idx]) ++idx;
  if (idx >= capacity_) {
    *found = false;
    return 0;
  }
  if (idx >= used_.size()) {
    used_.resize(idx + 1, false);
    table_.resize(idx + 1, 0);
  }
  used_[idx] = true;
  table_[idx] = value;
  indexOf_[value] = static_cast<uint32_t>(idx);
  *found = true;
  return static_cast<uint32_t>(idx);
}

// With class flags on, each call writes a flag bit first: 1 means the default class, and nothing
// goes to the class stream. With sixteen contexts, each context has its own flag bits and its own
// code, but the codes share one class stream.
void Encoder::putClass(int cls, int ctx) {
  if (enc_.sixteenContexts) {
    if (enc_.classFlags) {
      contextFlagBits_[ctx].bit(cls == enc_.defaultClass);
      if (cls == enc_.defaultClass) return;
    }
    contextCodes_[ctx].put(parts_.classBits, cls);
    return;
  }
  if (enc_.classFlags) {
    classFlagBits_.bit(cls == enc_.defaultClass);
    if (cls == enc_.defaultClass) return;
  }
  classCode_.put(parts_.classBits, cls);
}

void Encoder::putEscape(uint32_t literal) {
  if (enc_.byteEscapes) {
    if (literal > 255) throw std::logic_error("escape literal wider than a byte");
    parts_.escapes.push_back(static_cast<uint8_t>(literal));
    ++escapes_;
    return;
  }
  const bool pairs = enc_.pixel == OlderPixel::kByte && enc_.unitSamples == 2;
  // Literals are as wide as one unit: 3 bytes for colour, 2 for gray or a pair of samples, else 4.
  // Colour is written high byte first, so 0x112233 becomes 11 22 33; the other widths go low byte
  // first.
  const int n = enc_.pixel == OlderPixel::kRGB                 ? 3
                : (enc_.pixel == OlderPixel::kGray16 || pairs) ? 2
                                                               : 4;
  if (n == 2) {
    parts_.escapes.push_back(static_cast<uint8_t>(literal));
    parts_.escapes.push_back(static_cast<uint8_t>(literal >> 8));
  } else if (n == 3) {
    parts_.escapes.push_back(static_cast<uint8_t>(literal >> 16));
    parts_.escapes.push_back(static_cast<uint8_t>(literal >> 8));
    parts_.escapes.push_back(static_cast<uint8_t>(literal));
  } else {
    for (int k = 0; k < 4; ++k) parts_.escapes.push_back(static_cast<uint8_t>(literal >> (8 * k)));
  }
  ++escapes_;
}

// One class and one residual word per unit of a group of one-byte pixels.
void Encoder::encodeGroupByte(uint8_t mode, int x0, int y, int width, bool tail) {
  // The last unit of a tail may be short: three samples in units of two give a pair and a single.
  for (int u = 0; u < width; u += enc_.unitSamples)
    encodeUnitByte(mode, x0, u, std::min(enc_.unitSamples, width - u), y, width, tail);
}

// Packs the residuals of n samples into one word, the first in the lowest byte: residuals 1 and 2
// give 0x0201. Each sample is rebuilt before the next is predicted, because the next one may use
// it as its left neighbour.
void Encoder::encodeUnitByte(uint8_t mode, int x0, int u, int n, int y, int width, bool tail) {
  uint32_t word = 0;
  for (int k = 0; k < n; ++k) {
    const int x = x0 + u + k;
    const uint32_t p = predict(mode, x, y, x0, width, tail);
    uint32_t recon;
    const uint32_t r = chooseResidual(img_.pixels[at(x, y)] & 0xFFu, p, step(x, y), &recon);
    rec_[at(x, y)] = recon;
    word |= r << (8 * k);
  }
  if (word == 0) {
    // Class 8 means no residual. A default class of 8 or more means the same and costs just its
    // flag bit, so it is preferred.
    putClass(enc_.classFlags && enc_.defaultClass >= 8 ? enc_.defaultClass : 8, 0);
    return;
  }
  putResidual(word);
}

// Codes one pixel along one of four paths: the special first pixel, a zero residual, a residual
// from the table, or an escape. Each path must set rec_ before it returns, because the next pixel
// is predicted from it.
void Encoder::encodePixel(uint8_t mode, int x, int y, int x0, int width, bool tail) {
  const size_t i = at(x, y);
  const uint32_t target = img_.pixels[i];
  const int ctx = enc_.sixteenContexts ? context(x, y) : 0;
  const bool single = mode <= 2 || mode == 4 || (mode == 3 && enc_.mode3TakesWW);
  const bool firstGroup = y == 0 && x0 == 0;
  const uint32_t opaque = enc_.pixel == OlderPixel::kRGB ? 0xFF000000u : 0u;

  // These modes have nothing to predict the first pixel from. An inter-frame mode 7 does have a
  // source here and takes the normal path.
  if (x == 0 && y == 0 && single) {
    // No class symbol: class 7 unless a flag bit gives the default.
    if (enc_.classFlags) {
      if (enc_.sixteenContexts)
        contextFlagBits_[ctx].bit(false);
      else
        classFlagBits_.bit(false);
    }
    if (!formB()) {
      putEscape(target & (enc_.pixel == OlderPixel::kRGB ? 0xFFFFFFu : 0xFFFFFFFFu));
      // Counts as the group's first escape, so later ones in this group are written as residuals.
      ++escapesInGroup_;
      rec_[i] = target | opaque;
      return;
    }
    // Form B: table class 5 over a prediction of 0, step 0.
    const uint32_t slot = classStart(5);
    // The pixel is stored as the first entry of table class 5, slot 124 with base 2, so the offset
    // written below is 0. Growing the table to reach that slot leaves the ones between free for
    // tableIndex.
    if (5 + enc_.base > 16) throw std::logic_error("no table class 5 for the origin pixel");
    if (used_.size() <= slot) {
      used_.resize(slot + 1, false);
      table_.resize(slot + 1, 0);
    }
    const uint32_t value = enc_.pixel == OlderPixel::kRGB ? target & 0xFFFFFFu : target;
    // A preset table may already hold another value in this slot, and replacing it would change
    // what its index means.
    if (used_[slot] && table_[slot] != value) throw std::logic_error("origin slot taken");
    used_[slot] = true;
    table_[slot] = value;
    indexOf_.emplace(value, slot);
    parts_.indexBits.put(0, 5 + enc_.base);
    rec_[i] = target;
    ++tableResiduals_;
    return;
  }

  const uint32_t p = predict(mode, x, y, x0, width, tail);
  const int32_t s = step(x, y);
  uint32_t recon;
  const uint32_t r = chooseResidual(target, p, s, &recon);
  if (r == 0) {
    putClass(enc_.classFlags && enc_.defaultClass >= 8 ? enc_.defaultClass : 8, ctx);
    // A zero residual copies the prediction as it stands, top byte included.
    rec_[i] = p;
    return;
  }
  bool found;
  const uint32_t idx = tableIndex(r, &found);
  if (found) {
    uint32_t k = 0;
    while (k < (formB() ? 5u : 6u) && classStart(k + 1) <= idx) ++k;
    // Form B shifts the table classes up by two, to 2 through 7, and uses class 1 for an escape.
    putClass(static_cast<int>(formB() ? k + 2 : k), ctx);
    parts_.indexBits.put(idx - classStart(k), k + enc_.base);
    rec_[i] = recon;
    ++tableResiduals_;
    return;
  }
  putClass(formB() ? 1 : 7, ctx);
  // Reached while the count is still 0, as in form B, where the origin pixel came from the table.
  // The literal is not quantised, so the pixel is rebuilt exactly.
  if (firstGroup && escapesInGroup_ == 0) {
    // The first escape of the row's first group is the pixel itself.
    const uint32_t literal = enc_.pixel == OlderPixel::kRGB ? target & 0xFFFFFFu : target;
    putEscape(literal);
    rec_[i] = literal | opaque;
  } else {
    putEscape(r);
    rec_[i] = recon;
  }
  ++escapesInGroup_;
}

// Mode 12: green from NW's green plus its residual, then red and blue from
// whichever of NW, N and W has the green nearest the new one; residuals in
// form A, an escape always a residual.
void Encoder::encodeGreenPixel(int x, int y) {
  const size_t i = at(x, y);
  const uint32_t target = img_.pixels[i];
  // Valid at x 0 as well, where w and nw are the last pixels of the two rows before; modeFor keeps
  // mode 12 out of the first block row.
  const uint32_t nw = rec_[i - w_ - 1], n = rec_[i - w_], w = rec_[i - 1];
  const int q = step(x, y) + 1;
  auto nearest = [q](int from, int to, int* r) {
    const int diff = static_cast<int8_t>(static_cast<uint8_t>(to - from));
    *r = diff >= 0 ? (diff + q / 2) / q : -((-diff + q / 2) / q);
    return (from + q * *r) & 0xFF;
  };
  int rg, rr, rb;
  const int g = nearest(static_cast<int>(byteOf(nw, 1)), static_cast<int>(byteOf(target, 1)), &rg);
  const int dNW = std::abs(static_cast<int>(byteOf(nw, 1)) - g);
  const int dN = std::abs(static_cast<int>(byteOf(n, 1)) - g);
  const int dW = std::abs(static_cast<int>(byteOf(w, 1)) - g);
  // Distances use the rebuilt green g, which a decoder knows by then, not the target's. On a tie W
  // wins over N, and N over NW.
  const uint32_t src = dNW < dW ? (dNW < dN ? nw : n) : (dN < dW ? n : w);
  const int red =
      nearest(static_cast<int>(byteOf(src, 2)), static_cast<int>(byteOf(target, 2)), &rr);
  const int blue =
      nearest(static_cast<int>(byteOf(src, 0)), static_cast<int>(byteOf(target, 0)), &rb);
  const uint32_t r = ((static_cast<uint32_t>(rr) & 0xFFu) << 16) |
                     ((static_cast<uint32_t>(rg) & 0xFFu) << 8) |
                     (static_cast<uint32_t>(rb) & 0xFFu);
  if (r == 0) {
    putClass(enc_.classFlags && enc_.defaultClass >= 8 ? enc_.defaultClass : 8, 0);
    // With a zero residual, green comes from NW, while red, blue and the top byte come from the
    // chosen source.
    rec_[i] = (src & 0xFFFF00FFu) | (byteOf(nw, 1) << 8);
    return;
  }
  rec_[i] = 0xFF000000u | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(g) << 8) |
            static_cast<uint32_t>(blue);
  putResidual(r);
}

// Sets up the codes and quantisation levels, then codes the image row by row in groups of four
// pixels. Table, flag streams and clamping come last, because coding the pixels still adds to the
// first two and reads the unclamped values.
EncodedOlderPlane Encoder::run() {
  parts_.base = enc_.base;
  parts_.entryForm = enc_.pixel == OlderPixel::kRGB      ? TableEntry::kRGB
                     : enc_.pixel == OlderPixel::kGray16 ? TableEntry::kU16BE
                                                         : TableEntry::kU32LE;
  parts_.interFrame = enc_.interFrame;
  parts_.modeCode = explicitCode(enc_.modeLengths);
  if (enc_.interFrame && enc_.modeLengths.size() != 8)
    throw std::logic_error("the inter-frame mode tree has 8 symbols");
  for (const auto& [dx, dy] : enc_.motion) {
    parts_.motion.push_back(dx);
    parts_.motion.push_back(dy);
  }
  classCode_ = explicitCode(enc_.classLengths);
  parts_.classCode = classCode_;
  if (enc_.sixteenContexts) {
    for (int k = 0; k < 16; ++k) {
      std::vector<int> lengths = enc_.classLengths;
      // Rotates the code lengths by the context number so that the contexts get different trees;
      // contexts 0 and 9 match again. The set of lengths is unchanged, so a valid code stays
      // valid.
      std::rotate(lengths.begin(), lengths.begin() + (k % 9), lengths.end());
      contextCodes_.push_back(explicitCode(lengths));
    }
  }
  // Levels belong to blocks of 16 by 16 pixels, rounded up: width 17 needs two per row. step()
  // relies on this row length to find a level.
  levelBlocks_ = (w_ + 15) / 16;
  if (enc_.quantised) {
    const int rows = (h_ + 15) / 16;
    MsbBitWriter q;
    for (int by = 0; by < rows; ++by)
      for (int bx = 0; bx < levelBlocks_; ++bx) {
        const uint8_t level = enc_.level(bx, by);
        levels_.push_back(level);
        q.put(level, static_cast<unsigned>(enc_.levelBits));
      }
    parts_.quantStream = q.bytes();
  }

  const int full = w_ / 4;
  const bool hasTail = w_ % 4 != 0;
  // Width 10 gives two full groups and a tail of two pixels, three groups in all.
  const int groups = full + (hasTail ? 1 : 0);
  modes_.assign(static_cast<size_t>(groups), 0);
  for (int y = 0; y < h_; ++y) {
    // Modes are chosen and written at the first row of each block row, then reused for its other
    // three rows.
    if (y % 4 == 0) {
      for (int g = 0; g < groups; ++g) {
        const uint8_t m = modeFor(g, y / 4, hasTail && g == full);
        modes_[g] = m;
        if (enc_.modeFlags) {
          modeFlagBits_.bit(m == enc_.defaultMode);
          if (m == enc_.defaultMode) continue;
        }
        parts_.modeCode.put(parts_.modeBits, m);
      }
    }
    for (int g = 0; g < groups; ++g) {
      const bool tail = hasTail && g == full;
      const int x0 = 4 * g;
      const int width = tail ? w_ % 4 : 4;
      const uint8_t mode = modes_[g];
      if (!tail) escapesInGroup_ = 0;  // a tail keeps the count of the group before it
      const size_t i0 = at(x0, y);
      // In this variant each tail pixel copies its own neighbour, left or above, so column 0 is
      // handled even when the image is narrower than one group.
      if (tail && enc_.tailCopiesPerPixel && (mode == 5 || mode == 6)) {
        for (int k = 0; k < width; ++k) {
          const size_t i = i0 + k;
          const bool left = mode == 5 ? x0 + k != 0 : y == 0;
          rec_[i] = left ? rec_[i - 1] : rec_[i - w_];
        }
        continue;
      }
      if (mode == 5) {
        // Mode 5 fills the group with one value and writes no class. A full group at column 0
        // takes it from the pixel above, other groups from the pixel just before.
        const uint32_t v = (!tail && x0 == 0) ? rec_[i0 - w_] : rec_[i0 - 1];
        for (int k = 0; k < width; ++k) rec_[i0 + k] = v;
        continue;
      }
      // Mode 6 copies the row above without any symbol; in row 0 a full group repeats the pixel to
      // its left.
      if (mode == 6) {
        for (int k = 0; k < width; ++k)
          rec_[i0 + k] = (y == 0 && !tail) ? rec_[i0 - 1] : rec_[i0 + k - w_];
        continue;
      }
      if (!perPixel()) {
        encodeGroupByte(mode, x0, y, width, tail);
        continue;
      }
      for (int k = 0; k < width; ++k) {
        if (mode == 12)
          encodeGreenPixel(x0 + k, y);
        else
          encodePixel(mode, x0 + k, y, x0, width, tail);
      }
    }
  }

  parts_.table = table_;
  if (enc_.modeFlags) {
    parts_.flags.mode = true;
    parts_.flags.defaultMode = enc_.defaultMode;
    parts_.flags.modeFlags = modeFlagBits_.bytes();
  }
  if (enc_.sixteenContexts) {
    parts_.contextCodes = contextCodes_;
    parts_.contextFlags.resize(16);
    for (int k = 0; k < 16; ++k) {
      parts_.contextFlags[k].present = enc_.classFlags;
      parts_.contextFlags[k].defaultClass = enc_.defaultClass;
      parts_.contextFlags[k].flagBytes = contextFlagBits_[k].bytes();
    }
  } else if (enc_.classFlags) {
    parts_.flags.classes = true;
    parts_.flags.defaultClass = enc_.defaultClass;
    parts_.flags.classFlags = classFlagBits_.bytes();
  }

  // Limits each colour byte to the alpha byte: alpha 0x40 turns a colour of 0x50 into 0x40. Doing
  // this during coding would change the pixels that later predictions read.
  if (enc_.alphaClamp)
    for (uint32_t& v : rec_) {
      const uint32_t a = v >> 24;
      for (int k = 0; k < 3; ++k)
        if (byteOf(v, k) > a) v = (v & ~(0xFFu << (8 * k))) | (a << (8 * k));
    }
  EncodedOlderPlane out;
  out.plane = writeOlderPlane(parts_);
  out.parts = parts_;
  out.decoded = rec_;
  out.escapes = escapes_;
  out.tableResiduals = tableResiduals_;
  return out;
}

}  // namespace

// The pixel count must match the dimensions exactly. An image of zero width or height passes and
// gives a plane without any coded pixels.
EncodedOlderPlane encodeOlderPlane(const OlderImage& image, const OlderEncoding& enc) {
  if (image.width < 0 || image.height < 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    throw std::logic_error("image size");
  return Encoder(image, enc).run();
}

}  // namespace kelvo::test
