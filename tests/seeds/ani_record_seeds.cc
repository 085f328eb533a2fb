// Seeds for ani_record_fuzzer: multi-frame streams of several types and
// header kinds, written by the animation stream writer.
#include "support/ani_stream.h"
#include "support/header_writer.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {

std::vector<Bytes> aniRecordSeeds() {
  std::vector<Bytes> out;
  KlHeader h;
  h.width = 8;
  h.height = 8;
  out.push_back(writeAniStream(h, {30, 40, 50, 60}).bytes);
  h.nk = true;
  h.rawType = 6;
  out.push_back(writeAniStream(h, {24, 100, 31}).bytes);
  h.nk = false;
  h.rawType = 3;
  h.rawColor = true;
  h.width = 5;
  h.height = 3;
  const size_t raw = 24 + 5 * 3 * 2 + 3 * 3 * 2;
  out.push_back(writeAniStream(h, {raw, raw, raw}).bytes);

  // A KL frame followed by frames of the other kinds.
  KlHeader k;
  k.width = 4;
  k.height = 4;
  Bytes mixed = writeAniStream(k, {30}).bytes;
  for (const Bytes& frame :
       {writeItHeader(ItHeader{}), writeIfegHeader(IfegHeader{}), writeImHeader(ImHeader{}),
        writeKwHeader(KwHeader{}), writeFHeader(FHeader{})}) {
    mixed.insert(mixed.end(), frame.begin(), frame.end());
  }
  out.push_back(mixed);

  // A stream cut inside its third frame.
  Bytes cut = writeAniStream(k, {30, 40, 50}).bytes;
  cut.resize(80);
  out.push_back(cut);
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("ani_record_fuzzer", aniRecordSeeds);
}  // namespace kelvo::test
