// Test-only writer of pre-parsed header streams, written from the format:
// the shared class base, local table, flags with their defaults, mode-tree
// and class-tree bytes, mode stream and mode-flag bits, and per plane its
// index bits, class stream, class-flag bits and escape area, with the side
// data compressed by compress2.
#ifndef KELVO_TESTS_SUPPORT_PREPARSED_STREAM_WRITER_H
#define KELVO_TESTS_SUPPORT_PREPARSED_STREAM_WRITER_H

#include <vector>

#include "support/older_plane_writer.h"

namespace kelvo::test {

// The planes were encoded with one mode plan, one set of flag options, an
// 8-symbol mode code and a shared table (presetTable for every plane after
// the first); their shared parts come from planes[0]. `table32` stores the
// table with 32-bit entries (the 32-bit context form).
Bytes writePreParsedStream(const std::vector<OlderPlaneParts>& planes, bool table32 = false);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_PREPARSED_STREAM_WRITER_H
