/*
 * Encodes 16-bit samples as differences from the sample before, in groups of eight behind two mask
 * bytes, after a big-endian result word and sample count. A frame is such a stream behind a KL
 * header.
 */
#include "support/f_stream_writer.h"

#include "kelvo_delta_tables.h"

namespace kelvo::test {
namespace {

void appendU16BE(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

void appendU32BE(Bytes& b, uint32_t v) {
  appendU16BE(b, v >> 16);
  appendU16BE(b, v & 0xFFFF);
}

}  // namespace

int32_t fDelta(uint8_t code) { return Kelvo_ori_deltaRGB[4 + code]; }

Bytes writeFStream(uint32_t result, const std::vector<uint16_t>& samples) {
  Bytes b;
  appendU32BE(b, result);
  appendU32BE(b, static_cast<uint32_t>(samples.size()));
  // Of 19 samples, 16 are grouped and the last 3 follow as plain big-endian values.
  const size_t grouped = samples.size() / 8 * 8;
  // The predictor starts at 0 and carries over from group to group.
  uint16_t c = 0;
  for (size_t g = 0; g < grouped; g += 8) {
    uint8_t repeat = 0, literal = 0;
    Bytes data;
    for (int k = 0; k < 8; ++k) {
      const uint16_t s = samples[g + k];
      const uint8_t bit = static_cast<uint8_t>(0x80 >> k);
      if (s == c) {
        repeat |= bit;
        continue;
      }
      int code = -1;
      // The lowest matching code wins, and the sum wraps at 16 bits.
      for (int b0 = 0; b0 < 256 && code < 0; ++b0) {
        if (static_cast<uint16_t>(c + fDelta(static_cast<uint8_t>(b0))) == s) code = b0;
      }
      if (code >= 0) {
        data.push_back(static_cast<uint8_t>(code));
      } else {
        literal |= bit;
        appendU16BE(data, s);
      }
      c = s;
    }
    b.push_back(repeat);
    b.push_back(literal);
    b.insert(b.end(), data.begin(), data.end());
  }
  for (size_t i = grouped; i < samples.size(); ++i) appendU16BE(b, samples[i]);
  return b;
}

Bytes writeFFrame(KlHeader h, const Bytes& stream) {
  h.codecType = 4;
  Bytes b = writeKlHeader(h);
  // The header is set to 12 or 16 bytes by rawType before the stream follows.
  b.resize(h.rawType < 3 ? 12 : 16);
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

}  // namespace kelvo::test
