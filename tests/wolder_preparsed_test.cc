// The pre-parsed-header path: header streams of one to four planes parsed
// into a context and each plane decoded from it; every truncation of the
// stream, bad plane counts and a failed parse leaving a clean context; the
// refusals of the plane decoder; contexts and sizes records in heap blocks
// of exactly their published size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelvo_shims.h"
#include "kelvo_wpreparsed.h"
#include "support/exact_record.h"
#include "support/guarded_buffer.h"
#include "support/older_plane_writer.h"
#include "support/preparsed_stream_writer.h"

namespace kelvo::test {
namespace {

// The low bit of flagsVariant turns on the mode flags and the next bit the class flags, so variant
// 3 has both and variant 0 neither. The parse test expects the same number back in c.flags.
OlderEncoding pairEncoding(int flagsVariant) {
  OlderEncoding e;
  e.pixel = OlderPixel::kByte;
  e.unitSamples = 2;
  e.tailCopiesPerPixel = true;
  // The code space is filled exactly: 1/4 + 5/8 + 2/16 = 1. The eight entries match the % 8 below,
  // which yields modes 0 to 7.
  e.modeLengths = {2, 3, 3, 3, 3, 3, 4, 4};
  // Captured by value because the lambda outlives this call inside e. Block (1, 1) in variant 3
  // gets (3 + 5 + 1 + 3) % 8 = mode 4.
  e.mode = [flagsVariant](int bx, int by) {
    return static_cast<uint8_t>((bx * 3 + by * 5 + 1 + flagsVariant) % 8);
  };
  e.base = 1;
  e.tableLimit = 40;
  e.modeFlags = flagsVariant & 1;
  e.defaultMode = 1;
  e.classFlags = flagsVariant & 2;
  e.defaultClass = 8;
  return e;
}

// Deterministic: the same size and seed give the same pixels, so a failure can be reproduced.
OlderImage planeImage(int w, int h, int seed) {
  OlderImage img{w, h, {}};
  uint32_t s = static_cast<uint32_t>(seed) * 747796405u + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      const uint32_t noise = (s >> 16) & 0xFF;
      // About 30 in 256 pixels take the noise value itself, 0 to 29; the rest follow a ramp mod
      // 256. With seed 8, pixel (2, 1) on the ramp is 10 + 3 + 8 = 21.
      img.pixels.push_back(noise < 30 ? noise : static_cast<uint32_t>(x * 5 + y * 3 + seed) & 0xFF);
    }
  return img;
}

struct Stream {
  Bytes bytes;
  std::vector<EncodedOlderPlane> planes;
};

// n planes of one geometry sharing one mode plan and one table.
Stream makeStream(int n, int w, int h, int flagsVariant) {
  Stream s;
  std::vector<OlderPlaneParts> parts;
  for (int k = 0; k < n; ++k) {
    OlderEncoding e = pairEncoding(flagsVariant);
    // A parsed header holds one table for all its planes, so later planes must be encoded against
    // plane 0's table, with the limit set to its size.
    if (k > 0) {
      e.presetTable = s.planes[0].parts.table;
      e.tableLimit = e.presetTable.size();
    }
    // Seeds 1, 8, 15 and 22 give the planes different content under the shared mode plan.
    s.planes.push_back(encodeOlderPlane(planeImage(w, h, 7 * k + 1), e));
    parts.push_back(s.planes.back().parts);
  }
  s.bytes = writePreParsedStream(parts);
  return s;
}

template <class Context>
void release(Context& c) {
  DravoKelvo_Free(c.modeStream);
  DravoKelvo_Free(c.modeFlags);
  DravoKelvo_Free(c.table);
  DravoKelvo_Free(c.sideData);
}

// memcmp also compares padding, so the reference is zeroed with memset, and a failed parse has to
// zero the whole struct.
bool cleared(const DecodedHeader& c) {
  DecodedHeader zero;
  std::memset(&zero, 0, sizeof zero);
  return std::memcmp(&zero, &c, sizeof c) == 0;
}

// Index and class bits of all planes. Callers add one byte so that data() is not null even if the
// sum were 0.
size_t planeDataBytes(const Stream& s) {
  size_t n = 0;
  for (const EncodedOlderPlane& p : s.planes)
    n += p.parts.indexBits.bytes().size() + p.parts.classBits.bytes().size();
  return n;
}

TEST(OlderPreParsed, ParseAndDecodeEveryPlane) {
  struct Size {
    int w, h;
  };
  for (int n = 1; n <= 4; ++n)
    for (int flags = 0; flags < 4; ++flags)
      for (Size size : {Size{1, 3}, Size{3, 5}, Size{2, 12}, Size{7, 9}, Size{16, 6}}) {
        SCOPED_TRACE(testing::Message()
                     << n << " planes, flags " << flags << ", " << size.w << "x" << size.h);
        const Stream s = makeStream(n, size.w, size.h, flags);
        DecodedHeader c;
        DecodedPlaneSizes sizes{};
        std::vector<uint8_t> data(planeDataBytes(s) + 1);
        // The caller supplies this buffer before parsing; the parse fills it with the planes'
        // index and class bits, which the decoder then reads.
        sizes.planeData = data.data();
        const Bytes exact = s.bytes;
        ASSERT_EQ(MakeDecodedHeader(exact.data(), &c, &sizes, n, static_cast<int>(exact.size())),
                  0);
        EXPECT_EQ(c.flags, flags);
        KelvoDecoderInfo info{};
        info.quality = 11;
        size_t offset = 0;
        for (int k = 0; k < n; ++k) {
          GuardedBuffer out(static_cast<size_t>(size.w) * size.h);
          EXPECT_EQ(PVcodecDecoder_1channel_16bits_E(data.data() + offset, out.data(), size.w,
                                                     size.h, 0, &info, &c, &sizes, k),
                    0);
          EXPECT_TRUE(out.guardIntact());
          const std::vector<uint32_t>& want = s.planes[k].decoded;
          EXPECT_EQ(out.contents(), std::vector<uint8_t>(want.begin(), want.end()))
              << "plane " << k;
          // Planes lie back to back, so plane 1 starts at indexBitBytes[0] + classBytes[0].
          // Escapes are not counted here, as they are in the side data.
          offset += c.indexBitBytes[k] + sizes.classBytes[k];
        }
        release(c);
      }
}

// Every prefix of a stream is refused and leaves the context cleared, even
// one that held garbage; so are plane counts outside 1 to 4 and nulls.
TEST(OlderPreParsed, TruncationsAndBadArgumentsLeaveACleanContext) {
  const Stream s = makeStream(2, 6, 5, 3);
  std::vector<uint8_t> data(planeDataBytes(s) + 1);
  for (size_t len = 0; len < s.bytes.size(); ++len) {
    SCOPED_TRACE(len);
    // A separate vector of len bytes lets a sanitizer report a read past the cut.
    const std::vector<uint8_t> prefix(s.bytes.begin(), s.bytes.begin() + len);
    DecodedHeader c;
    // Garbage first, so that a zeroed context can only come from the call itself.
    std::memset(&c, 0x5A, sizeof c);
    DecodedPlaneSizes sizes{};
    sizes.planeData = data.data();
    // data() of an empty vector may be null, which would test the null refusal instead of length
    // 0.
    const uint8_t* p = prefix.empty() ? s.bytes.data() : prefix.data();
    ASSERT_EQ(MakeDecodedHeader(p, &c, &sizes, 2, static_cast<int>(len)), -1);
    ASSERT_TRUE(cleared(c));
  }
  DecodedPlaneSizes sizes{};
  sizes.planeData = data.data();
  for (int n : {0, 5, -1}) {
    DecodedHeader c;
    EXPECT_EQ(MakeDecodedHeader(s.bytes.data(), &c, &sizes, n, static_cast<int>(s.bytes.size())),
              -1);
    EXPECT_TRUE(cleared(c));
  }
  DecodedHeader c;
  EXPECT_EQ(MakeDecodedHeader(nullptr, &c, &sizes, 2, 100), -1);
  EXPECT_EQ(MakeDecodedHeader(s.bytes.data(), nullptr, &sizes, 2, 100), -1);
  EXPECT_EQ(MakeDecodedHeader(s.bytes.data(), &c, nullptr, 2, 100), -1);
  // Set to null last, so that the three calls above are refused for their own null argument.
  sizes.planeData = nullptr;
  EXPECT_EQ(MakeDecodedHeader(s.bytes.data(), &c, &sizes, 2, static_cast<int>(s.bytes.size())), -1);
  EXPECT_TRUE(cleared(c));
}

TEST(OlderPreParsed, ThirtyTwoBitTable) {
  const Stream s = makeStream(1, 5, 4, 0);
  std::vector<OlderPlaneParts> parts = {s.planes[0].parts};
  const Bytes stream = writePreParsedStream(parts, true);
  DecodedHeader32 c;
  DecodedPlaneSizes sizes{};
  std::vector<uint8_t> data(planeDataBytes(s) + 1);
  sizes.planeData = data.data();
  ASSERT_EQ(MakeDecodedHeader32(stream.data(), &c, &sizes, 1, static_cast<int>(stream.size())), 0);
  ASSERT_EQ(c.tableCount, parts[0].table.size());
  EXPECT_EQ(std::vector<uint32_t>(c.table, c.table + c.tableCount), parts[0].table);
  GuardedBuffer out(20);
  EXPECT_EQ(PVcodecDecoder_1channel_32bits_E(data.data(), out.data(), 5, 4, 0, 0, &c), 0);
  EXPECT_TRUE(out.untouched());
  release(c);
}

TEST(OlderPreParsed, PlaneDecoderRefusals) {
  const Stream s = makeStream(2, 4, 4, 3);
  DecodedHeader c;
  DecodedPlaneSizes sizes{};
  std::vector<uint8_t> data(planeDataBytes(s) + 1);
  sizes.planeData = data.data();
  ASSERT_EQ(MakeDecodedHeader(s.bytes.data(), &c, &sizes, 2, static_cast<int>(s.bytes.size())), 0);
  KelvoDecoderInfo info{};
  info.quality = 11;
  GuardedBuffer out(16);
  const uint8_t* d = data.data();
  info.quality = 10;  // quantised: no place for the quant levels
  EXPECT_EQ(PVcodecDecoder_1channel_16bits_E(d, out.data(), 4, 4, 0, &info, &c, &sizes, 0), -1);
  info.quality = 11;
  for (int index : {-1, 4, 5})  // beyond the four slots
    EXPECT_EQ(PVcodecDecoder_1channel_16bits_E(d, out.data(), 4, 4, 0, &info, &c, &sizes, index),
              -1);
  EXPECT_EQ(PVcodecDecoder_1channel_16bits_E(d, out.data(), -4, 4, 0, &info, &c, &sizes, 0), -1);
  EXPECT_EQ(PVcodecDecoder_1channel_16bits_E(d, out.data(), 4, 4, 0, nullptr, &c, &sizes, 0), -1);
  // A context without side data (as a failed parse leaves it) has no
  // escapes to give.
  DecodedHeader noSide = c;
  noSide.sideData = nullptr;
  EXPECT_EQ(PVcodecDecoder_1channel_16bits_E(d, out.data(), 4, 4, 0, &info, &noSide, &sizes, 0),
            -1);
  DecodedHeader bigTable = c;
  bigTable.tableCount = 4067;
  EXPECT_EQ(PVcodecDecoder_1channel_16bits_E(d, out.data(), 4, 4, 0, &info, &bigTable, &sizes, 0),
            -1);
  EXPECT_TRUE(out.untouched());
  release(c);
}

// A caller allocates the context and the sizes record at their published
// size: the parse writes and the decoder reads inside them, on success and
// on failure, and the parse clears the slots of the planes the stream does
// not have. Sizes start as garbage, as a caller's fresh block may.
template <class Context>
void parseIntoExactRecords(int (*parse)(const uint8_t*, Context*, DecodedPlaneSizes*, int, int),
                           bool table32) {
  const Stream s = makeStream(2, 6, 5, 3);
  std::vector<OlderPlaneParts> parts;
  for (const EncodedOlderPlane& p : s.planes) parts.push_back(p.parts);
  const Bytes stream = writePreParsedStream(parts, table32);
  const int length = static_cast<int>(stream.size());
  std::vector<uint8_t> data(planeDataBytes(s));
  for (int planes : {2, 5}) {
    for (int hint : {length, length / 2}) {
      SCOPED_TRACE(testing::Message() << planes << " planes, size hint " << hint);
      ExactRecord<Context> c(kDecodedHeaderBytes, 0x5A);
      ExactRecord<DecodedPlaneSizes> sizes(kDecodedPlaneSizesBytes, 0xEE);
      sizes->planeData = data.data();
      const bool good = planes == 2 && hint == length;
      ASSERT_EQ(parse(stream.data(), c.get(), sizes.get(), planes, hint), good ? 0 : -1);
      if (!good) {
        EXPECT_TRUE(c.allBytes(0));
        continue;
      }
      for (int k = 2; k < KELVO_DECODED_MAX_PLANES; ++k) {
        EXPECT_EQ(c->indexBitBytes[k], 0u);
        EXPECT_EQ(sizes->escapeBytes[k], 0u);
        EXPECT_EQ(sizes->classBytes[k], 0u);
        EXPECT_EQ(sizes->classFlagBytes[k], 0u);
      }
      release(*c.get());
    }
  }
}

TEST(OlderPreParsed, ParseIntoExactSizeRecords) {
  parseIntoExactRecords<DecodedHeader>(&MakeDecodedHeader, false);
  parseIntoExactRecords<DecodedHeader32>(&MakeDecodedHeader32, true);
}

TEST(OlderPreParsed, DecodeFromExactSizeRecords) {
  const Stream s = makeStream(3, 7, 6, 3);
  std::vector<uint8_t> data(planeDataBytes(s));
  ExactRecord<DecodedHeader> c(kDecodedHeaderBytes);
  ExactRecord<DecodedPlaneSizes> sizes(kDecodedPlaneSizesBytes);
  sizes->planeData = data.data();
  ASSERT_EQ(
      MakeDecodedHeader(s.bytes.data(), c.get(), sizes.get(), 3, static_cast<int>(s.bytes.size())),
      0);
  KelvoDecoderInfo info{};
  info.quality = 11;
  size_t offset = 0;
  for (int k = 0; k < 3; ++k) {
    GuardedBuffer out(7 * 6);
    EXPECT_EQ(PVcodecDecoder_1channel_16bits_E(data.data() + offset, out.data(), 7, 6, 0, &info,
                                               c.get(), sizes.get(), k),
              0);
    const std::vector<uint32_t>& want = s.planes[k].decoded;
    EXPECT_EQ(out.contents(), std::vector<uint8_t>(want.begin(), want.end())) << "plane " << k;
    offset += c->indexBitBytes[k] + sizes->classBytes[k];
  }
  // The cleared fourth slot holds no streams: whatever the call gives, it
  // stays inside the context, the side data and the output.
  GuardedBuffer out(7 * 6);
  PVcodecDecoder_1channel_16bits_E(data.data(), out.data(), 7, 6, 0, &info, c.get(), sizes.get(),
                                   3);
  EXPECT_TRUE(out.guardIntact());
  release(*c.get());
}

}  // namespace
}  // namespace kelvo::test
