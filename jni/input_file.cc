#include "jni/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "kelvo_shims.h"

namespace kelvo::jni {

int openInput(const char* path) {
  if (!path) return -1;
  return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

FileRead readWholeFile(int fd, uint8_t** buffer, int32_t* length) {
  *buffer = nullptr;
  *length = 0;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return FileRead::kNotRegular;
  // off_t is 32 bits on some targets: compare in 64.
  const int64_t fileSize = st.st_size;
  if (fileSize < 0 || fileSize > INT32_MAX) return FileRead::kTooLarge;
  const int32_t size = static_cast<int32_t>(fileSize);
  auto* data = static_cast<uint8_t*>(DravoKelvo_Malloc(size > 0 ? static_cast<unsigned>(size) : 1u));
  if (!data) return FileRead::kNoMemory;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    DravoKelvo_Free(data);
    return FileRead::kShort;
  }
  int32_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, data + done, static_cast<size_t>(size - done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      DravoKelvo_Free(data);
      return FileRead::kShort;
    }
    done += static_cast<int32_t>(got);
  }
  *buffer = data;
  *length = size;
  return FileRead::kOk;
}

}  // namespace kelvo::jni
