// One header of each kind and form: the seeds of the dispatch and the
// header-parse fuzz targets.
#ifndef KELVO_TESTS_SEEDS_HEADER_SEED_SET_H
#define KELVO_TESTS_SEEDS_HEADER_SEED_SET_H

#include <vector>

#include "support/header_writer.h"

namespace kelvo::test {

// Returns sixteen headers, built by filling a header struct and passing it to its writer. Some
// structs are reused with a few fields changed, so a value set for one header carries into the
// next from the same struct, and statement order matters. Being inline, the function can be
// included by more than one source file.
inline std::vector<Bytes> everyHeaderKind() {
  std::vector<Bytes> out;
  for (char layout : {'Z', '[', '\\', ']'}) {
    ImHeader h;
    h.layout = layout;
    h.alpha = true;
    h.alphaAfterColour = true;
    h.alphaPosition = 40;
    out.push_back(writeImHeader(h));
    h.animation = true;
    h.totalFrames = 3;
    h.frameNumber = 2;
    out.push_back(writeImHeader(h));
  }
  ItHeader it;
  it.typeBits = 3;
  it.totalFrames = 2;
  out.push_back(writeItHeader(it));
  IfegHeader ifeg;
  ifeg.format = 3;
  ifeg.byte9 = 0x10;
  ifeg.alphaByte = 1;
  out.push_back(writeIfegHeader(ifeg));
  ifeg.totalFrames = 4;
  out.push_back(writeIfegHeader(ifeg));
  for (bool nk : {false, true}) {
    KlHeader kl;
    kl.nk = nk;
    kl.rawType = 6;
    kl.animation = nk;
    kl.totalFrames = 2;
    kl.alpha14(64, 8);
    out.push_back(writeKlHeader(kl));
  }
  KlHeader palette;
  palette.rawType = 6;
  palette.indexColor = true;
  Bytes p = writeKlHeader(palette);
  // After the palette header come twelve more bytes: a 32-bit 100 and four 16-bit values of 50.
  appendU32LE(p, 100);
  for (int i = 0; i < 4; ++i) appendU16LE(p, 50);
  out.push_back(p);
  KwHeader kw;
  kw.animation = true;
  kw.rawType = 5;
  out.push_back(writeKwHeader(kw));
  out.push_back(writeFHeader(FHeader{}));
  return out;
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SEEDS_HEADER_SEED_SET_H
