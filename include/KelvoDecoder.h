/* libKelvoDecoder: decoder for Kelvo still images and animations. */
#ifndef KELVO_DECODER_H
#define KELVO_DECODER_H

#include "kelvo_export.h"
#include "kelvo_types.h"
#include "kelvo_records.h"
#include "kelvo_header.h"
#include "kelvo_shims.h"
#include "kelvo_huffman.h"

#endif /* KELVO_DECODER_H */
