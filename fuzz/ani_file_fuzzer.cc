// An animation read from a file, played frame by frame through the public
// API until it ends or fails: the file window, its refills and the frame
// drivers over what the window holds. The input becomes the file's bytes
// (an in-memory file, reached by its path).
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "fuzz/ani_playback.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_api.h"
#include "kelvo_types.h"

namespace {

// An anonymous in-memory file holding the input, closed at the end of the run.
class InputFile {
 public:
  InputFile(const uint8_t* data, size_t size) : fd_(memfd_create("kelvo_ani_file", 0)) {
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~InputFile() {
    if (fd_ >= 0) close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  // Empty when the file could not be made.
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  // Creation sizes its window and buffers from the first header: keep them small.
  KelvoDecoderHeader header;
  const std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  if (!KelvoDecParseHeader(input.data(), KL_INPUT_MEMORY, static_cast<int>(size), &header) ||
      int64_t{header.width} * header.height > kelvo::fuzz::kMaxPlayedPixels)
    return 0;
  const InputFile file(data, size);
  if (file.path().empty()) return 0;
  const int padding = data[size - 1] % 3;
  KelvoDecoderAniInfo* ani =
      KelvoDecCreateAniInfoDecPadding(file.path().c_str(), KL_INPUT_FILE, 0, padding);
  if (!ani) return 0;
  kelvo::fuzz::playAnimation(ani);
  KelvoDecDestroyAniInfo(ani);
  return 0;
}
