// The one process-wide state block of the Java bridge. The methods are
// called from one thread at a time, for one input at a time, so it is not
// locked.
#ifndef KELVO_JNI_BRIDGE_STATE_H
#define KELVO_JNI_BRIDGE_STATE_H

#include <jni.h>

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo::jni {

struct AniLibState {
  KelvoDecoderAniInfo* aniInfo;  // the record the bridge created; null when none
  int32_t fileDesc;              // the file ParseImageJNI keeps open; -1 when none
  int32_t inputLength;           // bytes of the held input
  uint8_t* inputBuffer;          // the whole input, owned by the bridge
  jint* widthElems;              // the width array's elements while pinned in a parse
  jint* heightElems;             // the height array's elements, likewise
  KelvoDecoderHeader header;     // the header parsed from the held input
};

extern AniLibState gAniLibState;

// Destroys the record (and with it the frame-ahead manager) and clears it.
void destroyRecord();

// Closes the held file and releases the held input.
void releaseInput();

// Everything an earlier parse, create or loop left: record, manager, file,
// input and parsed header. A new input starts from here.
void resetState();

// How every parse and the player begin: sum = 0 and all earlier state
// dropped. False (logged) when the call's arguments are not usable.
bool startNewInput(bool argumentsUsable);

// True when the held input is an NK container (decoded on worker threads,
// delivered as 4-byte pixels).
bool heldInputIsNk();

}  // namespace kelvo::jni

#endif  // KELVO_JNI_BRIDGE_STATE_H
