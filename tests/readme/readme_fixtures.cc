// Writes the streams that the README's examples are run on into a folder
// (made when missing), made by the test writers, with the pixels a caller
// must receive and list.txt, the cases of readme_check.c.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "support/nk_container_writer.h"
#include "support/v_animation_builder.h"
#include "support/v_still_builder.h"
#include "support/w_frame_samples.h"

namespace kelvo::test {
namespace {

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

Bytes joined(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class Folder {
 public:
  explicit Folder(std::string dir) : dir_(std::move(dir)), list_(dir_ + "/list.txt") {}

  // A still that decodes to pixels.
  void still(const std::string& name, const Bytes& stream, const Bytes& pixels) {
    add("still " + name, name, stream);
    ok_ = ok_ && writeFile(dir_ + "/" + name + ".pixels", pixels);
  }
  void refused(const std::string& name, const Bytes& stream) {
    add("refused " + name, name, stream);
  }
  // An animation that shows frames; with fails, it fails after them.
  void play(const std::string& name, const Bytes& stream, const std::vector<Bytes>& frames,
            bool fails = false) {
    add((fails ? "fail " : "play ") + name + " " + std::to_string(frames.size()), name, stream);
    ok_ = ok_ && writeFile(dir_ + "/" + name + ".frames", joined(frames));
  }
  bool ok() const { return ok_ && list_.good(); }

 private:
  void add(const std::string& line, const std::string& name, const Bytes& stream) {
    list_ << line << '\n';
    ok_ = ok_ && writeFile(dir_ + "/" + name + ".bin", stream);
  }
  std::string dir_;
  std::ofstream list_;
  bool ok_ = true;
};

struct VFrames {
  Bytes stream;
  std::vector<Bytes> frames;
  std::vector<int64_t> sizes;
};

VFrames vAnimation(const VAnimationShape& shape) {
  const VAnimation a = buildKlVAnimation(shape);
  VFrames v{a.stream, {}, a.frameSizes};
  for (size_t i = 0; i < a.images.size(); ++i)
    v.frames.push_back(expectedPixels(shape.rawType, a.images[i],
                                      a.alphas.empty() ? std::vector<uint8_t>{} : a.alphas[i]));
  return v;
}

void writeCases(Folder& folder) {
  for (uint8_t type : {0, 6}) {
    const Rgb565Image img = makeMixedImage(13, 9, 5 + type);
    const std::vector<uint8_t> alpha =
        type >= 3 ? makeMixedAlpha(13, 9, 6) : std::vector<uint8_t>{};
    const VStill v = buildKlVStill(type, img, alpha);
    folder.still("v_still_type" + std::to_string(type), v.bytes, expectedPixels(type, img, alpha));
    if (type == 0) {
      folder.refused("v_still_cut", prefix(v.bytes, 10));
      Bytes badMagic = v.bytes;
      badMagic[0] = 'Q';
      folder.refused("bad_magic", badMagic);
    }
  }
  const WSample w = storedWSample(wHeader(7, 11, 6), std::nullopt, 9);
  folder.still("w_still_bgra", w.bytes, w.expected);
  // A still is no animation: playing it delivers no frame.
  folder.play("w_still_played", w.bytes, {}, true);

  const VFrames rgb565 = vAnimation({0, 20, 12, 4, false, 3});
  folder.play("v_animation_rgb565", rgb565.stream, rgb565.frames);
  const VFrames rgba = vAnimation({6, 9, 7, 3, false, 4});
  folder.play("v_animation_rgba", rgba.stream, rgba.frames);
  // Cut inside frame 2: frame 1 is shown, then the pass fails.
  folder.play("v_animation_cut", prefix(rgb565.stream, static_cast<size_t>(rgb565.sizes[0] + 40)),
              {rgb565.frames[0]}, true);

  std::vector<Bytes> chain, frames;
  for (uint16_t i = 1; i <= 5; ++i) {
    const WSample s = storedWSample(nkFrameHeader(10, 7, 7, i, 5), std::nullopt, 20 + i);
    chain.push_back(s.bytes);
    frames.push_back(s.expected);
  }
  const Bytes nk = chainNkFrames(chain);
  folder.play("nk_animation_bgra", nk, frames);
  // Half the last frame's stored pixels missing: the frames before it are
  // shown, then the pass fails.
  folder.play("nk_animation_cut", prefix(nk, nk.size() - frames.back().size() / 2),
              {frames.begin(), frames.end() - 1}, true);
}

}  // namespace
}  // namespace kelvo::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: readme_fixtures <folder>\n";
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  if (error) {
    std::cerr << "cannot make " << argv[1] << ": " << error.message() << '\n';
    return 1;
  }
  kelvo::test::Folder folder(argv[1]);
  kelvo::test::writeCases(folder);
  return folder.ok() ? 0 : 1;
}
