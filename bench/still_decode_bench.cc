// Still-image decode speed: a 1024x1024 V still through KelvoDecodeFrame,
// libpng decoding the same pixels, and a memcpy of the output as the floor.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "kelvo_api.h"
#include "support/v_still_builder.h"

namespace {

using kelvo::test::Bytes;

constexpr int kSide = 1024;

const kelvo::test::Rgb565Image& sourceImage() {
  static const auto img = kelvo::test::makeMixedImage(kSide, kSide, 2026);
  return img;
}

void reportPixels(benchmark::State& state) {
  state.counters["MPixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
}

void BM_KelvoDecodeFrameV(benchmark::State& state) {
  const auto still = kelvo::test::buildKlVStill(0, sourceImage(), {});
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * 2);
  if (KelvoDecodeFrame(still.bytes.data(), static_cast<int>(still.bytes.size()), out.data()) <= 0 ||
      out != kelvo::test::expectedPixels(0, sourceImage(), {})) {
    state.SkipWithError("the V still did not decode to its source image");
    return;
  }
  for (auto _ : state) {
    int r = KelvoDecodeFrame(still.bytes.data(), static_cast<int>(still.bytes.size()), out.data());
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  reportPixels(state);
}
BENCHMARK(BM_KelvoDecodeFrameV)->Unit(benchmark::kMillisecond);

// The same pixels widened to RGB888, written as a PNG in memory.
Bytes pngOfSource() {
  const auto& img = sourceImage();
  const Bytes rgb = kelvo::test::expectedPixels(1, img, {});
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  Bytes png(size);
  png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr);
  png.resize(size);
  return png;
}

void BM_LibpngDecode(benchmark::State& state) {
  const Bytes png = pngOfSource();
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * 3);
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, png.data(), png.size());
    image.format = PNG_FORMAT_RGB;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::ClobberMemory();
  }
  reportPixels(state);
}
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);

void BM_MemcpyFloor(benchmark::State& state) {
  std::vector<uint8_t> src(static_cast<size_t>(kSide) * kSide * 2, 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  reportPixels(state);
}
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
