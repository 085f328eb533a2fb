// The worker pool: a fixed set of POSIX threads and 10000 task cells that
// circulate between the free-tasks ring and the tasks ring. Each ring has
// its own mutex, and no path holds both.
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "kelvo_shims.h"
#include "kelvo_threads.h"

namespace {

// Runs queued jobs on worker threads, started in the order they were added. An add takes a free
// cell, puts its job in and moves the cell to the tasks ring; a worker takes it out, runs the job
// and gives the cell back. Workers without a task and blocking adds without a cell sleep on
// separate conditions, and the stop flag ends both waits. Once workers exist, shutdown sets the
// flag, joins them and only then releases the pool, because the release takes no lock.
constexpr uint32_t kCells = ORVIX_POOL_CELLS;

// The acquire load pairs with the release store in stop_worker_thr_routines_cb, which sets the
// flag before it wakes anyone.
bool stopping(const OrvixThreadPool* pool) {
  return __atomic_load_n(&pool->stop_flag, __ATOMIC_ACQUIRE) != 0;
}

// Deletes the volatile jobs that never ran (the others stay with their
// owners), then releases the primitives and the pool. Every worker has
// ended by now.
void releasePool(OrvixThreadPool* pool) {
  // Drained without tasks_mutex, which is why the workers must be joined first. The handle array
  // is not freed here: the stop has done that, or it was never allocated.
  while (threadpool_task* cell = pool->threadpool_queue_dequeue(&pool->tasks_queue)) {
    if (cell->job && cell->job->mIsVolatile()) delete cell->job;
    cell->job = nullptr;
  }
  pthread_cond_destroy(&pool->tasks_cond);
  pthread_cond_destroy(&pool->free_tasks_cond);
  pthread_mutex_destroy(&pool->tasks_mutex);
  pthread_mutex_destroy(&pool->free_tasks_mutex);
  DravoKelvo_Free(pool);
}

// The steps of both adds; the cell carries job only when storeJob is set.
int addCell(OrvixThreadPool* pool, OrvixTask* job, int blocking, bool storeJob) {
  if (!pool) return -1;
  if (pthread_mutex_lock(&pool->free_tasks_mutex) != 0) {
    perror("pthread_mutex_lock: ");
    return -1;
  }
  // A loop, since one returned cell can wake several waiting adds; those that find the ring empty
  // again go on waiting.
  while (pool->threadpool_queue_is_empty(&pool->free_tasks_queue)) {
    if (!blocking) {
      if (pthread_mutex_unlock(&pool->free_tasks_mutex) != 0) {
        perror("pthread_mutex_unlock: ");
        return -1;
      }
      // -2 tells a pool with no free cell from the -1 of an error or a stop.
      return -2;
    }
    // The stop wakes waiting adds; without a free cell there is nothing
    // to queue into any more.
    if (stopping(pool)) {
      pthread_mutex_unlock(&pool->free_tasks_mutex);
      return -1;
    }
    if (pthread_cond_wait(&pool->free_tasks_cond, &pool->free_tasks_mutex) != 0) {
      perror("pthread_cond_wait: ");
      pthread_mutex_unlock(&pool->free_tasks_mutex);
      return -1;
    }
  }
  threadpool_task* cell = pool->threadpool_queue_dequeue(&pool->free_tasks_queue);
  if (pthread_mutex_unlock(&pool->free_tasks_mutex) != 0) {
    perror("pthread_mutex_unlock: ");
    return -1;
  }
  if (!cell) return -1;
  if (storeJob) cell->job = job;

  if (pthread_mutex_lock(&pool->tasks_mutex) != 0) {
    perror("pthread_mutex_lock: ");
    return -1;
  }
  // Read before the enqueue, which would make it false every time.
  const bool wasEmpty = pool->threadpool_queue_is_empty(&pool->tasks_queue);
  if (pool->threadpool_queue_enqueue(&pool->tasks_queue, cell) != 0) {
    pthread_mutex_unlock(&pool->tasks_mutex);
    return -1;
  }
  // Workers sleep only while the ring is empty, so only the step from empty to filled needs a
  // wake-up. It has to be a broadcast: a second add that comes before the first woken worker runs
  // finds the ring filled and wakes nobody, so a single signal would leave one worker to do both
  // jobs.
  if (wasEmpty && pthread_cond_broadcast(&pool->tasks_cond) != 0) {
    perror("pthread_cond_broadcast: ");
    pthread_mutex_unlock(&pool->tasks_mutex);
    return -1;
  }
  if (pthread_mutex_unlock(&pool->tasks_mutex) != 0) {
    perror("pthread_mutex_unlock: ");
    return -1;
  }
  return 0;
}

// Wakes every thread that waits on cond, under mutex when it can be taken.
void wakeAll(pthread_mutex_t* mutex, pthread_cond_t* cond) {
  // Taking the mutex closes the gap between a waiter's look at the stop flag and its sleep: the
  // waiter has either seen the flag or is already waiting when the broadcast comes.
  const bool locked = pthread_mutex_lock(mutex) == 0;
  if (!locked) perror("pthread_mutex_lock: ");
  pthread_cond_broadcast(cond);
  if (locked) pthread_mutex_unlock(mutex);
}

}  // namespace

OrvixThreadPool* OrvixThreadPool::createOrvixThreadPool(int workers) {
  // num_of_threads is 16 bits wide.
  if (workers < 0 || workers > UINT16_MAX) return nullptr;
  void* memory = DravoKelvo_Calloc(1, sizeof(OrvixThreadPool));
  if (!memory) return nullptr;
  auto* pool = new (memory) OrvixThreadPool;
  __atomic_store_n(&pool->stop_flag, 0, __ATOMIC_RELEASE);

  // Counts the primitives made so far, each step running only if those before it succeeded, so
  // that a failure undoes just these. If free_tasks_cond fails, ready is 2 and the two mutexes are
  // destroyed but no condition.
  int ready = 0;
  if (pthread_mutex_init(&pool->free_tasks_mutex, nullptr) == 0) ++ready;
  if (ready == 1 && pthread_mutex_init(&pool->tasks_mutex, nullptr) == 0) ++ready;
  if (ready == 2 && pthread_cond_init(&pool->free_tasks_cond, nullptr) == 0) ++ready;
  if (ready == 3 && pthread_cond_init(&pool->tasks_cond, nullptr) == 0) ++ready;
  if (ready < 4) {
    perror("pthread_mutex_init: ");
    if (ready > 2) pthread_cond_destroy(&pool->free_tasks_cond);
    if (ready > 1) pthread_mutex_destroy(&pool->tasks_mutex);
    if (ready > 0) pthread_mutex_destroy(&pool->free_tasks_mutex);
    DravoKelvo_Free(pool);
    return nullptr;
  }

  // With all four primitives made, later failures can go through releasePool, which needs an
  // initialised tasks ring to drain.
  pool->threadpool_queue_init(&pool->tasks_queue);
  pool->threadpool_queue_init(&pool->free_tasks_queue);
  for (uint32_t i = 0; i < kCells; ++i) {
    pool->threadpool_task_init(&pool->tasks[i]);
    if (pool->threadpool_queue_enqueue(&pool->free_tasks_queue, &pool->tasks[i]) != 0) {
      releasePool(pool);
      return nullptr;
    }
  }

  // One handle at least, so that a pool without workers has an array too.
  const unsigned handles = static_cast<unsigned>(workers > 0 ? workers : 1);
  pool->thr_arr = static_cast<pthread_t*>(DravoKelvo_Malloc(handles * sizeof(pthread_t)));
  if (!pool->thr_arr) {
    perror("malloc: ");
    releasePool(pool);
    return nullptr;
  }
  pool->num_of_threads = 0;
  for (int i = 0; i < workers; ++i) {
    // A new worker goes straight to the tasks ring, so rings and cells have to be complete before
    // the first thread starts.
    if (pthread_create(&pool->thr_arr[i], nullptr, &OrvixThreadPool::worker_thr_routine, pool) !=
        0) {
      perror("pthread_create:");
      pool->stop_worker_thr_routines_cb();
      releasePool(pool);
      return nullptr;
    }
    // Counted only after a successful start, because the stop joins exactly this many handles. If
    // the third of four threads fails, the count is 2 and thr_arr[0] and thr_arr[1] are joined.
    ++pool->num_of_threads;
  }
  return pool;
}

// Blocks until the jobs already running have returned. Not to be called from one of the pool's own
// workers, which would then have to join itself.
void OrvixThreadPool::destroyOrvixThreadPool(OrvixThreadPool* pool) {
  if (!pool) return;
  pool->stop_worker_thr_routines_cb();
  releasePool(pool);
}

// Never waits for a free cell: with all cells in use it returns -2, which the frame manager's
// schedule takes as a refusal.
int OrvixThreadPool::run(OrvixTask* task, void*, bool) {
  if (!task) return -1;
  return threadpool_add_job(this, task, 0);
}

int OrvixThreadPool::threadpool_add_job(OrvixThreadPool* pool, OrvixTask* job, int blocking) {
  return addCell(pool, job, blocking, true);
}

int OrvixThreadPool::threadpool_add_task(OrvixThreadPool* pool, void (*)(void*), void*,
                                         int blocking) {
  return addCell(pool, nullptr, blocking, false);
}

// Without blocking, a detached thread stops and releases the pool, so the caller must not touch
// the pool after this returns, even though jobs may still be running.
void OrvixThreadPool::threadpool_free(OrvixThreadPool* pool, int blocking) {
  if (!pool) return;
  if (!blocking) {
    pthread_t stopper;
    void* (*routine)(void*) = &OrvixThreadPool::stop_worker_thr_routines_cb;
    if (pthread_create(&stopper, nullptr, routine, pool) == 0) {
      pthread_detach(stopper);
      return;
    }
    // Without a stopper thread the pool is stopped here, so that it is
    // still released.
    perror("pthread_create: ");
  }
  pool->stop_worker_thr_routines_cb();
  releasePool(pool);
}

void OrvixThreadPool::sync(OrvixTask* task) {
  if (!task) return;
  task->lock();
  task->unlock();
}

void* OrvixThreadPool::worker_thr_routine(void* arg) {
  auto* pool = static_cast<OrvixThreadPool*>(arg);
  for (;;) {
    threadpool_task* cell = threadpool_task_get_task(pool);
    if (!cell) return nullptr;
    if (OrvixTask* job = cell->job) {
      // Read before the run: a job that is not volatile may be deleted by
      // its owner as soon as its run has returned.
      const bool isVolatile = job->mIsVolatile();
      job->run(nullptr);
      if (isVolatile) delete job;
    }
    // Cleared before the cell is free again: threadpool_add_task leaves this field as it finds it,
    // so a stale pointer would make a worker run a deleted job.
    cell->job = nullptr;

    if (pthread_mutex_lock(&pool->free_tasks_mutex) != 0) {
      perror("pthread_mutex_lock: ");
      return nullptr;
    }
    // The mirror of the add: blocking adds wait only while the free ring is empty, so the first
    // cell to come back wakes them all.
    const bool wasEmpty = pool->threadpool_queue_is_empty(&pool->free_tasks_queue);
    if (pool->threadpool_queue_enqueue(&pool->free_tasks_queue, cell) != 0) {
      pthread_mutex_unlock(&pool->free_tasks_mutex);
      return nullptr;
    }
    if (wasEmpty && pthread_cond_broadcast(&pool->free_tasks_cond) != 0) {
      perror("pthread_cond_broadcast: ");
      pthread_mutex_unlock(&pool->free_tasks_mutex);
      return nullptr;
    }
    if (pthread_mutex_unlock(&pool->free_tasks_mutex) != 0) {
      perror("pthread_mutex_unlock: ");
      return nullptr;
    }
  }
}

threadpool_task* OrvixThreadPool::threadpool_task_get_task() { return threadpool_task_get_task(this); }

// Null tells the worker to end, on a stop or a failed pthread call.
threadpool_task* OrvixThreadPool::threadpool_task_get_task(OrvixThreadPool* pool) {
  if (stopping(pool)) return nullptr;
  if (pthread_mutex_lock(&pool->tasks_mutex) != 0) {
    perror("pthread_mutex_lock: ");
    return nullptr;
  }
  // A broadcast wakes all idle workers for what may be one cell; the others find the ring empty
  // and sleep again.
  while (pool->threadpool_queue_is_empty(&pool->tasks_queue)) {
    if (stopping(pool)) break;
    if (pthread_cond_wait(&pool->tasks_cond, &pool->tasks_mutex) != 0) {
      perror("pthread_cond_wait: ");
      pthread_mutex_unlock(&pool->tasks_mutex);
      return nullptr;
    }
  }
  // Cells still queued when stopping stay where they are.
  if (stopping(pool)) {
    pthread_mutex_unlock(&pool->tasks_mutex);
    return nullptr;
  }
  threadpool_task* cell = pool->threadpool_queue_dequeue(&pool->tasks_queue);
  if (pthread_mutex_unlock(&pool->tasks_mutex) != 0) {
    perror("pthread_mutex_unlock: ");
    return nullptr;
  }
  return cell;
}

void OrvixThreadPool::stop_worker_thr_routines_cb() {
  // Set before the wake-ups, or a woken thread would find no reason to leave and sleep again.
  __atomic_store_n(&stop_flag, 1, __ATOMIC_RELEASE);
  // Idle workers and blocking adds both wake up and see the flag.
  wakeAll(&tasks_mutex, &tasks_cond);
  wakeAll(&free_tasks_mutex, &free_tasks_cond);
  // A worker sees the flag only between jobs, so each join lasts until that worker's current job
  // is done.
  for (uint16_t i = 0; i < num_of_threads; ++i) {
    if (pthread_join(thr_arr[i], nullptr) != 0) perror("pthread_join: ");
  }
  num_of_threads = 0;
  DravoKelvo_Free(thr_arr);
  thr_arr = nullptr;
}

void* OrvixThreadPool::stop_worker_thr_routines_cb(void* arg) {
  auto* pool = static_cast<OrvixThreadPool*>(arg);
  pool->stop_worker_thr_routines_cb();
  releasePool(pool);
  return nullptr;
}

void OrvixThreadPool::threadpool_queue_init(threadpool_queue* queue) {
  queue->head = 0;
  queue->tail = 0;
  queue->num_of_cells = 0;
  // Cleared because the enqueue takes a non-null entry at the tail as occupied.
  for (uint32_t i = 0; i < kCells; ++i) queue->cells[i] = nullptr;
}

// Takes no lock itself: the caller holds the ring's mutex or is the only thread using the pool. A
// cell sits in one ring at a time and each ring has room for all of them, so a refusal means that
// this rule was broken.
int OrvixThreadPool::threadpool_queue_enqueue(threadpool_queue* queue, threadpool_task* cell) {
  if (queue->num_of_cells == kCells || queue->cells[queue->tail] != nullptr) return -1;
  queue->cells[queue->tail] = cell;
  // Wraps at the end: with 10000 cells, tail 9999 is followed by 0.
  queue->tail = queue->tail + 1 == kCells ? 0 : queue->tail + 1;
  ++queue->num_of_cells;
  return 0;
}

threadpool_task* OrvixThreadPool::threadpool_queue_dequeue(threadpool_queue* queue) {
  if (queue->num_of_cells == 0) return nullptr;
  threadpool_task* cell = queue->cells[queue->head];
  queue->cells[queue->head] = nullptr;
  --queue->num_of_cells;
  // An emptied ring starts again at index 0: with one cell at head 5 and tail 6, taking it sets
  // both to 0.
  if (queue->num_of_cells == 0) {
    queue->head = 0;
    queue->tail = 0;
  } else {
    queue->head = queue->head + 1 == kCells ? 0 : queue->head + 1;
  }
  return cell;
}

int OrvixThreadPool::threadpool_queue_is_empty(threadpool_queue* queue) {
  return queue->num_of_cells == 0;
}

int OrvixThreadPool::threadpool_queue_getsize(threadpool_queue* queue) {
  return static_cast<int>(queue->num_of_cells);
}

void OrvixThreadPool::threadpool_task_init(threadpool_task* cell) { cell->job = nullptr; }
