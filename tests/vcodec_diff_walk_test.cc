// What the three difference-frame decoders (colour, strip-skipping, alpha)
// share: one walk over one bit stream and one raw-sample stream, with the
// same bit budget, stream bounds, plane checks and reference from the
// animation record. Each case runs every stream layout of every decoder
// (the four colour header forms, the two alpha offset bases).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo_vcodec.h"
#include "support/log_capture.h"
#include "vcodec/block_decoders.h"
#include "vcodec_diff_frames.h"

namespace kelvo::test {
namespace {

// One stream layout of one decoder, over a plane `samples` 16-bit samples
// wide (colour: pixels; alpha: pairs of pixels).
struct Layout {
  const char* name;
  Decoder decoder;
  const char* function;  // the name its messages carry
  KelvoDecoderInfo (*info)(int samples, int height);
  // The stream of these bits and raw samples; bitBytes >= 0 sets the budget.
  Bytes (*stream)(const Bits& bits, const Bytes& raw, int bitBytes);
  // Stores a size_stream of at least `offset` (from the stream start) and
  // returns the value the stream now names.
  int64_t (*setSizeStream)(Bytes& stream, int64_t offset);
  int32_t result;          // of a decoded stream
  bool logsSizeStream;     // a size_stream past the end is logged
  // The exported entry, reading the reference plane from a record.
  int32_t (*exported)(const Bytes& stream, uint16_t* plane, const KelvoDecoderInfo& info,
                      KelvoDecoderAniInfo* ani);
  friend void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }
};

void putWord(Bytes& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

template <int kForm>
KelvoDecoderInfo colourInfo(int samples, int height) {
  return diffInfo(samples, height, kForm);
}
template <int kForm>
Bytes colourStream(const Bits& bits, const Bytes& raw, int bitBytes) {
  return diffFrame(kForm, bits, raw, bitBytes);
}
template <int kForm>
int64_t colourSizeStream(Bytes& f, int64_t offset) {
  if (kForm == 2) {  // stored divided by 4
    const int64_t quarter = (offset + 3) / 4;
    f[kHeaderLen + 4] = static_cast<uint8_t>(quarter);
    f[kHeaderLen + 5] = static_cast<uint8_t>(quarter >> 8);
    return quarter * 4;
  }
  putWord(f, kForm == 4 ? kHeaderLen : kHeaderLen + 4, static_cast<uint32_t>(offset));
  return offset;
}
int32_t colourExport(const Bytes& f, uint16_t* plane, const KelvoDecoderInfo& info,
                     KelvoDecoderAniInfo* ani) {
  return __KL_DecodeOneFrame_A9LL_ani(f.data(), plane, &info, &info.vdec, ani,
                                      static_cast<int32_t>(f.size()));
}
int32_t lineSkipExport(const Bytes& f, uint16_t* plane, const KelvoDecoderInfo& info,
                       KelvoDecoderAniInfo* ani) {
  return __KL_DecodeOneFrame_A9LL_ani_LineSkip(f.data(), plane, &info, &info.vdec, ani);
}

template <int kVersion>
KelvoDecoderInfo alphaLayoutInfo(int samples, int height) {
  return alphaInfo(2 * samples, height, 0, kVersion);
}
template <int kVersion>
Bytes alphaLayoutStream(const Bits& bits, const Bytes& raw, int bitBytes) {
  return alphaStream(bits, raw, kVersion, bitBytes);
}
template <int kVersion>
int64_t alphaSizeStream(Bytes& s, int64_t offset) {
  putWord(s, 4, static_cast<uint32_t>(offset - (kVersion == 7 ? 0 : 8)));
  return offset;
}
int32_t alphaExport(const Bytes& s, uint16_t* plane, const KelvoDecoderInfo& info,
                    KelvoDecoderAniInfo* ani) {
  return __KL_DecodeOneFrame_A9LL_ani_alpha(s.data(), plane, &info, &info.vdec, ani);
}

constexpr const char* kColour = "__KL_DecodeOneFrame_A9LL_ani";
constexpr const char* kLineSkip = "__KL_DecodeOneFrame_A9LL_ani_LineSkip";
constexpr const char* kAlpha = "__KL_DecodeOneFrame_A9LL_ani_alpha";

const Layout kLayouts[] = {
    {"colour_form1", Decoder::kColor, kColour, colourInfo<1>, colourStream<1>, colourSizeStream<1>,
     kFrameSize, true, colourExport},
    {"colour_form2", Decoder::kColor, kColour, colourInfo<2>, colourStream<2>, colourSizeStream<2>,
     kFrameSize, true, colourExport},
    {"colour_form3", Decoder::kColor, kColour, colourInfo<3>, colourStream<3>, colourSizeStream<3>,
     kFrameSize, true, colourExport},
    {"colour_form4", Decoder::kColor, kColour, colourInfo<4>, colourStream<4>, colourSizeStream<4>,
     kFrameSize, true, colourExport},
    {"lineskip_form1", Decoder::kLineSkip, kLineSkip, colourInfo<1>, colourStream<1>,
     colourSizeStream<1>, kFrameSize, true, lineSkipExport},
    {"lineskip_form4", Decoder::kLineSkip, kLineSkip, colourInfo<4>, colourStream<4>,
     colourSizeStream<4>, kFrameSize, true, lineSkipExport},
    {"alpha_version7", Decoder::kAlpha, kAlpha, alphaLayoutInfo<7>, alphaLayoutStream<7>,
     alphaSizeStream<7>, resultFor(7), false, alphaExport},
    {"alpha_version5", Decoder::kAlpha, kAlpha, alphaLayoutInfo<5>, alphaLayoutStream<5>,
     alphaSizeStream<5>, resultFor(5), false, alphaExport},
};

class DiffWalk : public ::testing::TestWithParam<Layout> {
 protected:
  // 4 samples x 4 rows, below one strip: the bottom group coded (skip bit 0),
  // one intra block of mode 0 whose 16 samples are all raw.
  Bytes validStream() const {
    Bits b;
    b.put(0, 1).put(0, 2);
    for (int i = 0; i < 16; ++i) rawSample(b);
    return GetParam().stream(b, rawSamples(sequence(16)), -1);
  }
  DiffResult run(const Bytes& s, const KelvoDecoderInfo& info, const Plane& prev,
                 int64_t size = kWholeFrame) const {
    return runDiff(GetParam().decoder, s, info, prev, size);
  }
};

TEST_P(DiffWalk, RawBlockReplacesThePreviousSamples) {
  const Layout& l = GetParam();
  const DiffResult d = run(validStream(), l.info(4, 4), patternPlane(16));
  EXPECT_EQ(d.result, l.result);
  EXPECT_EQ(d.plane, sequence(16));
}

// Bits past size_stream read as 0, never the raw bytes: with no bit stream
// the group's skip bit is 0 and the raw samples (all ones) are decoded.
TEST_P(DiffWalk, BitsPastTheBudgetReadAsZero) {
  const Layout& l = GetParam();
  const Bytes s = l.stream(Bits{}, rawSamples({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}), 0);
  const DiffResult d = run(s, l.info(4, 1), patternPlane(4));
  EXPECT_EQ(d.result, l.result);
  EXPECT_EQ(d.plane, Plane(4, 0xFFFF));
}

TEST_P(DiffWalk, EveryPrefixFails) {
  const Layout& l = GetParam();
  const Bytes s = validStream();
  const KelvoDecoderInfo info = l.info(4, 4);
  const Plane prev = patternPlane(16);
  ASSERT_EQ(run(s, info, prev).result, l.result);
  for (int64_t n = 0; n < static_cast<int64_t>(s.size()); ++n)
    EXPECT_EQ(run(s, info, prev, n).result, 0) << "size " << n;
}

TEST_P(DiffWalk, SizeStreamOutsideTheStreamFails) {
  const Layout& l = GetParam();
  const KelvoDecoderInfo info = l.info(4, 4);
  for (int64_t beyond : {1, 4}) {
    Bytes s = validStream();
    const int64_t n = static_cast<int64_t>(s.size());
    const int64_t named = l.setSizeStream(s, n + beyond);
    LogCapture log;
    EXPECT_EQ(run(s, info, patternPlane(16)).result, 0) << beyond;
    if (l.logsSizeStream) {
      EXPECT_EQ(log.bodies(), std::vector<std::string>{"Fuzzing error size_stream = " +
                                                       std::to_string(named) +
                                                       ", EncSize = " + std::to_string(n)});
    } else {
      EXPECT_TRUE(log.messages().empty());
    }
  }
}

// Records that do not describe the planes passed in.
TEST_P(DiffWalk, PlaneChecks) {
  const Layout& l = GetParam();
  const Bytes s = validStream();
  struct Case {
    const char* name;
    void (*edit)(KelvoDecoderInfo&);
    bool logsGeometry;
  } cases[] = {
      {"negative stride", [](KelvoDecoderInfo& i) { i.vdec.padding = -3 * i.width; }, true},
      // A negative padding that leaves a non-negative stride is refused too.
      {"negative padding", [](KelvoDecoderInfo& i) { i.vdec.padding = -1; }, false},
      {"plane too small for the height", [](KelvoDecoderInfo& i) { i.height = 5; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelvoDecoderInfo info = l.info(4, 4);
    c.edit(info);
    LogCapture log;
    EXPECT_EQ(run(s, info, patternPlane(16)).result, 0);
    if (c.logsGeometry) {
      ASSERT_EQ(log.messages().size(), 1u);
      EXPECT_EQ(log.messages()[0].function, l.function);
      EXPECT_EQ(log.messages()[0].body.rfind(" error. WDT : -", 0), 0u);
    } else {
      EXPECT_TRUE(log.messages().empty());
    }
  }
}

TEST_P(DiffWalk, MissingReferenceIsNamedPreImage) {
  const Layout& l = GetParam();
  const Bytes s = validStream();
  const KelvoDecoderInfo info = l.info(4, 4);
  Plane plane(16);
  LogCapture log;
  int32_t r = -1;
  switch (l.decoder) {
    case Decoder::kColor:
      r = decodeDiffFrameColor(s.data(), plane.data(), &info, &info.vdec, nullptr,
                               static_cast<int64_t>(s.size()), 16, 16);
      break;
    case Decoder::kLineSkip:
      r = decodeDiffFrameLineSkip(s.data(), plane.data(), &info, &info.vdec, nullptr,
                                  static_cast<int64_t>(s.size()), 16, 16);
      break;
    case Decoder::kAlpha:
      r = decodeDiffFrameAlpha(s.data(), plane.data(), &info, &info.vdec, nullptr,
                               static_cast<int64_t>(s.size()), 16, 16);
      break;
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(log.bodies(), std::vector<std::string>{" error PreImage is NULL."});
  EXPECT_EQ(log.messages()[0].function, l.function);
}

// The exported entry takes its reference from the record (PreImage for
// colour, PreAlpha for alpha) and refuses a missing record.
TEST_P(DiffWalk, ExportReadsTheRecordsReference) {
  const Layout& l = GetParam();
  const KelvoDecoderInfo info = l.info(4, 1);
  Bits skip;
  skip.put(1, 1);  // the one group skipped: the plane is the reference
  const Bytes s = l.stream(skip, {}, -1);
  Plane prev = patternPlane(4), other(4, 0), plane(4, 0);
  KelvoDecoderAniInfo ani{};
  ani.PreImage = reinterpret_cast<uint8_t*>((l.decoder == Decoder::kAlpha ? other : prev).data());
  ani.PreAlpha = reinterpret_cast<uint8_t*>((l.decoder == Decoder::kAlpha ? prev : other).data());
  EXPECT_EQ(l.exported(s, plane.data(), info, &ani), l.result);
  EXPECT_EQ(plane, prev);
  LogCapture log;
  EXPECT_EQ(l.exported(s, plane.data(), info, nullptr), 0);
  EXPECT_EQ(log.bodies(), std::vector<std::string>{" error PreImage is NULL."});
}

INSTANTIATE_TEST_SUITE_P(Decoders, DiffWalk, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace kelvo::test
