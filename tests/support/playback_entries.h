// The four public calls that play an animation frame by frame, behind one
// signature, so that a test can hold each of them to the same result rule:
// above 0 a frame was delivered and more follow, 0 the last frame was
// delivered, below 0 nothing was delivered.
#ifndef KELVO_TESTS_SUPPORT_PLAYBACK_ENTRIES_H
#define KELVO_TESTS_SUPPORT_PLAYBACK_ENTRIES_H

#include <ostream>

#include "kelvo_api.h"
#include "kelvo_nk.h"

namespace kelvo::test {

struct PlaybackEntry {
  const char* name;
  // Plays the next frame of ani, frame index k (from 0) of its pass, into
  // out, which holds a frame of width x height: the scaled call scales to
  // the frame's own size; the thread-job calls take the record's own header.
  int (*play)(KelvoDecoderAniInfo* ani, uint8_t* out, int width, int height, int k);
  friend void PrintTo(const PlaybackEntry& e, std::ostream* os) { *os << e.name; }
};

inline const PlaybackEntry kPlaybackEntries[] = {
    {"KelvoDecodeAniFrame", [](KelvoDecoderAniInfo* ani, uint8_t* out, int, int,
                               int) { return KelvoDecodeAniFrame(ani, out); }},
    {"KelvoDecodeAniScaledFrame",
     [](KelvoDecoderAniInfo* ani, uint8_t* out, int width, int height, int) {
       return KelvoDecodeAniScaledFrame(ani, out, width, height);
     }},
    {"KelvoDecodeAniFrameThreadJob",
     [](KelvoDecoderAniInfo* ani, uint8_t* out, int, int, int k) {
       return KelvoDecodeAniFrameThreadJob(ani, out, nullptr, k);
     }},
    {"KelvoDecodeAniFrameIngtnalThreadJob",
     [](KelvoDecoderAniInfo* ani, uint8_t* out, int, int, int k) {
       return KelvoDecodeAniFrameIngtnalThreadJob(ani, out, nullptr, k);
     }},
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_PLAYBACK_ENTRIES_H
