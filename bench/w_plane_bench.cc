// W plane decode speed: the 32-bit colour decoder on lossless 1024x1024
// planes of two contents (photo-like and user-interface-like), libwebp's
// lossless decoder on the same pixels, and a memcpy of the output as the
// floor. The planes come from the test encoder, which picks the block modes
// and the local table as a real encoder would.
#include <benchmark/benchmark.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/w_plane_encoder.h"
#include "support/w_plane_images.h"
#include "wcodec/colour_decoders.h"
#include "wcodec/one_channel_decoders.h"

namespace {

using kelvo::test::Bytes;

// Both codecs' output buffers, the WebP stride and the pixel rate derive from this side. The
// largest int product, 4 * 1024 * 1024 = 4194304 bytes, fits an int.
constexpr int kSide = 1024;

// Each content is drawn once and kept for the process. Adding to a std::map does not move its
// nodes, so a returned reference stays valid when another content is added later. A name other
// than "photo" gives the user-interface image.
const std::vector<uint32_t>& sourceImage(const std::string& content) {
  static std::map<std::string, std::vector<uint32_t>> images;
  auto it = images.find(content);
  if (it == images.end())
    it = images
             .emplace(content, content == "photo" ? kelvo::test::photoImage(kSide, kSide, 2026)
                                                  : kelvo::test::uiImage(kSide, kSide, 2026))
             .first;
  return it->second;
}

// Encodes on first use and caches the result, so the cost falls in a benchmark's setup and not in
// its timed loop.
const kelvo::test::EncodedPlane& wPlane(const std::string& content) {
  static std::map<std::string, kelvo::test::EncodedPlane> planes;
  auto it = planes.find(content);
  if (it == planes.end())
    it = planes
             .emplace(content, kelvo::test::encodeLosslessPlane(kelvo::test::WPlaneKind::kColour32,
                                                                sourceImage(content), kSide, kSide))
             .first;
  return it->second;
}

const Bytes& webpLossless(const std::string& content) {
  static std::map<std::string, Bytes> files;
  auto it = files.find(content);
  if (it == files.end()) {
    // WebPEncodeLosslessRGBA with the colour under transparent pixels kept
    // (exact), so both formats carry the same pixels.
    const auto& px = sourceImage(content);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    WebPPicture picture;
    WebPPictureInit(&picture);
    // The import then fills the ARGB samples directly; going through YUV would already lose colour
    // before the lossless encoder ran.
    picture.use_argb = 1;
    picture.width = kSide;
    picture.height = kSide;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The words are handed over as bytes in R, G, B, A memory order with a stride of 1024 * 4 =
    // 4096. WebPDecodeRGBAInto writes the same order, which is what lets BM_WebpLossless compare
    // the buffers byte for byte.
    WebPPictureImportRGBA(&picture, reinterpret_cast<const uint8_t*>(px.data()), kSide * 4);
    WebPEncode(&config, &picture);
    // The bytes are copied out here because WebPMemoryWriterClear below frees writer.mem.
    it = files.emplace(content, Bytes(writer.mem, writer.mem + writer.size)).first;
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
  }
  return it->second;
}

void reportPixels(benchmark::State& state, size_t compressed) {
  // kIsRate divides by the elapsed time. One iteration counts as 1024 * 1024 / 1e6 = 1.048576
  // megapixels, and casting first keeps the whole product in floating point.
  state.counters["MPixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
  state.counters["KiB"] = static_cast<double>(compressed) / 1024.0;
}

void BM_WPlane(benchmark::State& state, const std::string& content) {
  const auto& plane = wPlane(content);
  std::vector<uint32_t> out(static_cast<size_t>(kSide) * kSide);
  KelvoDecoderInfo info{};
  info.quality = 11;
  auto run = [&] {
    return kelvo::decodeColour32Plane(plane.plane.data(), plane.plane.size(),
                                      reinterpret_cast<uint8_t*>(out.data()), out.size() * 4,
                                      kSide, kSide, &info.vdec, &info);
  };
  // One untimed decode must return 4194304 bytes and match the encoder's record of the pixels;
  // otherwise the case is skipped, so no speed is reported for wrong output.
  if (run() != 4 * kSide * kSide || out != plane.decoded) {
    state.SkipWithError("the W plane did not decode to its source image");
    return;
  }
  for (auto _ : state) {
    int r = run();
    benchmark::DoNotOptimize(r);
    // Makes the compiler treat the written pixels as observed, so the stores to out cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
  reportPixels(state, plane.plane.size());
}

void BM_WebpLossless(benchmark::State& state, const std::string& content) {
  const Bytes& file = webpLossless(content);
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * 4);
  auto run = [&] {
    return WebPDecodeRGBAInto(file.data(), file.size(), out.data(), out.size(), kSide * 4);
  };
  // A null return means failure. The comparison is against the source image itself, which holds
  // only because the file is lossless and written with exact set.
  if (!run() || std::memcmp(out.data(), sourceImage(content).data(), out.size()) != 0) {
    state.SkipWithError("libwebp did not decode its lossless file");
    return;
  }
  for (auto _ : state) {
    auto* r = run();
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  reportPixels(state, file.size());
}

// A palette-index plane of the user-interface content (one byte per pixel,
// 32-bit residual units), through the one-channel decoder.
void BM_WPlaneIndex(benchmark::State& state) {
  // A copy, because the cached image is also what the other benchmarks encode and compare with.
  std::vector<uint32_t> indices(sourceImage("ui"));
  // Folds each pixel into an index from 0 to 28. For example 1000 gives 1000 ^ 1 = 1001, and 1001
  // % 29 = 15.
  for (uint32_t& v : indices) v = (v ^ (v >> 9)) % 29;
  // Static, so repeated calls of this function encode only once, although the indices are rebuilt
  // each time.
  static const auto plane = kelvo::test::encodeLosslessPlane(
      kelvo::test::WPlaneKind::kOneChannel32, indices, kSide, kSide);
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide);
  KelvoDecoderInfo info{};
  info.quality = 11;
  auto run = [&] {
    return kelvo::decodeOneChannel32Plane(plane.plane.data(), plane.plane.size(), out.data(),
                                          out.size(), kSide, kSide, &info);
  };
  // The output has one byte per pixel while decoded has wider elements, so std::equal compares
  // them value by value.
  if (run() != static_cast<uint32_t>(kSide * kSide) ||
      !std::equal(out.begin(), out.end(), plane.decoded.begin())) {
    state.SkipWithError("the index plane did not decode to its source");
    return;
  }
  for (auto _ : state) {
    uint32_t r = run();
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  reportPixels(state, plane.plane.size());
}

void BM_MemcpyOutput(benchmark::State& state, size_t bytesPerPixel) {
  // The destination is sized from the source, so the order of the two declarations matters.
  std::vector<uint8_t> from(static_cast<size_t>(kSide) * kSide * bytesPerPixel, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  reportPixels(state, from.size());
}

// The explicit names follow codec/content/output, so a filter such as photo/rgba picks the
// matching runs of both codecs.
BENCHMARK_CAPTURE(BM_WPlane, photo, std::string("photo"))->Name("BM_WPlane/photo/rgba")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WPlane, ui, std::string("ui"))->Name("BM_WPlane/ui/rgba")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WebpLossless, photo, std::string("photo"))->Name("BM_WebpLossless/photo/rgba")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WebpLossless, ui, std::string("ui"))->Name("BM_WebpLossless/ui/rgba")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyOutput, rgba, size_t{4})->Name("BM_Memcpy/rgba")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WPlaneIndex)->Name("BM_WPlane/ui/index")->Unit(benchmark::kMillisecond);
// One byte per pixel, the output size of the index plane, so this is the floor for
// BM_WPlane/ui/index.
BENCHMARK_CAPTURE(BM_MemcpyOutput, index, size_t{1})->Name("BM_Memcpy/index")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
