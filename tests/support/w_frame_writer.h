// Test-only writer of W frames: a KL or NK header, an optional patch block,
// the palette block of palette-index images, then the planes, stored or
// coded, where the image kind puts them. A coded plane is taken as the
// bytes of a plane stream made elsewhere (the plane encoder); this writer
// only places it.
//
// Plane layout by image kind, from the data start pos (after the header and
// the patch block):
//   types 3 and 4: colour plane at pos, alpha plane at pos + alpha position;
//   type 0:        one RGB565 plane at pos;
//   palette image: palette block at pos, then the index plane;
//   other types:   one plane at pos.
#ifndef KELVO_TESTS_SUPPORT_W_FRAME_WRITER_H
#define KELVO_TESTS_SUPPORT_W_FRAME_WRITER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/header_writer.h"
#include "support/palette_writer.h"

namespace kelvo::test {

// One plane as it goes into the frame: its bytes and whether they are the
// stored pixels (the header's raw flag set) or a coded plane stream.
struct WPlane {
  Bytes bytes;
  bool stored = true;
};

struct WFrame {
  // Geometry, stored type, version, codec type, quality, the local-table,
  // opaque, gray and premultiplied flags and the animation fields, as the
  // caller wants them. The writer sets rawColor, rawAlpha, patch and
  // indexColor from the fields below, the opaque and gray flags from a
  // palette's channel count, and bytes 12-15.
  KlHeader header;
  // A patch block in front of the palette block or the planes.
  std::optional<Bytes> patch;
  // Palette-index images: the palette block (its own patch field is not
  // used; set `patch` above).
  std::optional<Palette> palette;
  // The colour plane, the only plane of types 0 to 2 and 5 to 7, or the
  // index plane of a palette image.
  WPlane colour;
  // Types 3 and 4: the alpha plane.
  WPlane alpha;
  // Versions 12 and above: the coding mode of the alpha plane (bytes 12-15).
  uint8_t alphaMode = 8;
  // Bytes placed between the colour and alpha planes of types 3 and 4, after
  // the colour plane has been padded to the alpha position's unit.
  Bytes gapBeforeAlpha;
  // Bytes 12-15 as written, in place of what the writer computes (malformed
  // frames). Without it a frame with a 12-byte header (a still of a type
  // below 3) keeps its data there.
  std::optional<uint32_t> word12Override;
};

// Where the writer put things, as offsets from the frame's first byte.
struct WFrameLayout {
  size_t headerSize = 0;       // the header reader's headerSize
  size_t dataStart = 0;        // pos: after the header and the patch block
  size_t planeStart = 0;       // the colour plane, or the index plane
  size_t alphaStart = 0;       // types 3 and 4: the alpha plane
  uint32_t alphaPosition = 0;  // alphaStart - dataStart
  size_t size = 0;             // the whole frame
};

// The frame's bytes. The alpha position is written in the form of the
// header's version (versions 12 and above store it divided by 4 except in
// animation frames after the first), with the colour plane padded so that it
// is representable. An NK frame carries its own length in bytes 12-15 (where
// the worker threads chain the frames); it then has no room for an alpha
// position, so NK frames are of the kinds without an alpha plane.
Bytes writeWFrame(const WFrame& f, WFrameLayout* layout = nullptr);

// A "KW" frame: the 12-byte header, then one plane.
Bytes writeKwFrame(const KwHeader& h, const Bytes& plane);

// Stored planes, from source pixels.
// width x height RGB565 values, little-endian, row after row.
Bytes storedRgb565(const std::vector<uint16_t>& pixels);
// height rows of width alpha bytes, each padded with one byte (padByte)
// when width is odd.
Bytes storedAlpha(int width, int height, const std::vector<uint8_t>& alpha, uint8_t padByte = 0);

// The header's data offset for a KL/NK header: 24 in an animation frame,
// else 12 for types below 3 and 16 for the others.
size_t klHeaderSize(const KlHeader& h);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_W_FRAME_WRITER_H
