// The F codec: the worked sample codes, round trips through the writer,
// frames with KL headers, and streams that break their bounds.
#include "core/f_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelvo_fcodec.h"
#include "kelvo_header.h"
#include "kelvo_types.h"
#include "support/f_stream_writer.h"
#include "support/header_writer.h"

namespace kelvo::test {
namespace {

using Samples = std::vector<uint16_t>;

// Checks the decoder that turns a compact byte stream into 16-bit samples. A stream opens with two
// big-endian 32-bit words, a result word handed back to the caller and the sample count, followed
// by the coded samples. Small streams are put together by hand here, and longer ones come from
// writeFStream and are compared with their source samples. Most go through decode(), which calls
// the bounded decodeFStream on an exactly sized copy; the exported entry, which takes its limits
// from a parsed header record, is tested separately. A stream that breaks its bounds gives -1 from
// the bounded function and 0 from the exported one.
Bytes stream(uint32_t result, int32_t n, const Bytes& body) {
  Bytes b{uint8_t(result >> 24),      uint8_t(result >> 16),
          uint8_t(result >> 8),       uint8_t(result),
          uint8_t(uint32_t(n) >> 24), uint8_t(uint32_t(n) >> 16),
          uint8_t(uint32_t(n) >> 8),  uint8_t(n)};
  for (uint8_t v : body) b.push_back(v);
  return b;
}

// The result is 64 bits wide so that a full 32-bit result word, such as 0xDEADBEEF, cannot be
// confused with the -1 of a refusal.
struct Decoded {
  int64_t result;
  Samples samples;
  Bytes raw;  // the whole output buffer
};

// Decodes an exact copy of s (so a read past it is caught) into a buffer of
// capacity bytes filled with 0xEE.
Decoded decode(const Bytes& s, size_t capacity, int64_t headerSize = 0) {
  Bytes input(s);
  input.shrink_to_fit();
  Decoded d{0, {}, Bytes(capacity, 0xEE)};
  d.result = decodeFStream(input.data(), static_cast<int64_t>(input.size()), headerSize,
                           d.raw.data(), static_cast<int64_t>(capacity));
  // Joins each pair with the low byte first. With an odd capacity the last byte belongs to no
  // sample and is visible only in raw.
  for (size_t i = 0; i + 1 < capacity; i += 2) d.samples.push_back(d.raw[i] | (d.raw[i + 1] << 8));
  return d;
}

TEST(FCodec, TableStartsAsDocumented) {
  const int32_t head[] = {-32, 32, -1, -2080, -2048, -33, 1, 2048};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(DRAVO_FDEC_TABLE[i], head[i]) << i;
}

// Samples come in groups of eight, each led by a byte of repeat flags and a byte of literal flags,
// highest bit first. A sample with neither flag takes a one-byte table code that is added to the
// previous value, which starts at 0. In the wrap case 0x32 marks samples 2, 3 and 6 as repeats and
// 0x88 marks 0 and 4 as literals, so 65535 + 32 becomes 31. Fewer than eight samples left over are
// stored as plain big-endian values without flags.
TEST(FCodec, WorkedExamples) {
  struct Case {
    const char* name;
    Bytes stream;
    Samples want;
  };
  const Case cases[] = {
      {"three trailing samples", stream(77, 3, {0x00, 0x01, 0x00, 0x02, 0x01, 0x00}), {1, 2, 256}},
      {"eight repeats use only the flags", stream(5, 8, {0xFF, 0x00}), Samples(8, 0)},
      {"codes 0 to 7 from zero",
       stream(9, 8, {0x00, 0x00, 0, 1, 2, 3, 4, 5, 6, 7}),
       {65504, 0, 65535, 63455, 61407, 61374, 61375, 63423}},
      // Literal 65535, code 1 (+32) wraps above 65535, two repeats, literal
      // 10, code 0 (-32) wraps below 0, a repeat, code 7 (+2048) wraps again.
      {"wrap both ways",
       stream(1, 8, {0x32, 0x88, 0xFF, 0xFF, 1, 0x00, 0x0A, 0, 7}),
       {65535, 31, 31, 31, 10, 65514, 65514, 2026}},
      {"value carries into the next group",
       stream(3, 16, {0x00, 0x80, 0x12, 0x34, 6, 6, 6, 6, 6, 6, 6, 0x7F, 0x00, 1}),
       {0x1234, 0x1235, 0x1236, 0x1237, 0x1238, 0x1239, 0x123A, 0x123B, 0x125B, 0x125B, 0x125B,
        0x125B, 0x125B, 0x125B, 0x125B, 0x125B}},
      {"trailing samples after a group",
       stream(4, 10, {0xFF, 0x00, 0xAB, 0xCD, 0x00, 0x00}),
       {0, 0, 0, 0, 0, 0, 0, 0, 0xABCD, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly two bytes per expected sample, so a stream that fills its output to the last byte
    // must be accepted.
    Decoded d = decode(c.stream, 2 * c.want.size());
    EXPECT_EQ(d.result, static_cast<int64_t>(c.stream[0] << 24 | c.stream[1] << 16 |
                                             c.stream[2] << 8 | c.stream[3]));
    EXPECT_EQ(d.samples, c.want);
  }
}

// A count of zero or below is not an error: the result word is returned and the output is left
// alone.
TEST(FCodec, NoSamplesStillGiveTheResultWord) {
  for (int32_t n : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(n);
    Decoded d = decode(stream(0xDEADBEEF, n, {}), 4);
    EXPECT_EQ(d.result, 0xDEADBEEF);
    EXPECT_EQ(d.raw, Bytes(4, 0xEE));
  }
}

// Cycles through repeats, table steps and arbitrary jumps. The cycle of seven does not line up
// with the groups of eight, so each kind of step moves through the flag positions as the data
// grows.
Samples sourceSamples(size_t n) {
  Samples s;
  uint16_t v = 500;
  for (size_t i = 0; i < n; ++i) {
    switch (i % 7) {
      case 0:
        // At i = 0 this is not yet a repeat for the decoder, which starts from 0 while v starts at
        // 500.
        break;  // repeat
      case 1:
        v = static_cast<uint16_t>(v + 1);
        break;  // small step
      case 2:
        v = static_cast<uint16_t>(v - 2080);
        break;  // a table step
      case 3:
        v = static_cast<uint16_t>(i * 7919);
        break;  // a jump: literal
      case 4:
        v = static_cast<uint16_t>(v + 2048);
        break;
      case 5:
        v = static_cast<uint16_t>(v - 33);
        break;
      default:
        v = static_cast<uint16_t>(v ^ 0x5555);
        break;
    }
    s.push_back(v);
  }
  return s;
}

TEST(FCodec, WriterRoundTrip) {
  // 1 and 7 have only left-over samples, 8 is one exact group, and 43 is five groups plus three
  // samples, so both paths and the change between them are covered.
  for (size_t n : {1u, 7u, 8u, 43u, 800u}) {
    SCOPED_TRACE(n);
    const Samples src = sourceSamples(n);
    Decoded d = decode(writeFStream(1234, src), 2 * n);
    EXPECT_EQ(d.result, 1234);
    EXPECT_EQ(d.samples, src);
  }
}

// The stream begins right after the KL header, whose length depends on the raw type: 12 bytes
// below type 3 and 16 otherwise, for stills and animations alike. The record must therefore be
// filled from the same frame before decoding.
TEST(FCodec, FramesWithKlHeaders) {
  for (uint8_t rawType : {uint8_t(RGB565), uint8_t(RGBA)}) {
    for (bool animation : {false, true}) {
      SCOPED_TRACE(std::to_string(rawType) + (animation ? " animation" : " still"));
      KlHeader h;
      h.rawType = rawType;
      h.width = 6;
      h.height = 4;
      h.animation = animation;
      const Samples src = sourceSamples(24);
      const Bytes frame = writeFFrame(h, writeFStream(99, src));
      KelvoDecoderInfo info;
      ASSERT_EQ(
          KelvoDecCommon_KGetDecoderInfo_ANI(frame.data(), static_cast<int>(frame.size()), &info),
          1);
      EXPECT_EQ(info.codecType, KELVO_CODEC_F);
      EXPECT_EQ(info.headerSize, rawType < 3 ? 12 : 16);
      // One sample more than the 6 by 4 frame needs, to catch a write past its end.
      Samples out(24 + 1, 0xEEEE);
      EXPECT_EQ(Kelvo_FDecodeFrame_Low(frame.data(), out.data(), &info), 99u);
      EXPECT_EQ(Samples(out.begin(), out.begin() + 24), src);
      EXPECT_EQ(out[24], 0xEEEE);
      // The bounded core over the frame's real length gives the same.
      Decoded d = decode(frame, 48, info.headerSize);
      EXPECT_EQ(d.result, 99);
      EXPECT_EQ(d.samples, src);
    }
  }
}

// The first loop tries each shorter length, so the cuts fall inside the two leading words, the
// flags, the codes, the literals and the left-over samples.
TEST(FCodec, StreamsBreakingTheirBoundsAreRefused) {
  const Samples src = sourceSamples(43);
  const Bytes good = writeFStream(7, src);
  // Every cut of the stream is refused, and no byte past it is read.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    Decoded d = decode(Bytes(good.begin(), good.begin() + cut), 2 * src.size());
    EXPECT_EQ(d.result, -1);
  }
  struct Case {
    const char* name;
    Bytes stream;
    size_t capacity;
    int64_t headerSize;
  };
  // 43 samples need 86 bytes, so a capacity of 85 is one short. INT32_MAX samples would need
  // almost 4 GB, a size that no longer fits in a signed 32-bit number. In the last case eight
  // literals need 16 bytes and only three follow the flags.
  const Case cases[] = {
      {"samples beyond the output", good, 2 * src.size() - 1, 0},
      {"huge count", stream(1, INT32_MAX, {0xFF, 0x00}), 1 << 16, 0},
      {"stream start past the end", good, 2 * src.size(), static_cast<int64_t>(good.size())},
      {"negative stream start", good, 2 * src.size(), -4},
      {"literal cut inside a group", stream(1, 8, {0x00, 0xFF, 0x12, 0x34, 0x56}), 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = decode(c.stream, c.capacity, c.headerSize);
    EXPECT_EQ(d.result, -1);
  }
  // A count beyond the output writes nothing at all.
  Decoded d = decode(good, 2 * src.size() - 2);
  // The count is compared with the capacity before decoding starts, so the samples that would have
  // fitted are not written either.
  EXPECT_EQ(d.raw, Bytes(2 * src.size() - 2, 0xEE));
}

// This entry gets no buffer size and relies on the record's width and height: 4 by 2 allows eight
// samples and the stream declares nine. The buffer has room for nine, so the refusal comes from
// the frame's dimensions. A missing record also gives 0.
TEST(FCodec, ExportedEntryKeepsToWidthTimesHeight) {
  KlHeader h;
  h.width = 4;
  h.height = 2;
  const Bytes frame = writeFFrame(h, writeFStream(5, sourceSamples(9)));  // one sample too many
  KelvoDecoderInfo info;
  ASSERT_EQ(KelvoDecCommon_KGetDecoderInfo_ANI(frame.data(), static_cast<int>(frame.size()), &info),
            1);
  Samples out(9, 0xEEEE);
  EXPECT_EQ(Kelvo_FDecodeFrame_Low(frame.data(), out.data(), &info), 0u);
  EXPECT_EQ(out, Samples(9, 0xEEEE));
  EXPECT_EQ(Kelvo_FDecodeFrame_Low(frame.data(), out.data(), nullptr), 0u);
}

// Both entries return 0 even when their pointers are null.
TEST(YCodec, EntriesAnswerZero) {
  EXPECT_EQ(Kelvo_YDecodeFrame_Low(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(Kelvo_YDecodeAniFrame_Low(nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace kelvo::test
