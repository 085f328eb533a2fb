// Seeds for f_decoder_fuzzer: a capacity word, a stream offset byte, then a
// frame carrying an F stream.
#include "support/f_stream_writer.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {

Bytes seed(uint16_t capacity, uint8_t offset, const Bytes& frame) {
  Bytes b;
  appendU16LE(b, capacity);
  b.push_back(offset);
  b.insert(b.end(), frame.begin(), frame.end());
  return b;
}

std::vector<Bytes> fDecoderSeeds() {
  std::vector<Bytes> out;
  for (size_t n : {3u, 8u, 29u, 64u}) {
    std::vector<uint16_t> samples;
    uint16_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      v = static_cast<uint16_t>(i % 3 == 0 ? v : (i % 3 == 1 ? v + 32 : i * 4099));
      samples.push_back(v);
    }
    const Bytes stream = writeFStream(static_cast<uint32_t>(n * 3), samples);
    out.push_back(seed(static_cast<uint16_t>(n), 0, stream));
    KlHeader h;
    h.width = static_cast<uint16_t>(n);
    h.height = 1;
    out.push_back(seed(static_cast<uint16_t>(n), 12, writeFFrame(h, stream)));
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("f_decoder_fuzzer", fDecoderSeeds);
}  // namespace kelvo::test
