// The older W plane decoders over arbitrary planes, through their bounded
// cores with the input's exact length and an output of exactly w x h pixels.
#include "fuzz/fuzz_input.h"
#include "wcodec/older/older_decoders.h"

// Input: [decoder][width][height][parameter] then the plane. The parameter
// is the limit of the near-lossless decoders (-64 to 191) and selects the
// quality of the quality-driven ones (11, lossless, when it is even).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  const uint8_t decoder = data[0] % 12;
  const int w = data[1] % 72;
  const int h = data[2] % 72;
  const int param = static_cast<int>(data[3]) - 64;
  std::vector<uint8_t> plane = kelvo::fuzz::exactCopy(data + 4, size - 4);
  const uint8_t* p = plane.empty() ? nullptr : plane.data();
  const size_t pixels = static_cast<size_t>(w) * h;
  std::vector<uint8_t> bytes(decoder < 2 ? pixels : 0);
  const bool values16 = decoder == 8 || decoder >= 10;
  std::vector<uint32_t> words(decoder < 2 || values16 ? 0 : pixels);
  std::vector<uint16_t> values(values16 ? pixels : 0);
  // The previous frame of the inter-frame decoders: a pattern, or the
  // output itself when the parameter is odd.
  std::vector<uint32_t> previous(pixels);
  std::vector<uint16_t> previous16(pixels);
  for (size_t i = 0; i < pixels; ++i)
    previous16[i] = static_cast<uint16_t>(previous[i] = i * 2654435761u);
  const bool shared = data[3] & 1;
  KelvoDecoderInfo info{};
  info.quality = (data[3] & 1) ? data[3] % 13 : 11;
  VDec_info vdec{};
  vdec.localTable = 1;
  uint32_t r = 0;
  using namespace kelvo::older;
  switch (decoder) {
    case 0:
      r = decodeOneChannel(p, plane.size(), bytes.data(), bytes.size(), w, h);
      break;
    case 1:
      r = decodeOneChannelNL(p, plane.size(), bytes.data(), bytes.size(), w, h, param);
      break;
    case 2:
      r = decodeLocalTable(p, plane.size(), words.data(), words.size() * 4, w, h);
      break;
    case 3:
      r = decodeLocalTableNL(p, plane.size(), words.data(), words.size() * 4, w, h, param);
      break;
    case 4:
      r = decodeLocalTablePNL(p, plane.size(), words.data(), words.size() * 4, w, h, &info);
      break;
    case 5:
      r = decodeRGB24(p, plane.size(), words.data(), words.size() * 4, w, h, &vdec);
      break;
    case 6:
      r = decodeRGB24PNL(p, plane.size(), words.data(), words.size() * 4, w, h, &vdec, &info);
      break;
    case 7:
      r = decodeRGB24NL(p, plane.size(), words.data(), words.size() * 4, w, h, &vdec, param);
      break;
    case 8:
      r = decodeGray16(p, plane.size(), values.data(), values.size() * 2, w, h, &vdec);
      break;
    case 9:
      r = decodeRGB24Animation(p, plane.size(), words.data(), words.size() * 4, w, h, &vdec,
                               shared ? words.data() : previous.data(), pixels * 4);
      break;
    default:
      r = decode16Animation(p, plane.size(), values.data(), values.size() * 2, w, h, &vdec,
                            shared ? values.data() : previous16.data(), pixels * 2, decoder == 10);
      break;
  }
  if (r != 0) {
    kelvo::fuzz::touch(bytes.data(), bytes.size());
    kelvo::fuzz::touch(reinterpret_cast<const uint8_t*>(words.data()), words.size() * 4);
    kelvo::fuzz::touch(reinterpret_cast<const uint8_t*>(values.data()), values.size() * 2);
  }
  return 0;
}
