// Drives the three difference-frame cores (colour, strip-skipping, alpha)
// over an arbitrary frame against a synthetic previous plane whose geometry
// comes from the input (capped), and touches every decoded sample.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/vdiff_input.h"
#include "kelvo_vcodec.h"
#include "vcodec/block_decoders.h"

// Splits the input into a fixed block of case bytes and a frame, fills a zeroed record from the
// case, sizes both planes from its geometry and runs the one core the case picks. That core is
// given the frame length and both plane lengths in samples, and either plane may be one sample
// short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kelvo::fuzz::VDiffCase;
  if (size < VDiffCase::kHeaderBytes || size > kelvo::fuzz::kMaxInput) return 0;
  const VDiffCase c = VDiffCase::read(data);
  std::vector<uint8_t> frame =
      kelvo::fuzz::exactCopy(data + VDiffCase::kHeaderBytes, size - VDiffCase::kHeaderBytes);

  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.width = c.width;
  info.height = c.height;
  VDec_info& v = info.vdec;
  // Form 0 sets diffHeaderForm to 2 with vdecVersion 0; forms 1 to 5 leave it 0 and pick the
  // version instead.
  v.diffHeaderForm = c.form == 0 ? 2 : 0;
  v.vdecVersion = c.vdecVersion();
  v.headerVersion = (c.flags & VDiffCase::kHeaderVersion11) ? 11 : 12;
  v.modeBits = (c.flags & VDiffCase::kModeBits3) ? 3 : 2;
  v.tableSelect = (c.flags & VDiffCase::kTableSelect) ? 1 : 0;
  v.header_len = c.headerLen;
  v.padding = c.padding;

  // Alpha packs two pixels to a sample, rounded up: width 5 with padding 0 gives 3, where the
  // other cores get 5.
  const int64_t stride = c.decoder == VDiffCase::kAlpha
                             ? (static_cast<int64_t>(c.width) + c.padding + 1) / 2
                             : static_cast<int64_t>(c.width) + c.padding;
  // Width 0 with padding -1 gives a stride of -1, which must not become a huge vector size.
  const int64_t samples = stride > 0 ? stride * c.height : 0;
  int64_t planeSamples = samples, prevSamples = samples;
  if (c.shortPlane == 1 && planeSamples > 0) --planeSamples;
  if (c.shortPlane == 2 && prevSamples > 0) --prevSamples;

  std::vector<uint16_t> prev(static_cast<size_t>(prevSamples));
  for (size_t i = 0; i < prev.size(); ++i) prev[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  std::vector<uint16_t> own;
  std::vector<uint16_t> plane(static_cast<size_t>(planeSamples), 0);
  uint16_t* out = plane.data();
  const uint16_t* ref = prev.data();
  if (c.flags & VDiffCase::kOwnReference) {
    own = prev;
    // One buffer serves as both planes, so it takes the larger count. The resize may move the
    // storage, so the pointers are taken after it.
    own.resize(static_cast<size_t>(planeSamples < prevSamples ? prevSamples : planeSamples));
    out = own.data();
    ref = own.data();
  }

  const uint8_t* s = frame.empty() ? nullptr : frame.data();
  const int64_t n = static_cast<int64_t>(frame.size());
  switch (c.decoder) {
    case VDiffCase::kColor:
      kelvo::decodeDiffFrameColor(s, out, &info, &v, ref, n, planeSamples, prevSamples);
      break;
    case VDiffCase::kLineSkip:
      kelvo::decodeDiffFrameLineSkip(s, out, &info, &v, ref, n, planeSamples, prevSamples);
      break;
    // The decoder byte is reduced modulo 3, so only kAlpha lands here.
    default:
      kelvo::decodeDiffFrameAlpha(s, out, &info, &v, ref, n, planeSamples, prevSamples);
      break;
  }
  if (out == plane.data())
    kelvo::fuzz::touch(reinterpret_cast<const uint8_t*>(plane.data()), plane.size() * 2);
  return 0;
}
