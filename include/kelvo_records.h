/* The records that carry a parsed header through the library. Their field
 * order is part of the exported interface: the plane decoders read vdec by
 * position. Every field is a 32-bit signed int unless noted. */
#ifndef KELVO_RECORDS_H
#define KELVO_RECORDS_H

#include <stdint.h>
#include <stdio.h>

#include "kelvo_export.h"

KELVO_EXTERN_C_BEGIN

typedef struct KelvoDecoderAniInfo KelvoDecoderAniInfo;

/* Codec parameters and shared per-frame flags, nested as KelvoDecoderInfo::vdec. */
typedef struct VDec_info {
  int32_t multiFrame;     /* each V frame starts with its ani_position word */
  int32_t rawEscape;      /* V key frames use the raw-escape main loop */
  int32_t tiny;           /* V driver uses the small-header key-frame decoder */
  int32_t localTable;     /* the frame carries its own delta / local table */
  int32_t opaque;         /* no alpha plane */
  int32_t lineSkip;       /* V difference frames skip strips */
  int32_t offsetShift;    /* 0: 32-bit section offsets; 2: 16-bit offsets << 2 */
  int32_t diffHeaderForm; /* 2: V difference-frame header is two 32-bit words */
  int32_t tableSelect;    /* non-zero: one bit per 4x4 block picks the coarse table */
  int32_t modeBits;       /* width of the V block-mode code */
  int32_t header_len;     /* offset of the section table in each V frame */
  int32_t rawColor;       /* colour plane stored uncompressed */
  int32_t rawAlpha;       /* alpha plane stored uncompressed */
  int32_t alphaPass;      /* set while the W codec decodes the alpha plane */
  int32_t vdecVersion;    /* V stream layout (0 IFEG, 1 IT, 2/3/5/6 IM, 7 KL/NK) */
  int32_t headerVersion;  /* KL/NK header version byte; 0 for the V magics */
  int32_t colorMode;      /* coding mode of the colour plane */
  int32_t alphaMode;      /* coding mode of the alpha plane */
  int32_t out_type;       /* PixelType to deliver */
  int32_t padding;        /* row padding in pixels */
  KelvoDecoderAniInfo* pAniDecInfo; /* animation the frame belongs to, or null */
  int32_t patch;          /* a patch block precedes the palette block or data */
  int32_t indexColor;     /* pixels are one-byte palette indices */
  int32_t gray;           /* one colour channel */
} VDec_info;

/* One header read into geometry, types, offsets, flags and codec parameters. */
typedef struct KelvoDecoderInfo {
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
  int32_t alphaFlag;
  int32_t hdrByte10;
  int32_t raw_type;
  int32_t headerSize;     /* offset of the image data from the frame start */
  int32_t alpha_position; /* offset of the alpha plane from the data start */
  int32_t aniHeader;
  int32_t premultiplied;
  int32_t ColorCount;
  uint8_t colorChannels;  /* channels per palette entry, 1..4 */
  int32_t paletteAlphaSize;
  int32_t paletteSize0;
  int32_t paletteSize1;
  int32_t paletteSize2;
  int32_t aniFlag;
  int32_t quality;
  int32_t planarAlpha;
  int32_t alphaVariant;
  int32_t totalFrameNumber;
  int32_t frameNumber;
  int32_t aniInfoWord;
  int32_t aniInfoByte;
  int32_t codecType;
  VDec_info vdec;
} KelvoDecoderInfo;

/* The parsed header handed to callers. */
typedef struct KelvoDecoderHeader {
  int32_t aniFlag;
  int32_t width;
  int32_t height;
  int32_t hdrByte10;
  int32_t padding; /* never set by the header parse */
  int32_t raw_type;
  int32_t alphaFlag;
  int32_t patch;
  int32_t opaque;
  int32_t premultiplied;
  int32_t ColorCount;
  int32_t indexColor;
  int32_t gray;
  int32_t planarAlpha;
  int32_t totalFrameNumber;
  int32_t frameNumber;
  int32_t aniInfoWord;
  int32_t aniInfoByte;
} KelvoDecoderHeader;

/* The animation record: input, read position, reference frames and the
 * double-buffered work and output buffers. The library reads and writes
 * nothing outside these fields and the buffers they point to.
 *
 * Every record is held to one geometry, stored type and alpha flag: those
 * of its stream's first frame, the frame creation sizes the buffers for. A
 * V frame of another width, height, stored type or alpha flag is refused
 * before anything is written (the frame calls answer -9,
 * KL_DEC_ANI_FAIL_ANI), also when the stream restarts at frame 1.
 *
 * A record made by KelvoDecCommon_CreateAniInfo: the library keeps, in
 * memory of its own, what its buffers were sized for, under the record
 * itself, so it keeps that creation layout when the caller replaces its
 * pOutputBuffer1 (or another buffer) with a block of the size creation
 * gave it. A byte copy of the record holding every buffer creation
 * allocated peeks and decodes like the record itself (sharing its input
 * and buffers); the padding must stay the one given at creation.
 *
 * Any other record (one the caller filled as creation fills it, or a byte
 * copy holding other buffers than creation allocated) is sized by its
 * stream's first frame, which the library reads from the start of the
 * memory input or of the file (the file's read position is kept), once for
 * the record and its byte copies, with the record's padding and out_type
 * at that moment, which must stay: its buffers must hold what creation
 * gives them for that first frame (pImageBuffer1/2 the larger of
 * width x height x 3 and (width + padding) x height x 2 bytes,
 * pAlphaBuffer1/2 the larger of (width rounded up to even) x height x 2 and
 * (width + padding rounded up to even) x height bytes, each output buffer
 * height x b x (width + padding) bytes, b being 2 for out_type 0 and
 * KelvoAniBytesPerPixel[out_type - 1] for types 1 to 7),
 * and padding must not be negative. Either kind is
 * destroyed through the library, which frees each buffer with
 * DravoKelvo_Free (the C library's free). */
struct KelvoDecoderAniInfo {
  uint8_t* PreImage;
  uint8_t* PreAlpha;
  uint8_t* pCurrentFrame;
  uint8_t* pReadbuffer;
  uint8_t* pImageBuffer1;
  uint8_t* pAlphaBuffer1;
  uint8_t* pImageBuffer2;
  uint8_t* pAlphaBuffer2;
  uint8_t* pOutputBuffer1;
  uint8_t* pOutputBuffer2;
  uint8_t* pOutputBuffer3;
  char* pInputPath;
  int32_t input_type;
  int32_t input_size;
  FILE* filehandler;
  int32_t totalFileRead;
  int32_t bytesInBuffer;
  int32_t bufferpoint;
  int32_t accFrameSize;
  int32_t lastFrameSize;
  int32_t readBufferSize;
  int32_t padding;
  int32_t out_type;
};

/* Clears the first six fields (width..raw_type) and sets the type fields for
 * a type below 8; returns 1, or 0 for a type of 8 or more. */
KELVO_API int KelvoDecCommon_SetImageInfo(KelvoDecoderInfo* info, int type);

KELVO_EXTERN_C_END

#endif /* KELVO_RECORDS_H */
