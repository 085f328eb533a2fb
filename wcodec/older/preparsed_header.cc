// Parsing a pre-parsed header stream into a caller-owned context. Every
// read is bounded by the stream's length (the size hint); sizes are checked
// in 64 bits against the stream and the inflated side data; a failed parse
// releases what it allocated and leaves the context cleared.
#include <zlib.h>

#include <cstring>
#include <memory>

#include "core/byte_cursor.h"
#include "kelvo_shims.h"
#include "kelvo_wpreparsed.h"
#include "wcodec/inflate_retry.h"
#include "wcodec/older/preparsed_side.h"

namespace kelvo::older {
namespace {

// A zeroed buffer of n bytes (at least one, so an empty part is not null).
uint8_t* zeroed(uint64_t n) {
  // Tested before the cast to 32 bits, which would drop the high bits of a larger size.
  if (n > static_cast<uint64_t>(kMaxBufferBytes)) return nullptr;
  return static_cast<uint8_t*>(DravoKelvo_Calloc(static_cast<uint32_t>(n ? n : 1), 1));
}

// Works on a half-filled context because makeHeader zeroes it before parsing: a buffer not yet
// allocated is still null here. The final clear leaves no pointer to freed memory.
template <class Context>
void release(Context* c) {
  DravoKelvo_Free(c->modeStream);
  DravoKelvo_Free(c->modeFlags);
  DravoKelvo_Free(c->table);
  DravoKelvo_Free(c->sideData);
  std::memset(c, 0, sizeof *c);
}

template <class Context, class Entry>
bool parse(const uint8_t* stream, Context* c, DecodedPlaneSizes* sizes, int planes, int sizeHint,
           const InflateRule& rule) {
  if (!stream || !sizes || planes < 1 || planes > KELVO_DECODED_MAX_PLANES || sizeHint < 1)
    return false;
  const uint32_t n = static_cast<uint32_t>(planes);
  ByteCursor cur(stream, static_cast<size_t>(sizeHint));
  // The slots past the plane count stay 0 (the context's own are cleared),
  // so a reader of the records can sum over all four.
  for (uint32_t k = n; k < KELVO_DECODED_MAX_PLANES; ++k)
    sizes->escapeBytes[k] = sizes->classBytes[k] = sizes->classFlagBytes[k] = 0;
  c->classBase = cur.u16le();
  for (uint32_t k = 0; k < n; ++k) c->indexBitBytes[k] = cur.u32le();
  c->tableCount = cur.u32le();
  c->flags = cur.u8();
  const bool modeFlags = c->flags & 1, classFlags = c->flags & 2;
  if (modeFlags) c->defaultMode = cur.u8();
  if (classFlags) c->defaultClass = cur.u8();
  const uint8_t* trees = cur.take(12 + 14);
  if (!trees) return false;
  std::memcpy(c->modeTreeBytes, trees, 12);
  std::memcpy(c->classTreeBytes, trees + 12, 14);
  c->modeBytes = cur.u32le();
  c->modeFlagBytes = modeFlags ? cur.u32le() : 0;
  for (uint32_t k = 0; k < n; ++k) sizes->classBytes[k] = cur.u32le();
  for (uint32_t k = 0; k < n; ++k) sizes->classFlagBytes[k] = classFlags ? cur.u32le() : 0;
  for (uint32_t k = 0; k < n; ++k) sizes->escapeBytes[k] = cur.u32le();
  if (!cur.ok()) return false;

  const uint8_t* modeStream = cur.take(c->modeBytes);
  uint64_t planeData = 0;
  for (uint32_t k = 0; k < n; ++k)
    planeData += static_cast<uint64_t>(c->indexBitBytes[k]) + sizes->classBytes[k];
  const uint8_t* data = cur.take(planeData);
  const uint32_t zlibBytes = cur.u32le();
  const uint8_t* zlib = cur.take(zlibBytes);
  if (!modeStream || !data || !zlib || (planeData > 0 && !sizes->planeData)) return false;

  c->modeStream = zeroed(c->modeBytes);
  if (!c->modeStream) return false;
  std::memcpy(c->modeStream, modeStream, c->modeBytes);
  if (planeData > 0) std::memcpy(sizes->planeData, data, static_cast<size_t>(planeData));

  // Only the side data the context can address is kept.
  const uint64_t modeFlagsAt = planeSideBytes(*sizes, n);
  const uint64_t tableAt = sideTableOffset(*c, *sizes);
  const uint64_t sideNeed = sideDataBytes(*c, *sizes);
  InflateKeep keep;
  keep.head = sideNeed;
  InflatedBlock side;
  if (inflateWithRetry(zlib, zlibBytes, rule, &side, keep) != Z_OK) return false;
  if (sideNeed > side.size) return false;

  const uint8_t* s = side.data.get();
  if (modeFlags) {
    c->modeFlags = zeroed(c->modeFlagBytes);
    if (!c->modeFlags) return false;
    std::memcpy(c->modeFlags, s + modeFlagsAt, c->modeFlagBytes);
  }
  c->table = reinterpret_cast<Entry*>(zeroed(static_cast<uint64_t>(c->tableCount) * sizeof(Entry)));
  if (!c->table) return false;
  std::memcpy(c->table, s + tableAt, static_cast<size_t>(c->tableCount) * sizeof(Entry));
  c->sideData = zeroed(side.size);
  if (!c->sideData) return false;
  std::memcpy(c->sideData, s, side.size);
  return true;
}

template <class Context, class Entry>
int makeHeader(const uint8_t* stream, Context* c, DecodedPlaneSizes* sizes, int planes,
               int sizeHint, const InflateRule& rule) {
  if (!c) return -1;
  // Overwrites the pointers without freeing them, so a context that still owns buffers must be
  // released before it is parsed into again.
  std::memset(c, 0, sizeof *c);
  if (parse<Context, Entry>(stream, c, sizes, planes, sizeHint, rule)) return 0;
  release(c);
  return -1;
}

}  // namespace
}  // namespace kelvo::older

using namespace kelvo;

extern "C" KELVO_API int MakeDecodedHeader(const uint8_t* stream, DecodedHeader* context,
                                           DecodedPlaneSizes* sizes, int planes, int sizeHint) {
  // The entry type sets both the table's element width and its byte count in the side data: two
  // bytes here, four in the 32-bit variant.
  return older::makeHeader<DecodedHeader, uint16_t>(stream, context, sizes, planes, sizeHint,
                                                    inflate_rules::kMakeDecodedHeader);
}

extern "C" KELVO_API int MakeDecodedHeader32(const uint8_t* stream, DecodedHeader32* context,
                                             DecodedPlaneSizes* sizes, int planes, int sizeHint) {
  return older::makeHeader<DecodedHeader32, uint32_t>(stream, context, sizes, planes, sizeHint,
                                                      inflate_rules::kMakeDecodedHeader32);
}
