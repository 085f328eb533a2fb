/* Runs the README's examples, compiled as the README gives them, on the
 * streams that readme_fixtures wrote into a folder. Its list.txt names one
 * case a line:
 *   still NAME       NAME.bin decodes to NAME.pixels
 *   refused NAME     NAME.bin does not decode
 *   play NAME N      NAME.bin plays N frames, NAME.frames back to back
 *   fail NAME N      NAME.bin shows those N frames, then fails
 * For an animation, the frame size that the README's sizing gives, from
 * memory and from the file, is also checked by decoding the first frame into
 * a buffer of that size. Exits 0 when every case holds. */
#include <stdio.h>
#include <string.h>

#include "decode_still.c"
#include "play_animation.c"
#include "animation_frame_bytes.c"

static uint8_t* read_file(const char* dir, const char* name, const char* ext, long* size) {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s%s", dir, name, ext);
  FILE* f = fopen(path, "rb");
  uint8_t* bytes = NULL;
  *size = -1;
  if (f && fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
    bytes = malloc(*size > 0 ? (size_t)*size : 1);
    if (bytes && fread(bytes, 1, (size_t)*size, f) != (size_t)*size) {
      free(bytes);
      bytes = NULL;
    }
  }
  if (f) fclose(f);
  if (!bytes) fprintf(stderr, "cannot read %s\n", path);
  return bytes;
}

/* The frames an animation must show, and how many it showed. */
struct expected_frames {
  const uint8_t* frames;
  long frame_bytes;
  int count, shown, wrong;
};

static void compare_frame(const uint8_t* pixels, void* context) {
  struct expected_frames* e = context;
  if (e->shown >= e->count ||
      memcmp(pixels, e->frames + e->shown * e->frame_bytes, (size_t)e->frame_bytes) != 0)
    e->wrong = 1;
  e->shown++;
}

static int check_still(const uint8_t* data, long size, const char* dir, const char* name) {
  long want_size;
  uint8_t* want = read_file(dir, name, ".pixels", &want_size);
  KelvoDecoderHeader header;
  uint8_t* got = decode_still(data, (int)size, &header);
  int ok =
      want && got &&
      want_size == (long)header.width * header.height * KelvoTypeBytesPerPixel[header.raw_type] &&
      memcmp(got, want, (size_t)want_size) == 0;
  free(got);
  free(want);
  return ok;
}

/* Plays the first frame of the animation in data (size bytes), which is the
 * file dir/NAME.bin, from memory and from the file, into a buffer of the size
 * that animation_frame_bytes gives; it must be want_bytes and hold first. */
static int check_first_frame(const uint8_t* data, long size, const char* dir, const char* name,
                             const uint8_t* first, long want_bytes) {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s.bin", dir, name);
  int ok = 1;
  for (int from_file = 0; from_file <= 1 && ok; from_file++) {
    const void* input = from_file ? (const void*)path : (const void*)data;
    int io_type = from_file ? KL_INPUT_FILE : KL_INPUT_MEMORY, n = from_file ? 0 : (int)size;
    KelvoDecoderHeader header;
    KelvoDecoderAniInfo* ani = KelvoDecParseHeader(input, io_type, n, &header)
                                   ? KelvoDecCreateAniInfo(input, io_type, n)
                                   : NULL;
    size_t bytes = ani ? animation_frame_bytes(ani, &header) : 0;
    uint8_t* pixels = bytes > 0 && bytes == (size_t)want_bytes ? malloc(bytes) : NULL;
    ok = pixels && KelvoDecodeAniFrame(ani, pixels) > 0 && memcmp(pixels, first, bytes) == 0;
    if (!ok)
      fprintf(stderr, "%s: frame of %zu bytes from %s\n", name, bytes,
              from_file ? "a file" : "memory");
    free(pixels);
    KelvoDecDestroyAniInfo(ani);
  }
  return ok;
}

static int check_play(const uint8_t* data, long size, const char* dir, const char* name, int frames,
                      int fails) {
  long all;
  uint8_t* want = read_file(dir, name, ".frames", &all);
  struct expected_frames e = {want, frames > 0 ? all / frames : 0, frames, 0, 0};
  int result = want ? play_animation(data, (int)size, compare_frame, &e) : -2;
  /* An animation that shows no frame has no first frame to size. */
  int sized =
      want && (frames == 0 || check_first_frame(data, size, dir, name, want, e.frame_bytes));
  free(want);
  return result == (fails ? -1 : frames) && e.shown == frames && !e.wrong && sized;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: readme_check <folder>\n");
    return 2;
  }
  char list[1024];
  snprintf(list, sizeof list, "%s/list.txt", argv[1]);
  FILE* f = fopen(list, "r");
  if (!f) {
    fprintf(stderr, "cannot read %s\n", list);
    return 1;
  }
  char kind[16], name[256];
  int frames = 0, cases = 0, failed = 0;
  while (fscanf(f, "%15s %255s", kind, name) == 2) {
    if ((!strcmp(kind, "play") || !strcmp(kind, "fail")) && fscanf(f, "%d", &frames) != 1) break;
    long size;
    uint8_t* data = read_file(argv[1], name, ".bin", &size);
    int ok = 0;
    if (data && !strcmp(kind, "still")) ok = check_still(data, size, argv[1], name);
    if (data && !strcmp(kind, "refused")) {
      KelvoDecoderHeader header;
      uint8_t* got = decode_still(data, (int)size, &header);
      ok = got == NULL;
      free(got);
    }
    if (data && !strcmp(kind, "play")) ok = check_play(data, size, argv[1], name, frames, 0);
    if (data && !strcmp(kind, "fail")) ok = check_play(data, size, argv[1], name, frames, 1);
    free(data);
    if (!ok) fprintf(stderr, "%s %s: not as expected\n", kind, name);
    failed += !ok;
    cases++;
  }
  fclose(f);
  printf("%d cases, %d failed\n", cases, failed);
  return cases > 0 && failed == 0 ? 0 : 1;
}
