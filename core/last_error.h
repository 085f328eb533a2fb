// Access to the process-wide last-error code. Worker threads store codes
// too, so every access is atomic.
#ifndef KELVO_CORE_LAST_ERROR_H
#define KELVO_CORE_LAST_ERROR_H

#include <cstdint>

#include "kelvo_types.h"

namespace kelvo {

inline void storeError(int32_t code) {
  __atomic_store_n(&debug_KelvoDecError, code, __ATOMIC_SEQ_CST);
}

inline int32_t lastError() { return __atomic_load_n(&debug_KelvoDecError, __ATOMIC_SEQ_CST); }

}  // namespace kelvo

#endif  // KELVO_CORE_LAST_ERROR_H
