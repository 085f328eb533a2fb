// NK playback speed: a 16-frame 1024x1024 animation of coded W frames
// played through KelvoDecodeAniFrame with the frames decoded ahead on the
// four workers, against decoding the same frames one after another on the
// caller's thread (KelvoDecodeFrame on each frame). The speed-up of the
// first over the second is printed after the run. What bounds it: the four
// workers (so at most 4x with four free cores), the copy of each frame to
// the caller's buffer on the caller's thread, and the caller's 1 ms poll.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelvo_api.h"
#include "kelvo_types.h"
#include "support/nk_container_writer.h"
#include "support/w_frame_writer.h"
#include "support/w_plane_encoder.h"
#include "support/w_plane_images.h"

namespace {

using kelvo::test::Bytes;

constexpr int kSide = 1024;
constexpr int kFrames = 16;
constexpr size_t kFrameBytes = size_t{kSide} * kSide * 4;

struct Animation {
  Bytes stream;
  std::vector<size_t> offsets, sizes;
  std::vector<std::vector<uint32_t>> decoded;  // what each frame decodes to
};

const Animation& animation() {
  static const Animation a = [] {
    Animation out;
    std::vector<Bytes> frames;
    // Four images, each coded once, take turns: coding a plane costs far
    // more than decoding it.
    std::vector<kelvo::test::EncodedPlane> planes;
    for (uint32_t i = 0; i < 4; ++i)
      planes.push_back(kelvo::test::encodeLosslessPlane(
          kelvo::test::WPlaneKind::kColour32, kelvo::test::photoImage(kSide, kSide, 100 + i), kSide,
          kSide));
    for (int k = 0; k < kFrames; ++k) {
      const kelvo::test::EncodedPlane& plane = planes[static_cast<size_t>(k) % planes.size()];
      kelvo::test::WFrame f;
      f.header = kelvo::test::nkFrameHeader(kSide, kSide, 5, static_cast<uint16_t>(k + 1), kFrames);
      f.header.quality = 11;  // lossless
      f.colour.bytes = plane.plane;
      f.colour.stored = false;
      frames.push_back(kelvo::test::writeWFrame(f));
      out.decoded.push_back(plane.decoded);
    }
    out.stream = kelvo::test::chainNkFrames(frames);
    size_t at = 0;
    for (const Bytes& f : frames) {
      out.offsets.push_back(at);
      out.sizes.push_back(f.size());
      at += f.size();
    }
    return out;
  }();
  return a;
}

bool matches(const std::vector<uint8_t>& out, const std::vector<uint32_t>& decoded) {
  return out.size() == decoded.size() * 4 &&
         std::memcmp(out.data(), decoded.data(), out.size()) == 0;
}

void reportFrames(benchmark::State& state) {
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

// One pass of the animation per iteration: frame 1 starts the pass, the
// frames after it are decoded ahead on the workers.
void BM_NkPlaybackFourWorkers(benchmark::State& state) {
  const Animation& a = animation();
  KelvoDecoderAniInfo* ani =
      KelvoDecCreateAniInfo(a.stream.data(), KL_INPUT_MEMORY, static_cast<int>(a.stream.size()));
  std::vector<uint8_t> out(kFrameBytes);
  bool ok = ani != nullptr;
  // Every frame but the last reports a success size; the last reports 0.
  for (int k = 0; ok && k < kFrames; ++k) {
    const int r = KelvoDecodeAniFrame(ani, out.data());
    ok = (k + 1 < kFrames ? r > 0 : r == 0) && matches(out, a.decoded[k]);
  }
  if (!ok) {
    KelvoDecDestroyAniInfo(ani);
    state.SkipWithError("the NK animation did not play its frames");
    return;
  }
  for (auto _ : state) {
    for (int k = 0; k < kFrames; ++k) benchmark::DoNotOptimize(KelvoDecodeAniFrame(ani, out.data()));
    benchmark::ClobberMemory();
  }
  KelvoDecDestroyAniInfo(ani);
  reportFrames(state);
}
BENCHMARK(BM_NkPlaybackFourWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames decoded one after another on the caller's thread.
void BM_NkFramesOneAfterAnother(benchmark::State& state) {
  const Animation& a = animation();
  std::vector<uint8_t> out(kFrameBytes);
  for (int k = 0; k < kFrames; ++k) {
    if (KelvoDecodeFrame(a.stream.data() + a.offsets[k], static_cast<int>(a.sizes[k]), out.data()) <= 0 ||
        !matches(out, a.decoded[k])) {
      state.SkipWithError("a frame did not decode on the caller's thread");
      return;
    }
  }
  for (auto _ : state) {
    for (int k = 0; k < kFrames; ++k)
      benchmark::DoNotOptimize(
          KelvoDecodeFrame(a.stream.data() + a.offsets[k], static_cast<int>(a.sizes[k]), out.data()));
    benchmark::ClobberMemory();
  }
  reportFrames(state);
}
BENCHMARK(BM_NkFramesOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's real time per iteration, to print the speed-up.
class SpeedUpReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SpeedUpReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto threaded = reporter.times.find("BM_NkPlaybackFourWorkers/real_time");
  const auto serial = reporter.times.find("BM_NkFramesOneAfterAnother/real_time");
  if (threaded != reporter.times.end() && serial != reporter.times.end() && threaded->second > 0)
    std::printf("NK playback speed-up with four workers: %.2fx\n", serial->second / threaded->second);
  benchmark::Shutdown();
  return 0;
}
