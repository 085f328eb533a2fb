// The one hook told of a record's destruction.
#include "core/ani_destroy_hook.h"

#include <atomic>

namespace kelvo {
namespace {

// Constant-initialised: nothing runs at load time.
std::atomic<AniDestroyHook> gAniDestroyHook{nullptr};

}  // namespace

void setAniDestroyHook(AniDestroyHook hook) {
  gAniDestroyHook.store(hook, std::memory_order_release);
}

void runAniDestroyHook(const KelvoDecoderAniInfo* ani) {
  const AniDestroyHook hook = gAniDestroyHook.load(std::memory_order_acquire);
  if (hook) hook(ani);
}

}  // namespace kelvo
