// Hand-made older planes for tests: fixed small codes (classes 0-6 in 3
// bits, 7 and 8 in 4; modes 0-7 in 3 bits), and calls that append one
// stream element at a time, plus decoding through an exported entry into a
// guarded buffer.
#ifndef KELVO_TESTS_SUPPORT_OLDER_HAND_PLANE_H
#define KELVO_TESTS_SUPPORT_OLDER_HAND_PLANE_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/older_decoders_under_test.h"
#include "support/older_plane_writer.h"

namespace kelvo::test {

class HandPlane {
 public:
  explicit HandPlane(TableEntry form = TableEntry::kU32LE) : HandPlane(form, form) {}
  HandPlane(TableEntry form, TableEntry literals) : literals_(literals) {
    p.entryForm = form;
    p.classCode = explicitCode({3, 3, 3, 3, 3, 3, 3, 4, 4});
    p.modeCode = explicitCode({3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  HandPlane& mode(int m) {
    p.modeCode.put(p.modeBits, m);
    return *this;
  }
  HandPlane& cls(int c) {
    p.classCode.put(p.classBits, c);
    return *this;
  }
  HandPlane& index(uint32_t v, unsigned bits) {
    p.indexBits.put(v, bits);
    return *this;
  }
  // An escape literal in the literal form (by default the table's).
  HandPlane& escape(uint32_t v) {
    const Bytes b = writeLocalTable({v}, literals_);
    p.escapes.insert(p.escapes.end(), b.begin(), b.end());
    return *this;
  }
  Bytes bytes() const { return writeOlderPlane(p); }

  OlderPlaneParts p;

 private:
  TableEntry literals_;
};

struct Decoded {
  uint32_t result = 0;
  std::vector<uint32_t> pixels;  // one-byte pixels widened
  bool guardIntact = false;
};

inline Decoded decodeOlder(OlderDecoder d, const Bytes& plane, int w, int h, int param = 0) {
  const uint32_t bpp = olderPixelBytes(d);
  const size_t n = static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0);
  GuardedBuffer out(n * bpp);
  Decoded r;
  r.result = callOlder(d, plane.data(), out.data(), w, h, param);
  r.guardIntact = out.guardIntact();
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = out.data()[i];
    if (bpp == 4) std::memcpy(&v, out.data() + 4 * i, 4);
    if (bpp == 2) {
      uint16_t s;
      std::memcpy(&s, out.data() + 2 * i, 2);
      v = s;
    }
    r.pixels.push_back(v);
  }
  return r;
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_OLDER_HAND_PLANE_H
