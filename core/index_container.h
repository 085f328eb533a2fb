// Internal entry of the index container: parsing a container held in memory.
#ifndef KELVO_CORE_INDEX_CONTAINER_H
#define KELVO_CORE_INDEX_CONTAINER_H

#include <cstdint>

#include "kelvo_index.h"

namespace kelvo {

// Parses the container in data (size bytes) as KelvoIndexDecoder_parseHeader
// does a file with loadAll set: the new record holds a private copy of the
// bytes and no file. Returns size, or the parse's negative result (then *out
// is left as it was).
int parseIndexMemory(const uint8_t* data, int64_t size, KelvoIndexHeader** out);

}  // namespace kelvo

#endif  // KELVO_CORE_INDEX_CONTAINER_H
