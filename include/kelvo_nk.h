/* NK animations: the container whose frames are decoded ahead on four
 * worker threads. They play through KelvoDecodeAniFrame and
 * KelvoDecodeAniScaledFrame like any animation, into buffers of
 * width x height x 4 bytes, from memory or from a file (which is then read
 * whole into memory on the first frame). The workers read frames ahead of
 * the caller, so a memory input stays alive and unchanged until the record
 * is destroyed, even after its last frame.
 *
 * One NK animation plays at a time: the frame-ahead manager is one per
 * process. Its first frame (frame index 0) takes the manager over from any
 * other NK animation; a later frame of an animation that no longer owns
 * the manager fails with -1. Destroying the record the manager serves
 * (KelvoDecDestroyAniInfo or KelvoDecCommon_DestroyAniInfo) ends it;
 * KelvoDecDestroyAniInfo also ends a manager that serves no record, and
 * ends it for a null record; destroying any other record leaves the
 * animation playing. The playback calls of one process are made from one
 * thread at a time; records may be created and destroyed on other threads
 * meanwhile, since the manager is reached only under its lock. */
#ifndef KELVO_NK_H
#define KELVO_NK_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Plays frame frameIndex (from 0) of the NK animation of ani into out
 * (header's width x height x 4 bytes), header being the animation's parsed
 * header (null: the stream's own). Frame index 0 starts a pass from the
 * first frame, the ones after it follow in order. Above 0: a frame was
 * delivered and more follow (its stream bytes); 0: the last frame of the
 * pass was delivered. -1: no frame was delivered and out is as it was: a
 * null ani or out (refused before anything moves), a failed frame (which
 * fails again on every call until frame index 0 begins a new pass), or a
 * later frame of an animation that does not own the manager. A record
 * whose input is no NK stream plays through KelvoDecodeAniFrame. */
KELVO_API int KelvoDecodeAniFrameThreadJob(KelvoDecoderAniInfo* ani, uint8_t* out,
                                           KelvoDecoderHeader* header, int frameIndex);

/* The same operation under a second name. */
KELVO_API int KelvoDecodeAniFrameIngtnalThreadJob(KelvoDecoderAniInfo* ani, uint8_t* out,
                                                  KelvoDecoderHeader* header, int frameIndex);

/* 1 when ani's input is an NK stream whose header parses, else 0. */
KELVO_API int KelvoNewVersionCheck(KelvoDecoderAniInfo* ani);

KELVO_EXTERN_C_END

#endif /* KELVO_NK_H */
