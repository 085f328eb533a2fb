// The table of the animation records that creation made. It is a short
// list (one entry per live animation) under one mutex; the drivers look a
// record up a few times per frame.
#include "core/ani_registry.h"

#include <pthread.h>

#include "kelvo_shims.h"

namespace kelvo {
namespace {

struct Entry {
  const uint8_t* outputBuffer1;       // the key: the buffer creation allocated
  const KelvoDecoderAniInfo* record;  // the record creation returned
  AniLayout layout;
  Entry* next;
};

// Statically initialised: nothing runs when the library is loaded.
pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
Entry* gEntries = nullptr;

class Locked {
 public:
  Locked() { pthread_mutex_lock(&gLock); }
  ~Locked() { pthread_mutex_unlock(&gLock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Unlinks and frees the entries for which drop is true; under the lock.
template <typename Drop>
void unlinkWhere(Drop drop) {
  for (Entry** at = &gEntries; *at;) {
    Entry* e = *at;
    if (drop(*e)) {
      *at = e->next;
      DravoKelvo_Free(e);
    } else {
      at = &e->next;
    }
  }
}

}  // namespace

bool rememberAniLayout(const KelvoDecoderAniInfo* ani, const AniLayout& layout,
                       void* (*allocate)(unsigned int)) {
  if (!ani || !ani->pOutputBuffer1) return false;
  auto* e = static_cast<Entry*>(allocate(sizeof(Entry)));
  if (!e) return false;
  e->outputBuffer1 = ani->pOutputBuffer1;
  e->record = ani;
  e->layout = layout;
  Locked lock;
  // Creation has just allocated this buffer, so an entry for its address
  // names a block that has been freed.
  unlinkWhere([ani](const Entry& old) { return old.outputBuffer1 == ani->pOutputBuffer1; });
  e->next = gEntries;
  gEntries = e;
  return true;
}

bool findAniLayout(const uint8_t* outputBuffer1, AniLayout* out) {
  if (!outputBuffer1) return false;
  Locked lock;
  for (const Entry* e = gEntries; e; e = e->next) {
    if (e->outputBuffer1 == outputBuffer1) {
      *out = e->layout;
      return true;
    }
  }
  return false;
}

void forgetAniLayout(const KelvoDecoderAniInfo* ani) {
  if (!ani) return;
  Locked lock;
  unlinkWhere([ani](const Entry& e) {
    return (ani->pOutputBuffer1 && e.outputBuffer1 == ani->pOutputBuffer1) || e.record == ani;
  });
}

}  // namespace kelvo
