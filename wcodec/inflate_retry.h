// Inflating the zlib stream of a W plane (its side block) under a decoder's
// first guess and cap.
//
// The format's rule tries uncompress with g * Z bytes and, while the output
// does not fit, again with 16384 bytes more, as long as the size stays below
// the cap. This accepts and refuses exactly the same streams, and ends with
// the same zlib code, but runs one streaming inflate into a buffer that grows
// up to the largest size that rule would try.
#ifndef KELVO_WCODEC_INFLATE_RETRY_H
#define KELVO_WCODEC_INFLATE_RETRY_H

#include <cstdint>
#include <memory>

#include "core/shim_buffer.h"

namespace kelvo {

struct InflateRule {
  const char* decoder;  // the name in the failure message
  uint32_t factor;      // first guess: factor * zlibBytes
  uint32_t cap;         // no attempt is made at or above this size
  int logLine;          // the line value in the failure message
  bool logs;            // false: failures are silent
};

constexpr uint32_t kInflateStep = 16384;
constexpr uint32_t kCap10MiB = 10485760;
constexpr uint32_t kCap100MiB = 104857600;

// The rules of the decoders that inflate.
namespace inflate_rules {
constexpr InflateRule kMakeDecodedHeader{"MakeDecodedHeader", 5, kCap100MiB, 2220, true};
constexpr InflateRule kMakeDecodedHeader32{"MakeDecodedHeader32", 5, kCap100MiB, 2356, true};
constexpr InflateRule k1Channel32{"PVcodecDecoder_1channel_32bits", 2, kCap100MiB, 6153, true};
constexpr InflateRule k1Channel32NL{"PVcodecDecoder_1channel_32bits_NL", 2, kCap10MiB, 10591, true};
constexpr InflateRule kLocalTable{"PVcodecDecoder_32bits_local_table", 2, kCap10MiB, 11772, true};
constexpr InflateRule kLocalTableNL{"PVcodecDecoder_32bits_local_table_NL", 2, kCap10MiB, 12830,
                                    true};
constexpr InflateRule kLocalTablePNL{"PVcodecDecoder_32bits_local_table_PNL", 2, kCap10MiB, 13991,
                                     true};
constexpr InflateRule k24{"PVcodecDecoder_24bits", 4, kCap10MiB, 20557, true};
constexpr InflateRule k24PNL{"PVcodecDecoder_24bits_PNL", 4, kCap10MiB, 21675, true};
constexpr InflateRule k24NL{"PVcodecDecoder_24bits_NL", 4, kCap100MiB, 23284, true};
constexpr InflateRule k24Animation{"PVcodecDecoder_24bits_Animation", 4, kCap10MiB, 26947, true};
constexpr InflateRule kGray16{"PVcodecDecoder_GrayScale_16bits", 3, kCap10MiB, 27985, true};
constexpr InflateRule k16Animation{"PVcodecDecoder_16bits_Animation", 4, kCap10MiB, 32702, true};
constexpr InflateRule k1Channel16New{"PVcodecDecoder_1channel_16bits_NEW", 2, kCap100MiB, 4180,
                                     true};
constexpr InflateRule k1Channel32New{"PVcodecDecoder_1channel_32bits_NEW", 2, kCap100MiB, 8646,
                                     true};
constexpr InflateRule kZip{"PVcodecDecoder_zip", 20, kCap100MiB, 6973, true};
constexpr InflateRule kGray16New{"PVcodecDecoder_GrayScale_16bits_NEW", 50, kCap10MiB, 0, false};
constexpr InflateRule k32New{"PVcodecDecoder_32bits_NEW", 2, kCap10MiB, 0, false};
constexpr InflateRule k24New{"PVcodecDecoder_24bits_NEW", 4, kCap100MiB, 18929, true};
constexpr InflateRule kRgb16New{"PVcodecDecoder_RGB_16bits_NEW", 50, kCap10MiB, 29082, true};
}  // namespace inflate_rules

// The inflated bytes that were kept, owned. Without a bound they are the
// whole inflated stream (size == total).
struct InflatedBlock {
  ShimBuffer data;
  uint32_t size = 0;   // bytes kept in data
  uint64_t total = 0;  // bytes the stream inflated to
  uint64_t peak = 0;   // most bytes the inflate held at once (kept + scratch)
};

// The parts of the inflated stream a caller can address: [0, head) and
// [skipTo, skipTo + tail), kept back to back (the second part starts at
// offset min(head, skipTo) of the kept bytes). Everything else is inflated
// into a small scratch buffer and dropped, so that a stream inflating far
// beyond what its plane can use holds no more memory than that use, while
// the accept/refuse rule still sees the whole stream.
struct InflateKeep {
  uint64_t head = UINT64_MAX;  // the default keeps everything
  uint64_t skipTo = 0;
  uint64_t tail = 0;
  bool keepsAll() const { return head == UINT64_MAX; }
};

// Inflates the zlib stream of `length` bytes at `src`. Returns Z_OK (0) with
// the block in *out, or the code the retry rule ends with: Z_BUF_ERROR (-5)
// when the first guess already reaches the cap (checked in 64 bits, before
// anything is allocated) or the output outgrows the last size tried, zlib's
// code for a bad stream, Z_MEM_ERROR when memory is short. Every failure is
// logged as the rule says ("[%s:%d]ok != ret. ret: %d", tag
// "Kelvo_WDecoder_Low") and leaves *out empty.
// With a keep bound, the result is the same for the same stream; only the
// bytes kept differ.
int inflateWithRetry(const uint8_t* src, uint32_t length, const InflateRule& rule,
                     InflatedBlock* out, const InflateKeep& keep = InflateKeep());

}  // namespace kelvo

#endif  // KELVO_WCODEC_INFLATE_RETRY_H
