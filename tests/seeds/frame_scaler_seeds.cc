// Seeds for frame_scaler_fuzzer: each method up and down, the same size,
// 1 x 1 on either side, a refused type and short buffers.
#include "fuzz/frame_fuzz_layout.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {

// Builds 45 scaler cases over the same twelve fill bytes: six types times seven sizes, then one
// refused type and two short buffers. Each case sets its fields on a ScalerCase of its own, so
// fields left alone keep their defaults, and write turns it into the bytes of one seed.
std::vector<Bytes> frameScalerSeeds() {
  using kelvo::fuzz::ScalerCase;
  const Bytes fill = {10, 11, 12, 13, 200, 100, 7, 255, 0, 128, 64, 32};
  struct Size {
    uint8_t W, H, w, h;
  };
  const Size sizes[] = {{4, 4, 2, 2}, {2, 2, 4, 4}, {7, 5, 3, 11},    {1, 1, 9, 9},
                        {9, 9, 1, 1}, {6, 6, 6, 6}, {255, 3, 17, 200}};
  std::vector<Bytes> out;
  for (uint8_t type : {0, 1, 2, 5, 6, 7}) {
    for (const Size& z : sizes) {
      ScalerCase c;
      c.type = type;
      c.srcWidth = z.W;
      c.srcHeight = z.H;
      c.dstWidth = z.w;
      c.dstHeight = z.h;
      out.push_back(c.write(fill));
    }
  }
  ScalerCase refused;
  refused.type = 3;
  refused.srcWidth = refused.srcHeight = refused.dstWidth = refused.dstHeight = 4;
  out.push_back(refused.write(fill));
  // Type 1 also runs in the loop above without shortBuffer being set, so these two cases differ
  // from those in that field and in size.
  for (uint8_t shortBuffer : {1, 2}) {
    ScalerCase c;
    c.type = 1;
    c.srcWidth = 5;
    c.srcHeight = 3;
    c.dstWidth = 4;
    c.dstHeight = 7;
    c.shortBuffer = shortBuffer;
    out.push_back(c.write(fill));
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("frame_scaler_fuzzer", frameScalerSeeds);
}  // namespace kelvo::test
