/* libKelvoDecoder: decoder for Kelvo still images and animations. */
#ifndef KELVO_DECODER_H
#define KELVO_DECODER_H

#include "kelvo_export.h"
#include "kelvo_types.h"
#include "kelvo_records.h"
#include "kelvo_header.h"
#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_shims.h"
#include "kelvo_vcodec.h"
#include "kelvo_vdriver.h"
#include "kelvo_output.h"
#include "kelvo_scaler.h"
#include "kelvo_color_table.h"
#include "kelvo_index.h"
#include "kelvo_fcodec.h"
#include "kelvo_huffman.h"
#include "kelvo_huffman_build.h"
#include "kelvo_wplanes.h"
#include "kelvo_nk.h"
#include "kelvo_threads.h"

#endif /* KELVO_DECODER_H */
