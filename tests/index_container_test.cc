// The index container: both table forms, lookups by position and by name
// suffix from the file and from the memory copy, and malformed containers.
#include "core/index_container.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kelvo_index.h"
#include "support/index_writer.h"

namespace kelvo::test {
namespace {

// Byte i is seed + 3 * i, cut to 8 bits, so entryBytes(3, 50) gives 50, 53, 56. Different seeds
// make entries tell apart, so a lookup that lands on the wrong entry fails the byte comparison.
Bytes entryBytes(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 3);
  return b;
}

// A container written to a temporary file for the duration of a test.
class ContainerFile {
 public:
  explicit ContainerFile(const Bytes& bytes) {
    static int serial = 0;
    // The process id separates test processes running at once, and the counter separates
    // containers within one process, so two live files do not share a path.
    path_ = testing::TempDir() + "kelvo_index_" + std::to_string(getpid()) + "_" +
            std::to_string(serial++) + ".kls";
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f) {
      // An empty container still leaves a zero-length file behind, because opening with "wb"
      // creates it. The "empty file" case below relies on that.
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  // Tests declare the file before the Parsed record that reads it, so the record is destroyed
  // first and the path is removed afterwards.
  ~ContainerFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// A parsed container, destroyed at the end of the scope.
struct Parsed {
  KelvoIndexHeader* h = nullptr;
  // The return value of the parse: the container's length on success, negative on failure. Lookups
  // take it back as the file size, which marks the end of the last entry.
  int size = 0;
  // Also runs when the parse failed and h is still null, which the destroy call accepts.
  ~Parsed() { KelvoIndexDecoder_destroyKelvoIndexHeader(&h); }
};

// Delivers entry index from the file (into a buffer of its size) or from the
// memory copy.
Bytes deliver(KelvoIndexHeader* h, int index, int fileSize, bool inMemory, int* result) {
  // A negative size is an error code or the difference of decreasing offsets; it becomes an empty
  // buffer here instead of a huge allocation.
  const int size = KelvoIndexDecoder_getAniSizeAtIndex(h, index, fileSize);
  Bytes buf(size > 0 ? size : 0);
  uint8_t* p = buf.data();
  *result = KelvoIndexDecoder_getAnimationBuffer(&p, h, index, fileSize, inMemory ? 1 : 0);
  if (*result < 0) return {};
  // From memory the bytes are read through p, which the call may have pointed elsewhere; from the
  // file they are expected in buf itself.
  if (inMemory) return Bytes(p, p + *result);
  return Bytes(buf.begin(), buf.begin() + *result);
}

TEST(IndexContainer, VersionBytesChooseTheForm) {
  struct Case {
    int v1, v2, v3, form;
  };
  // Form 0 (fixed) goes with v1 = 0, a nonzero v2 and v3 of 0 or 1. The rows with form 1 (named)
  // break at least one of these: {0, 1, 2} by v3, {1, 1, 0} by v1, {0, 0, 1} by v2.
  const Case cases[] = {{0, 1, 0, 0}, {0, 1, 1, 0}, {0, 255, 1, 0}, {0, 1, 2, 1},
                        {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 1},   {7, 0, 9, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(KelvoIndex_GetVersionCode(c.v1, c.v2, c.v3), c.form)
        << c.v1 << "," << c.v2 << "," << c.v3;
  }
}

// Fills all 24 slots of the fixed form. Entry i has 10 + i bytes, so a reported size also tells
// which entry was found.
class FixedForm : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 24; ++i) entries.push_back(entryBytes(10 + i, static_cast<uint8_t>(i)));
    IndexHead head;
    head.magic = "NKS";
    head.headerWord = 0xCAFEF00D;
    bytes = writeFixedIndex(head, entries);
  }
  std::vector<Bytes> entries;
  Bytes bytes;
};

TEST_F(FixedForm, LookupsFromFileAndMemory) {
  ContainerFile file(bytes);
  for (int loadAll : {0, 1}) {
    SCOPED_TRACE(loadAll);
    Parsed c;
    c.size = KelvoIndexDecoder_parseHeader(&c.h, file.path(), loadAll);
    ASSERT_EQ(c.size, static_cast<int>(bytes.size()));
    ASSERT_NE(c.h, nullptr);
    EXPECT_EQ(nVersionCode, 0);
    EXPECT_EQ(std::string(c.h->magic, c.h->magic + 3), "NKS");
    EXPECT_EQ(c.h->headerWord, 0xCAFEF00Du);
    EXPECT_EQ(c.h->count, 0);
    // A record has one source: an open file or a copy in memory, depending on loadAll.
    EXPECT_EQ(c.h->file == nullptr, loadAll == 1);
    EXPECT_EQ(c.h->fileBuffer != nullptr, loadAll == 1);
    for (int i : {0, 5, 22, 23}) {  // 23 runs to the end of the file
      SCOPED_TRACE(i);
      // Entry 5 must report 15 bytes. Entry 23 has no following offset, so its 33 bytes come from
      // c.size minus its own offset.
      EXPECT_EQ(KelvoIndexDecoder_getAniSizeAtIndex(c.h, i, c.size), 10 + i);
      int r = 0;
      EXPECT_EQ(deliver(c.h, i, c.size, loadAll == 1, &r), entries[i]);
      EXPECT_EQ(r, 10 + i);
    }
    // 24 is the first index past the fixed table. No buffer is supplied below, since a refused
    // index delivers nothing.
    for (int i : {24, -1, 1000}) {
      EXPECT_EQ(KelvoIndexDecoder_getAniSizeAtIndex(c.h, i, c.size), KELVO_INDEX_NO_ENTRY);
      uint8_t* p = nullptr;
      EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, c.h, i, c.size, loadAll),
                KELVO_INDEX_NO_ENTRY);
    }
    // The fixed form has no names.
    int index = -100;
    // The -100 put into index is a marker: a failed name lookup must leave the caller's variable
    // as it was.
    EXPECT_EQ(KelvoIndexDecoder_getAniSizeByFileName(c.h, "", &index, c.size), KELVO_INDEX_NO_NAME);
    EXPECT_EQ(index, -100);
    // Lookups need the source the record was parsed for.
    uint8_t* p = nullptr;
    Bytes buf(64);
    uint8_t* q = buf.data();
    // The last argument is the opposite of how the record was parsed. With loadAll 1 this asks for
    // a file read, so q offers a real buffer, larger than entry 0's 10 bytes; with loadAll 0 it
    // asks for the memory copy, where p may start null.
    EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(loadAll ? &q : &p, c.h, 0, c.size, !loadAll),
              KELVO_INDEX_BAD_SOURCE);
  }
}

// Three entries whose names overlap at the end and whose sizes (33, 7, 21) all differ, so a suffix
// match can be told from its neighbours by size alone.
class NamedForm : public testing::Test {
 protected:
  void SetUp() override {
    entries = {{"intro/anim_b.ani", entryBytes(33, 1)},
               {"b.an", entryBytes(7, 50)},
               {"loop/b.ani", entryBytes(21, 90)}};
    bytes = writeNamedIndex(IndexHead{}, entries, 5);
  }
  std::vector<NamedEntry> entries;
  Bytes bytes;
};

TEST_F(NamedForm, LookupsByIndexFromFileAndMemory) {
  ContainerFile file(bytes);
  for (int loadAll : {0, 1}) {
    SCOPED_TRACE(loadAll);
    Parsed c;
    c.size = KelvoIndexDecoder_parseHeader(&c.h, file.path(), loadAll);
    ASSERT_EQ(c.size, static_cast<int>(bytes.size()));
    EXPECT_EQ(nVersionCode, 1);
    EXPECT_EQ(c.h->count, 3);
    // The stored length is that of "intro/anim_b.ani" without a terminator, yet the next check
    // reads a name as a C string, so the parsed names must end in a zero byte.
    EXPECT_EQ(c.h->nameLengths[0], 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(c.h->names[2])), "loop/b.ani");
    for (int i = 0; i < 3; ++i) {  // entry 2 runs to the end of the file
      SCOPED_TRACE(i);
      int r = 0;
      EXPECT_EQ(deliver(c.h, i, c.size, loadAll == 1, &r), entries[i].data);
      EXPECT_EQ(r, static_cast<int>(entries[i].data.size()));
    }
    // With a count of 3, index 3 is the first one out of range.
    for (int i : {3, -1}) EXPECT_EQ(KelvoIndexDecoder_getAniSizeAtIndex(c.h, i, c.size), -5);
  }
}

TEST_F(NamedForm, LookupsByNameSuffix) {
  ContainerFile file(bytes);
  struct Case {
    const char* query;
    int index;  // -1: no match
  };
  // "b.an" matches entry 1 alone because the other names end in "i". "c.ani" shares ".ani" with
  // two names but differs one character earlier. "xintro/anim_b.ani" has 17 characters against 16
  // in the longest name, so comparing from the end would run off the front of the name unless
  // lengths are compared first.
  const Case cases[] = {
      {"b.ani", 0},  // anim_b.ani and b.ani end with it: the lower index wins
      {"loop/b.ani", 2}, {"/anim_b.ani", 0},
      {"b.an", 1},       {"", 0},                    // an empty query matches entry 0
      {"c.ani", -1},     {"xintro/anim_b.ani", -1},  // longer than every name
  };
  for (int loadAll : {0, 1}) {
    Parsed c;
    c.size = KelvoIndexDecoder_parseHeader(&c.h, file.path(), loadAll);
    ASSERT_GT(c.size, 0);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.query) + (loadAll ? " memory" : " file"));
      int index = -100;
      const int size = KelvoIndexDecoder_getAniSizeByFileName(c.h, k.query, &index, c.size);
      // 64 bytes hold the largest entry, 33 bytes, so the file form can read any match into it.
      Bytes buf(64, 0xEE);
      uint8_t* p = buf.data();
      const int got =
          KelvoIndexDecoder_getAnimationBufferByFileName(&p, c.h, k.query, c.size, loadAll);
      if (k.index < 0) {
        EXPECT_EQ(size, KELVO_INDEX_NO_NAME);
        EXPECT_EQ(got, KELVO_INDEX_NO_NAME);
        // A miss leaves the marker in index, so callers must look at the returned size before
        // using the index.
        EXPECT_EQ(index, -100);
        continue;
      }
      const Bytes& want = entries[k.index].data;
      EXPECT_EQ(index, k.index);
      EXPECT_EQ(size, static_cast<int>(want.size()));
      ASSERT_EQ(got, static_cast<int>(want.size()));
      EXPECT_EQ(Bytes(p, p + got), want);
    }
  }
}

TEST_F(NamedForm, MemoryParseMatchesTheFile) {
  Parsed c;
  // Parses straight from the caller's bytes, with no file involved; the result must behave like a
  // record loaded with loadAll 1.
  c.size = parseIndexMemory(bytes.data(), static_cast<int64_t>(bytes.size()), &c.h);
  ASSERT_EQ(c.size, static_cast<int>(bytes.size()));
  EXPECT_EQ(c.h->file, nullptr);
  int r = 0;
  EXPECT_EQ(deliver(c.h, 1, c.size, true, &r), entries[1].data);
}

// An entry's size is the next offset minus its own, here 30 - 40 = -10. The parse accepts such
// offsets, and both delivery calls return the negative difference as it is, so callers must treat
// every negative result as a failure, not just the named codes.
TEST_F(NamedForm, DecreasingOffsetsGiveANegativeSize) {
  Bytes b = bytes;
  // Entry 1 now starts at 40 and entry 2 at 30, ten bytes before it.
  putU32LE(b, namedOffsetAt(1), 40);
  putU32LE(b, namedOffsetAt(2), 30);
  ContainerFile file(b);
  Parsed c;
  c.size = KelvoIndexDecoder_parseHeader(&c.h, file.path(), 0);
  ASSERT_GT(c.size, 0);
  EXPECT_EQ(KelvoIndexDecoder_getAniSizeAtIndex(c.h, 1, c.size), -10);
  Bytes buf(4, 0x77);
  uint8_t* p = buf.data();
  EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, c.h, 1, c.size, 0), -10);
  EXPECT_EQ(KelvoIndexDecoder_getAnimationBufferByFileName(&p, c.h, "b.an", c.size, 0), -10);
  EXPECT_EQ(buf, Bytes(4, 0x77));  // nothing read
}

TEST(IndexContainer, LookupsFollowTheFormParsedLast) {
  // One container at a time: the process-wide form decides how a record is
  // read, and a record of the other form must still be read within bounds.
  std::vector<Bytes> fixedEntries{entryBytes(12, 0), entryBytes(8, 9)};
  Bytes fixedBytes = writeFixedIndex(IndexHead{}, fixedEntries);
  Bytes namedBytes = writeNamedIndex(IndexHead{}, {{"a.ani", entryBytes(4, 1)}});
  Parsed fixed, named;
  fixed.size =
      parseIndexMemory(fixedBytes.data(), static_cast<int64_t>(fixedBytes.size()), &fixed.h);
  named.size =
      parseIndexMemory(namedBytes.data(), static_cast<int64_t>(namedBytes.size()), &named.h);
  ASSERT_GT(fixed.size, 0);
  ASSERT_GT(named.size, 0);
  // The second parse switched the form for both records, including the one parsed as fixed.
  EXPECT_EQ(nVersionCode, 1);
  // The fixed record has no entries in the named form.
  EXPECT_EQ(KelvoIndexDecoder_getAniSizeAtIndex(fixed.h, 0, fixed.size), KELVO_INDEX_NO_ENTRY);
  // Set by hand, since parsing again would replace the record under test.
  nVersionCode = 0;
  // The named record's one offset table is read as 24 fixed offsets.
  for (int i = 0; i < 24; ++i) KelvoIndexDecoder_getAniSizeAtIndex(named.h, i, named.size);
  int r = 0;
  // Slot 23 is the last fixed slot, so it runs to the given file size. Its bytes mean nothing
  // here; what matters is that the call ends with a result that is not negative.
  deliver(named.h, 23, named.size, true, &r);
  EXPECT_GE(r, 0);
  // A value that is neither form makes the size lookup return 0. It stays set after this test,
  // which later tests tolerate because a successful parse sets it again.
  nVersionCode = -1;
  EXPECT_EQ(KelvoIndexDecoder_getAniSizeAtIndex(fixed.h, 0, fixed.size), 0);
}

TEST(IndexContainer, ParseRefusals) {
  // A made-up address that must not be dereferenced or destroyed, which is why this test uses a
  // bare pointer and not Parsed.
  KelvoIndexHeader* h = reinterpret_cast<KelvoIndexHeader*>(0x1);  // must stay as it was
  EXPECT_EQ(KelvoIndexDecoder_parseHeader(&h, nullptr, 0), KELVO_INDEX_NULL_PATH);
  const std::string missing = testing::TempDir() + "kelvo_no_such_container.kls";
  EXPECT_EQ(KelvoIndexDecoder_parseHeader(&h, missing.c_str(), 0), KELVO_INDEX_OPEN_FAILED);
  EXPECT_EQ(h, reinterpret_cast<KelvoIndexHeader*>(0x1));
}

TEST(IndexContainer, MalformedContainersFailCleanly) {
  const Bytes fixed = writeFixedIndex(IndexHead{}, {entryBytes(20, 1), entryBytes(5, 2)});
  const Bytes named =
      writeNamedIndex(IndexHead{}, {{"a.ani", entryBytes(9, 3)}, {"bb.ani", entryBytes(6, 4)}});
  // Takes the container by value, so every case changes one field of its own copy and the valid
  // original stays intact.
  auto edit = [](Bytes b, size_t at, uint32_t v) {
    putU32LE(b, at, v);
    return b;
  };
  auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); };
  Bytes badMagic = fixed;
  badMagic[2] = 'X';
  Bytes klx = fixed;
  // The first two magic bytes are judged together: "NKS" parses in the FixedForm tests, while
  // "NLS" must be refused.
  klx[0] = 'N';  // "NLS"
  const size_t count = 2;

  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The cuts fall just short of a boundary: 9 of 10 fixed header bytes, 10 + 95 where 24 offsets
  // need 96, and 17 of 18 named header bytes. The named tables take 8 bytes per entry, so (size -
  // 18) / 8 + 1 is the smallest count that cannot fit. A length of 0xFFFFFFFF would wrap to 0 if
  // one were added in 32 bits.
  const Case cases[] = {
      {"empty file", {}},
      {"header cut", cut(fixed, 9)},
      {"wrong third magic byte", badMagic},
      {"mismatched magic pair", klx},
      {"fixed offsets cut", cut(fixed, 10 + 95)},
      {"fixed offset past the end", edit(fixed, 10 + 4, static_cast<uint32_t>(fixed.size() + 1))},
      {"named count cut", cut(named, 17)},
      {"named count negative", edit(named, kNamedCountAt, 0xFFFFFFFFu)},
      {"named count beyond the file", edit(named, kNamedCountAt, 0x10000000u)},
      {"named count just beyond the file",
       edit(named, kNamedCountAt, static_cast<uint32_t>((named.size() - 18) / 8 + 1))},
      {"name length 0xFFFFFFFF", edit(named, namedLengthAt(count, 1), 0xFFFFFFFFu)},
      {"name length past the end", edit(named, namedLengthAt(count, 0), 1000)},
      {"names cut", cut(named, 18 + 8 * count + 4)},
      {"named offset past the end", edit(named, namedOffsetAt(1), 0x7FFFFFF0u)},
      {"base past the end", edit(named, kNamedBaseAt, 0xFFFFFFF0u)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerFile file(c.bytes);
    for (int loadAll : {0, 1}) {
      KelvoIndexHeader* h = nullptr;
      const int r = KelvoIndexDecoder_parseHeader(&h, file.path(), loadAll);
      EXPECT_LT(r, 0);
      // A false count or length has to be refused by checking it against the container's size, not
      // by trying the allocation and failing.
      EXPECT_NE(r, KELVO_INDEX_OUT_OF_MEMORY);
      EXPECT_EQ(h, nullptr);
    }
    KelvoIndexHeader* h = nullptr;
    EXPECT_LT(parseIndexMemory(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), &h), 0);
    EXPECT_EQ(h, nullptr);
  }
}

// The caller's file size claims more than the container holds. The last
// entry's size follows it, but delivering the entry fails, from the file (a
// short read) and from the memory copy (it would reach past the copy),
// by index and by name, in both forms.
TEST(IndexContainer, FileSizeBeyondTheContainerFailsTheLastEntry) {
  struct Case {
    const char* name;
    Bytes bytes;
    int last;
    Bytes lastEntry;
  } cases[] = {
      {"fixed", writeFixedIndex(IndexHead{}, std::vector<Bytes>(24, entryBytes(20, 1))), 23,
       entryBytes(20, 1)},
      {"named",
       writeNamedIndex(IndexHead{}, {{"a.ani", entryBytes(9, 2)}, {"b.ani", entryBytes(20, 3)}}), 1,
       entryBytes(20, 3)},
  };
  for (const Case& k : cases) {
    ContainerFile file(k.bytes);
    for (int loadAll : {0, 1}) {
      SCOPED_TRACE(std::string(k.name) + (loadAll ? " memory" : " file"));
      Parsed c;
      c.size = KelvoIndexDecoder_parseHeader(&c.h, file.path(), loadAll);
      ASSERT_EQ(c.size, static_cast<int>(k.bytes.size()));
      for (int extra : {1, 4096, 1 << 30}) {
        SCOPED_TRACE(extra);
        if (!loadAll && extra > 4096) continue;  // the file form reads into a buffer of that size
        const int size = KelvoIndexDecoder_getAniSizeAtIndex(c.h, k.last, c.size + extra);
        EXPECT_EQ(size, static_cast<int>(k.lastEntry.size()) + extra);
        Bytes buf(loadAll ? 0 : static_cast<size_t>(size));
        uint8_t* p = buf.data();
        EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, c.h, k.last, c.size + extra, loadAll),
                  KELVO_INDEX_BAD_SOURCE);
        if (k.last == 1) {
          EXPECT_EQ(KelvoIndexDecoder_getAnimationBufferByFileName(&p, c.h, "b.ani", c.size + extra,
                                                                   loadAll),
                    KELVO_INDEX_BAD_SOURCE);
        }
      }
      int r = 0;
      EXPECT_EQ(deliver(c.h, k.last, c.size, loadAll == 1, &r), k.lastEntry);
      EXPECT_EQ(r, static_cast<int>(k.lastEntry.size()));
    }
  }
}

// The copy a loading parse made stays at its own address, so the library
// knows its real size; a fileSize shorter than that still bounds every
// lookup: an entry ending past it is refused, and the last entry runs up to
// it. The copy's real size only ever tightens the bound.
TEST(IndexContainer, AFileSizeShortOfTheCopyBoundsItsEntries) {
  const std::vector<Bytes> fixedEntries(24, entryBytes(40, 5));
  const std::vector<NamedEntry> namedEntries = {
      {"a.ani", entryBytes(40, 6)}, {"b.ani", entryBytes(30, 7)}, {"c.ani", entryBytes(20, 8)}};
  struct Case {
    const char* name;
    Bytes file;
    int inner;  // an entry before the last one
    int last;
  } cases[] = {
      {"fixed", writeFixedIndex(IndexHead{}, fixedEntries), 22, 23},
      {"named", writeNamedIndex(IndexHead{}, namedEntries, 4), 1, 2},
  };
  for (const Case& k : cases) {
    ContainerFile file(k.file);
    for (bool fromFile : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (fromFile ? " file parse" : " memory parse"));
      Parsed c;
      c.size = fromFile
                   ? KelvoIndexDecoder_parseHeader(&c.h, file.path(), 1)
                   : parseIndexMemory(k.file.data(), static_cast<int64_t>(k.file.size()), &c.h);
      ASSERT_EQ(c.size, static_cast<int>(k.file.size()));
      uint8_t* const copy = c.h->fileBuffer;
      const int innerSize = KelvoIndexDecoder_getAniSizeAtIndex(c.h, k.inner, c.size);
      const int lastSize = KelvoIndexDecoder_getAniSizeAtIndex(c.h, k.last, c.size);
      ASSERT_GT(innerSize, 0);
      ASSERT_GT(lastSize, 1);
      // The inner entry ends where the last begins.
      const int innerEnd = c.size - lastSize;
      uint8_t* p = nullptr;
      EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, c.h, k.inner, innerEnd - 1, 1),
                KELVO_INDEX_BAD_SOURCE);
      EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, c.h, k.inner, innerEnd, 1), innerSize);
      EXPECT_EQ(p, copy + innerEnd - innerSize);
      EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, c.h, k.last, c.size - 1, 1), lastSize - 1);
      EXPECT_EQ(p, copy + innerEnd);
      EXPECT_EQ(c.h->fileBuffer, copy);
    }
  }
}

// A heap block of exactly the bytes given (malloc, so the library may free
// it): ASan flags any read before or behind it.
template <typename T = uint8_t>
T* heapBlock(const void* src, size_t bytes) {
  void* p = std::malloc(bytes ? bytes : 1);
  if (bytes) std::memcpy(p, src, bytes);
  return static_cast<T*>(p);
}

uint32_t u32At(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A record filled by hand from a container's bytes, as a caller may build
// one: a heap block of exactly the record's size, every table and the whole
// file in blocks of their own exact sizes.
KelvoIndexHeader* handFilled(const Bytes& file, const std::vector<std::string>& names) {
  KelvoIndexHeader rec{};
  std::memcpy(rec.magic, file.data(), 3);
  std::memcpy(rec.version, file.data() + 3, 3);
  rec.headerWord = u32At(file, 6);
  std::vector<uint32_t> offsets, lengths;
  if (names.empty()) {
    for (size_t i = 0; i < 24; ++i) offsets.push_back(u32At(file, 10 + 4 * i));
  } else {
    rec.base = u32At(file, kNamedBaseAt);
    rec.count = static_cast<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      offsets.push_back(u32At(file, namedOffsetAt(i)));
      lengths.push_back(static_cast<uint32_t>(names[i].size()));
    }
    rec.nameLengths = heapBlock<uint32_t>(lengths.data(), 4 * lengths.size());
    rec.names = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * names.size()));
    for (size_t i = 0; i < names.size(); ++i)
      rec.names[i] = heapBlock(names[i].c_str(), names[i].size() + 1);
  }
  rec.offsets = heapBlock<uint32_t>(offsets.data(), 4 * offsets.size());
  rec.fileBuffer = heapBlock(file.data(), file.size());
  return heapBlock<KelvoIndexHeader>(&rec, sizeof rec);
}

// Records the library did not make, or whose buffer the caller replaced,
// are read inside the buffer they hold and freed at the address they hold:
// lookups are bounded by the caller's fileSize, and destroy frees each
// block the caller set.
TEST(IndexContainer, RecordsTheCallerFilledAreReadAndFreedInPlace) {
  std::vector<Bytes> fixedEntries;
  for (int i = 0; i < 24; ++i) fixedEntries.push_back(entryBytes(5 + i, static_cast<uint8_t>(i)));
  const std::vector<NamedEntry> namedEntries = {{"one.ani", entryBytes(11, 7)},
                                                {"two.ani", entryBytes(6, 40)},
                                                {"three.ani", entryBytes(9, 80)}};
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> names;  // empty: the fixed form
    std::vector<Bytes> entries;
  } cases[] = {
      {"fixed", writeFixedIndex(IndexHead{}, fixedEntries), {}, fixedEntries},
      {"named",
       writeNamedIndex(IndexHead{}, namedEntries, 3),
       {"one.ani", "two.ani", "three.ani"},
       {namedEntries[0].data, namedEntries[1].data, namedEntries[2].data}},
  };
  for (const Case& k : cases) {
    const int fileSize = static_cast<int>(k.file.size());
    const int last = static_cast<int>(k.entries.size()) - 1;
    for (bool libraryMade : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (libraryMade ? " library-made, buffer replaced" : ""));
      KelvoIndexHeader* h = nullptr;
      if (libraryMade) {
        ContainerFile file(k.file);
        ASSERT_EQ(KelvoIndexDecoder_parseHeader(&h, file.path(), 1), fileSize);
        // The new block is made before the copy is freed, so that it lies
        // elsewhere: a buffer at the copy's address counts as the copy.
        uint8_t* copy = h->fileBuffer;
        h->fileBuffer = heapBlock(k.file.data(), k.file.size());
        std::free(copy);
      } else {
        h = handFilled(k.file, k.names);
        nVersionCode = k.names.empty() ? 0 : 1;
      }
      for (int i = 0; i <= last; ++i) {
        uint8_t* p = nullptr;
        const int size = static_cast<int>(k.entries[i].size());
        ASSERT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, h, i, fileSize, 1), size) << i;
        EXPECT_EQ(Bytes(p, p + size), k.entries[i]) << i;
      }
      uint8_t* p = nullptr;
      EXPECT_EQ(KelvoIndexDecoder_getAnimationBufferByFileName(
                    &p, h, k.names.empty() ? "x" : "two.ani", fileSize, 1),
                k.names.empty() ? KELVO_INDEX_NO_NAME : 6);
      // The caller's fileSize is the bound: an entry reaching past it is
      // not delivered, and the last entry runs up to it.
      const int cut = fileSize - static_cast<int>(k.entries[last].size()) - 1;
      EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, h, last - 1, cut, 1),
                KELVO_INDEX_BAD_SOURCE);
      EXPECT_EQ(KelvoIndexDecoder_getAnimationBuffer(&p, h, last, fileSize - 1, 1),
                static_cast<int>(k.entries[last].size()) - 1);
      EXPECT_EQ(KelvoIndexDecoder_destroyKelvoIndexHeader(&h), 0);
      EXPECT_EQ(h, nullptr);
    }
  }
}

TEST(IndexContainer, DestroyTwiceIsHarmless) {
  const Bytes bytes = writeNamedIndex(IndexHead{}, {{"x", entryBytes(3, 0)}});
  ContainerFile file(bytes);
  KelvoIndexHeader* h = nullptr;
  ASSERT_GT(KelvoIndexDecoder_parseHeader(&h, file.path(), 0), 0);
  // The call clears the caller's pointer, which is what makes the second call harmless. A copy of
  // the pointer kept elsewhere would not be cleared.
  EXPECT_EQ(KelvoIndexDecoder_destroyKelvoIndexHeader(&h), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(KelvoIndexDecoder_destroyKelvoIndexHeader(&h), 0);
  EXPECT_EQ(KelvoIndexDecoder_destroyKelvoIndexHeader(nullptr), 0);
}

}  // namespace
}  // namespace kelvo::test
