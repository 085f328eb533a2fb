/*
 * Builds index containers in memory: a shared 10-byte head, then tables that locate the entries,
 * then the entry data. Both writers work out the offsets from the entry sizes before they append
 * any data, so the tables and the data must follow the same entry order.
 */
#include "support/index_writer.h"

namespace kelvo::test {
namespace {

Bytes writeHead(const IndexHead& head) {
  Bytes b(head.magic.begin(), head.magic.end());
  // Cuts or zero-pads the magic to three bytes, which keeps the later fields at fixed offsets.
  b.resize(3);
  b.push_back(head.version[0]);
  b.push_back(head.version[1]);
  b.push_back(head.version[2]);
  appendU32LE(b, head.headerWord);
  return b;
}

}  // namespace

Bytes writeFixedIndex(IndexHead head, const std::vector<Bytes>& entries) {
  Bytes b = writeHead(head);
  const size_t tableAt = b.size();
  b.resize(tableAt + 96);
  uint32_t at = static_cast<uint32_t>(b.size());
  size_t total = 0;
  for (const Bytes& e : entries) total += e.size();
  for (size_t i = 0; i < 24; ++i) {
    // The size of b is still 106 here (head 10, table 96), so 106 + total is the end of the file.
    // Entries past the 24th would be appended without a slot.
    putU32LE(b, tableAt + 4 * i, i < entries.size() ? at : static_cast<uint32_t>(b.size() + total));
    if (i < entries.size()) at += static_cast<uint32_t>(entries[i].size());
  }
  for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

Bytes writeNamedIndex(IndexHead head, const std::vector<NamedEntry>& entries, size_t gap) {
  if (head.version[0] == 0 && head.version[1] == 1 && head.version[2] == 0) head.version[2] = 2;
  Bytes b = writeHead(head);
  const size_t count = entries.size();
  size_t namesBytes = 0;
  for (const auto& e : entries) namesBytes += e.name.size() + 1;
  // 18 is the head's 10 bytes plus base and count; each entry adds an offset and a length. Names
  // "a" and "bc" with no gap give 18 + 16 + 5 = 39.
  const uint32_t base = static_cast<uint32_t>(18 + 8 * count + namesBytes + gap);
  appendU32LE(b, base);
  appendU32LE(b, static_cast<uint32_t>(count));
  uint32_t rel = 0;
  for (const auto& e : entries) {
    appendU32LE(b, rel);
    rel += static_cast<uint32_t>(e.data.size());
  }
  for (const auto& e : entries) appendU32LE(b, static_cast<uint32_t>(e.name.size()));
  for (const auto& e : entries) {
    b.insert(b.end(), e.name.begin(), e.name.end());
    b.push_back(0);
  }
  b.resize(b.size() + gap, 0xEE);
  for (const auto& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

}  // namespace kelvo::test
