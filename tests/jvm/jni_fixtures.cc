// Writes the fixtures of the JVM bridge tests into a directory: the inputs
// made by the test writers, the frames a caller must receive (checked
// against the public API's decode of the same input), and fixtures.txt,
// which lists them for the Java harness:
//   anim <name> <input> <width> <height> <rawType> <frameBytes> <frames> <results> <pastEnd>
//   file <name> <input>
// results: the frame results, comma-separated (a negative one: the frame
// fails and nothing is written); frames: a file of the frames, frameBytes
// each, back to back; pastEnd: what a call after the last frame does,
// "nothing" (-1, nothing written), "replay" (frame 1 again: an NK container
// starts a new pass) or "-" (the animation does not end cleanly).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "kelvo_api.h"
#include "kelvo_types.h"
#include "support/nk_container_writer.h"
#include "support/v_animation_builder.h"
#include "support/v_still_builder.h"
#include "support/w_frame_samples.h"

namespace kelvo::test {
namespace {

constexpr uint8_t kUntouched = 0xA5;

struct Fixture {
  std::string name;
  Bytes input;
  int width = 0, height = 0, rawType = 0;
  std::vector<Bytes> frames;   // the source frames, as delivered
  std::vector<int> results;    // the decode result of each frame
  std::string pastEnd = "-";
};

// What a call after the last frame of a cleanly ending animation does.
std::string pastEndOf(KelvoDecoderAniInfo* ani, const Fixture& f) {
  Bytes out(f.frames[0].size(), kUntouched);
  const int r = KelvoDecodeAniFrame(ani, out.data());
  if (r == -1 && out == Bytes(out.size(), kUntouched)) return "nothing";
  if (r == f.results[0] && out == f.frames[0]) return "replay";
  return "unexpected";
}

// The frames and results of the public API's decode of the input, compared
// with the writer's source frames.
bool decodesAsWritten(const Fixture& f) {
  KelvoDecoderAniInfo* ani =
      KelvoDecCreateAniInfo(f.input.data(), KL_INPUT_MEMORY, static_cast<int>(f.input.size()));
  if (!ani) return false;
  bool same = true;
  for (size_t i = 0; i < f.frames.size() && same; ++i) {
    Bytes out(f.frames[i].size(), kUntouched);
    const int r = KelvoDecodeAniFrame(ani, out.data());
    // A failed frame writes nothing.
    same = r == f.results[i] && out == (r < 0 ? Bytes(out.size(), kUntouched) : f.frames[i]);
    if (!same) std::cerr << f.name << ": frame " << i + 1 << " result " << r << "\n";
  }
  if (same && f.results.back() == 0) {
    same = pastEndOf(ani, f) == f.pastEnd;
    if (!same) std::cerr << f.name << ": past the end, not " << f.pastEnd << "\n";
  }
  KelvoDecDestroyAniInfo(ani);
  return same;
}

Fixture animation(const std::string& name, const VAnimationShape& shape) {
  const VAnimation a = buildKlVAnimation(shape);
  Fixture f{name, a.stream, shape.width, shape.height, shape.rawType, {}, {}, "nothing"};
  for (size_t i = 0; i < a.images.size(); ++i) {
    f.frames.push_back(expectedPixels(shape.rawType, a.images[i],
                                      a.alphas.empty() ? std::vector<uint8_t>{} : a.alphas[i]));
    // The last frame is delivered with the result 0.
    f.results.push_back(i + 1 < a.images.size() ? static_cast<int>(a.frameSizes[i]) : 0);
  }
  return f;
}

// The animation cut inside frame 2: frame 1 plays, frame 2 fails.
Fixture cutAnimation(const std::string& name, const VAnimationShape& shape) {
  Fixture f = animation(name, shape);
  const VAnimation a = buildKlVAnimation(shape);
  f.input = prefix(a.stream, static_cast<size_t>(a.frameSizes[0] + 40));
  f.frames.resize(2);
  f.frames[1].assign(f.frames[1].size(), kUntouched);
  f.results = {f.results[0], KL_DEC_ANI_FAIL_ANI};
  f.pastEnd = "-";
  return f;
}

// An NK container of stored W frames of a 4-byte type, decoded ahead on the
// worker threads: every frame arrives as its stored pixels, and a call
// after the last frame starts a new pass.
Fixture nkAnimation(const std::string& name, uint8_t rawType, int width, int height, int frames,
                    uint32_t seed) {
  Fixture f{name, {}, width, height, rawType, {}, {}, "replay"};
  std::vector<Bytes> chain;
  for (int i = 0; i < frames; ++i) {
    const KlHeader h = nkFrameHeader(static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                     rawType, static_cast<uint16_t>(i + 1),
                                     static_cast<uint16_t>(frames));
    const WSample s = storedWSample(h, std::nullopt, seed + static_cast<uint32_t>(i));
    chain.push_back(s.bytes);
    f.frames.push_back(s.expected);
    // The last frame of a pass is delivered with the result 0.
    f.results.push_back(i + 1 < frames ? static_cast<int>(s.bytes.size()) : 0);
  }
  f.input = chainNkFrames(chain);
  return f;
}

// The NK animation cut in the middle of its last frame: the frames before
// it play, the last fails.
Fixture nkCutInLastFrame(const std::string& name, uint8_t rawType, int width, int height,
                         int frames, uint32_t seed) {
  Fixture f = nkAnimation(name, rawType, width, height, frames, seed);
  // The last frame's stored pixels end the stream: half of them are missing.
  const size_t last = f.frames.back().size();
  f.input = prefix(f.input, f.input.size() - last / 2);
  f.frames.back().assign(last, kUntouched);
  f.results.back() = -1;
  f.pastEnd = "-";
  return f;
}

// A W still, which no animation call plays.
Fixture wStill(const std::string& name, uint8_t rawType, int width, int height, uint32_t seed) {
  const WSample s =
      storedWSample(wHeader(rawType, static_cast<uint16_t>(width), static_cast<uint16_t>(height)),
                    std::nullopt, seed);
  Fixture f{name, s.bytes, width, height, rawType, {}, {}};
  f.frames.push_back(Bytes(s.expected.size(), kUntouched));
  f.results.push_back(-1);
  return f;
}

Fixture still(const std::string& name, uint8_t rawType, int width, int height, uint32_t seed) {
  const Rgb565Image img = makeMixedImage(width, height, seed);
  std::vector<uint8_t> alpha;
  if (rawType >= 3) alpha = makeMixedAlpha(width, height, seed + 1);
  Fixture f{name, buildKlVStill(rawType, img, alpha).bytes, width, height, rawType, {}, {}};
  // A still is no animation: the animation driver refuses it.
  f.frames.push_back(Bytes(expectedPixels(rawType, img, alpha).size(), kUntouched));
  f.results.push_back(KL_DEC_ANI_FAIL_ANI);
  return f;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace
}  // namespace kelvo::test

int main(int argc, char** argv) {
  using namespace kelvo::test;
  if (argc != 2) {
    std::cerr << "usage: jni_fixtures <directory>\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::ofstream list(dir + "/fixtures.txt");

  const std::vector<Fixture> good = {
      animation("v_rgb565", {0, 24, 20, 4, false, 3}),
      animation("v_rgb888", {1, 17, 9, 3, false, 4}),
      animation("v_rgba", {6, 16, 12, 5, false, 5}),
      animation("v_a_rgb565_odd", {4, 9, 8, 3, false, 6}),
      animation("v_rgb565_lineskip", {0, 20, 40, 4, true, 7}),
      still("kl_still_rgb565", 0, 13, 7, 21),
      still("kl_still_bgra", 7, 8, 6, 22),
      cutAnimation("v_cut_in_frame2", {0, 16, 16, 3, false, 9}),
      nkAnimation("nk_bgra", 7, 12, 10, 6, 31),
      nkAnimation("nk_rgba_one_frame", 6, 5, 3, 1, 41),
      nkCutInLastFrame("nk_cut_in_last_frame", 7, 12, 10, 3, 51),
      wStill("w_still_bgra", 7, 11, 6, 61),
  };
  for (const Fixture& f : good) {
    if (!decodesAsWritten(f)) return 1;
    const std::string input = dir + "/" + f.name + ".bin";
    const std::string frames = dir + "/" + f.name + ".frames";
    writeFile(input, f.input);
    Bytes all;
    for (const Bytes& fr : f.frames) all.insert(all.end(), fr.begin(), fr.end());
    writeFile(frames, all);
    list << "anim " << f.name << ' ' << input << ' ' << f.width << ' ' << f.height << ' '
         << f.rawType << ' ' << f.frames[0].size() << ' ' << frames << ' ';
    for (size_t i = 0; i < f.results.size(); ++i) list << (i ? "," : "") << f.results[i];
    list << ' ' << f.pastEnd << '\n';
  }

  // Inputs that must fail.
  const VAnimation a = buildKlVAnimation({0, 16, 16, 3, false, 10});
  const std::vector<std::pair<std::string, Bytes>> bad = {
      {"empty", {}},
      {"bad_magic", Bytes(64, 0x5A)},
      {"header_only", prefix(a.stream, 10)},
  };
  for (const auto& [name, bytes] : bad) {
    const std::string path = dir + "/" + name + ".bin";
    writeFile(path, bytes);
    list << "file " << name << ' ' << path << '\n';
  }
  // Files that cannot be read whole: a FIFO (opening it must not wait for a
  // writer) and a sparse file longer than INT32_MAX bytes.
  const std::string fifo = dir + "/fifo";
  if (mkfifo(fifo.c_str(), 0600) != 0) return 1;
  list << "file fifo " << fifo << '\n';
  const std::string huge = dir + "/huge.bin";
  writeFile(huge, {});
  if (truncate(huge.c_str(), int64_t{INT32_MAX} + 1) != 0) return 1;
  list << "file huge " << huge << '\n';
  return list.good() ? 0 : 1;
}
