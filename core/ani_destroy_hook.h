// The record layer's notice of a record's destruction to the layers above
// it: a layer that keeps state about an animation record registers a hook
// here, and the destroy calls it before it frees anything, so that such
// state never outlives its record while core depends on nothing above it.
#ifndef KELVO_CORE_ANI_DESTROY_HOOK_H
#define KELVO_CORE_ANI_DESTROY_HOOK_H

#include "kelvo_records.h"

namespace kelvo {

using AniDestroyHook = void (*)(const KelvoDecoderAniInfo* ani);

// Registers hook in place of any earlier one; null removes it.
void setAniDestroyHook(AniDestroyHook hook);

// Calls the registered hook, if any, for ani, which is about to be destroyed.
void runAniDestroyHook(const KelvoDecoderAniInfo* ani);

}  // namespace kelvo

#endif  // KELVO_CORE_ANI_DESTROY_HOOK_H
