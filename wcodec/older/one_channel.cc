// Older one-channel decoders: one byte per pixel, one class and one 32-bit
// residual word per group of four pixels (byte k for pixel k), and the
// constant fill.
#include <cstring>

#include "core/byte_cursor.h"
#include "kelvo_wolder.h"
#include "wcodec/older/older_decoders.h"
#include "wcodec/older/older_engine.h"
#include "wcodec/older/plane_extent.h"

namespace kelvo::older {
namespace {

// Describes two one-byte members to the shared engine and wraps them, with a plain fill beside
// them that needs no engine. The exported entries get no buffer lengths, so coreLengths derives
// the plane's extent from its header and the output room from w x h before a core calls
// decodeOlderOutput. Each path returns the number of bytes written, or 0 on failure. A member
// keeps only the address of its inflate rule, so the rule must outlive it.
OlderMember oneChannel(const InflateRule& rule) {
  OlderMember m;
  m.format = PlaneFormat{SectionForm::kOlder, EntryForm::kU32LE, &rule, 0};
  m.literals = EntryForm::kU32LE;
  m.sampleBytes = 1;
  m.form = ResidualForm::kA;
  m.addition = Addition::kBytes;
  m.classPerGroup = true;
  m.tailRow0TakesWW = true;
  return m;
}

const OlderMember kLossless = oneChannel(inflate_rules::k1Channel32);

OlderMember nearLossless() {
  // Two-bit levels run from 0 to 3, so with divisor 2 the thresholds are 0, 2, 4 and 6.
  OlderMember m = oneChannel(inflate_rules::k1Channel32NL);
  m.quantised = true;
  m.levelBits = 2;
  m.divisor = 2;
  m.quantMask = 0xFFu;
  m.activityMask = 0x1u;
  m.mode4FourthTakesN = true;
  return m;
}
const OlderMember kNearLossless = nearLossless();

}  // namespace

uint32_t decodeOneChannel(const uint8_t* plane, size_t size, uint8_t* out, size_t outBytes, int w,
                          int h) {
  return decodeOlderOutput(kLossless, plane, size, {out, outBytes, w, h, 0});
}

uint32_t decodeOneChannelNL(const uint8_t* plane, size_t size, uint8_t* out, size_t outBytes, int w,
                            int h, int limit) {
  return decodeOlderOutput(kNearLossless, plane, size, {out, outBytes, w, h, limit});
}

uint32_t fillOneColor(const uint8_t* value, uint8_t* out, size_t outBytes, int w, int h) {
  if (!value || !out || w < 1 || h < 1) return 0;
  // The product is tested for a negative result before the unsigned comparison, where it would
  // pass for a huge size. A 5 x 3 fill needs 15 bytes and leaves a sixteenth untouched.
  const int64_t n = checkedProduct(w, h, 1);
  if (n < 0 || static_cast<uint64_t>(n) > outBytes) return 0;
  std::memset(out, value[0], static_cast<size_t>(n));
  return static_cast<uint32_t>(n);
}

}  // namespace kelvo::older

using namespace kelvo::older;

extern "C" KELVO_API uint32_t PVcodecDecoder_1channel_32bits(const uint8_t* plane, uint8_t* out,
                                                             int w, int h) {
  CoreLengths n;
  // The room is computed, not measured: out must really hold w x h bytes.
  if (!coreLengths(plane, w, h, 1, &n)) return 0;
  return decodeOneChannel(plane, n.planeBytes, out, n.outBytes, w, h);
}

extern "C" KELVO_API uint32_t PVcodecDecoder_1channel_32bits_NL(const uint8_t* plane, uint8_t* out,
                                                                int w, int h, int, int, int limit) {
  CoreLengths n;
  if (!coreLengths(plane, w, h, 1, &n)) return 0;
  return decodeOneChannelNL(plane, n.planeBytes, out, n.outBytes, w, h, limit);
}

extern "C" KELVO_API uint32_t PVcodecDecoder_onecolor(const uint8_t* value, uint8_t* out, int w,
                                                      int h) {
  // A zero width or height passes here and gets its 0 from the fill's own size test.
  const int64_t n = kelvo::checkedProduct(w, h, 1);
  return n < 0 ? 0 : fillOneColor(value, out, static_cast<size_t>(n), w, h);
}
