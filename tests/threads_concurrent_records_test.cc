// Destroying one animation record leaves another record's NK playback
// alone, on the same thread and across threads: one thread plays an NK
// animation (its frames decoded ahead on the workers) while another only
// creates and destroys V records of its own, with either destroy; two
// threads create and destroy their own records; and the public destroy
// ends the frame-ahead manager only when it serves the record destroyed,
// serves none, or the record is null. These run under ThreadSanitizer and
// AddressSanitizer too; every frame is checked, and every wait is bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_threads.h"
#include "kelvo_types.h"
#include "support/nk_container_writer.h"
#include "support/v_animation_builder.h"
#include "support/w_frame_samples.h"
#include "support/wait_until.h"
#include "threads/manager_internal.h"

namespace kelvo::test {
namespace {

constexpr uint16_t kW = 9, kH = 6;
constexpr size_t kFrameBytes = size_t{kW} * kH * 4;
constexpr uint8_t kUntouched = 0x5A;

// An NK container of stored BGRA frames and what each call delivers.
struct NkAnimation {
  Bytes stream;
  std::vector<Bytes> frames;
  std::vector<int> results;  // the stream bytes of each frame; 0 for the last
};

NkAnimation nkAnimation(int count) {
  NkAnimation a;
  std::vector<Bytes> chain;
  for (int i = 0; i < count; ++i) {
    const WSample s = storedWSample(
        nkFrameHeader(kW, kH, 7, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(count)),
        std::nullopt, 60 + static_cast<uint32_t>(i));
    chain.push_back(s.bytes);
    a.frames.push_back(s.expected);
    a.results.push_back(i + 1 < count ? static_cast<int>(s.bytes.size()) : 0);
  }
  a.stream = chainNkFrames(chain);
  return a;
}

KelvoDecoderAniInfo* openMemory(const Bytes& stream) {
  return KelvoDecCreateAniInfo(stream.data(), KL_INPUT_MEMORY, static_cast<int>(stream.size()));
}

// Plays frames [from, a.frames.size()) of ani; the frames that did not
// come out as written.
int wrongFrames(KelvoDecoderAniInfo* ani, const NkAnimation& a, size_t from = 0) {
  int wrong = 0;
  for (size_t k = from; k < a.frames.size(); ++k) {
    Bytes out(kFrameBytes, kUntouched);
    const int r = KelvoDecodeAniFrame(ani, out.data());
    if (r != a.results[k] || out != a.frames[k]) {
      ADD_FAILURE() << "frame " << k << ": result " << r;
      ++wrong;
    }
  }
  return wrong;
}

using DestroyFn = void (*)(KelvoDecoderAniInfo*);

struct DestroyCase {
  const char* name;
  DestroyFn destroy;
  friend void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }
};

const DestroyCase kDestroys[] = {
    {"KelvoDecDestroyAniInfo", &KelvoDecDestroyAniInfo},
    {"KelvoDecCommon_DestroyAniInfo", &KelvoDecCommon_DestroyAniInfo},
};

std::string destroyName(const ::testing::TestParamInfo<DestroyCase>& info) {
  return info.param.name;
}

// Creates and destroys count V records of its own over stream; the records
// that could not be created.
int churnRecords(const Bytes& stream, int count, DestroyFn destroy) {
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    KelvoDecoderAniInfo* ani = openMemory(stream);
    if (!ani) ++failed;
    destroy(ani);
  }
  return failed;
}

class ConcurrentRecords : public ::testing::TestWithParam<DestroyCase> {};

// On one thread: a V record destroyed between two NK frames takes nothing
// from the NK animation, which plays the rest of its pass and the next.
TEST_P(ConcurrentRecords, DestroyingAVRecordOnTheSameThreadKeepsTheNkPass) {
  const NkAnimation nk = nkAnimation(6);
  const VAnimation v = buildKlVAnimation({0, 8, 8, 2, false, 5});
  KelvoDecoderAniInfo* aniNk = openMemory(nk.stream);
  KelvoDecoderAniInfo* aniV = openMemory(v.stream);
  ASSERT_NE(aniNk, nullptr);
  ASSERT_NE(aniV, nullptr);
  bool finished = finishesInTime([&] {
    for (size_t k = 0; k < 2; ++k) {
      Bytes out(kFrameBytes, kUntouched);
      EXPECT_EQ(KelvoDecodeAniFrame(aniNk, out.data()), nk.results[k]);
      EXPECT_EQ(out, nk.frames[k]) << "frame " << k;
    }
    GetParam().destroy(aniV);
    EXPECT_EQ(wrongFrames(aniNk, nk, 2), 0) << "the rest of the pass";
    EXPECT_EQ(wrongFrames(aniNk, nk), 0) << "the next pass";
  });
  EXPECT_TRUE(finished);
  if (finished) KelvoDecDestroyAniInfo(aniNk);
}

// One thread sets up, plays and destroys NK animations while another
// creates and destroys V records of its own all along: every frame arrives
// whole, and neither destroy touches the manager the player uses.
TEST_P(ConcurrentRecords, AnotherThreadsRecordsComeAndGoWhileNkPlays) {
  constexpr int kRecords = 200;
  constexpr int kAnimations = 3;
  const NkAnimation nk = nkAnimation(7);
  const VAnimation v = buildKlVAnimation({0, 8, 8, 2, false, 6});
  const DestroyFn destroy = GetParam().destroy;
  EXPECT_TRUE(finishesInTime([&] {
    std::atomic<bool> playerDone{false};
    std::atomic<int> churned{0};
    int churnFailures = 0;
    // Records come and go from before the first NK record is made until
    // after the last is destroyed, kRecords of them at least.
    std::thread churn([&] {
      while (!playerDone || churned < kRecords) {
        churnFailures += churnRecords(v.stream, 1, destroy);
        ++churned;
      }
    });
    EXPECT_TRUE(waitUntil([&] { return churned > 0; }));
    for (int i = 0; i < kAnimations; ++i) {
      KelvoDecoderAniInfo* aniNk = openMemory(nk.stream);
      EXPECT_NE(aniNk, nullptr);
      if (aniNk) {
        EXPECT_EQ(wrongFrames(aniNk, nk), 0) << "animation " << i << ", pass 1";
        EXPECT_EQ(wrongFrames(aniNk, nk), 0) << "animation " << i << ", pass 2";
      }
      KelvoDecDestroyAniInfo(aniNk);
    }
    playerDone = true;
    churn.join();
    EXPECT_EQ(churnFailures, 0);
  }));
}

// Two threads, no NK stream: each creates and destroys its own records.
TEST_P(ConcurrentRecords, TwoThreadsCreateAndDestroyTheirOwnRecords) {
  constexpr int kRecords = 300;
  const VAnimation v1 = buildKlVAnimation({0, 8, 8, 2, false, 7});
  const VAnimation v2 = buildKlVAnimation({6, 5, 4, 3, false, 8});
  const DestroyFn destroy = GetParam().destroy;
  EXPECT_TRUE(finishesInTime([&] {
    Gate start;
    int failures[2] = {0, 0};
    std::thread first([&] {
      start.pass();
      failures[0] = churnRecords(v1.stream, kRecords, destroy);
    });
    std::thread second([&] {
      start.pass();
      failures[1] = churnRecords(v2.stream, kRecords, destroy);
    });
    start.open();
    first.join();
    second.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
  }));
}

INSTANTIATE_TEST_SUITE_P(Destroys, ConcurrentRecords, ::testing::ValuesIn(kDestroys),
                         destroyName);

// When the public destroy ends the manager: it serves the record destroyed,
// it serves no record, or the record is null; a manager that serves another
// record stays, and its animation plays on.
TEST(PublicDestroyOfTheManager, EndsItOnlyWhenItServesNoOtherRecord) {
  const NkAnimation nk = nkAnimation(5);
  const VAnimation v = buildKlVAnimation({0, 8, 8, 2, false, 9});
  struct Case {
    const char* name;
    bool playNk;      // the manager serves the NK record (else it serves none)
    bool destroyNk;   // the NK record is the one destroyed
    bool nullRecord;  // the destroy is given null
    bool managerEnds;
  } cases[] = {
      {"the record it serves", true, true, false, true},
      {"another record", true, false, false, false},
      {"a null record", true, false, true, true},
      {"a record while it serves none", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelvoDecoderAniInfo* aniNk = openMemory(nk.stream);
    KelvoDecoderAniInfo* aniV = openMemory(v.stream);
    ASSERT_NE(aniNk, nullptr);
    ASSERT_NE(aniV, nullptr);
    ASSERT_TRUE(finishesInTime([&] {
      if (c.playNk) {
        Bytes out(kFrameBytes, kUntouched);
        EXPECT_EQ(KelvoDecodeAniFrame(aniNk, out.data()), nk.results[0]);
      } else {
        EXPECT_EQ(createOrvixThreadManager(4), 1);
      }
      ASSERT_NE(frameManager(), nullptr);
      KelvoDecoderAniInfo* destroyed = c.nullRecord ? nullptr : c.destroyNk ? aniNk : aniV;
      KelvoDecDestroyAniInfo(destroyed);
      if (destroyed == aniNk) aniNk = nullptr;
      if (destroyed == aniV) aniV = nullptr;
      EXPECT_EQ(frameManager() == nullptr, c.managerEnds);
      if (!c.managerEnds) {
        EXPECT_EQ(wrongFrames(aniNk, nk, 1), 0) << "the NK pass goes on";
      }
      KelvoDecDestroyAniInfo(aniNk);
      KelvoDecDestroyAniInfo(aniV);
      EXPECT_EQ(frameManager(), nullptr);
    }));
  }
}

}  // namespace
}  // namespace kelvo::test
