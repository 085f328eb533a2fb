// Calling a header reader the way the reader tests do: on an exact-size
// copy of the bytes (so a read past the given size is caught), into a record
// filled with garbage, with a sentinel in the last-error word beforehand.
#ifndef KELVO_TESTS_SUPPORT_READER_CALL_H
#define KELVO_TESTS_SUPPORT_READER_CALL_H

#include <cstdint>
#include <cstring>

#include "core/last_error.h"
#include "kelvo_records.h"
#include "support/header_writer.h"

namespace kelvo::test {

// Left in debug_KelvoDecError before a call; still there when nothing was stored.
constexpr int32_t kSentinel = 12345;

using InfoReader = int (*)(const uint8_t*, int, KelvoDecoderInfo*);

struct ReaderCall {
  int result;
  KelvoDecoderInfo info;
  int32_t error;
};

// Reads the first `size` bytes of b (all of them with -1).
inline ReaderCall callReader(InfoReader reader, const Bytes& b, int size = -1) {
  const Bytes exact = prefix(b, size < 0 ? b.size() : static_cast<size_t>(size));
  storeError(kSentinel);
  ReaderCall c{};
  std::memset(&c.info, 0xA5, sizeof c.info);
  c.result = reader(exact.empty() ? b.data() : exact.data(), static_cast<int>(exact.size()), &c.info);
  c.error = lastError();
  return c;
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_READER_CALL_H
