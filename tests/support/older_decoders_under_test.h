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

// The key for the switches in olderName, callOlder and olderEncoding, so a new enumerator needs a
// case in each. The size and result helpers would treat it as a 4-byte decoder that returns its
// output size until told otherwise.
enum class OlderDecoder {
  kOneChannel,
  kOneChannelNL,
  kLocalTable,
  kLocalTableNL,
  kLocalTablePNL,  // quality from the call's parameter
  kRGB24,
  kRGB24PNL,  // quality from the call's parameter
  kRGB24NL,
  kGray16,
};

inline const char* olderName(OlderDecoder d) {
  switch (d) {
    case OlderDecoder::kOneChannel:
      return "1channel_32bits";
    case OlderDecoder::kOneChannelNL:
      return "1channel_32bits_NL";
    case OlderDecoder::kLocalTable:
      return "32bits_local_table";
    case OlderDecoder::kLocalTableNL:
      return "32bits_local_table_NL";
    case OlderDecoder::kLocalTablePNL:
      return "32bits_local_table_PNL";
    case OlderDecoder::kRGB24:
      return "24bits";
    case OlderDecoder::kRGB24PNL:
      return "24bits_PNL";
    case OlderDecoder::kRGB24NL:
      return "24bits_NL";
    case OlderDecoder::kGray16:
      return "GrayScale_16bits";
  }
  return "?";
}

// Bytes per pixel in the output buffer. The 24-bit decoders count 4 as well, since they write
// whole 32-bit words.
inline uint32_t olderPixelBytes(OlderDecoder d) {
  if (d == OlderDecoder::kGray16) return 2;
  return d == OlderDecoder::kOneChannel || d == OlderDecoder::kOneChannelNL ? 1u : 4u;
}

// The 24-bit decoders return the plane's length; the others their output
// size, which the gray decoder counts at 4 bytes per pixel.
inline bool olderReturnsPlaneLength(OlderDecoder d) {
  return d == OlderDecoder::kRGB24 || d == OlderDecoder::kRGB24PNL || d == OlderDecoder::kRGB24NL;
}
inline uint32_t olderResult(OlderDecoder d, int w, int h, size_t planeLength) {
  if (olderReturnsPlaneLength(d)) return static_cast<uint32_t>(planeLength);
  // Gray must not use olderPixelBytes here: a 10 by 5 image has a 100-byte buffer but an expected
  // result of 200.
  const uint32_t per = d == OlderDecoder::kGray16 ? 4u : olderPixelBytes(d);
  return static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * per;
}

// The record the calls pass: quality `quality`, with a local table.
inline KelvoDecoderInfo olderInfo(int quality) {
  KelvoDecoderInfo info{};
  info.quality = quality;
  info.vdec.localTable = 1;
  return info;
}

// `param` is the limit of the _NL entries and the quality of _PNL.
inline uint32_t callOlder(OlderDecoder d, const uint8_t* plane, void* out, int w, int h,
                          int param) {
  // Two views of the same buffer; out must be aligned for the pixel type of the chosen entry.
  auto* bytes = static_cast<uint8_t*>(out);
  auto* words = static_cast<uint32_t*>(out);
  const KelvoDecoderInfo info = olderInfo(param);
  // Points into the local record, so it is valid until this function returns.
  const VDec_info* vdec = &info.vdec;
  switch (d) {
    case OlderDecoder::kOneChannel:
      return PVcodecDecoder_1channel_32bits(plane, bytes, w, h);
    case OlderDecoder::kOneChannelNL:
      return PVcodecDecoder_1channel_32bits_NL(plane, bytes, w, h, 0, 0, param);
    case OlderDecoder::kLocalTable:
      return PVcodecDecoder_32bits_local_table(plane, words, w, h);
    case OlderDecoder::kLocalTableNL:
      return PVcodecDecoder_32bits_local_table_NL(plane, words, w, h, 0, 0, param);
    case OlderDecoder::kLocalTablePNL:
      return PVcodecDecoder_32bits_local_table_PNL(plane, words, w, h, 0, &info);
    case OlderDecoder::kRGB24:
      return PVcodecDecoder_24bits(plane, words, w, h, vdec);
    case OlderDecoder::kRGB24PNL:
      return PVcodecDecoder_24bits_PNL(plane, words, w, h, vdec, &info);
    case OlderDecoder::kRGB24NL:
      return PVcodecDecoder_24bits_NL(plane, words, w, h, vdec, 12345, param);
    case OlderDecoder::kGray16:
      return PVcodecDecoder_GrayScale_16bits(plane, static_cast<uint16_t*>(out), w, h, vdec);
  }
  return 0;
}

// The writer settings of a decoder's planes (`param` as for callOlder).
inline OlderEncoding olderEncoding(OlderDecoder d, int param) {
  OlderEncoding e;
  switch (d) {
    case OlderDecoder::kOneChannel:
      e.pixel = OlderPixel::kByte;
      // In the first row, the last pixel of a narrow final group is then predicted in mode 4 from
      // two pixels to the left.
      e.tailRow0TakesWW = true;
      break;
    case OlderDecoder::kOneChannelNL:
      e.pixel = OlderPixel::kByte;
      e.tailRow0TakesWW = true;
      e.mode4FourthTakesN = true;
      // The step added to a residual's scale never exceeds limit / divisor: a limit of 8 gives at
      // most 4 here.
      e.quantised = true;
      e.levelBits = 2;
      e.divisor = 2;
      e.limit = param;
      break;
    case OlderDecoder::kLocalTable:
      e.pixel = OlderPixel::kWord;
      break;
    case OlderDecoder::kLocalTablePNL:
      // Quality 11 selects sixteen class codes without quantisation, and the break leaves the
      // switch before the quality is turned into a limit.
      if (param == 11) {
        e.pixel = OlderPixel::kWord;
        e.sixteenContexts = true;
        e.alphaClamp = true;
        break;
      }
      // Turns the quality into the limit the shared case below expects: quality 5 gives 48,
      // quality 10 gives 8. param is a by-value copy, so the caller's value is unchanged.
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
    case OlderDecoder::kRGB24PNL:
      e.pixel = OlderPixel::kRGB;
      if (param == 11) {
        e.sixteenContexts = true;
        // The gradient sum that picks a context then covers the three colour bytes and leaves out
        // the top one.
        e.contextBytes = 3;
        break;
      }
      param = 88 - 8 * param;
      [[fallthrough]];
    case OlderDecoder::kRGB24NL:
      // Tests d because kRGB24PNL falls through to this case too and must not get these modes.
      e.greenAndGradientModes = d == OlderDecoder::kRGB24NL;
      e.pixel = OlderPixel::kRGB;
      e.formB = true;
      e.quantised = true;
      e.levelBits = 4;
      e.divisor = 3;
      e.limit = param;
      break;
    case OlderDecoder::kGray16:
      e.pixel = OlderPixel::kGray16;
      e.formB = true;
      // When the width is a multiple of 4, mode 4 in the last column then reads one past the pixel
      // above, which is the first pixel of the row being coded: at width 8, pixel 15 is predicted
      // from pixel 8.
      e.mode4LastColumnInTailOnly = true;
      break;
  }
  return e;
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_OLDER_DECODERS_UNDER_TEST_H
