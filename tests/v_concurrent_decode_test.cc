// V stills decoded on several threads at once give the pixels each gives
// alone: every decode works from its own delta tables (frames with their
// own tables included), and the exported table pointers are only written.
// The ThreadSanitizer build runs this test too.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kelvo_api.h"
#include "kelvo_delta_tables.h"
#include "support/v_still_builder.h"

namespace kelvo::test {
namespace {

struct Still {
  Bytes bytes;
  Bytes expected;
};

Still makeStill(uint8_t type, uint32_t seed, const VStillOptions& opt) {
  const Rgb565Image img = makeMixedImage(48, 40, seed);
  const std::vector<uint8_t> alpha = type >= 3 ? makeMixedAlpha(48, 40, seed) : std::vector<uint8_t>{};
  return Still{buildKlVStill(type, img, alpha, opt).bytes, expectedPixels(type, img, alpha)};
}

TEST(VConcurrentDecode, DifferentStillsOnFourThreadsMatchTheirSerialResults) {
  VStillOptions own;
  own.localTable = true;
  VStillOptions older;
  older.version = 11;
  VStillOptions escape;
  escape.rawEscape = true;
  escape.version = 12;
  // Frames with their own delta tables (each made for its own image, so the
  // tables differ), the older and the newer fixed table, and alpha.
  const std::vector<Still> stills = {makeStill(0, 1, own),    makeStill(1, 2, own),
                                     makeStill(0, 3, older),  makeStill(0, 4, {}),
                                     makeStill(6, 5, own),    makeStill(0, 6, escape)};

  constexpr int kThreads = 4;
  constexpr int kRounds = 12;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < stills.size(); ++i) {
          // Each thread walks the stills in its own order.
          const Still& s = stills[(i + static_cast<size_t>(t)) % stills.size()];
          Bytes out(s.expected.size(), 0xEE);
          const int r = KelvoDecodeFrame(s.bytes.data(), static_cast<int>(s.bytes.size()), out.data());
          if (r <= 0 || out != s.expected) ++mismatches[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;

  // Once the threads are done, the exported table is that of a frame
  // carrying one, as after any serial decode of such a frame.
  Bytes out(stills[0].expected.size());
  ASSERT_GT(KelvoDecodeFrame(stills[0].bytes.data(), static_cast<int>(stills[0].bytes.size()),
                             out.data()),
            0);
  EXPECT_EQ(pKelvo_ori_deltaRGB, Kelvo_ori_deltaRGB_LOCAL + 2);
  EXPECT_EQ(pKelvo_deltaRGB_RGB121, Kelvo_deltaRGB_RGB121 + 2);
}

}  // namespace
}  // namespace kelvo::test
