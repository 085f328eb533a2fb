/* Frame-ahead worker threads: the frames of an NK animation are decoded up
 * to four ahead on a pool of worker threads into rotating slots and handed
 * to the caller in order.
 *
 * The C functions act on one process-wide manager, reached only under one
 * lock, which they, both record destroys and the NK frame calls take (the
 * last for the whole frame); the workers never take it. A record destroyed
 * on one thread thus never frees a manager that another thread's NK
 * animation is using. The manager serves one NK animation at a time. */
#ifndef KELVO_THREADS_H
#define KELVO_THREADS_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Creates the process-wide manager with a pool of threadCount workers: 1;
 * -2 when a manager exists (it stays unchanged); -1 for 0 workers or when
 * the pool cannot be created (negative or above 65535 workers, a failed
 * thread call). */
KELVO_API int createOrvixThreadManager(int threadCount);

/* Builds the manager's frame table for the animation of ani (whose input is
 * the whole NK stream in memory, or a file that is then read whole) from
 * header's totalFrameNumber, width, height, padding and raw_type. A chain
 * of frame lengths that leaves the input, a frame count below 1, sizes
 * beyond 32 bits or a failed allocation leave a table that schedules no
 * frame. Nothing without a manager. The manager then serves ani until it
 * is destroyed: destroying ani, with KelvoDecDestroyAniInfo or with
 * KelvoDecCommon_DestroyAniInfo, destroys the manager first; destroying
 * another record does not. */
KELVO_API void setThreadData(void* ani, KelvoDecoderHeader* header);

/* Starts a pass from frame 0 once no job of an earlier pass is queued or
 * running: frames 0 to 3 are queued into slots 0 to 3. Nothing without a
 * manager. */
KELVO_API void startThreads(void);

/* Waits (polling every 1 ms) for the current frame, copies its
 * width x height x 4 bytes to out and queues the frame four places ahead.
 * Returns the frame's result: above 0 the bytes of the stream it used; 0 or
 * -1 for a failed frame, which is then returned again by every call until
 * the next pass. -1 at once without a manager, after the last frame of a
 * pass, or when no job can decode the current frame. */
KELVO_API int checkDecodeQueue(uint8_t* out);

/* Moves ani's bufferpoint to the next undelivered frame (0 after the last):
 * 1 while frames remain in the pass, 0 after the last frame, without a
 * manager or for a null record. */
KELVO_API int recycleDecodeQueue(KelvoDecoderAniInfo* ani);

/* The private record copy of a frame; null for an index outside the frame
 * table or without a manager. */
KELVO_API KelvoDecoderAniInfo* getKelvoDecoderAniInfo(int frameIndex);

/* Stops the workers (running jobs finish, queued ones are dropped) and
 * frees the manager; nothing without a manager. */
KELVO_API void destoryOrvixThreadManager(void);

KELVO_EXTERN_C_END

#ifdef __cplusplus

#include <pthread.h>

/* A recursive mutex paired with a condition variable. */
class KELVO_API OrvixMutex {
 public:
  pthread_cond_t mCond;
  pthread_mutex_t mMutex;
  pthread_mutexattr_t mAttr;

  OrvixMutex();
  ~OrvixMutex();
  OrvixMutex(const OrvixMutex&) = delete;
  OrvixMutex& operator=(const OrvixMutex&) = delete;

  int lock();
  int unlock();
  /* 1 when another thread holds the mutex, else 0. */
  int is_locked();
  /* Waits on the condition with the mutex, which the caller holds. */
  void wait();
  void signal();
  void broadcast();
};

/* The base of every job the pool runs. A volatile task is deleted by the
 * worker once its run has returned. */
class KELVO_API OrvixTask {
 public:
  int32_t mJobNo;
  bool mVolatile;
  OrvixMutex mTaskMutex;

  /* Job number jobNo (-1: any worker); volatile. */
  explicit OrvixTask(int jobNo);
  /* Job number 0; volatile as given. */
  explicit OrvixTask(bool isVolatile);
  virtual ~OrvixTask();
  OrvixTask(const OrvixTask&) = delete;
  OrvixTask& operator=(const OrvixTask&) = delete;

  virtual void run(void* arg) = 0;

  int job_no() const;
  int lock();
  int unlock();
  /* True for worker -1, for a task of job number -1, and for the worker
   * whose number is the task's job number. */
  bool on_proc(int worker) const;
  void notify_();
  void wait_();
  bool mIsVolatile();
  /* Probes the task's mutex; deletes nothing. */
  static void DestroyOrvixTask(OrvixTask* task);
};

/* A task cell: the job it carries, or null. */
struct threadpool_task {
  OrvixTask* job;
};

#define ORVIX_POOL_CELLS 10000

/* A ring of cell positions. */
struct threadpool_queue {
  uint32_t head;
  uint32_t tail;
  uint32_t num_of_cells;
  threadpool_task* cells[ORVIX_POOL_CELLS];
};

/* A fixed pool of POSIX worker threads with 10000 task cells circulating
 * between the free-tasks queue and the tasks queue. Members that take a pool
 * or queue as their first argument act on that argument. */
class KELVO_API OrvixThreadPool {
 public:
  threadpool_queue tasks_queue;
  threadpool_queue free_tasks_queue;
  threadpool_task tasks[ORVIX_POOL_CELLS];
  pthread_t* thr_arr;
  uint16_t num_of_threads;
  int16_t stop_flag; /* read and written atomically */
  pthread_mutex_t free_tasks_mutex;
  pthread_mutex_t tasks_mutex;
  pthread_cond_t free_tasks_cond;
  pthread_cond_t tasks_cond;

  /* A pool of 0 to 65535 workers (0: none), or null on failure. */
  static OrvixThreadPool* createOrvixThreadPool(int workers);
  /* Stops the pool, joins its workers and releases it; null is ignored.
   * Volatile jobs still queued are deleted. */
  static void destroyOrvixThreadPool(OrvixThreadPool* pool);

  /* Queues task without blocking: 0, -2 when no cell is free, -1 on failure
   * or for a null task. */
  int run(OrvixTask* task, void* unused, bool unusedFlag);
  /* 0 when job was queued; -2 when no cell is free and blocking is 0; -1
   * for a null pool, a failed thread call, or a blocking add that the stop
   * woke without a free cell. */
  int threadpool_add_job(OrvixThreadPool* pool, OrvixTask* job, int blocking);
  /* As threadpool_add_job with a cell that carries no job: the routine and
   * data are not kept and nothing runs for the cell. */
  int threadpool_add_task(OrvixThreadPool* pool, void (*routine)(void*), void* data, int blocking);
  /* Stops and releases pool: waits for that when blocking is nonzero, else
   * a detached thread does it (inline when that thread cannot start). */
  void threadpool_free(OrvixThreadPool* pool, int blocking);
  /* Returns once no other thread holds task's mutex. */
  void sync(OrvixTask* task);

  static void* worker_thr_routine(void* pool);
  threadpool_task* threadpool_task_get_task();
  static threadpool_task* threadpool_task_get_task(OrvixThreadPool* pool);
  /* The blocking stop: no cell is taken any more, running jobs finish and
   * every worker is joined. */
  void stop_worker_thr_routines_cb();
  /* Thread routine: the blocking stop on the pool, then its release. */
  static void* stop_worker_thr_routines_cb(void* pool);

  void threadpool_queue_init(threadpool_queue* queue);
  int threadpool_queue_enqueue(threadpool_queue* queue, threadpool_task* cell);
  threadpool_task* threadpool_queue_dequeue(threadpool_queue* queue);
  int threadpool_queue_is_empty(threadpool_queue* queue);
  int threadpool_queue_getsize(threadpool_queue* queue);
  void threadpool_task_init(threadpool_task* cell);

 private:
  OrvixThreadPool() = default;
  ~OrvixThreadPool() = default;
};

/* One frame's entry of the manager's table. state is read and written
 * atomically: 0 idle, 1 queued, 2 decoding, 3 decoded, 4 consumed. */
struct threadData {
  KelvoDecoderAniInfo* pAniInfo; /* the frame's private record copy */
  uint8_t** pSlot;               /* the slot it decodes into */
  uint32_t frameOffset;
  int32_t state;
  int32_t slotIndex;
  int32_t result;
};

/* The job that decodes one frame on a worker; volatile. A job made by
 * createKelvoJob knows only its entry: it trusts the entry's slot to hold
 * what the W frame entry writes for the frame that its own header describes
 * (its width x height at the bytes per pixel of its kind), and that header
 * alone bounds the decode. The jobs the manager schedules are bounded by
 * the animation's geometry and slot size as well. */
class KELVO_API KelvoJob : public OrvixTask {
 public:
  threadData* mData;

  explicit KelvoJob(threadData* data);
  ~KelvoJob() override;
  void run(void* arg) override;

  static KelvoJob* createKelvoJob(threadData* data);
  static void destoryTKelvoJob(KelvoJob* job);
};

/* The frame-ahead manager of one NK animation. */
class KELVO_API OrvixThreadManager {
 public:
  OrvixThreadPool* mThreadPool;
  uint8_t* mSlots[4];
  KelvoDecoderAniInfo* mAniInfo;
  threadData* mThreadData;
  uint32_t* mFrameOffsets;
  int32_t mFrameCount;
  int32_t mCurrnetFrame;
  int32_t mNextFrame;
  uint32_t mFrameBytes;
  /* The whole stream when the animation is read from a file; owned. */
  uint8_t* mWholeInput;
  /* The caller's input when the table was built, to tell animations apart. */
  const uint8_t* mInputBase;
  int32_t mInputSize;
  /* The animation's geometry and the slot size, which bound every job the
   * manager schedules: a frame of another size fails. */
  int32_t mFrameWidth;
  int32_t mFrameHeight;
  uint32_t mSlotBytes;

  /* A manager with a pool of workers threads, or null. With 0 workers the
   * pool takes no job: every frame the manager schedules fails at once
   * with -1, so no call waits for it. */
  static OrvixThreadManager* createOrvixThreadManager(int workers);
  static void destroyOrvixThreadManager(OrvixThreadManager* manager);

  void setThreadData(KelvoDecoderAniInfo* ani, KelvoDecoderHeader* header);
  void startThreads();
  int checkDecodeQueue(uint8_t* out);
  /* 1 when frame frameIndex is decoded, else 0 (also outside the table). */
  int checkDecodeQueue(int frameIndex);
  int recycleDecodeQueue(KelvoDecoderAniInfo* ani);
  KelvoDecoderAniInfo* getKelvoDecoderAniInfo(int frameIndex);

 private:
  OrvixThreadManager() = default;
  ~OrvixThreadManager() = default;
};

#endif /* __cplusplus */

#endif /* KELVO_THREADS_H */
