/*
 * Prepares NK frame headers and joins finished frames into one stream, stamping each frame's
 * length over whatever its header held in bytes 12-15.
 */
#include "support/nk_container_writer.h"

#include <stdexcept>

namespace kelvo::test {

KlHeader nkFrameHeader(uint16_t width, uint16_t height, uint8_t rawType, uint16_t frameNumber,
                       uint16_t totalFrames) {
  KlHeader h;
  h.nk = true;
  h.version = 15;
  h.animation = true;
  h.codecType = 8;
  h.rawType = rawType;
  h.width = width;
  h.height = height;
  h.frameNumber = frameNumber;
  h.totalFrames = totalFrames;
  return h;
}

Bytes chainNkFrames(const std::vector<Bytes>& frames) {
  Bytes stream;
  for (const Bytes& f : frames) {
    // On a shorter frame putU32LE would grow the buffer after its size had been taken, and the
    // stored length would be wrong.
    if (f.size() < 16) throw std::invalid_argument("an NK frame holds at least 16 bytes");
    Bytes frame = f;
    putU32LE(frame, 12, static_cast<uint32_t>(frame.size()));
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

}  // namespace kelvo::test
