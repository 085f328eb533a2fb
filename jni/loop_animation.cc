// The start-then-loop player: the first animation once, then the loop
// animation over and over, every frame scaled into a private buffer of the
// first animation's size. Nothing is shown; the call returns only when
// decoding fails.
#include <jni.h>
#include <unistd.h>

#include <cstdint>

#include "jni/bridge_log.h"
#include "jni/bridge_state.h"
#include "jni/input_file.h"
#include "jni/jni_calls.h"
#include "kelvo_api.h"
#include "kelvo_jni.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"

namespace kelvo::jni {
namespace {

// One of the two files: its descriptor and its whole contents.
struct LoopInput {
  int fd = -1;
  uint8_t* bytes = nullptr;
  int32_t length = 0;

  ~LoopInput() {
    DravoKelvo_Free(bytes);
    if (fd >= 0) close(fd);
  }
};

void openLoopInput(JNIEnv* env, jstring path, LoopInput* in) {
  StringChars chars(env, path);
  in->fd = openInput(chars.get());
}

KelvoDecoderAniInfo* createOver(const LoopInput& in) {
  return KelvoDecCreateAniInfo(in.bytes, KL_INPUT_MEMORY, in.length);
}

// Plays until a decode fails or a record cannot be made. A frame result of
// 0 ends the current animation and (re)starts the loop file.
void play(const LoopInput& first, const LoopInput& loop, uint8_t* frame, int width, int height) {
  AniLibState& s = gAniLibState;
  s.aniInfo = createOver(first);
  int r = s.aniInfo ? KelvoDecodeAniScaledFrame(s.aniInfo, frame, width, height) : -1;
  while (r >= 0) {
    if (r == 0) {
      destroyRecord();
      s.aniInfo = createOver(loop);
      if (!s.aniInfo) break;
    }
    r = KelvoDecodeAniScaledFrame(s.aniInfo, frame, width, height);
  }
  logError("!@BootAnimation : ####Boot animation decode is failed####");
}

}  // namespace
}  // namespace kelvo::jni

extern "C" JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_LoopAnimationJNI(
    JNIEnv* env, jclass, jstring firstPath, jstring loopPath) {
  using namespace kelvo::jni;
  if (!startNewInput(firstPath && loopPath)) return -1;
  LoopInput first, loop;
  openLoopInput(env, firstPath, &first);
  openLoopInput(env, loopPath, &loop);
  if (first.fd < 0 || loop.fd < 0) {
    logError(kOpenFailed);
    return -1;
  }
  if (!readWholeFile(first.fd, &first.bytes, &first.length) ||
      !readWholeFile(loop.fd, &loop.bytes, &loop.length))
    return -1;
  AniLibState& s = gAniLibState;
  if (!KelvoDecParseHeader(first.bytes, KL_INPUT_MEMORY, first.length, &s.header)) {
    logError(kParseFailed);
    return -1;
  }
  // Room for a frame of the first animation's size at up to 4 bytes per
  // pixel, whatever type either animation delivers.
  const int64_t frameBytes = int64_t{s.header.width} * s.header.height * 4;
  if (frameBytes < 1 || frameBytes > INT32_MAX) return -1;
  auto* frame = static_cast<uint8_t*>(DravoKelvo_Malloc(static_cast<unsigned>(frameBytes)));
  if (!frame) return -1;
  play(first, loop, frame, s.header.width, s.header.height);
  destroyRecord();
  DravoKelvo_Free(frame);
  return -1;
}
