// Test-only writer of multi-frame animation streams for the input window:
// each frame is a KL/NK animation header followed by filler bytes, with the
// frame's total length in bytes 12-15 (the NK frame length word).
#ifndef KELVO_TESTS_SUPPORT_ANI_STREAM_H
#define KELVO_TESTS_SUPPORT_ANI_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/header_writer.h"

namespace kelvo::test {

struct AniStream {
  Bytes bytes;
  std::vector<size_t> offsets;  // first byte of each frame
  std::vector<size_t> lengths;  // bytes of each frame, header included
};

// The filler byte at offset `at` of frame `index`: different in every frame
// and position, so a test can tell which bytes a window holds.
uint8_t fillerByte(size_t index, size_t at);

// Frames of the given lengths (each at least 24), all with the geometry and
// flags of `base`; frame i gets frameNumber i + 1, totalFrames the count.
AniStream writeAniStream(const KlHeader& base, const std::vector<size_t>& lengths);

// The bytes of frame `index` as written (header and filler).
Bytes frameBytes(const AniStream& s, size_t index);

// A file holding the given bytes in the test's temporary directory,
// removed at the end of the scope.
class StreamFile {
 public:
  explicit StreamFile(const Bytes& contents);
  ~StreamFile();
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_ANI_STREAM_H
