// The frame-ahead manager, driven through its C functions and through the
// public NK animation calls, with a decode step of this test's own linked
// in place of the W frame entry: each frame carries the result, the decode
// time and the pixel value the step is to produce. Frames must reach the
// caller in order, four at most in work, and no call may wait for a frame
// that no job decodes. Every wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/byte_cursor.h"
#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_header.h"
#include "kelvo_nk.h"
#include "kelvo_threads.h"
#include "kelvo_types.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/nk_container_writer.h"
#include "support/palette_writer.h"
#include "support/v_animation_builder.h"
#include "support/v_still_builder.h"
#include "support/wait_until.h"
#include "threads/decode_step.h"
#include "threads/manager_internal.h"

namespace kelvo::test {
namespace {

// The step's instructions, in the last bytes of each frame.
constexpr size_t kPayload = 10;
constexpr uint8_t kRendezvous = 1;  // wait until four steps run at once

struct StepLog {
  std::atomic<int> active{0};
  std::atomic<int> peak{0};
  std::atomic<int> calls{0};
  std::atomic<int> arrived{0};  // steps that reached the rendezvous
  std::atomic<bool> rendezvousMet{false};
  void reset() {
    active = 0;
    peak = 0;
    calls = 0;
    arrived = 0;
    rendezvousMet = false;
  }
};
StepLog gStep;

}  // namespace
}  // namespace kelvo::test

namespace kelvo {

// The decode step this test links in place of the library's.
int decodeFrameOnWorker(KelvoDecoderAniInfo* ani, uint8_t** slot, size_t capacity,
                        KelvoDecoderInfo* info) {
  using test::gStep;
  const uint8_t* frame = ani->pCurrentFrame;
  const int64_t at = frame - ani->pReadbuffer;
  const uint32_t length = loadU32LE(frame + 12);
  if (length < 24 + test::kPayload || at + length > ani->input_size) return 0;
  const uint8_t* p = frame + length - test::kPayload;
  const int32_t result = loadS32LE(p);
  const uint32_t delayUs = loadU32LE(p + 4);
  const uint8_t fill = p[8];
  const uint8_t flags = p[9];

  ++gStep.calls;
  const int now = ++gStep.active;
  int peak = gStep.peak;
  while (now > peak && !gStep.peak.compare_exchange_weak(peak, now)) {
  }
  if (flags & test::kRendezvous) {
    // No step leaves before the fourth arrives, so all four are in at once.
    ++gStep.arrived;
    if (test::waitUntil([] { return gStep.arrived >= 4; })) gStep.rendezvousMet = true;
  }
  if (delayUs) std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
  const size_t bytes = static_cast<size_t>(info->width) * info->height * 4;
  std::memset(*slot, fill, std::min(bytes, capacity));
  --gStep.active;
  return result;
}

}  // namespace kelvo

namespace kelvo::test {
namespace {

constexpr uint16_t kW = 4, kH = 3;
constexpr size_t kFrameBytes = size_t{kW} * kH * 4;

struct FakeFrame {
  int32_t result;
  uint32_t delayUs = 0;
  uint8_t fill = 0;
  uint8_t flags = 0;
  uint8_t codecType = 8;
  uint16_t width = kW;
};

Bytes payload(const FakeFrame& f) {
  Bytes p(kPayload, 0);
  putU32LE(p, 0, static_cast<uint32_t>(f.result));
  putU32LE(p, 4, f.delayUs);
  p[8] = f.fill;
  p[9] = f.flags;
  return p;
}

Bytes fakeFrame(const FakeFrame& f, int k, int n) {
  KlHeader h = nkFrameHeader(f.width, kH, 5, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(n));
  h.codecType = f.codecType;
  Bytes b = writeKlHeader(h);
  const Bytes p = payload(f);
  b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes fakeAnimation(const std::vector<FakeFrame>& frames) {
  std::vector<Bytes> built;
  for (size_t k = 0; k < frames.size(); ++k)
    built.push_back(fakeFrame(frames[k], static_cast<int>(k), static_cast<int>(frames.size())));
  return chainNkFrames(built);
}

// Frame k: result 100 + k, every byte 0x10 + k.
std::vector<FakeFrame> plainFrames(int n, uint32_t delayUs = 0) {
  std::vector<FakeFrame> f;
  for (int k = 0; k < n; ++k)
    f.push_back({100 + k, delayUs, static_cast<uint8_t>(0x10 + k)});
  return f;
}

Bytes filled(uint8_t value, size_t n = kFrameBytes) { return Bytes(n, value); }

class FrameManager : public ::testing::Test {
 public:
  void SetUp() override { gStep.reset(); }
  void TearDown() override {
    destoryOrvixThreadManager();
    for (KelvoDecoderAniInfo* ani : records_) KelvoDecCommon_DestroyAniInfo(ani);
  }
  // A record over a copy of stream that lives until the manager is gone:
  // the workers read the input of frames they decode ahead.
  KelvoDecoderAniInfo* open(const Bytes& stream) {
    const Bytes& input = inputs_.emplace_back(stream);
    KelvoDecoderAniInfo* ani =
        KelvoDecCreateAniInfo(input.data(), KL_INPUT_MEMORY, static_cast<int>(input.size()));
    EXPECT_NE(ani, nullptr);
    if (ani) records_.push_back(ani);
    return ani;
  }
  // Destroys a record through the public call, which stops the manager too.
  void destroy(KelvoDecoderAniInfo* ani) {
    records_.erase(std::remove(records_.begin(), records_.end(), ani), records_.end());
    KelvoDecDestroyAniInfo(ani);
  }
  // One frame through the public call; the result and what reached out.
  int play(KelvoDecoderAniInfo* ani, GuardedBuffer& out) {
    int r = 0;
    EXPECT_TRUE(finishesInTime([&] { r = KelvoDecodeAniFrame(ani, out.data()); }));
    EXPECT_TRUE(out.guardIntact());
    return r;
  }

  std::list<Bytes> inputs_;
  std::vector<KelvoDecoderAniInfo*> records_;
};

// The stream's parsed header (all zero when it does not parse).
KelvoDecoderHeader headerOf(const Bytes& stream) {
  KelvoDecoderHeader header{};
  EXPECT_EQ(KelvoDecParseHeader(stream.data(), KL_INPUT_MEMORY, static_cast<int>(stream.size()),
                                &header),
            1);
  return header;
}

// A new process-wide manager with the frame table of ani.
bool setUpManager(KelvoDecoderAniInfo* ani, KelvoDecoderHeader header) {
  if (createOrvixThreadManager(4) != 1) return false;
  setThreadData(ani, &header);
  return true;
}

// Plays a whole pass and checks each frame's result and pixels, in order.
void playPass(FrameManager& t, KelvoDecoderAniInfo* ani, const std::vector<FakeFrame>& frames) {
  const size_t n = frames.size();
  for (size_t k = 0; k < n; ++k) {
    GuardedBuffer out(kFrameBytes);
    const int r = t.play(ani, out);
    EXPECT_EQ(r, k + 1 < n ? frames[k].result : 0) << "frame " << k << " (the last gives 0)";
    EXPECT_EQ(out.contents(), filled(frames[k].fill)) << "frame " << k;
  }
}

class FrameCounts : public FrameManager, public ::testing::WithParamInterface<int> {};

TEST_P(FrameCounts, PlaysInOrderUnderRandomDecodeTimesAndLoops) {
  const int n = GetParam();
  std::mt19937 rng(static_cast<uint32_t>(n));
  std::vector<FakeFrame> frames = plainFrames(n);
  for (FakeFrame& f : frames) f.delayUs = rng() % 3000;
  const Bytes stream = fakeAnimation(frames);
  KelvoDecoderAniInfo* ani = open(stream);
  ASSERT_NE(ani, nullptr);

  playPass(*this, ani, frames);
  EXPECT_EQ(ani->bufferpoint, 0) << "the record is back at the first frame";
  // Slot rotation: frame k decoded into slot k mod 4.
  const OrvixThreadManager* m = frameManager();
  ASSERT_NE(m, nullptr);
  for (int k = 0; k < n; ++k) EXPECT_EQ(m->mThreadData[k].slotIndex, k % 4) << k;
  EXPECT_EQ(gStep.calls, n) << "each frame decoded once";

  // The next request starts the next pass at the first frame.
  playPass(*this, ani, frames);
  EXPECT_LE(gStep.peak, 4);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameCounts, ::testing::Values(1, 3, 4, 5, 9));

TEST_F(FrameManager, FourFramesAreDecodedAtOnce) {
  std::vector<FakeFrame> frames = plainFrames(9, 500);
  for (int k = 0; k < 4; ++k) frames[k].flags = kRendezvous;
  const Bytes stream = fakeAnimation(frames);
  KelvoDecoderAniInfo* ani = open(stream);
  ASSERT_NE(ani, nullptr);
  playPass(*this, ani, frames);
  EXPECT_TRUE(gStep.rendezvousMet) << "the first four frames were in work together";
  EXPECT_EQ(gStep.peak, 4);
}

// A frame that fails stops the pass there: every request answers -1 for
// it, nothing is copied, and the frames behind it never arrive.
TEST_F(FrameManager, FailedFrameMidPassIsReturnedAgainAndAgain) {
  struct Case {
    const char* name;
    FakeFrame bad;
    int logged;  // the frame's result in the log line
  };
  const Case cases[] = {
      {"decoder fails", {0, 0, 0x77}, 0},
      {"codec type 0", {102, 0, 0x77, 0, 0}, -1},
      {"other width", {102, 0, 0x77, 0, 8, kW + 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gStep.reset();
    std::vector<FakeFrame> frames = plainFrames(6);
    frames[2] = c.bad;
    const Bytes stream = fakeAnimation(frames);
    KelvoDecoderAniInfo* ani = open(stream);
    ASSERT_NE(ani, nullptr);
    GuardedBuffer out(kFrameBytes);
    EXPECT_EQ(play(ani, out), 100);
    EXPECT_EQ(play(ani, out), 101);
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
      GuardedBuffer untouched(kFrameBytes);
      EXPECT_EQ(play(ani, untouched), -1);
      EXPECT_TRUE(untouched.untouched());
    }
    const std::string line = "Decoding Fail, mCurrnetFrame:2,ret:" + std::to_string(c.logged) + ")";
    EXPECT_TRUE(log.has(line, "KelvoVDecoderLow"));
    destroy(ani);
  }
}

TEST_F(FrameManager, RestartWhileJobsRunBeginsAgainAtTheFirstFrame) {
  const std::vector<FakeFrame> frames = plainFrames(8, 20000);
  const Bytes stream = fakeAnimation(frames);
  KelvoDecoderAniInfo* ani = open(stream);
  ASSERT_NE(ani, nullptr);
  KelvoDecoderHeader header = headerOf(stream);
  GuardedBuffer out(kFrameBytes);
  EXPECT_EQ(play(ani, out), 100);
  ASSERT_TRUE(waitUntil([] { return gStep.active > 0; })) << "frames 1 to 4 are in work";
  int r = 0;
  GuardedBuffer again(kFrameBytes);
  EXPECT_TRUE(finishesInTime([&] { r = KelvoDecodeAniFrameThreadJob(ani, again.data(), &header, 0); }));
  EXPECT_EQ(r, 100);
  EXPECT_EQ(again.contents(), filled(0x10));
  for (int k = 1; k < 8; ++k) {
    GuardedBuffer next(kFrameBytes);
    EXPECT_EQ(play(ani, next), k + 1 < 8 ? 100 + k : 0);
    EXPECT_EQ(next.contents(), filled(static_cast<uint8_t>(0x10 + k))) << k;
  }
}

TEST_F(FrameManager, DestroyWhileDecodingWaitsForRunningJobsOnly) {
  const Bytes stream = fakeAnimation(plainFrames(9, 30000));
  KelvoDecoderAniInfo* ani = open(stream);
  ASSERT_NE(ani, nullptr);
  GuardedBuffer out(kFrameBytes);
  EXPECT_EQ(play(ani, out), 100);
  ASSERT_TRUE(waitUntil([] { return gStep.active > 0; }));
  EXPECT_TRUE(finishesInTime([&] { destroy(ani); }));
  EXPECT_EQ(frameManager(), nullptr);
  EXPECT_EQ(gStep.active, 0) << "no job runs after the destroy";
  EXPECT_LE(gStep.calls, 5) << "frames still queued never ran";
}

TEST_F(FrameManager, CFunctionsWithoutAManagerDoNothingAndWaitForNothing) {
  uint8_t out[kFrameBytes];
  KelvoDecoderAniInfo record{};
  record.bufferpoint = 77;
  EXPECT_EQ(checkDecodeQueue(out), -1);
  EXPECT_EQ(recycleDecodeQueue(&record), 0);
  EXPECT_EQ(record.bufferpoint, 77);
  EXPECT_EQ(getKelvoDecoderAniInfo(0), nullptr);
  startThreads();
  setThreadData(&record, nullptr);
  destoryOrvixThreadManager();

  EXPECT_EQ(createOrvixThreadManager(0), -1);
  EXPECT_EQ(frameManager(), nullptr);
  EXPECT_EQ(createOrvixThreadManager(-3), -1) << "a pool that cannot be made fails the manager";
  EXPECT_EQ(createOrvixThreadManager(70000), -1);
  EXPECT_EQ(frameManager(), nullptr);
  ASSERT_EQ(createOrvixThreadManager(4), 1);
  OrvixThreadManager* first = frameManager();
  EXPECT_EQ(createOrvixThreadManager(4), -2);
  EXPECT_EQ(frameManager(), first);
  EXPECT_EQ(first->mFrameCount, -1);
  EXPECT_EQ(first->mNextFrame, -1);
  // A manager without a frame table delivers nothing and waits for nothing.
  EXPECT_TRUE(finishesInTime([&] {
    startThreads();
    EXPECT_EQ(checkDecodeQueue(out), -1);
  }));
  EXPECT_EQ(recycleDecodeQueue(nullptr), 0);
  EXPECT_EQ(getKelvoDecoderAniInfo(0), nullptr);
}

// A frame table that cannot be built schedules no frame, and no call waits.
TEST_F(FrameManager, BadFrameTablesScheduleNothing) {
  const Bytes good = fakeAnimation(plainFrames(3));
  const KelvoDecoderHeader parsed = headerOf(good);
  struct Case {
    const char* name;
    Bytes stream;
    KelvoDecoderHeader header;
  };
  std::vector<Case> cases;
  {
    Case c{"second frame shorter than its length word", good, parsed};
    c.stream.resize(fakeFrame(plainFrames(1)[0], 0, 3).size() + 15);
    cases.push_back(c);
  }
  {
    Case c{"length word far past the end", good, parsed};
    putU32LE(c.stream, 12, 0xFFFFFFF0u);
    cases.push_back(c);
  }
  {
    Case c{"no frames", good, parsed};
    c.header.totalFrameNumber = 0;
    cases.push_back(c);
  }
  {
    Case c{"more frames than the chain holds", good, parsed};
    c.header.totalFrameNumber = 4;
    cases.push_back(c);
  }
  {
    Case c{"frame size beyond 32 bits", good, parsed};
    c.header.width = 65535;
    c.header.height = 65535;
    cases.push_back(c);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelvoDecoderAniInfo* ani = open(c.stream);
    ASSERT_NE(ani, nullptr);
    ASSERT_TRUE(setUpManager(ani, c.header));
    uint8_t out[kFrameBytes];
    EXPECT_TRUE(finishesInTime([&] {
      startThreads();
      EXPECT_EQ(checkDecodeQueue(out), -1);
    }));
    EXPECT_EQ(getKelvoDecoderAniInfo(0), nullptr);
    EXPECT_EQ(gStep.calls, 0);
    destoryOrvixThreadManager();
  }
  // Through the public call the first frame fails at once.
  Case& shortChain = cases[0];
  KelvoDecoderAniInfo* ani = open(shortChain.stream);
  GuardedBuffer out(kFrameBytes);
  EXPECT_EQ(play(ani, out), -1);
}

TEST_F(FrameManager, NothingWaitsPastTheLastFrame) {
  const Bytes stream = fakeAnimation(plainFrames(2));
  KelvoDecoderAniInfo* ani = open(stream);
  const KelvoDecoderHeader header = headerOf(stream);
  ASSERT_TRUE(setUpManager(ani, header));
  startThreads();
  uint8_t out[kFrameBytes];
  EXPECT_EQ(checkDecodeQueue(out), 100);
  EXPECT_EQ(recycleDecodeQueue(ani), 1);
  EXPECT_EQ(checkDecodeQueue(out), 101);
  EXPECT_EQ(recycleDecodeQueue(ani), 0);
  EXPECT_EQ(frameManager()->checkDecodeQueue(1), 0) << "frame 1 was consumed";
  EXPECT_TRUE(finishesInTime([&] { EXPECT_EQ(checkDecodeQueue(out), -1); }));
  EXPECT_NE(getKelvoDecoderAniInfo(1), nullptr);
  EXPECT_EQ(getKelvoDecoderAniInfo(2), nullptr);
  EXPECT_EQ(getKelvoDecoderAniInfo(-1), nullptr);
}

// A job the pool refuses marks its frame failed at once: with every worker
// held and every cell queued, the pass starts, the frame comes back -1 and
// nothing waits.
TEST_F(FrameManager, FrameWhoseJobThePoolRefusesFailsAtOnce) {
  const Bytes stream = fakeAnimation(plainFrames(3));
  KelvoDecoderAniInfo* ani = open(stream);
  const KelvoDecoderHeader header = headerOf(stream);
  ASSERT_TRUE(setUpManager(ani, header));
  OrvixThreadPool* pool = frameManager()->mThreadPool;

  struct Held : OrvixTask {
    Held(Gate* g, std::atomic<int>* started) : OrvixTask(false), gate(g), started(started) {}
    void run(void*) override {
      ++*started;
      gate->pass();
    }
    Gate* gate;
    std::atomic<int>* started;
  };
  Gate gate;
  std::atomic<int> started{0};
  std::vector<std::unique_ptr<Held>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<Held>(&gate, &started));
    ASSERT_EQ(pool->run(held.back().get(), nullptr, false), 0);
  }
  ASSERT_TRUE(waitUntil([&] { return started == 4; }));
  while (true) {
    held.push_back(std::make_unique<Held>(&gate, &started));
    if (pool->run(held.back().get(), nullptr, false) != 0) break;
  }
  uint8_t out[kFrameBytes];
  LogCapture log;
  EXPECT_TRUE(finishesInTime([&] {
    startThreads();
    EXPECT_EQ(checkDecodeQueue(out), -1);
  }));
  EXPECT_TRUE(log.has("Decoding Fail, mCurrnetFrame:0,ret:-1)", "KelvoVDecoderLow"));
  gate.open();
  destoryOrvixThreadManager();
  EXPECT_EQ(gStep.calls, 0);
}

// A manager the member makes with no workers: its pool would keep every
// job queued, so each frame it schedules fails at once with -1, and neither
// the delivery nor a later pass waits for a frame no worker will decode.
TEST_F(FrameManager, ManagerWithoutWorkersWaitsForNothing) {
  const Bytes stream = fakeAnimation(plainFrames(3));
  KelvoDecoderAniInfo* ani = open(stream);
  ASSERT_NE(ani, nullptr);
  KelvoDecoderHeader header = headerOf(stream);
  OrvixThreadManager* m = OrvixThreadManager::createOrvixThreadManager(0);
  ASSERT_NE(m, nullptr) << "the member still makes its manager";
  m->setThreadData(ani, &header);
  uint8_t out[kFrameBytes];
  LogCapture log;
  const bool done = finishesInTime([&] {
    m->startThreads();
    EXPECT_EQ(m->checkDecodeQueue(out), -1);
    EXPECT_EQ(m->checkDecodeQueue(out), -1) << "the failure stays until the next pass";
    m->startThreads();
    EXPECT_EQ(m->checkDecodeQueue(out), -1);
  });
  // A stuck call still polls the manager: it is left to that thread.
  ASSERT_TRUE(done) << "a call waited for a frame that no worker decodes";
  EXPECT_TRUE(log.has("Decoding Fail, mCurrnetFrame:0,ret:-1)", "KelvoVDecoderLow"));
  EXPECT_EQ(m->checkDecodeQueue(0), 1) << "frame 0 is decoded, as a failure";
  OrvixThreadManager::destroyOrvixThreadManager(m);
  EXPECT_EQ(gStep.calls, 0);
}

// A caller's table of frame entries of six fields each, in one heap block
// that ends where the last entry ends: jobs made by the exported factory
// run over it on a pool, read nothing outside their own entry, and decode
// each frame into a slot that its own header sizes.
TEST_F(FrameManager, ExportedJobsStayInsideACallersEntries) {
  // Two pointers and four 32-bit words.
  constexpr size_t kEntryBytes = 2 * sizeof(void*) + 4 * sizeof(int32_t);
  const std::vector<FakeFrame> frames = plainFrames(3);
  const Bytes stream = fakeAnimation(frames);
  KelvoDecoderAniInfo* ani = open(stream);
  ASSERT_NE(ani, nullptr);
  const size_t n = frames.size();
  std::unique_ptr<unsigned char[]> block(new unsigned char[n * kEntryBytes]);
  std::vector<KelvoDecoderAniInfo> copies(n, *ani);
  std::vector<GuardedBuffer> slots(n, GuardedBuffer(kFrameBytes));
  std::vector<uint8_t*> slotPointers;
  for (GuardedBuffer& s : slots) slotPointers.push_back(s.data());
  std::vector<threadData*> entries;
  uint32_t offset = 0;
  for (size_t k = 0; k < n; ++k) {
    auto* e = new (block.get() + k * kEntryBytes) threadData;
    e->pAniInfo = &copies[k];
    e->pSlot = &slotPointers[k];
    e->frameOffset = offset;
    e->state = 1;
    e->slotIndex = static_cast<int32_t>(k);
    e->result = 0;
    entries.push_back(e);
    offset += loadU32LE(stream.data() + offset + 12);
  }
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(2);
  ASSERT_NE(pool, nullptr);
  for (threadData* e : entries) {
    KelvoJob* job = KelvoJob::createKelvoJob(e);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(pool->run(job, nullptr, false), 0);
  }
  EXPECT_TRUE(waitUntil([&] {
    return std::all_of(entries.begin(), entries.end(), [](threadData* e) {
      return __atomic_load_n(&e->state, __ATOMIC_ACQUIRE) == 3;
    });
  }));
  OrvixThreadPool::destroyOrvixThreadPool(pool);
  for (size_t k = 0; k < n; ++k) {
    EXPECT_EQ(entries[k]->result, frames[k].result) << k;
    EXPECT_EQ(entries[k]->slotIndex, static_cast<int32_t>(k));
    EXPECT_EQ(slots[k].contents(), filled(frames[k].fill)) << k;
    EXPECT_TRUE(slots[k].guardIntact()) << k;
  }
}

// Only the animation the manager was set up for is served: a later frame of
// another animation fails, its first frame takes the manager over.
TEST_F(FrameManager, SecondAnimationTakesOverOnlyAtItsFirstFrame) {
  const std::vector<FakeFrame> framesA = plainFrames(4);
  std::vector<FakeFrame> framesB = plainFrames(3);
  for (FakeFrame& f : framesB) f.fill = static_cast<uint8_t>(f.fill + 0x40);
  const Bytes a = fakeAnimation(framesA), b = fakeAnimation(framesB);
  KelvoDecoderAniInfo* aniA = open(a);
  KelvoDecoderAniInfo* aniB = open(b);
  KelvoDecoderHeader headerB = headerOf(b);
  GuardedBuffer out(kFrameBytes);
  EXPECT_EQ(play(aniA, out), 100);
  EXPECT_EQ(KelvoDecodeAniFrameThreadJob(aniB, out.data(), &headerB, 1), -1);
  EXPECT_EQ(play(aniB, out), 100);
  EXPECT_EQ(out.contents(), filled(0x50)) << "B's own first frame";
  EXPECT_EQ(play(aniA, out), -1) << "A no longer owns the manager";
  EXPECT_EQ(play(aniB, out), 101);
  EXPECT_EQ(out.contents(), filled(0x51));
}

// An NK animation in play does not change how a V animation plays: each
// call takes its route from its own record's input.
TEST_F(FrameManager, NkStreamDoesNotSilenceAVAnimation) {
  VAnimationShape shape;
  shape.frames = 4;
  const VAnimation v = buildKlVAnimation(shape);
  KelvoDecoderAniInfo* aniV = open(v.stream);
  const std::vector<FakeFrame> nkFrames = plainFrames(4);
  const Bytes nk = fakeAnimation(nkFrames);
  KelvoDecoderAniInfo* aniNk = open(nk);
  ASSERT_NE(aniV, nullptr);
  ASSERT_NE(aniNk, nullptr);
  for (size_t k = 0; k < 4; ++k) {
    const Bytes expected = expectedPixels(0, v.images[k], {});
    GuardedBuffer vOut(expected.size());
    EXPECT_EQ(play(aniV, vOut), k + 1 < 4 ? v.frameSizes[k] : 0) << "V frame " << k;
    EXPECT_EQ(vOut.contents(), expected) << "V frame " << k;
    GuardedBuffer nkOut(kFrameBytes);
    EXPECT_EQ(play(aniNk, nkOut), k + 1 < 4 ? 100 + static_cast<int>(k) : 0) << "NK frame " << k;
    EXPECT_EQ(nkOut.contents(), filled(static_cast<uint8_t>(0x10 + k)));
  }
  EXPECT_EQ(KelvoNewVersionCheck(aniV), 0);
  EXPECT_EQ(KelvoNewVersionCheck(aniNk), 1);
}

TEST_F(FrameManager, PlaysFromAFileReadWhole) {
  const std::vector<FakeFrame> frames = plainFrames(6, 300);
  const Bytes stream = fakeAnimation(frames);
  char path[] = "/tmp/kelvo_nk_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  close(fd);
  KelvoDecoderAniInfo* ani = KelvoDecCreateAniInfo(path, KL_INPUT_FILE, 0);
  ASSERT_NE(ani, nullptr);
  records_.push_back(ani);
  playPass(*this, ani, frames);
  playPass(*this, ani, frames);
  unlink(path);
}

// A scaled frame comes through a private buffer; a frame that fails
// delivers nothing into the destination, and keeps failing.
TEST_F(FrameManager, ScaledFrameThatFailsLeavesTheDestination) {
  std::vector<FakeFrame> frames = plainFrames(3);
  frames[1].result = 0;
  const Bytes stream = fakeAnimation(frames);
  KelvoDecoderAniInfo* ani = open(stream);
  ASSERT_NE(ani, nullptr);
  GuardedBuffer dst(2 * 2 * 4);
  EXPECT_EQ(KelvoDecodeAniScaledFrame(ani, dst.data(), 2, 2), 100);
  EXPECT_EQ(dst.contents(), filled(0x10, dst.size()));
  EXPECT_TRUE(dst.guardIntact());
  for (int i = 0; i < 2; ++i) {
    GuardedBuffer failed(2 * 2 * 4);
    EXPECT_EQ(KelvoDecodeAniScaledFrame(ani, failed.data(), 2, 2), -1);
    EXPECT_TRUE(failed.untouched());
    EXPECT_TRUE(failed.guardIntact());
  }
}

// Palette frames are expanded through the palette of the frame just
// delivered, however far ahead the workers are.
TEST_F(FrameManager, PaletteFramesExpandThroughTheDeliveredFramesPalette) {
  const int n = 6;
  std::vector<Bytes> built;
  std::vector<Entry> expected;
  for (int k = 0; k < n; ++k) {
    Palette p;
    p.channels = 4;
    p.colours = {{1, 2, 3, 4}, {static_cast<uint8_t>(10 * k), 20, 30, 255}};
    KlHeader h = nkFrameHeader(kW, kH, 5, static_cast<uint16_t>(k + 1), n);
    Bytes frame = writePaletteFrame(h, p);
    const Bytes pl = payload({100 + k, static_cast<uint32_t>(k % 2 ? 2000 : 0), 1});
    frame.insert(frame.end(), pl.begin(), pl.end());
    built.push_back(frame);
    expected.push_back(expectedEntry(4, p.colours[1]));
  }
  const Bytes stream = chainNkFrames(built);
  KelvoDecoderAniInfo* ani = open(stream);
  ASSERT_NE(ani, nullptr);
  for (int k = 0; k < n; ++k) {
    GuardedBuffer out(kFrameBytes);
    EXPECT_EQ(play(ani, out), k + 1 < n ? 100 + k : 0);
    Bytes want;
    for (size_t i = 0; i < size_t{kW} * kH; ++i) want.insert(want.end(), expected[k].begin(), expected[k].end());
    EXPECT_EQ(out.contents(), want) << "frame " << k;
  }
}

}  // namespace
}  // namespace kelvo::test
