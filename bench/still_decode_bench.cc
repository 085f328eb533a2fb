// Still-image decode speed over a set of contents (bench_content.h): each V
// still through KelvoDecodeFrame against libpng decoding the same pixels to
// the same bytes, in three output types:
//   rgb565  V type 0; libpng decodes RGB and packs each row to RGB565
//   rgb888  V type 1; libpng decodes RGB
//   rgba    V type 6 (with an alpha plane); libpng decodes RGBA
// Each PNG is written twice (libpng's defaults, and level 9 with every
// filter tried); the faster of the two decodes is the one benchmarked. The
// V and PNG runs of one content and type follow each other in one process,
// so a busy machine slows both alike; the ratios and their geometric means
// are printed at the end (from the means when repeated). A memcpy of a
// frame is the floor. On a busy machine the ratios are steadier with
//   --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// which spreads every case's runs over the whole run.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_content.h"
#include "kelvo_api.h"
#include "support/v_still_builder.h"

namespace {

using kelvo::bench::Content;
using kelvo::test::Bytes;

constexpr int kWidth = 1024;
constexpr int kHeight = 1024;
constexpr double kMegaPixels = kWidth * kHeight / 1e6;

struct OutType {
  const char* name;
  int pixelType;  // the V stored and delivered type
  int channels;   // of the PNG
};
constexpr OutType kTypes[] = {{"rgb565", 0, 3}, {"rgb888", 1, 3}, {"rgba", 6, 4}};

// ---- PNG in memory -------------------------------------------------------

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void flushNothing(png_structp) {}

// pixels: width x height x channels bytes. level < 0 keeps libpng's defaults.
Bytes writePng(const Bytes& pixels, int channels, int level) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  png_set_IHDR(png, info, kWidth, kHeight, 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (level >= 0) {
    png_set_compression_level(png, level);
    png_set_filter(png, 0, PNG_ALL_FILTERS);
  }
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y)
    rows[y] = const_cast<png_bytep>(pixels.data()) + static_cast<size_t>(y) * kWidth * channels;
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct MemoryInput {
  const uint8_t* data;
  size_t size, pos;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (n > in->size - in->pos) png_error(png, "truncated");
  std::memcpy(out, in->data + in->pos, n);
  in->pos += n;
}

// Decodes with libpng's row interface into `out`; with pack565 each RGB row
// is packed to little-endian RGB565 as it arrives (`row` is scratch).
bool decodePng(const Bytes& file, uint8_t* out, bool pack565, std::vector<uint8_t>& row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  MemoryInput in{file.data(), file.size(), 0};
  png_set_read_fn(png, &in, readBytes);
  png_read_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  row.resize(rowBytes);
  for (png_uint_32 y = 0; y < height; ++y) {
    if (!pack565) {
      png_read_row(png, out + y * rowBytes, nullptr);
      continue;
    }
    png_read_row(png, row.data(), nullptr);
    uint8_t* o = out + static_cast<size_t>(y) * kWidth * 2;
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = row.data() + 3 * x;
      const unsigned v = ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3);
      o[2 * x] = static_cast<uint8_t>(v);
      o[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// ---- the cases -----------------------------------------------------------

// One content in one output type; its inputs are made on first use, so a
// filtered run makes only what it measures.
struct Case {
  Content content;
  OutType type;
  bool built = false;
  Bytes still;     // the V still
  Bytes png;       // the faster of the two PNGs
  const char* pngForm = "";
  Bytes expected;  // what both deliver
};

double secondsToDecode(const Bytes& png, bool pack565, Bytes& out) {
  std::vector<uint8_t> row;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    decodePng(png, out.data(), pack565, row);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

const kelvo::bench::Picture& pictureOf(Content content) {
  static std::map<Content, kelvo::bench::Picture> pictures;
  auto it = pictures.find(content);
  if (it == pictures.end())
    it = pictures.emplace(content, kelvo::bench::makePicture(content, kWidth, kHeight, 2026)).first;
  return it->second;
}

void build(Case* c) {
  if (c->built) return;
  c->built = true;
  const OutType& type = c->type;
  const kelvo::bench::Picture& pic = pictureOf(c->content);
  const bool alpha = type.channels == 4;
  const std::vector<uint8_t> noAlpha;
  c->still = kelvo::test::buildKlVStill(static_cast<uint8_t>(type.pixelType), pic.color,
                                        alpha ? pic.alpha : noAlpha)
                 .bytes;
  c->expected = kelvo::test::expectedPixels(type.pixelType, pic.color, alpha ? pic.alpha : noAlpha);
  const Bytes pngPixels =
      kelvo::test::expectedPixels(alpha ? 6 : 1, pic.color, alpha ? pic.alpha : noAlpha);
  const Bytes byDefault = writePng(pngPixels, type.channels, -1);
  const Bytes level9 = writePng(pngPixels, type.channels, 9);
  Bytes scratch(pngPixels.size());
  const bool pack = type.pixelType == 0;
  const bool nineFaster = secondsToDecode(level9, pack, scratch) < secondsToDecode(byDefault, pack, scratch);
  c->png = nineFaster ? level9 : byDefault;
  c->pngForm = nineFaster ? "png level 9" : "png defaults";
}

void reportPixels(benchmark::State& state) {
  state.counters["MPixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kMegaPixels, benchmark::Counter::kIsRate);
}

void vStill(benchmark::State& state, Case* c) {
  build(c);
  Bytes out(c->expected.size());
  const int size = static_cast<int>(c->still.size());
  if (KelvoDecodeFrame(c->still.data(), size, out.data()) <= 0 || out != c->expected) {
    state.SkipWithError("the V still did not decode to its source image");
    return;
  }
  for (auto _ : state) {
    int r = KelvoDecodeFrame(c->still.data(), size, out.data());
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(c->still.size()) + " bytes");
  reportPixels(state);
}

void pngStill(benchmark::State& state, Case* c) {
  build(c);
  Bytes out(c->expected.size());
  std::vector<uint8_t> row;
  const bool pack = c->type.pixelType == 0;
  if (!decodePng(c->png, out.data(), pack, row) || out != c->expected) {
    state.SkipWithError("the PNG did not decode to its source image");
    return;
  }
  for (auto _ : state) {
    decodePng(c->png, out.data(), pack, row);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(c->pngForm) + ", " + std::to_string(c->png.size()) + " bytes");
  reportPixels(state);
}

void memcpyFloor(benchmark::State& state) {
  std::vector<uint8_t> src(static_cast<size_t>(kWidth) * kHeight * 2, 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  reportPixels(state);
}

// ---- ratios --------------------------------------------------------------

// The console output, plus every run's MPixel/s kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const auto it = r.counters.find("MPixel/s");
      if (r.error_occurred || it == r.counters.end()) continue;
      // With repetitions the mean stands for the name; otherwise the run.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean") continue;
      rates[r.run_name.function_name] = it->second.value;
    }
  }
  std::map<std::string, double> rates;
};

void printRatios(const RatioReporter& rep, const std::vector<std::unique_ptr<Case>>& cases) {
  std::printf("\nV / libpng, MPixel/s ratio per content (same run):\n");
  std::printf("%-8s", "type");
  for (Content c : kelvo::bench::kAllContents) std::printf("%9s", kelvo::bench::contentName(c));
  std::printf("%9s\n", "geomean");
  for (const OutType& t : kTypes) {
    double logSum = 0;
    int n = 0;
    std::printf("%-8s", t.name);
    for (const auto& c : cases) {
      if (c->type.pixelType != t.pixelType) continue;
      const std::string suffix =
          std::string("/") + kelvo::bench::contentName(c->content) + "/" + t.name;
      const auto v = rep.rates.find("BM_VStill" + suffix);
      const auto p = rep.rates.find("BM_PngStill" + suffix);
      if (v == rep.rates.end() || p == rep.rates.end() || p->second <= 0) {
        std::printf("%9s", "-");
        continue;
      }
      const double ratio = v->second / p->second;
      logSum += std::log(ratio);
      ++n;
      std::printf("%9.2f", ratio);
    }
    if (n > 0)
      std::printf("%9.2f\n", std::exp(logSum / n));
    else
      std::printf("%9s\n", "-");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<std::unique_ptr<Case>> cases;
  for (Content content : kelvo::bench::kAllContents)
    for (const OutType& t : kTypes) cases.push_back(std::make_unique<Case>(Case{content, t}));
  for (const auto& c : cases) {
    const std::string suffix =
        std::string("/") + kelvo::bench::contentName(c->content) + "/" + c->type.name;
    Case* cp = c.get();
    benchmark::RegisterBenchmark(("BM_VStill" + suffix).c_str(), vStill, cp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_PngStill" + suffix).c_str(), pngStill, cp)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_MemcpyFloor", memcpyFloor)->Unit(benchmark::kMillisecond);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(reporter, cases);
  benchmark::Shutdown();
  return 0;
}
