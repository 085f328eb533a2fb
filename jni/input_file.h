// Whole-file input of the bridge: the decoder always gets the bridge's
// inputs whole, in memory.
#ifndef KELVO_JNI_INPUT_FILE_H
#define KELVO_JNI_INPUT_FILE_H

#include <cstdint>

namespace kelvo::jni {

// Opens path read-only (without waiting for a writer on a FIFO); -1 on
// failure.
int openInput(const char* path);

// Reads the regular file behind fd from its start into a new buffer from
// DravoKelvo_Malloc, which the caller releases. The length is fstat's, at
// most INT32_MAX; a read that ends early fails. An empty file still gets a
// buffer (of one byte) and length 0. On failure (logged) nothing is
// allocated.
bool readWholeFile(int fd, uint8_t** buffer, int32_t* length);

}  // namespace kelvo::jni

#endif  // KELVO_JNI_INPUT_FILE_H
