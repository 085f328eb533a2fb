// Recognising a header by its leading magic bytes.
#ifndef KELVO_CORE_HEADER_KIND_H
#define KELVO_CORE_HEADER_KIND_H

#include <cstddef>
#include <cstdint>

namespace kelvo {

enum class HeaderKind { kNone, kIm, kIt, kIfeg, kKl, kNk, kKw, kF };

// True when the first bytes of a buffer of `size` readable bytes spell magic
// (a string literal without its terminator). A buffer shorter than the magic
// never matches, so no byte past its end is looked at.
template <size_t N>
inline bool hasMagic(const uint8_t* p, int64_t size, const char (&magic)[N]) {
  constexpr size_t n = N - 1;
  if (!p || size < static_cast<int64_t>(n)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != static_cast<uint8_t>(magic[i])) return false;
  }
  return true;
}

// The F header's magic: "mRFP" (6D 52 46 50).
inline bool hasFMagic(const uint8_t* p, int64_t size) { return hasMagic(p, size, "mRFP"); }

// The kind of header the magic names; kNone when it names none (or the
// buffer is too short to tell).
inline HeaderKind headerKind(const uint8_t* p, int64_t size) {
  if (hasMagic(p, size, "IM")) return HeaderKind::kIm;
  if (hasMagic(p, size, "IFEG")) return HeaderKind::kIfeg;
  if (hasMagic(p, size, "IT")) return HeaderKind::kIt;
  if (hasMagic(p, size, "KL")) return HeaderKind::kKl;
  if (hasMagic(p, size, "NK")) return HeaderKind::kNk;
  if (hasMagic(p, size, "KW")) return HeaderKind::kKw;
  if (hasFMagic(p, size)) return HeaderKind::kF;
  return HeaderKind::kNone;
}

// The version rule of the version check for a header of `size` readable
// bytes: true when the magic is known and its version byte is accepted. A
// header too short for its version byte fails the rule.
bool versionAccepted(const uint8_t* header, int64_t size);

}  // namespace kelvo

#endif  // KELVO_CORE_HEADER_KIND_H
