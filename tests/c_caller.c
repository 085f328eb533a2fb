/* A C program that uses the library the way a native caller does: the
 * public headers compile as C and the exported names link. The main header
 * leaves the Java bridge's timing globals out, so a program can have its own
 * t1, t2 and sum of other types. */
#include <stdio.h>

#include "KelvoDecoder.h"

static double t1 = 0.5, t2 = 0.25, sum;

int main(void) {
  sum = t1 + t2;
  if (sum != 0.75) return 1;
  uint32_t version = 0;
  uint8_t out[4];
  KelvoDecGetVersion(&version);
  if (version != 0x01200610u) {
    fprintf(stderr, "version %08x\n", (unsigned)version);
    return 1;
  }
  /* A null input fails cleanly and stores the invalid-address code. */
  if (KelvoDecodeFrame(NULL, 4, out) != 0 || KelvoDecGetLastErr() != KL_DEC_INVALID_ADDRESS_ANI) {
    fprintf(stderr, "null input was not refused\n");
    return 1;
  }
  /* The older W entries link with C linkage. */
  {
    const uint8_t value = 7;
    if (PVcodecDecoder_onecolor(&value, out, 2, 2) != 4 || out[3] != 7 ||
        PVcodecDecoder_24bits_DIV() != 0) {
      fprintf(stderr, "older W entries misbehave\n");
      return 1;
    }
  }
  return 0;
}
