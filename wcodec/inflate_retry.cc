// One streaming inflate that ends as the retry rule would.
//
// An attempt of the rule with n bytes behaves like inflate with n bytes of
// room: the stream ends (Z_OK), a bad code or check is met (zlib's code; it
// is found without needing room), the input runs out with room to spare
// (Z_DATA_ERROR), or the room fills first (Z_BUF_ERROR, try again). Growing
// one buffer towards the largest size the rule tries therefore meets the same
// outcome as the rule's attempt of that size, without starting over.
#include "wcodec/inflate_retry.h"

#include <zlib.h>

#include <algorithm>

#include "core/log.h"
#include "kelvo_shims.h"

namespace kelvo {

void FreeBytes::operator()(uint8_t* p) const { DravoKelvo_Free(p); }

namespace {

int fail(const InflateRule& rule, int code) {
  if (rule.logs)
    __android_log_print(ANDROID_LOG_ERROR, KELVO_TAG_WCODEC, "[%s:%d]ok != ret. ret: %d",
                        rule.decoder, rule.logLine, code);
  return code;
}

struct InflateStream {
  z_stream zs{};
  bool live = false;
  ~InflateStream() {
    if (live) inflateEnd(&zs);
  }
};

}  // namespace

int inflateWithRetry(const uint8_t* src, uint32_t length, const InflateRule& rule,
                     InflatedBlock* out) {
  out->data.reset();
  out->size = 0;
  const uint64_t first = static_cast<uint64_t>(rule.factor) * length;
  if (first >= rule.cap) return fail(rule, Z_BUF_ERROR);
  // The last size the rule tries: first + k * 16384, still below the cap.
  const uint64_t last = first + (rule.cap - 1 - first) / kInflateStep * kInflateStep;

  uint64_t room = first;
  std::unique_ptr<uint8_t, FreeBytes> buffer(
      static_cast<uint8_t*>(DravoKelvo_Malloc(static_cast<uint32_t>(std::max<uint64_t>(room, 1)))));
  if (!buffer) return fail(rule, Z_MEM_ERROR);

  InflateStream stream;
  z_stream& zs = stream.zs;
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = length;
  int rc = inflateInit(&zs);
  if (rc != Z_OK) return fail(rule, rc);
  stream.live = true;

  for (;;) {
    zs.next_out = buffer.get() + zs.total_out;
    zs.avail_out = static_cast<uInt>(room - zs.total_out);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_NEED_DICT) return fail(rule, Z_DATA_ERROR);
    if (rc != Z_OK && rc != Z_BUF_ERROR) return fail(rule, rc);
    if (zs.avail_out != 0) {
      if (rc == Z_OK) continue;         // input used up; the next call tells
      return fail(rule, Z_DATA_ERROR);  // stream cut short, room to spare
    }
    // Out of room: the rule would try a larger size, up to `last`.
    if (room >= last) return fail(rule, Z_BUF_ERROR);
    const uint64_t grown = std::min(last, std::max(room * 2, room + kInflateStep));
    auto* bigger =
        static_cast<uint8_t*>(DravoKelvo_ReAlloc(buffer.get(), static_cast<uint32_t>(grown)));
    if (!bigger) return fail(rule, Z_MEM_ERROR);
    buffer.release();
    buffer.reset(bigger);
    room = grown;
  }
  out->size = static_cast<uint32_t>(zs.total_out);
  out->data = std::move(buffer);
  return Z_OK;
}

}  // namespace kelvo
