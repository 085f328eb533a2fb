// Seeds for kl_header_fuzzer: one header of each version and form.
#include "support/header_writer.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {

// Builds sixteen header seeds: two for each of seven versions, then a palette header and a patched
// one. The second of each pair reuses the first's struct, so it keeps version, raw type and alpha
// while adding the animation fields and nk.
std::vector<Bytes> klHeaderSeeds() {
  std::vector<Bytes> out;
  for (uint8_t version : {9, 11, 12, 13, 14, 15, 16}) {
    KlHeader h;
    h.version = version;
    h.rawType = 6;
    h.alpha14(64, 8);
    out.push_back(writeKlHeader(h));
    h.animation = true;
    h.totalFrames = 3;
    h.frameNumber = 2;
    h.nk = true;
    out.push_back(writeKlHeader(h));
  }
  KlHeader p;
  p.rawType = 6;
  p.indexColor = true;
  Bytes palette = writeKlHeader(p);
  appendU32LE(palette, 100);
  for (int i = 0; i < 4; ++i) appendU16LE(palette, 50);
  out.push_back(palette);
  // indexColor stays set from above, but the header is written anew, so the twelve bytes appended
  // to the palette seed are not carried over.
  p.patch = true;
  Bytes patched = writeKlHeader(p);
  appendU32LE(patched, 2);
  patched.push_back(1);
  patched.push_back(2);
  appendU32LE(patched, 4);
  out.push_back(patched);
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("kl_header_fuzzer", klHeaderSeeds);
}  // namespace kelvo::test
