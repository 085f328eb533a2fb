// W still decode speed through KelvoDecodeFrame: a 512x512 A_RGB565 still
// with coded colour and alpha planes (two 16-bit planes, two work buffers and
// the interleave), the same still with stored planes (the entry's own
// copying and interleave alone), and the 16-bit plane decoder on the colour
// plane by itself, so the entry's share shows as the difference.
#include <benchmark/benchmark.h>

#include <vector>

#include "kelvo_api.h"
#include "kelvo_records.h"
#include "support/w_frame_samples.h"
#include "wcodec/rgb16_decoder.h"

namespace {

// 512 x 512: the 16-bit decoder refuses side blocks of 200 KiB and more,
// which a noisy 1024 x 1024 still reaches.
constexpr int kSide = 512;

const kelvo::test::WSample& still(bool coded) {
  static const kelvo::test::WSample codedStill =
      kelvo::test::rgb16WSample(kelvo::test::wHeader(4, kSide, kSide), true, true, 2026);
  static const kelvo::test::WSample storedStill =
      kelvo::test::rgb16WSample(kelvo::test::wHeader(4, kSide, kSide), false, false, 2026);
  return coded ? codedStill : storedStill;
}

void reportPixels(benchmark::State& state) {
  state.counters["MPixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
}

void decodeStill(benchmark::State& state, bool coded) {
  const kelvo::test::WSample& s = still(coded);
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * 3);
  if (KelvoDecodeFrame(s.bytes.data(), static_cast<int>(s.bytes.size()), out.data()) != s.used ||
      out != s.expected) {
    state.SkipWithError("the W still did not decode to its source image");
    return;
  }
  for (auto _ : state) {
    int r = KelvoDecodeFrame(s.bytes.data(), static_cast<int>(s.bytes.size()), out.data());
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  reportPixels(state);
}

void BM_WStillCodedARgb565(benchmark::State& state) { decodeStill(state, true); }
BENCHMARK(BM_WStillCodedARgb565)->Unit(benchmark::kMillisecond);

void BM_WStillStoredARgb565(benchmark::State& state) { decodeStill(state, false); }
BENCHMARK(BM_WStillStoredARgb565)->Unit(benchmark::kMillisecond);

void BM_Rgb16PlaneAlone(benchmark::State& state) {
  const kelvo::test::WSample& s = still(true);
  const uint8_t* plane = s.bytes.data() + s.layout.planeStart;
  const size_t planeSize = s.layout.alphaStart - s.layout.planeStart;
  KelvoDecoderInfo info{};
  info.quality = 11;
  info.vdec.localTable = 1;
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * 2);
  for (auto _ : state) {
    int r = kelvo::decodeRgb16Plane(plane, planeSize, out.data(), out.size(), kSide, kSide,
                                    &info.vdec, &info);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  reportPixels(state);
}
BENCHMARK(BM_Rgb16PlaneAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
