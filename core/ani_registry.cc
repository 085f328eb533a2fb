// The table of animation record layouts. It is a short list (one entry per
// live animation, and one per record the caller filled) under one mutex;
// the drivers look a record up a few times per frame. The addresses an
// entry holds are only ever compared, never followed.
#include "core/ani_registry.h"

#include <pthread.h>

#include "kelvo_shims.h"

namespace kelvo {
namespace {

constexpr int kBuffers = 7;

// The work and output buffers of a record, in field order. A byte copy
// holds the same seven; another record holds blocks of its own.
struct Buffers {
  const uint8_t* at[kBuffers];
};

Buffers buffersOf(const KelvoDecoderAniInfo& ani) {
  return {{ani.pImageBuffer1, ani.pAlphaBuffer1, ani.pImageBuffer2, ani.pAlphaBuffer2,
           ani.pOutputBuffer1, ani.pOutputBuffer2, ani.pOutputBuffer3}};
}

bool sameBuffers(const Buffers& a, const Buffers& b) {
  for (int i = 0; i < kBuffers; ++i) {
    if (a.at[i] != b.at[i]) return false;
  }
  return true;
}

bool holdsAny(const Buffers& b) {
  for (const uint8_t* p : b.at) {
    if (p) return true;
  }
  return false;
}

// True when a and b name one block in common.
bool shareABuffer(const Buffers& a, const Buffers& b) {
  for (const uint8_t* p : a.at) {
    if (!p) continue;
    for (const uint8_t* q : b.at) {
      if (p == q) return true;
    }
  }
  return false;
}

struct Entry {
  // Creation made the record: record is the one it returned and buffers
  // those it allocated. Learned: record is the one the layout was learned
  // through and buffers those it held then.
  bool made;
  const KelvoDecoderAniInfo* record;
  Buffers buffers;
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

// Under the lock: drops the entry kept under ani's address, and retires
// the blocks in freed (about to be freed, or handed out again) from every
// other entry. Whoever holds them now is not described by an entry that
// names them: a learned entry goes, a made one is found by its record
// alone from then on.
void retire(const KelvoDecoderAniInfo* ani, const Buffers& freed) {
  unlinkWhere([ani, &freed](const Entry& e) {
    return e.record == ani || (!e.made && shareABuffer(e.buffers, freed));
  });
  for (Entry* e = gEntries; e; e = e->next) {
    if (shareABuffer(e->buffers, freed)) e->buffers = Buffers{};
  }
}

// Fills and links a new entry; under the lock.
void link(Entry* e, bool made, const KelvoDecoderAniInfo* ani, const Buffers& buffers,
          const AniLayout& layout) {
  e->made = made;
  e->record = ani;
  e->buffers = buffers;
  e->layout = layout;
  e->next = gEntries;
  gEntries = e;
}

}  // namespace

bool rememberAniLayout(const KelvoDecoderAniInfo* ani, const AniLayout& layout,
                       void* (*allocate)(unsigned int)) {
  if (!ani) return false;
  auto* e = static_cast<Entry*>(allocate(sizeof(Entry)));
  if (!e) return false;
  const Buffers buffers = buffersOf(*ani);
  Locked lock;
  // The allocator has just handed out ani's address and buffers: whatever
  // was kept for them describes a record or buffer that no longer exists.
  retire(ani, buffers);
  link(e, true, ani, buffers, layout);
  return true;
}

void learnAniLayout(const KelvoDecoderAniInfo* ani, const AniLayout& layout) {
  if (!ani) return;
  // A record without buffers is never found by them.
  const Buffers buffers = buffersOf(*ani);
  if (!holdsAny(buffers)) return;
  auto* e = static_cast<Entry*>(DravoKelvo_Malloc(sizeof(Entry)));
  if (!e) return;
  Locked lock;
  for (const Entry* old = gEntries; old; old = old->next) {
    if (sameBuffers(old->buffers, buffers)) {
      DravoKelvo_Free(e);
      return;
    }
  }
  // What was learned under this address before is for buffers the record
  // there no longer holds.
  unlinkWhere([ani](const Entry& old) { return !old.made && old.record == ani; });
  link(e, false, ani, buffers, layout);
}

bool findAniLayout(const KelvoDecoderAniInfo* ani, AniLayout* out) {
  if (!ani) return false;
  const Buffers buffers = buffersOf(*ani);
  // A record without buffers is nobody's byte copy.
  const bool copyable = holdsAny(buffers);
  Locked lock;
  const Entry* byBuffers = nullptr;
  for (const Entry* e = gEntries; e; e = e->next) {
    if (e->made && e->record == ani) {
      *out = e->layout;
      return true;
    }
    if (copyable && !byBuffers && sameBuffers(e->buffers, buffers)) byBuffers = e;
  }
  if (!byBuffers) return false;
  *out = byBuffers->layout;
  return true;
}

void forgetAniLayout(const KelvoDecoderAniInfo* ani) {
  if (!ani) return;
  const Buffers buffers = buffersOf(*ani);
  Locked lock;
  retire(ani, buffers);
}

size_t aniLayoutCount() {
  Locked lock;
  size_t n = 0;
  for (const Entry* e = gEntries; e; e = e->next) ++n;
  return n;
}

}  // namespace kelvo
