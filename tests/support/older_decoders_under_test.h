// The older W decoders as the tests call them: one enum over the exported
// entries, the writer settings that produce planes for each, and the
// result each returns on success.
#ifndef KELVO_TESTS_SUPPORT_OLDER_DECODERS_UNDER_TEST_H
#define KELVO_TESTS_SUPPORT_OLDER_DECODERS_UNDER_TEST_H

#include <cstdint>
#include <string>

#include "kelvo_wolder.h"
#include "support/older_plane_writer.h"

namespace kelvo::test {

enum class OlderDecoder {
  kOneChannel,
  kOneChannelNL,
  kLocalTable,
  kLocalTableNL,
  kLocalTablePNL,  // quality from the call's parameter
  kRGB24,
};

inline const char* olderName(OlderDecoder d) {
  switch (d) {
    case OlderDecoder::kOneChannel: return "1channel_32bits";
    case OlderDecoder::kOneChannelNL: return "1channel_32bits_NL";
    case OlderDecoder::kLocalTable: return "32bits_local_table";
    case OlderDecoder::kLocalTableNL: return "32bits_local_table_NL";
    case OlderDecoder::kLocalTablePNL: return "32bits_local_table_PNL";
    case OlderDecoder::kRGB24: return "24bits";
  }
  return "?";
}

inline uint32_t olderPixelBytes(OlderDecoder d) {
  return d == OlderDecoder::kOneChannel || d == OlderDecoder::kOneChannelNL ? 1u : 4u;
}

// `param` is the limit of the _NL entries and the quality of _PNL.
inline uint32_t callOlder(OlderDecoder d, const uint8_t* plane, void* out, int w, int h,
                          int param) {
  auto* bytes = static_cast<uint8_t*>(out);
  auto* words = static_cast<uint32_t*>(out);
  switch (d) {
    case OlderDecoder::kOneChannel: return PVcodecDecoder_1channel_32bits(plane, bytes, w, h);
    case OlderDecoder::kOneChannelNL:
      return PVcodecDecoder_1channel_32bits_NL(plane, bytes, w, h, 0, 0, param);
    case OlderDecoder::kLocalTable: return PVcodecDecoder_32bits_local_table(plane, words, w, h);
    case OlderDecoder::kLocalTableNL:
      return PVcodecDecoder_32bits_local_table_NL(plane, words, w, h, 0, 0, param);
    case OlderDecoder::kLocalTablePNL: {
      KelvoDecoderInfo info{};
      info.quality = param;
      return PVcodecDecoder_32bits_local_table_PNL(plane, words, w, h, 0, &info);
    }
    case OlderDecoder::kRGB24: {
      VDec_info vdec{};
      vdec.localTable = 1;
      return PVcodecDecoder_24bits(plane, words, w, h, &vdec);
    }
  }
  return 0;
}

// The writer settings of a decoder's planes (`param` as for callOlder).
inline OlderEncoding olderEncoding(OlderDecoder d, int param) {
  OlderEncoding e;
  switch (d) {
    case OlderDecoder::kOneChannel:
      e.pixel = OlderPixel::kByte;
      e.tailRow0TakesWW = true;
      break;
    case OlderDecoder::kOneChannelNL:
      e.pixel = OlderPixel::kByte;
      e.tailRow0TakesWW = true;
      e.mode4FourthTakesN = true;
      e.quantised = true;
      e.levelBits = 2;
      e.divisor = 2;
      e.limit = param;
      break;
    case OlderDecoder::kLocalTable:
      e.pixel = OlderPixel::kWord;
      break;
    case OlderDecoder::kLocalTablePNL:
      if (param == 11) {
        e.pixel = OlderPixel::kWord;
        e.sixteenContexts = true;
        e.alphaClamp = true;
        break;
      }
      param = 88 - 8 * param;
      [[fallthrough]];
    case OlderDecoder::kLocalTableNL:
      e.pixel = OlderPixel::kWord;
      e.formB = true;
      e.tailRow0TakesWW = true;
      e.mode4FourthTakesN = true;
      e.quantised = true;
      e.levelBits = 4;
      e.divisor = 3;
      e.limit = param;
      e.alphaClamp = true;
      break;
    case OlderDecoder::kRGB24:
      e.pixel = OlderPixel::kRGB;
      break;
  }
  return e;
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_OLDER_DECODERS_UNDER_TEST_H
