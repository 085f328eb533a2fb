// Seeds for the difference-frame fuzz target: the case block of
// fuzz/vdiff_input.h followed by a difference frame (or alpha stream) that
// the test writer made against the previous plane the target builds, for
// each decoder, header form and a spread of geometries and record fields.
#include <cstdint>
#include <vector>

#include "fuzz/vdiff_input.h"
#include "support/seeds.h"
#include "support/v_diff_writer.h"

namespace kelvo::test {
namespace {

using fuzz::VDiffCase;

struct Geometry {
  uint8_t w, h;
  int8_t padding;
};
const Geometry kGeometries[] = {{1, 1, 0},   {3, 5, 1},   {17, 9, 0},  {53, 37, 3},
                                {48, 32, 2}, {40, 35, 0}, {96, 64, 1}, {20, 18, 4}};

// The previous plane the fuzz target decodes against.
std::vector<uint16_t> targetReference(int64_t samples) {
  std::vector<uint16_t> prev(static_cast<size_t>(samples));
  for (size_t i = 0; i < prev.size(); ++i) {
    prev[i] = static_cast<uint16_t>(static_cast<uint64_t>(i) * 2654435761u >> 7);
  }
  return prev;
}

KelvoDecoderInfo infoOf(const VDiffCase& c) {
  KelvoDecoderInfo info{};
  info.width = c.width;
  info.height = c.height;
  VDec_info& v = info.vdec;
  v.diffHeaderForm = c.form == 0 ? 2 : 0;
  v.vdecVersion = c.vdecVersion();
  v.headerVersion = (c.flags & VDiffCase::kHeaderVersion11) ? 11 : 12;
  v.modeBits = (c.flags & VDiffCase::kModeBits3) ? 3 : 2;
  v.tableSelect = (c.flags & VDiffCase::kTableSelect) ? 1 : 0;
  v.header_len = c.headerLen;
  v.padding = c.padding;
  v.lineSkip = c.decoder == VDiffCase::kLineSkip ? 1 : 0;
  return info;
}

// The reference's image part, moved on by one animation step.
Rgb565Image nextImage(const std::vector<uint16_t>& prev, int w, int h, int stride, uint32_t seed) {
  Rgb565Image img;
  img.width = w;
  img.height = h;
  img.px.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      img.px[static_cast<size_t>(y) * w + x] = prev[static_cast<size_t>(y) * stride + x];
    }
  }
  return evolveImage(img, seed);
}

std::vector<Bytes> vdiffSeeds() {
  std::vector<Bytes> out;
  static const uint8_t kHeaderLens[] = {21, 16, 17, 17, 24};  // by form, as the header readers set
  int n = 0;
  for (uint8_t decoder = 0; decoder < 3; ++decoder) {
    for (uint8_t form = 0; form < 5; ++form) {
      for (const Geometry& g : kGeometries) {
        ++n;
        VDiffCase c;
        c.decoder = decoder;
        c.form = form;
        c.flags = static_cast<uint8_t>(n % 8);
        if (n % 11 == 0) c.flags |= VDiffCase::kOwnReference;
        c.width = g.w;
        c.height = g.h;
        c.padding = g.padding;
        c.headerLen = static_cast<uint8_t>(n % 3 == 0 && form != 4 ? n % 17 : kHeaderLens[form]);
        c.shortPlane = 0;
        const KelvoDecoderInfo info = infoOf(c);
        VDiffOptions opt;
        opt.trimBitStream = n % 4 == 0;
        if (n % 2 == 0) {
          opt.forceMacro = [n](const VMacroblock& mb) { return (mb.index + n) % kMacroKinds; };
          opt.forceMode = [n](const VDiffBlock& b) { return (b.index + n) % (b.inter ? 8 : 4); };
        }
        if (decoder == VDiffCase::kAlpha) {
          const int as = alphaStrideOf(info);
          const std::vector<uint16_t> prev = targetReference(static_cast<int64_t>(as) * g.h);
          // Alpha bytes of the reference, one animation step on.
          std::vector<uint8_t> alpha(static_cast<size_t>(g.w) * g.h);
          for (int y = 0; y < g.h; ++y) {
            for (int x = 0; x < g.w; ++x) {
              const uint16_t s = prev[static_cast<size_t>(y) * as + x / 2];
              alpha[static_cast<size_t>(y) * g.w + x] = static_cast<uint8_t>(x % 2 ? s >> 8 : s);
            }
          }
          alpha = evolveAlpha(alpha, g.w, g.h, static_cast<uint32_t>(n));
          out.push_back(c.write(writeVAlphaDiffFrame(info, prev, alpha, opt).bytes));
        } else {
          const int stride = g.w + g.padding;
          const std::vector<uint16_t> prev = targetReference(static_cast<int64_t>(stride) * g.h);
          const Rgb565Image img = nextImage(prev, g.w, g.h, stride, static_cast<uint32_t>(n));
          out.push_back(c.write(writeVDiffFrame(info, prev, img, opt).bytes));
        }
      }
    }
  }
  // A few broken cases next to the valid ones: a case block with no header
  // form, planes one sample short, negative padding, a frame holding only
  // its header, and an empty bit stream (every bit 0: the first sample's
  // left neighbour lies before the plane).
  for (uint8_t shortPlane : {uint8_t{1}, uint8_t{2}}) {
    VDiffCase c;
    c.form = 4;
    c.width = 17;
    c.height = 9;
    c.headerLen = 24;
    c.shortPlane = shortPlane;
    const KelvoDecoderInfo info = infoOf(c);
    const std::vector<uint16_t> prev = targetReference(17 * 9);
    out.push_back(c.write(writeVDiffFrame(info, prev, nextImage(prev, 17, 9, 17, 5)).bytes));
  }
  {
    VDiffCase c;
    c.form = 5;  // vdecVersion 4: no difference-frame header
    c.width = 16;
    c.height = 16;
    out.push_back(c.write(Bytes(64, 0)));
    c.form = 4;
    c.padding = -1;
    c.headerLen = 24;
    out.push_back(c.write(Bytes(64, 0)));
    c.padding = 0;
    Bytes empty(32, 0);
    empty[24] = 32;  // the raw-sample stream starts where the bit stream does
    empty[12] = 32;
    out.push_back(c.write(empty));
    empty.resize(20);
    out.push_back(c.write(empty));
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("vdiff_fuzzer", vdiffSeeds);
}  // namespace kelvo::test
