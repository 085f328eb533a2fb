// Creation sizes a record by the stream's first header, parsed from the
// memory input or from the first bytes of the file; a record the caller
// filled is held to the same header, read the same way.
#include "core/ani_stream_head.h"

#include <cstdint>
#include <cstdio>

#include "core/file_head.h"
#include "kelvo_header.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

// Parses the first header of the file and puts the file back where it was:
// its window is read on from there.
bool parseFileHead(FILE* file, KelvoDecoderHeader* header) {
  if (!file) return false;
  const long at = DravoKelvo_Ftell(file);
  if (at < 0) return false;
  uint8_t head[kFileHeadBytes];
  const unsigned got = readFileHead(file, head);
  if (DravoKelvo_Fseek(file, at, SEEK_SET) != 0 || got < kMinFileHeadBytes) return false;
  return KelvoDecCommon_ParseHeader_ANI(head, KL_INPUT_MEMORY, static_cast<int>(got), header) == 1;
}

}  // namespace

bool streamHeadLayout(const KelvoDecoderAniInfo& ani, AniLayout* out) {
  if (ani.padding < 0) return false;
  KelvoDecoderHeader header;
  bool parsed = false;
  if (ani.input_type == KL_INPUT_MEMORY) {
    parsed = ani.pReadbuffer && ani.input_size >= 1 &&
             KelvoDecCommon_ParseHeader_ANI(ani.pReadbuffer, KL_INPUT_MEMORY, ani.input_size,
                                            &header) == 1;
  } else if (ani.input_type == KL_INPUT_FILE) {
    parsed = parseFileHead(ani.filehandler, &header);
  }
  if (!parsed) return false;
  *out = AniLayout{header.width,     header.height, header.raw_type,
                   header.alphaFlag, ani.padding,   ani.out_type};
  return true;
}

}  // namespace kelvo
