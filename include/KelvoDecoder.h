/* libKelvoDecoder: decoder for Kelvo still images and animations.
 *
 * Threads. The library takes no lock on the caller's behalf; these calls
 * may run at the same time on different threads, each on its own input,
 * output and record:
 *   - the header queries (KelvoDecParseHeader, the KelvoDecCommon_*
 *     header readers), the version and last-error queries;
 *   - still decodes: KelvoDecodeFrame, Kelvo_VDecodeFrame_Low without an
 *     animation record, the block decoders of kelvo_vcodec.h, the F codec
 *     and the W plane decoders;
 *   - the frame scaler and the colour table of palette images;
 *   - creating and destroying different animation records, also while
 *     another thread plays a different record: a destroy ends the
 *     frame-ahead manager of NK animations only when it serves that record
 *     (KelvoDecDestroyAniInfo also when it serves none, or for a null
 *     record), under the manager's lock.
 * These run one at a time in the process, from one thread at a time:
 *   - animation playback (KelvoDecodeAniFrame, KelvoDecodeAniScaledFrame,
 *     KelvoDecodeAniGetWidthHeight, the thread-job entries and
 *     Kelvo_VDecodeAniFrame_Low): the NK flag and its header copy are
 *     process-wide, and NK streams share one frame-ahead manager;
 *   - the index container calls: the form of the container parsed last
 *     (nVersionCode) is process-wide.
 * A record is used by one thread at a time. A byte copy of a record works
 * like the record (peeks and decodes find everything through its fields)
 * but shares its input and buffers, so copies of one record decode one
 * frame at a time. debug_KelvoDecError is read and written atomically: when
 * calls fail at once, the last store wins. */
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
#include "kelvo_wframe.h"
#include "kelvo_wolder.h"
#include "kelvo_wpreparsed.h"
#include "kelvo_nk.h"
#include "kelvo_threads.h"
/* The Java bridge (its native methods and its timing globals t1, t2 and
 * sum) is declared in kelvo_jni.h alone, which this header leaves out. */

#endif /* KELVO_DECODER_H */
