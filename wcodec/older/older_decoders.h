// The bounded cores of the older plane decoders: each takes the plane's
// length and the output's room in bytes; the exported entries of
// kelvo_wolder.h are thin wrappers that pass the extent the plane declares
// and the room w x h pixels need. Results are those of the exported entries.
#ifndef KELVO_WCODEC_OLDER_OLDER_DECODERS_H
#define KELVO_WCODEC_OLDER_OLDER_DECODERS_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo::older {

uint32_t decodeOneChannel(const uint8_t* plane, size_t size, uint8_t* out, size_t outBytes, int w,
                          int h);
uint32_t decodeOneChannelNL(const uint8_t* plane, size_t size, uint8_t* out, size_t outBytes, int w,
                            int h, int limit);
uint32_t fillOneColor(const uint8_t* value, uint8_t* out, size_t outBytes, int w, int h);

uint32_t decodeLocalTable(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                          int h);
uint32_t decodeLocalTableNL(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes,
                            int w, int h, int limit);
uint32_t decodeLocalTablePNL(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes,
                             int w, int h, const KelvoDecoderInfo* info);

uint32_t decodeRGB24(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                     int h, const VDec_info* vdec);
uint32_t decodeRGB24PNL(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                        int h, const VDec_info* vdec, const KelvoDecoderInfo* info);
uint32_t decodeRGB24NL(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                       int h, const VDec_info* vdec, int limit);

uint32_t decodeRGB24Animation(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes,
                              int w, int h, const VDec_info* vdec, const uint32_t* previous,
                              size_t previousBytes);
uint32_t decode16Animation(const uint8_t* plane, size_t size, uint16_t* out, size_t outBytes, int w,
                           int h, const VDec_info* vdec, const uint16_t* previous,
                           size_t previousBytes, int hasMotion);

uint32_t decodeGray16(const uint8_t* plane, size_t size, uint16_t* out, size_t outBytes, int w,
                      int h, const VDec_info* vdec);

}  // namespace kelvo::older

#endif  // KELVO_WCODEC_OLDER_OLDER_DECODERS_H
