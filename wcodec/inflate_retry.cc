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
#include <cstring>

#include "core/log.h"
#include "kelvo_shims.h"

namespace kelvo {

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

namespace {

// Bytes kept from a bounded inflate, grown as they arrive.
class KeptBytes {
 public:
  explicit KeptBytes(uint64_t capacity) : capacity_(capacity) {}
  bool append(const uint8_t* p, uint64_t n) {
    if (n == 0) return true;
    if (size_ + n > room_) {
      const uint64_t grown = std::min(capacity_, std::max(size_ + n, room_ * 2 + kInflateStep));
      auto* bigger = static_cast<uint8_t*>(
          DravoKelvo_ReAlloc(data_.get(), static_cast<uint32_t>(std::max<uint64_t>(grown, 1))));
      if (!bigger) return false;
      data_.release();
      data_.reset(bigger);
      room_ = grown;
    }
    std::memcpy(data_.get() + size_, p, static_cast<size_t>(n));
    size_ += n;
    return true;
  }
  uint64_t size() const { return size_; }
  uint64_t room() const { return room_; }
  ShimBuffer take() { return std::move(data_); }

 private:
  ShimBuffer data_;
  uint64_t capacity_;
  uint64_t size_ = 0;
  uint64_t room_ = 0;
};

// The bytes [a, b) of the stream that fall in [lo, hi).
bool keepOverlap(KeptBytes& kept, const uint8_t* chunk, uint64_t a, uint64_t b, uint64_t lo,
                 uint64_t hi) {
  const uint64_t from = std::max(a, lo), to = std::min(b, hi);
  return from >= to || kept.append(chunk + (from - a), to - from);
}

}  // namespace

int inflateWithRetry(const uint8_t* src, uint32_t length, const InflateRule& rule,
                     InflatedBlock* out, const InflateKeep& keep) {
  out->data.reset();
  out->size = 0;
  out->total = 0;
  out->peak = 0;
  const uint64_t first = static_cast<uint64_t>(rule.factor) * length;
  if (first >= rule.cap) return fail(rule, Z_BUF_ERROR);
  // The last size the rule tries: first + k * 16384, still below the cap.
  const uint64_t last = first + (rule.cap - 1 - first) / kInflateStep * kInflateStep;
  const bool bounded = !keep.keepsAll();

  // Unbounded: one buffer grows towards `last`. Bounded: a scratch chunk,
  // and only the kept windows copied out of it.
  uint64_t room = bounded ? std::min<uint64_t>(kInflateStep, std::max<uint64_t>(last, 1)) : first;
  ShimBuffer buffer(
      static_cast<uint8_t*>(DravoKelvo_Malloc(static_cast<uint32_t>(std::max<uint64_t>(room, 1)))));
  if (!buffer) return fail(rule, Z_MEM_ERROR);
  const uint64_t head = keep.head;
  const uint64_t tailStart = std::max(keep.skipTo, head);
  const uint64_t tailEnd = std::max(tailStart, keep.skipTo + keep.tail);
  KeptBytes kept(std::min(head, last) + (std::min(tailEnd, last) - std::min(tailStart, last)));
  uint64_t produced = 0;  // bounded: stream bytes before the scratch chunk
  uint64_t peak = room;

  InflateStream stream;
  z_stream& zs = stream.zs;
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = length;
  int rc = inflateInit(&zs);
  if (rc != Z_OK) return fail(rule, rc);
  stream.live = true;

  for (;;) {
    const uint64_t at = bounded ? 0 : zs.total_out;
    const uint64_t space = bounded ? std::min(room, last - produced) : room - zs.total_out;
    zs.next_out = buffer.get() + at;
    zs.avail_out = static_cast<uInt>(space);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (bounded) {
      const uint64_t made = space - zs.avail_out;
      if (!keepOverlap(kept, buffer.get(), produced, produced + made, 0, head) ||
          !keepOverlap(kept, buffer.get(), produced, produced + made, tailStart, tailEnd))
        return fail(rule, Z_MEM_ERROR);
      produced += made;
      peak = std::max(peak, room + kept.room());
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_NEED_DICT) return fail(rule, Z_DATA_ERROR);
    if (rc != Z_OK && rc != Z_BUF_ERROR) return fail(rule, rc);
    if (zs.avail_out != 0) {
      if (rc == Z_OK) continue;         // input used up; the next call tells
      return fail(rule, Z_DATA_ERROR);  // stream cut short, room to spare
    }
    if (bounded) {
      // Out of virtual room only once `last` bytes are out.
      if (produced >= last) return fail(rule, Z_BUF_ERROR);
      continue;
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
    peak = room;
  }
  out->total = zs.total_out;
  out->peak = peak;
  if (bounded) {
    out->size = static_cast<uint32_t>(kept.size());
    out->data = kept.take();
    if (!out->data) {  // nothing kept: an empty, non-null block
      out->data.reset(static_cast<uint8_t*>(DravoKelvo_Malloc(1)));
      if (!out->data) return fail(rule, Z_MEM_ERROR);
    }
  } else {
    out->size = static_cast<uint32_t>(zs.total_out);
    out->data = std::move(buffer);
  }
  return Z_OK;
}

}  // namespace kelvo
