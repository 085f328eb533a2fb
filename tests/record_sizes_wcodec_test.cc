// The pre-parsed-header records are allocated by callers at their published
// size, so their size and every field's offset are pinned for both word
// sizes: 32-bit ARM (4-byte pointers) and x86-64 (8-byte pointers).
#include <cstddef>

#include "core/record_layout.h"
#include "kelvo_wpreparsed.h"
#include "support/exact_record.h"

namespace kelvo::test {
namespace {

using layout::perWord;

// DecodedHeader and DecodedHeader32 share one layout; only the entries that
// `table` points to differ.
#define KELVO_DECODED_FIELD_AT(field, word32, word64)                       \
  static_assert(offsetof(DecodedHeader, field) == perWord(word32, word64)); \
  static_assert(offsetof(DecodedHeader32, field) == perWord(word32, word64))

KELVO_DECODED_FIELD_AT(modeStream, 0, 0);
KELVO_DECODED_FIELD_AT(modeBytes, 4, 8);
KELVO_DECODED_FIELD_AT(modeFlags, 8, 16);
KELVO_DECODED_FIELD_AT(modeFlagBytes, 12, 24);
KELVO_DECODED_FIELD_AT(modeTreeBytes, 16, 28);
KELVO_DECODED_FIELD_AT(flags, 28, 40);
KELVO_DECODED_FIELD_AT(defaultMode, 29, 41);
KELVO_DECODED_FIELD_AT(tableCount, 32, 44);
KELVO_DECODED_FIELD_AT(table, 36, 48);
KELVO_DECODED_FIELD_AT(sideData, 40, 56);
KELVO_DECODED_FIELD_AT(classBase, 44, 64);
KELVO_DECODED_FIELD_AT(defaultClass, 46, 66);
KELVO_DECODED_FIELD_AT(classTreeBytes, 47, 67);
KELVO_DECODED_FIELD_AT(indexBitBytes, 64, 84);
#undef KELVO_DECODED_FIELD_AT

static_assert(sizeof(DecodedHeader::modeTreeBytes) == 12);
static_assert(sizeof(DecodedHeader::classTreeBytes) == 14);
static_assert(sizeof(DecodedHeader::indexBitBytes) == 16);
static_assert(sizeof(*DecodedHeader::table) == 2);
static_assert(sizeof(*DecodedHeader32::table) == 4);
static_assert(sizeof(DecodedHeader) == perWord(80, 104));
static_assert(sizeof(DecodedHeader32) == perWord(80, 104));
static_assert(kDecodedHeaderBytes == perWord(80, 104));

static_assert(offsetof(DecodedPlaneSizes, escapeBytes) == 0);
static_assert(offsetof(DecodedPlaneSizes, classBytes) == 16);
static_assert(offsetof(DecodedPlaneSizes, classFlagBytes) == 32);
static_assert(offsetof(DecodedPlaneSizes, planeData) == 48);
static_assert(sizeof(DecodedPlaneSizes) == perWord(52, 56));
static_assert(kDecodedPlaneSizesBytes == perWord(52, 56));

}  // namespace
}  // namespace kelvo::test
