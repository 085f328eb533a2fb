// The worker pool and task classes: the ring queues, adds with and without
// free cells, volatile and kept jobs, and stopping with jobs queued. Every
// wait is bounded, so a hang fails the test.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "kelvo_threads.h"
#include "support/wait_until.h"

namespace kelvo::test {
namespace {

struct Counters {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  std::atomic<int> destroyed{0};
};

// A job that counts its run and its destruction; it waits at the gate, when
// it has one, before it finishes.
class CountingJob : public OrvixTask {
 public:
  CountingJob(Counters* counters, bool isVolatile, Gate* gate = nullptr)
      : OrvixTask(isVolatile), counters_(counters), gate_(gate) {}
  ~CountingJob() override { ++counters_->destroyed; }
  void run(void*) override {
    ++counters_->started;
    if (gate_) gate_->pass();
    ++counters_->finished;
  }

 private:
  Counters* counters_;
  Gate* gate_;
};

int stopFlag(const OrvixThreadPool* pool) {
  return __atomic_load_n(&pool->stop_flag, __ATOMIC_ACQUIRE);
}

// A pool of one worker, held in a volatile job until the gate opens; null
// when that worker did not start its job in time.
OrvixThreadPool* poolWithHeldWorker(Counters* c, Gate* gate) {
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(1);
  if (!pool) return nullptr;
  if (pool->run(new CountingJob(c, true, gate), nullptr, false) != 0 ||
      !waitUntil([&] { return c->started == 1; })) {
    gate->open();
    OrvixThreadPool::destroyOrvixThreadPool(pool);
    return nullptr;
  }
  return pool;
}

TEST(ThreadPoolQueue, RingWrapsAndResetsWhenEmptied) {
  auto queue = std::make_unique<threadpool_queue>();
  auto cells = std::make_unique<threadpool_task[]>(ORVIX_POOL_CELLS + 1);
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(0);
  ASSERT_NE(pool, nullptr);
  pool->threadpool_queue_init(queue.get());
  for (int i = 0; i < ORVIX_POOL_CELLS; ++i)
    ASSERT_EQ(pool->threadpool_queue_enqueue(queue.get(), &cells[i]), 0);
  EXPECT_EQ(pool->threadpool_queue_enqueue(queue.get(), &cells[ORVIX_POOL_CELLS]), -1) << "full";
  EXPECT_EQ(queue->tail, 0u) << "tail wraps from 10000 to 0";

  // Three out, three in: the tail runs on past the wrap, in order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pool->threadpool_queue_dequeue(queue.get()), &cells[i]);
  EXPECT_EQ(queue->head, 3u);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(pool->threadpool_queue_enqueue(queue.get(), &cells[i]), 0);
  EXPECT_EQ(queue->tail, 3u);
  EXPECT_EQ(pool->threadpool_queue_getsize(queue.get()), ORVIX_POOL_CELLS);
  for (int i = 3; i < ORVIX_POOL_CELLS; ++i)
    ASSERT_EQ(pool->threadpool_queue_dequeue(queue.get()), &cells[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pool->threadpool_queue_dequeue(queue.get()), &cells[i]);

  EXPECT_TRUE(pool->threadpool_queue_is_empty(queue.get()));
  EXPECT_EQ(queue->head, 0u);
  EXPECT_EQ(queue->tail, 0u);
  EXPECT_EQ(pool->threadpool_queue_dequeue(queue.get()), nullptr);

  // A position that still holds a cell refuses another.
  ASSERT_EQ(pool->threadpool_queue_enqueue(queue.get(), &cells[0]), 0);
  queue->cells[1] = &cells[5];
  EXPECT_EQ(pool->threadpool_queue_enqueue(queue.get(), &cells[1]), -1);
  OrvixThreadPool::destroyOrvixThreadPool(pool);
}

TEST(ThreadPool, SizesOutsideSixteenBitsAreRefused) {
  EXPECT_EQ(OrvixThreadPool::createOrvixThreadPool(-1), nullptr);
  EXPECT_EQ(OrvixThreadPool::createOrvixThreadPool(65536), nullptr);
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->num_of_threads, 0);
  EXPECT_EQ(pool->threadpool_queue_getsize(&pool->free_tasks_queue), ORVIX_POOL_CELLS);
  EXPECT_EQ(pool->free_tasks_queue.head, 0u);
  EXPECT_EQ(pool->free_tasks_queue.tail, 0u);
  OrvixThreadPool::destroyOrvixThreadPool(pool);
  OrvixThreadPool::destroyOrvixThreadPool(nullptr);
}

// Without workers every cell can be queued once; the next add finds none.
// Releasing the pool deletes the volatile jobs that never ran and leaves
// the kept ones to their owner.
TEST(ThreadPool, WithoutWorkersAddsUntilFullAndReleasesQueuedJobs) {
  Counters volatileJobs, keptJobs;
  std::vector<std::unique_ptr<CountingJob>> kept;
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(0);
  ASSERT_NE(pool, nullptr);
  for (int i = 0; i < ORVIX_POOL_CELLS; ++i) {
    if (i % 2 == 0) {
      ASSERT_EQ(pool->threadpool_add_job(pool, new CountingJob(&volatileJobs, true), 0), 0) << i;
    } else {
      kept.push_back(std::make_unique<CountingJob>(&keptJobs, false));
      ASSERT_EQ(pool->run(kept.back().get(), nullptr, false), 0) << i;
    }
  }
  CountingJob extra(&keptJobs, false);
  EXPECT_EQ(pool->threadpool_add_job(pool, &extra, 0), -2);
  EXPECT_EQ(pool->run(&extra, nullptr, false), -2);
  EXPECT_EQ(pool->threadpool_queue_getsize(&pool->tasks_queue), ORVIX_POOL_CELLS);
  EXPECT_TRUE(pool->threadpool_queue_is_empty(&pool->free_tasks_queue));

  OrvixThreadPool::destroyOrvixThreadPool(pool);
  EXPECT_EQ(volatileJobs.started, 0);
  EXPECT_EQ(volatileJobs.destroyed, ORVIX_POOL_CELLS / 2);
  EXPECT_EQ(keptJobs.started, 0);
  EXPECT_EQ(keptJobs.destroyed, 0) << "kept jobs stay with their owner";
}

TEST(ThreadPool, NullTaskAndCellWithoutJob) {
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->run(nullptr, nullptr, false), -1);
  EXPECT_EQ(pool->threadpool_queue_getsize(&pool->tasks_queue), 0);
  EXPECT_EQ(pool->threadpool_add_job(nullptr, nullptr, 0), -1);

  // threadpool_add_task queues a cell that carries nothing; no routine runs.
  static std::atomic<int> routineRuns{0};
  auto routine = [](void*) { ++routineRuns; };
  EXPECT_EQ(pool->threadpool_add_task(pool, routine, nullptr, 0), 0);
  EXPECT_EQ(pool->threadpool_queue_getsize(&pool->tasks_queue), 1);
  EXPECT_EQ(pool->tasks_queue.cells[0]->job, nullptr);
  OrvixThreadPool::destroyOrvixThreadPool(pool);

  // With a worker the empty cell comes back to the free ring; still nothing runs.
  pool = OrvixThreadPool::createOrvixThreadPool(1);
  ASSERT_NE(pool, nullptr);
  Counters c;
  EXPECT_EQ(pool->threadpool_add_task(pool, routine, nullptr, 0), 0);
  EXPECT_EQ(pool->threadpool_add_job(pool, new CountingJob(&c, true), 0), 0);
  EXPECT_TRUE(waitUntil([&] { return c.destroyed == 1; }));
  OrvixThreadPool::destroyOrvixThreadPool(pool);
  EXPECT_EQ(routineRuns, 0);
}

TEST(ThreadPool, VolatileJobsAreDeletedAfterTheirRunKeptOnesAreNot) {
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(4);
  ASSERT_NE(pool, nullptr);
  Counters volatileJobs, keptJobs;
  std::vector<std::unique_ptr<CountingJob>> kept;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(pool->run(new CountingJob(&volatileJobs, true), nullptr, false), 0);
    kept.push_back(std::make_unique<CountingJob>(&keptJobs, false));
    ASSERT_EQ(pool->run(kept.back().get(), nullptr, false), 0);
  }
  EXPECT_TRUE(waitUntil([&] { return volatileJobs.destroyed == 50 && keptJobs.finished == 50; }));
  OrvixThreadPool::destroyOrvixThreadPool(pool);
  EXPECT_EQ(volatileJobs.finished, 50);
  EXPECT_EQ(keptJobs.destroyed, 0);
}

// One worker held in a job, every other cell queued: a blocking add waits
// until the worker hands its cell back.
TEST(ThreadPool, BlockingAddIsWokenByAReturningCell) {
  Counters c;
  Gate gate;
  OrvixThreadPool* pool = poolWithHeldWorker(&c, &gate);
  ASSERT_NE(pool, nullptr);
  for (int i = 1; i < ORVIX_POOL_CELLS; ++i)
    ASSERT_EQ(pool->run(new CountingJob(&c, true), nullptr, false), 0) << i;
  Counters other;
  CountingJob refused(&other, false);
  ASSERT_EQ(pool->run(&refused, nullptr, false), -2) << "no cell is free";

  std::atomic<int> blockingResult{99};
  std::thread adder([&] {
    blockingResult = pool->threadpool_add_job(pool, new CountingJob(&c, true), 1);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(blockingResult, 99) << "the add waits while no cell is free";
  gate.open();
  EXPECT_TRUE(finishesInTime([&] { adder.join(); }));
  EXPECT_EQ(blockingResult, 0);
  EXPECT_TRUE(waitUntil([&] { return c.destroyed == ORVIX_POOL_CELLS + 1; }));
  OrvixThreadPool::destroyOrvixThreadPool(pool);
}

// The stop wakes a blocking add that has no cell to take: it gives -1 and
// queues nothing.
TEST(ThreadPool, BlockingAddWokenByTheStopQueuesNothing) {
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(0);
  ASSERT_NE(pool, nullptr);
  Counters c;
  std::vector<std::unique_ptr<CountingJob>> kept;
  for (int i = 0; i < ORVIX_POOL_CELLS; ++i) {
    kept.push_back(std::make_unique<CountingJob>(&c, false));
    ASSERT_EQ(pool->run(kept.back().get(), nullptr, false), 0);
  }
  CountingJob late(&c, false);
  std::atomic<int> blockingResult{99};
  std::thread adder([&] { blockingResult = pool->threadpool_add_job(pool, &late, 1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  pool->stop_worker_thr_routines_cb();
  EXPECT_TRUE(finishesInTime([&] { adder.join(); }));
  EXPECT_EQ(blockingResult, -1);
  EXPECT_EQ(pool->threadpool_queue_getsize(&pool->tasks_queue), ORVIX_POOL_CELLS);
  OrvixThreadPool::destroyOrvixThreadPool(pool);
  EXPECT_EQ(c.started, 0);
}

// Stopping with jobs running and queued: the running ones finish, the
// queued ones never run, and the destroy returns once every worker ended.
TEST(ThreadPool, StopLetsRunningJobsFinishAndDropsQueuedOnes) {
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(2);
  ASSERT_NE(pool, nullptr);
  Counters running, queued, keptCounters;
  Gate gate;
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(pool->run(new CountingJob(&running, true, &gate), nullptr, false), 0);
  ASSERT_TRUE(waitUntil([&] { return running.started == 2; }));
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(pool->run(new CountingJob(&queued, true), nullptr, false), 0);
  CountingJob keptJob(&keptCounters, false);
  ASSERT_EQ(pool->run(&keptJob, nullptr, false), 0);

  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    OrvixThreadPool::destroyOrvixThreadPool(pool);
    destroyed = true;
  });
  ASSERT_TRUE(waitUntil([&] { return stopFlag(pool) != 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(destroyed) << "the destroy waits for the running jobs";
  gate.open();
  EXPECT_TRUE(finishesInTime([&] { destroyer.join(); }));
  EXPECT_EQ(running.finished, 2);
  EXPECT_EQ(running.destroyed, 2);
  EXPECT_EQ(queued.started, 0);
  EXPECT_EQ(queued.destroyed, 5) << "volatile jobs that never ran are deleted";
  EXPECT_EQ(keptCounters.started, 0);
  EXPECT_EQ(keptCounters.destroyed, 0);
}

TEST(ThreadPool, FreeWithoutBlockingReturnsBeforeTheWorkersEnd) {
  Counters c;
  Gate gate;
  OrvixThreadPool* pool = poolWithHeldWorker(&c, &gate);
  ASSERT_NE(pool, nullptr);
  EXPECT_TRUE(finishesInTime([&] { pool->threadpool_free(pool, 0); }));
  EXPECT_EQ(c.finished, 0) << "the job still runs after the call returned";
  gate.open();
  EXPECT_TRUE(waitUntil([&] { return c.destroyed == 1; }));

  // The blocking form returns after the stop and the release.
  pool = OrvixThreadPool::createOrvixThreadPool(2);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->run(new CountingJob(&c, true), nullptr, false), 0);
  EXPECT_TRUE(finishesInTime([&] { pool->threadpool_free(pool, 1); }));
}

TEST(OrvixTask, OnProcMatchesWorkerAndAnyWorker) {
  struct Case {
    int jobNo;
    int worker;
    bool expected;
  };
  const Case cases[] = {
      {3, -1, true}, {3, 3, true}, {3, 2, false}, {-1, 0, true}, {-1, 7, true}, {0, 1, false},
  };
  struct Plain : OrvixTask {
    explicit Plain(int n) : OrvixTask(n) {}
    void run(void*) override {}
  };
  for (const Case& c : cases) {
    Plain task(c.jobNo);
    EXPECT_EQ(task.on_proc(c.worker), c.expected) << c.jobNo << " on " << c.worker;
    EXPECT_EQ(task.job_no(), c.jobNo);
    EXPECT_TRUE(task.mIsVolatile()) << "a numbered task is volatile";
  }
}

TEST(OrvixTask, MutexIsRecursiveAndLockedOnlyForOtherThreads) {
  Counters c;
  CountingJob task(&c, false);
  EXPECT_EQ(task.job_no(), 0);
  EXPECT_FALSE(task.mIsVolatile());
  ASSERT_EQ(task.lock(), 0);
  EXPECT_EQ(task.lock(), 0) << "recursive";
  EXPECT_EQ(task.mTaskMutex.is_locked(), 0) << "the holder can take it again";
  int seenByOther = -1;
  std::thread other([&] { seenByOther = task.mTaskMutex.is_locked(); });
  other.join();
  EXPECT_EQ(seenByOther, 1);

  // sync returns only once the holder lets go.
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(0);
  ASSERT_NE(pool, nullptr);
  std::atomic<bool> synced{false};
  std::thread syncer([&] {
    pool->sync(&task);
    synced = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(synced);
  task.unlock();
  task.unlock();
  EXPECT_TRUE(finishesInTime([&] { syncer.join(); }));
  EXPECT_TRUE(synced);
  OrvixTask::DestroyOrvixTask(&task);
  OrvixTask::DestroyOrvixTask(nullptr);
  EXPECT_EQ(c.destroyed, 0) << "DestroyOrvixTask deletes nothing";
  OrvixThreadPool::destroyOrvixThreadPool(pool);
}

// notify_ wakes a thread in wait_.
TEST(OrvixTask, NotifyWakesAWaiter) {
  Counters c;
  CountingJob task(&c, false);
  std::atomic<bool> woken{false};
  std::thread waiter([&] {
    task.wait_();
    woken = true;
  });
  EXPECT_TRUE(waitUntil([&] {
    task.notify_();
    return woken.load();
  }));
  waiter.join();
}

}  // namespace
}  // namespace kelvo::test
