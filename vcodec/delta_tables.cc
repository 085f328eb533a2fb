// The V codec's delta tables, computed at compile time.
//
// Each table has fixed leading entries (4 to 11), fixed last entries, and
// zeros at 0-3 (and a few table ends). Every other entry is filled by one
// rule, so that short codes give small deltas:
//
//   Candidates are channel deltas, visited in order of growing size and,
//   within one size, in loop order (first channel slowest, each channel from
//   its most negative value up). A candidate whose value the table already
//   holds is skipped; the next free entry takes it.
//
//   RGB565 tables:  (dR, dG, dB), value dR*2048 + dG*32 + dB,
//                   size 2|dR| + |dG| + 2|dB| (red and blue have half the
//                   levels of green, so one step of theirs counts double).
//   Coarse table:   (a, b, c), value 4096a + 128b + 2c (always even), size
//                   2|a| + |b| + 2|c|.
//   Two-byte tables (alpha pairs, packed chroma pairs): (hi, lo), value
//                   hi*256 + lo, size |hi| + |lo|.
//
// Channel ranges keep every value within +-65535.
#include <array>
#include <cstddef>
#include <cstdint>

#include "kelvo_delta_tables.h"

namespace kelvo {
namespace {

template <size_t N>
struct TableBuilder {
  std::array<int32_t, N> v{};
  size_t next = 4;
  size_t end = N;  // first entry the rule may not fill
  // The fixed entries. Candidates never repeat one another (each channel
  // range is narrower than the step of the channel above it), so only these
  // can already hold a candidate's value.
  int32_t fixed[16] = {};
  size_t fixedCount = 0;

  constexpr void fix(size_t index, int32_t value) {
    v[index] = value;
    fixed[fixedCount++] = value;
  }
  constexpr bool isFixed(int32_t value) const {
    for (size_t i = 0; i < fixedCount; ++i)
      if (fixed[i] == value) return true;
    return false;
  }
  // True once every entry the rule may fill holds a value.
  constexpr bool full() {
    while (next < end && v[next] != 0) ++next;
    return next >= end;
  }
  // Places value in the next free entry; fixed entries are stepped over.
  constexpr void offer(int32_t value) {
    if (value == 0 || isFixed(value)) return;
    while (next < end && v[next] != 0) ++next;
    if (next < end) v[next++] = value;
  }
};

constexpr int absi(int x) { return x < 0 ? -x : x; }

// Fills the free entries [fillFrom, fillTo) with three-channel candidates.
template <size_t N>
constexpr void fillThreeChannel(TableBuilder<N>& t, size_t fillFrom, size_t fillTo, int32_t rUnit,
                                int32_t gUnit, int32_t bUnit, int rMax, int gMax, int bMax) {
  t.next = fillFrom;
  t.end = fillTo;
  for (int size = 1; size <= 2 * rMax + gMax + 2 * bMax && !t.full(); ++size) {
    for (int r = -rMax; r <= rMax; ++r) {
      for (int g = -gMax; g <= gMax; ++g) {
        // |b| is fixed by the size; visit -|b| before +|b|.
        const int rest = size - 2 * absi(r) - absi(g);
        if (rest < 0 || rest % 2 != 0 || rest / 2 > bMax) continue;
        const int bAbs = rest / 2;
        t.offer(r * rUnit + g * gUnit - bAbs * bUnit);
        if (bAbs != 0) t.offer(r * rUnit + g * gUnit + bAbs * bUnit);
      }
    }
  }
}

template <size_t N>
constexpr void fillTwoChannel(TableBuilder<N>& t, size_t fillFrom, size_t fillTo, int maxStep) {
  t.next = fillFrom;
  t.end = fillTo;
  for (int size = 1; size <= 2 * maxStep && !t.full(); ++size) {
    for (int hi = -maxStep; hi <= maxStep; ++hi) {
      const int loAbs = size - absi(hi);
      if (loAbs < 0 || loAbs > maxStep) continue;
      t.offer(hi * 256 - loAbs);
      if (loAbs != 0) t.offer(hi * 256 + loAbs);
    }
  }
}

template <size_t N, size_t K>
constexpr void setLeading(TableBuilder<N>& t, const int32_t (&first)[K]) {
  for (size_t i = 0; i < K; ++i) t.fix(4 + i, first[i]);
}

constexpr std::array<int32_t, 515> makeDeltaRGB() {
  TableBuilder<515> t;
  constexpr int32_t first[] = {-32, 32, -1, -2080, -2048, -33, 1, 2048};
  setLeading(t, first);
  t.fix(514, -4126);
  fillThreeChannel(t, 12, 514, 2048, 32, 1, 15, 31, 15);
  return t.v;
}

constexpr std::array<int32_t, 515> makeDeltaRGBNew() {
  TableBuilder<515> t;
  constexpr int32_t first[] = {-32, 32, -1, 1, -2048, 2048, -2081, -33};
  setLeading(t, first);
  t.fix(511, -44405);
  fillThreeChannel(t, 12, 511, 2048, 32, 1, 15, 31, 15);
  return t.v;
}

constexpr std::array<int32_t, 515> makeDeltaRGB121() {
  TableBuilder<515> t;
  constexpr int32_t first[] = {2, -2, -4096, 4226, 4096, -4226, -128, 128};
  setLeading(t, first);
  t.fix(514, -21394);
  fillThreeChannel(t, 12, 514, 4096, 128, 2, 7, 15, 7);
  return t.v;
}

constexpr std::array<int32_t, 259> makeDelta8bit() {
  TableBuilder<259> t;
  constexpr int32_t first[] = {1, -256, -1, 256, -512, 512, 2, -2};
  setLeading(t, first);
  t.fix(15, -45312);
  t.fix(257, 2056);
  // Entries 12-256 around the fixed entry 15; 258 stays zero.
  fillTwoChannel(t, 12, 257, 127);
  return t.v;
}

constexpr std::array<int32_t, 512> makeDeltaYCbCr420() {
  TableBuilder<512> t;
  constexpr int32_t first[] = {256, -256, 1, -1, -257, 257, -255, 255};
  setLeading(t, first);
  fillTwoChannel(t, 12, 512, 127);
  return t.v;
}

constexpr auto kDeltaRGB = makeDeltaRGB();
constexpr auto kDeltaRGBNew = makeDeltaRGBNew();
constexpr auto kDeltaRGB121 = makeDeltaRGB121();
constexpr auto kDelta8bit = makeDelta8bit();
constexpr auto kDeltaYCbCr420 = makeDeltaYCbCr420();

constexpr std::array<int32_t, 512> makeFTable() {
  std::array<int32_t, 512> f{};
  for (size_t i = 0; i < 511; ++i) f[i] = kDeltaRGB[4 + i];
  f[511] = 4126;
  return f;
}
constexpr auto kFTable = makeFTable();

static_assert(kDeltaRGB[4] == -32 && kDeltaRGB[11] == 2048 && kDeltaRGB[514] == -4126);
static_assert(kDeltaRGB[513] != 0 && kDeltaRGBNew[510] != 0 && kDeltaRGBNew[512] == 0);
static_assert(kDeltaRGB121[513] != 0 && kDelta8bit[256] != 0 && kDelta8bit[258] == 0);
static_assert(kDeltaYCbCr420[511] != 0);
static_assert(kFTable[0] == -32 && kFTable[7] == 2048 && kFTable[511] == 4126);

template <size_t N>
constexpr bool allEven(const std::array<int32_t, N>& a) {
  for (int32_t x : a)
    if (x % 2 != 0) return false;
  return true;
}
static_assert(allEven(kDeltaRGB121));

}  // namespace

}  // namespace kelvo

// The exported arrays (declared with their visibility in the header) are
// initialised entry by entry from the compile-time
// tables; being constant-initialised they live in read-only data and nothing
// runs at load.
#define KD_I2(t, n) t[(n)], t[(n) + 1]
#define KD_I4(t, n) KD_I2(t, n), KD_I2(t, (n) + 2)
#define KD_I8(t, n) KD_I4(t, n), KD_I4(t, (n) + 4)
#define KD_I16(t, n) KD_I8(t, n), KD_I8(t, (n) + 8)
#define KD_I32(t, n) KD_I16(t, n), KD_I16(t, (n) + 16)
#define KD_I64(t, n) KD_I32(t, n), KD_I32(t, (n) + 32)
#define KD_I128(t, n) KD_I64(t, n), KD_I64(t, (n) + 64)
#define KD_I256(t, n) KD_I128(t, n), KD_I128(t, (n) + 128)
#define KD_I512(t, n) KD_I256(t, n), KD_I256(t, (n) + 256)

extern "C" {

const int32_t Kelvo_ori_deltaRGB[515] = {KD_I512(kelvo::kDeltaRGB, 0),
                                                   KD_I2(kelvo::kDeltaRGB, 512),
                                                   kelvo::kDeltaRGB[514]};
const int32_t Kelvo_ori_deltaRGB_new[515] = {KD_I512(kelvo::kDeltaRGBNew, 0),
                                                       KD_I2(kelvo::kDeltaRGBNew, 512),
                                                       kelvo::kDeltaRGBNew[514]};
const int32_t Kelvo_deltaRGB_RGB121[515] = {KD_I512(kelvo::kDeltaRGB121, 0),
                                                      KD_I2(kelvo::kDeltaRGB121, 512),
                                                      kelvo::kDeltaRGB121[514]};
const int32_t Kelvo_ori_deltaRGB_8bit[259] = {KD_I256(kelvo::kDelta8bit, 0),
                                                        KD_I2(kelvo::kDelta8bit, 256),
                                                        kelvo::kDelta8bit[258]};
const int32_t Kelvo_dec_deltaYCbCr420[512] = {KD_I512(kelvo::kDeltaYCbCr420, 0)};
const int32_t DRAVO_FDEC_TABLE[512] = {KD_I512(kelvo::kFTable, 0)};

int32_t Kelvo_ori_deltaRGB_LOCAL[515] = {};
const int32_t* pKelvo_ori_deltaRGB = nullptr;
const int32_t* pKelvo_deltaRGB_RGB121 = nullptr;
const int32_t* pKelvo_ori_deltaRGB_8bit = nullptr;

}  // extern "C"
