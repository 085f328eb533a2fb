// Seeds for index_container_fuzzer: containers of both forms.
#include "support/index_writer.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {

// Builds five containers from in-memory entries: two with fixed indexes and three with named ones.
// Each form appears both with entries and with none, and the changed heads vary the magic or a
// version byte.
std::vector<Bytes> indexContainerSeeds() {
  std::vector<Bytes> out;
  std::vector<Bytes> entries;
  // Entry 3 is eleven bytes of 3, so no two entries share a length or a value.
  for (int i = 0; i < 5; ++i) entries.push_back(Bytes(8 + i, static_cast<uint8_t>(i)));
  out.push_back(writeFixedIndex(IndexHead{}, entries));
  IndexHead nks;
  nks.magic = "NKS";
  nks.version[2] = 1;
  out.push_back(writeFixedIndex(nks, {}));
  out.push_back(writeNamedIndex(
      IndexHead{}, {{"intro/a.ani", Bytes(30, 1)}, {"loop.ani", Bytes(12, 2)}, {"", Bytes(3, 3)}}));
  IndexHead named;
  named.version[0] = 1;
  out.push_back(writeNamedIndex(named, {{"x", Bytes(5, 7)}}, 6));
  out.push_back(writeNamedIndex(IndexHead{}, {}));
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("index_container_fuzzer", indexContainerSeeds);
}  // namespace kelvo::test
