// Test-only writer of F sample streams and of KL frames that carry one.
#ifndef KELVO_TESTS_SUPPORT_F_STREAM_WRITER_H
#define KELVO_TESTS_SUPPORT_F_STREAM_WRITER_H

#include <cstdint>
#include <vector>

#include "support/header_writer.h"

namespace kelvo::test {

// The F stream of samples: result word, count, groups of eight, tail. Each
// grouped sample is written as a repeat when it equals the current value,
// else as a delta code when one reaches it, else as a literal.
Bytes writeFStream(uint32_t result, const std::vector<uint16_t>& samples);

// A KL frame with codec type 4: the header cut to its data offset (12 for
// types below 3, else 16) followed by the stream.
Bytes writeFFrame(KlHeader h, const Bytes& stream);

// The delta a code adds: entry 4 + code of Kelvo_ori_deltaRGB.
int32_t fDelta(uint8_t code);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_F_STREAM_WRITER_H
