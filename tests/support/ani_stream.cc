/*
 * Builds animation streams in memory, one frame after another from a shared base header, and can
 * put bytes into a temporary file for code that takes a path. The offsets and lengths noted while
 * writing are what frameBytes later uses to cut a frame out again.
 */
#include "support/ani_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace kelvo::test {

// The sum is kept modulo 256: frame 1, position 24 gives 53 + 168 + 1 = 222.
uint8_t fillerByte(size_t index, size_t at) {
  return static_cast<uint8_t>(index * 53 + at * 7 + 1);
}

AniStream writeAniStream(const KlHeader& base, const std::vector<size_t>& lengths) {
  AniStream s;
  for (size_t i = 0; i < lengths.size(); ++i) {
    KlHeader h = base;
    h.animation = true;
    h.totalFrames = static_cast<uint16_t>(lengths.size());
    h.frameNumber = static_cast<uint16_t>(i + 1);
    h.alphaWord = static_cast<uint32_t>(lengths[i]);
    Bytes frame = writeKlHeader(h);
    // Positions count from the frame's start, so the first filler byte's position equals the
    // header size.
    for (size_t at = frame.size(); at < lengths[i]; ++at) frame.push_back(fillerByte(i, at));
    s.offsets.push_back(s.bytes.size());
    s.lengths.push_back(frame.size());
    s.bytes.insert(s.bytes.end(), frame.begin(), frame.end());
  }
  return s;
}

Bytes frameBytes(const AniStream& s, size_t index) {
  const auto first = s.bytes.begin() + static_cast<std::ptrdiff_t>(s.offsets[index]);
  return Bytes(first, first + static_cast<std::ptrdiff_t>(s.lengths[index]));
}

StreamFile::StreamFile(const Bytes& contents) {
  static int counter = 0;
  // Tests run in separate processes, so the process id keeps names apart.
  path_ = ::testing::TempDir() + "kelvo_ani_stream_" + std::to_string(getpid()) + "_" +
          std::to_string(counter++) + ".bin";
  FILE* f = std::fopen(path_.c_str(), "wb");
  if (f) {
    // Empty contents still leave an empty file behind.
    if (!contents.empty()) std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
  }
}

StreamFile::~StreamFile() { std::remove(path_.c_str()); }

}  // namespace kelvo::test
