// The index container parser over memory, with lookups of every kind on
// what it accepts.
#include <cstring>
#include <string>

#include "core/index_container.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_index.h"

namespace {

void deliverAll(KelvoIndexHeader* h, int fileSize) {
  for (int i = -1; i < 26; ++i) {
    KelvoIndexDecoder_getAniSizeAtIndex(h, i, fileSize);
    uint8_t* p = nullptr;
    const int r = KelvoIndexDecoder_getAnimationBuffer(&p, h, i, fileSize, 1);
    if (r > 0) kelvo::fuzz::touch(p, static_cast<size_t>(r));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kelvo::fuzz::kMaxInput) return 0;
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  KelvoIndexHeader* h = nullptr;
  const int fileSize =
      kelvo::parseIndexMemory(input.data(), static_cast<int64_t>(input.size()), &h);
  if (fileSize < 0) {
    if (h) __builtin_trap();  // a failed parse leaves no record
    return 0;
  }
  const int32_t form = nVersionCode;
  deliverAll(h, fileSize);
  // Queries: each stored name's last bytes (bounded), the empty one and the
  // input's tail.
  const int32_t queries = h->count < 32 ? h->count : 32;
  for (int32_t i = 0; i < queries; ++i) {
    const uint32_t len = h->nameLengths[i];
    const uint32_t keep = len < 12 ? len : 12;
    const std::string q(reinterpret_cast<const char*>(h->names[i]) + (len - keep), keep);
    int index = -1;
    KelvoIndexDecoder_getAniSizeByFileName(h, q.c_str(), &index, fileSize);
    uint8_t* p = nullptr;
    const int r = KelvoIndexDecoder_getAnimationBufferByFileName(&p, h, q.c_str(), fileSize, 1);
    if (r > 0) kelvo::fuzz::touch(p, static_cast<size_t>(r));
  }
  std::string tail(reinterpret_cast<const char*>(input.data()) + (size > 8 ? size - 8 : 0),
                   size > 8 ? 8 : size);
  int index = -1;
  KelvoIndexDecoder_getAniSizeByFileName(h, tail.c_str(), &index, fileSize);
  KelvoIndexDecoder_getAniSizeByFileName(h, "", &index, fileSize);
  // The other form reads the same record too (the form is process-wide).
  nVersionCode = form == 1 ? 0 : 1;
  deliverAll(h, fileSize);
  KelvoIndexDecoder_destroyKelvoIndexHeader(&h);
  return 0;
}
