// The one reader of a file's first bytes, from which the header parse and
// the animation record read a file's header.
#ifndef KELVO_CORE_FILE_HEAD_H
#define KELVO_CORE_FILE_HEAD_H

#include <cstdint>
#include <cstdio>

#include "kelvo_shims.h"

namespace kelvo {

// Every header kind fits in this many bytes; only these are read.
constexpr unsigned kFileHeadBytes = 40;
// A file shorter than this holds no header.
constexpr unsigned kMinFileHeadBytes = 12;

// Reads up to kFileHeadBytes from the start of file into head (the rest of
// head is zeroed) and leaves the file at its start again. The number of
// bytes read.
inline unsigned readFileHead(FILE* file, uint8_t (&head)[kFileHeadBytes]) {
  for (uint8_t& b : head) b = 0;
  DravoKelvo_Fseek(file, 0, SEEK_SET);
  const unsigned got = DravoKelvo_Fread(head, 1, kFileHeadBytes, file);
  DravoKelvo_Fseek(file, 0, SEEK_SET);
  return got;
}

}  // namespace kelvo

#endif  // KELVO_CORE_FILE_HEAD_H
