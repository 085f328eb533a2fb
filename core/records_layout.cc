// The record layouts cross the exported interface (the plane decoders read
// vdec by position, and callers allocate and copy the records by their
// size), so their field order and size are pinned here for every word size.
#include <cstddef>

#include "core/record_layout.h"
#include "kelvo_index.h"
#include "kelvo_records.h"

namespace {

using namespace kelvo::layout;

// VDec_info: twenty ints, the animation pointer, three ints.
static_assert(offsetof(VDec_info, multiFrame) == 0);
static_assert(offsetof(VDec_info, rawEscape) == 4);
static_assert(offsetof(VDec_info, tiny) == 8);
static_assert(offsetof(VDec_info, localTable) == 12);
static_assert(offsetof(VDec_info, opaque) == 16);
static_assert(offsetof(VDec_info, lineSkip) == 20);
static_assert(offsetof(VDec_info, offsetShift) == 24);
static_assert(offsetof(VDec_info, diffHeaderForm) == 28);
static_assert(offsetof(VDec_info, tableSelect) == 32);
static_assert(offsetof(VDec_info, modeBits) == 36);
static_assert(offsetof(VDec_info, header_len) == 40);
static_assert(offsetof(VDec_info, rawColor) == 44);
static_assert(offsetof(VDec_info, rawAlpha) == 48);
static_assert(offsetof(VDec_info, alphaPass) == 52);
static_assert(offsetof(VDec_info, vdecVersion) == 56);
static_assert(offsetof(VDec_info, headerVersion) == 60);
static_assert(offsetof(VDec_info, colorMode) == 64);
static_assert(offsetof(VDec_info, alphaMode) == 68);
static_assert(offsetof(VDec_info, out_type) == 72);
static_assert(offsetof(VDec_info, padding) == 76);
constexpr size_t kAniPtr = alignUp(80, P);
static_assert(offsetof(VDec_info, pAniDecInfo) == kAniPtr);
static_assert(offsetof(VDec_info, patch) == kAniPtr + P);
static_assert(offsetof(VDec_info, indexColor) == kAniPtr + P + 4);
static_assert(offsetof(VDec_info, gray) == kAniPtr + P + 8);
static_assert(sizeof(VDec_info) == perWord(96, 104));

// KelvoDecoderInfo: eleven ints, the byte colorChannels, thirteen ints, vdec.
static_assert(offsetof(KelvoDecoderInfo, width) == 0);
static_assert(offsetof(KelvoDecoderInfo, height) == 4);
static_assert(offsetof(KelvoDecoderInfo, bitsPerPixel) == 8);
static_assert(offsetof(KelvoDecoderInfo, alphaFlag) == 12);
static_assert(offsetof(KelvoDecoderInfo, hdrByte10) == 16);
static_assert(offsetof(KelvoDecoderInfo, raw_type) == 20);
static_assert(offsetof(KelvoDecoderInfo, headerSize) == 24);
static_assert(offsetof(KelvoDecoderInfo, alpha_position) == 28);
static_assert(offsetof(KelvoDecoderInfo, aniHeader) == 32);
static_assert(offsetof(KelvoDecoderInfo, premultiplied) == 36);
static_assert(offsetof(KelvoDecoderInfo, ColorCount) == 40);
static_assert(offsetof(KelvoDecoderInfo, colorChannels) == 44);
static_assert(offsetof(KelvoDecoderInfo, paletteAlphaSize) == 48);
static_assert(offsetof(KelvoDecoderInfo, paletteSize0) == 52);
static_assert(offsetof(KelvoDecoderInfo, paletteSize1) == 56);
static_assert(offsetof(KelvoDecoderInfo, paletteSize2) == 60);
static_assert(offsetof(KelvoDecoderInfo, aniFlag) == 64);
static_assert(offsetof(KelvoDecoderInfo, quality) == 68);
static_assert(offsetof(KelvoDecoderInfo, planarAlpha) == 72);
static_assert(offsetof(KelvoDecoderInfo, alphaVariant) == 76);
static_assert(offsetof(KelvoDecoderInfo, totalFrameNumber) == 80);
static_assert(offsetof(KelvoDecoderInfo, frameNumber) == 84);
static_assert(offsetof(KelvoDecoderInfo, aniInfoWord) == 88);
static_assert(offsetof(KelvoDecoderInfo, aniInfoByte) == 92);
static_assert(offsetof(KelvoDecoderInfo, codecType) == 96);
static_assert(offsetof(KelvoDecoderInfo, vdec) == alignUp(100, alignof(VDec_info)));
static_assert(sizeof(KelvoDecoderInfo) == perWord(196, 208));

// KelvoDecoderHeader: eighteen ints.
static_assert(offsetof(KelvoDecoderHeader, aniFlag) == 0);
static_assert(offsetof(KelvoDecoderHeader, width) == 4);
static_assert(offsetof(KelvoDecoderHeader, height) == 8);
static_assert(offsetof(KelvoDecoderHeader, hdrByte10) == 12);
static_assert(offsetof(KelvoDecoderHeader, padding) == 16);
static_assert(offsetof(KelvoDecoderHeader, raw_type) == 20);
static_assert(offsetof(KelvoDecoderHeader, alphaFlag) == 24);
static_assert(offsetof(KelvoDecoderHeader, patch) == 28);
static_assert(offsetof(KelvoDecoderHeader, opaque) == 32);
static_assert(offsetof(KelvoDecoderHeader, premultiplied) == 36);
static_assert(offsetof(KelvoDecoderHeader, ColorCount) == 40);
static_assert(offsetof(KelvoDecoderHeader, indexColor) == 44);
static_assert(offsetof(KelvoDecoderHeader, gray) == 48);
static_assert(offsetof(KelvoDecoderHeader, planarAlpha) == 52);
static_assert(offsetof(KelvoDecoderHeader, totalFrameNumber) == 56);
static_assert(offsetof(KelvoDecoderHeader, frameNumber) == 60);
static_assert(offsetof(KelvoDecoderHeader, aniInfoWord) == 64);
static_assert(offsetof(KelvoDecoderHeader, aniInfoByte) == 68);
static_assert(sizeof(KelvoDecoderHeader) == 72);

// KelvoDecoderAniInfo: twelve pointers, two ints, the file, eight ints.
static_assert(offsetof(KelvoDecoderAniInfo, PreImage) == 0);
static_assert(offsetof(KelvoDecoderAniInfo, PreAlpha) == P);
static_assert(offsetof(KelvoDecoderAniInfo, pCurrentFrame) == 2 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pReadbuffer) == 3 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pImageBuffer1) == 4 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pAlphaBuffer1) == 5 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pImageBuffer2) == 6 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pAlphaBuffer2) == 7 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pOutputBuffer1) == 8 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pOutputBuffer2) == 9 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pOutputBuffer3) == 10 * P);
static_assert(offsetof(KelvoDecoderAniInfo, pInputPath) == 11 * P);
static_assert(offsetof(KelvoDecoderAniInfo, input_type) == 12 * P);
static_assert(offsetof(KelvoDecoderAniInfo, input_size) == 12 * P + 4);
constexpr size_t kFile = alignUp(12 * P + 8, P);
static_assert(offsetof(KelvoDecoderAniInfo, filehandler) == kFile);
static_assert(offsetof(KelvoDecoderAniInfo, totalFileRead) == kFile + P);
static_assert(offsetof(KelvoDecoderAniInfo, bytesInBuffer) == kFile + P + 4);
static_assert(offsetof(KelvoDecoderAniInfo, bufferpoint) == kFile + P + 8);
static_assert(offsetof(KelvoDecoderAniInfo, accFrameSize) == kFile + P + 12);
static_assert(offsetof(KelvoDecoderAniInfo, lastFrameSize) == kFile + P + 16);
static_assert(offsetof(KelvoDecoderAniInfo, readBufferSize) == kFile + P + 20);
static_assert(offsetof(KelvoDecoderAniInfo, padding) == kFile + P + 24);
static_assert(offsetof(KelvoDecoderAniInfo, out_type) == kFile + P + 28);
static_assert(sizeof(KelvoDecoderAniInfo) == perWord(92, 144));

// KelvoIndexHeader: six bytes, an unsigned int, three pointers, two ints,
// the file and the buffer pointer.
static_assert(offsetof(KelvoIndexHeader, magic) == 0);
static_assert(offsetof(KelvoIndexHeader, version) == 3);
static_assert(offsetof(KelvoIndexHeader, headerWord) == 8);
constexpr size_t kTables = alignUp(12, P);
static_assert(offsetof(KelvoIndexHeader, offsets) == kTables);
static_assert(offsetof(KelvoIndexHeader, nameLengths) == kTables + P);
static_assert(offsetof(KelvoIndexHeader, names) == kTables + 2 * P);
static_assert(offsetof(KelvoIndexHeader, base) == kTables + 3 * P);
static_assert(offsetof(KelvoIndexHeader, count) == kTables + 3 * P + 4);
static_assert(offsetof(KelvoIndexHeader, file) == alignUp(kTables + 3 * P + 8, P));
static_assert(offsetof(KelvoIndexHeader, fileBuffer) == alignUp(kTables + 3 * P + 8, P) + P);
static_assert(sizeof(KelvoIndexHeader) == perWord(40, 64));

}  // namespace
