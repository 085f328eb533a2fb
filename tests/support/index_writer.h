// Test-only writer of "KLS" / "NKS" index containers, fixed and named form.
#ifndef KELVO_TESTS_SUPPORT_INDEX_WRITER_H
#define KELVO_TESTS_SUPPORT_INDEX_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/header_writer.h"

namespace kelvo::test {

struct IndexHead {
  std::string magic = "KLS";  // three bytes
  uint8_t version[3] = {0, 1, 0};
  uint32_t headerWord = 0;
};

// Fixed form: 24 offsets from the file start, then the entries back to back.
// Offsets of the entries not given point at the end of the file, so each
// missing entry is empty.
Bytes writeFixedIndex(IndexHead head, const std::vector<Bytes>& entries);

struct NamedEntry {
  std::string name;
  Bytes data;
};

// Named form (version bytes 0, 1, 2 unless given): base, count, offsets
// relative to base, name lengths, names with a terminating zero, then gap
// bytes and the entries; base is the start of the entries.
Bytes writeNamedIndex(IndexHead head, const std::vector<NamedEntry>& entries, size_t gap = 0);

// Byte offsets inside a named container, for tests that edit one field.
constexpr size_t kNamedBaseAt = 10;
constexpr size_t kNamedCountAt = 14;
inline size_t namedOffsetAt(size_t i) { return 18 + 4 * i; }
inline size_t namedLengthAt(size_t count, size_t i) { return 18 + 4 * count + 4 * i; }

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_INDEX_WRITER_H
