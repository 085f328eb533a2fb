/*
 * Opens a file and copies it whole into a heap buffer the caller then owns; the outputs are filled
 * only after the last read, so a failure leaves them null and 0.
 */
#include "jni/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "jni/bridge_log.h"
#include "kelvo_shims.h"

namespace kelvo::jni {

int openInput(const char* path) {
  if (!path) return -1;
  // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before readWholeFile
  // can reject it.
  return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool readWholeFile(int fd, uint8_t** buffer, int32_t* length) {
  *buffer = nullptr;
  *length = 0;
  struct stat st;
  // Only a regular file has a length to read whole.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    logError(kOpenFailed);
    return false;
  }
  // off_t is 32 bits on some targets: compare in 64.
  const int64_t fileSize = st.st_size;
  if (fileSize < 0 || fileSize > INT32_MAX) {
    logError(kOpenFailed);
    return false;
  }
  const int32_t size = static_cast<int32_t>(fileSize);
  // An empty file gets one byte, so it succeeds with a buffer and length 0.
  auto* data = static_cast<uint8_t*>(DravoKelvo_Malloc(size > 0 ? static_cast<unsigned>(size) : 1u));
  if (!data) {
    logError(kMallocFailed);
    return false;
  }
  if (lseek(fd, 0, SEEK_SET) != 0) {
    DravoKelvo_Free(data);
    logError(kReadFailed);
    return false;
  }
  int32_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, data + done, static_cast<size_t>(size - done));
    if (got < 0 && errno == EINTR) continue;
    // Zero here means the file shrank after fstat; a partly filled buffer is not returned.
    if (got <= 0) {
      DravoKelvo_Free(data);
      logError(kReadFailed);
      return false;
    }
    done += static_cast<int32_t>(got);
  }
  *buffer = data;
  *length = size;
  return true;
}

}  // namespace kelvo::jni
