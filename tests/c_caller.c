/* A C program that uses the library the way a native caller does: the
 * public headers compile as C and the exported names link. */
#include <stdio.h>

#include "KelvoDecoder.h"

int main(void) {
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
  return 0;
}
