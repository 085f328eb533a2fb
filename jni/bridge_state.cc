/*
 * Keeps the bridge's single state block and empties it in layers: startNewInput clears the sum and
 * calls resetState, which drops record, input and header in turn.
 */
#include "jni/bridge_state.h"

#include <unistd.h>

#include <cstring>

#include "jni/bridge_log.h"
#include "jni/decode_timer.h"
#include "kelvo_api.h"
#include "kelvo_shims.h"

namespace kelvo::jni {

AniLibState gAniLibState = {nullptr, -1, 0, nullptr, nullptr, nullptr, {}};

void destroyRecord() {
  // Also stops the frame-ahead manager, even when there is no record.
  KelvoDecDestroyAniInfo(gAniLibState.aniInfo);
  gAniLibState.aniInfo = nullptr;
}

void releaseInput() {
  if (gAniLibState.fileDesc >= 0) {
    close(gAniLibState.fileDesc);
    // With -1 stored, a repeated call cannot close a descriptor number the system has since given
    // to another file.
    gAniLibState.fileDesc = -1;
  }
  DravoKelvo_Free(gAniLibState.inputBuffer);
  gAniLibState.inputBuffer = nullptr;
  gAniLibState.inputLength = 0;
}

void resetState() {
  // The record goes first because it was created over inputBuffer, which releaseInput frees.
  destroyRecord();
  releaseInput();
  std::memset(&gAniLibState.header, 0, sizeof gAniLibState.header);
}

bool startNewInput(bool argumentsUsable) {
  clearDecodeSum();
  resetState();
  if (!argumentsUsable) logError(kBadArguments);
  return argumentsUsable;
}

bool heldInputIsNk() {
  // The check reads the first two bytes.
  return gAniLibState.inputBuffer && gAniLibState.inputLength >= 2 &&
         KelvoDecOffsetVersionCheck(gAniLibState.inputBuffer) == 1;
}

}  // namespace kelvo::jni
