// Thin forwarding wrappers over the C library.
#include "kelvo_shims.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

// Gives memory and file calls C linkage and unsigned int sizes, passing arguments and results
// straight through except for zero-length copies and fills.
void* DravoKelvo_Malloc(unsigned int size) { return std::malloc(size); }
void* DravoKelvo_Calloc(unsigned int count, unsigned int size) { return std::calloc(count, size); }
// As with realloc, a failed resize returns null and leaves the old block allocated, so the caller
// must still hold ptr.
void* DravoKelvo_ReAlloc(void* ptr, unsigned int size) { return std::realloc(ptr, size); }
void DravoKelvo_Free(void* ptr) { std::free(ptr); }
void* DravoKelvo_Memcpy(void* dst, const void* src, unsigned int n) {
  // The C library requires valid pointers even for zero bytes, so n == 0 returns dst without a
  // call and null pointers are then allowed.
  return n ? std::memcpy(dst, src, n) : dst;
}
void* DravoKelvo_Memmove(void* dst, const void* src, unsigned int n) {
  return n ? std::memmove(dst, src, n) : dst;
}
void* DravoKelvo_Memset(void* dst, int value, unsigned int n) {
  return n ? std::memset(dst, value, n) : dst;
}
FILE* DravoKelvo_Fopen(const char* path, const char* mode) { return std::fopen(path, mode); }
int DravoKelvo_Fclose(FILE* stream) { return std::fclose(stream); }
int DravoKelvo_Fseek(FILE* stream, long offset, int origin) {
  return std::fseek(stream, offset, origin);
}
long DravoKelvo_Ftell(FILE* stream) { return std::ftell(stream); }
unsigned int DravoKelvo_Fread(void* buffer, unsigned int size, unsigned int count, FILE* stream) {
  // The result is a count of whole items, at most count, so the narrowing loses nothing.
  return static_cast<unsigned int>(std::fread(buffer, size, count, stream));
}
unsigned int DravoKelvo_Fwrite(const void* buffer, unsigned int size, unsigned int count,
                               FILE* stream) {
  return static_cast<unsigned int>(std::fwrite(buffer, size, count, stream));
}

}  // extern "C"
