// A file under /tmp that holds given bytes for the lifetime of the object,
// for tests that open their streams from a file.
#ifndef KELVO_TESTS_SUPPORT_TEMP_FILE_H
#define KELVO_TESTS_SUPPORT_TEMP_FILE_H

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelvo::test {

class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    char path[] = "/tmp/kelvo_test_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    path_ = path;
    if (!written) path_.clear();
  }
  ~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // The file's path; empty when it could not be written.
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_TEMP_FILE_H
