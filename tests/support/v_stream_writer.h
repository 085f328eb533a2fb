// Test-only writer of V key frames: the colour plane of a V still or key
// frame (section table and its three streams), the small-header "IT" frame
// and the alpha stream. It is a small lossless encoder: it keeps the plane
// that the decoder will hold after every block and codes each sample as a
// copy of its predictor, a delta-table entry or a raw value, and each block
// as a predicted, fill-left, raw or skipped block, whichever is shortest
// (or the mode a test asks for).
#ifndef KELVO_TESTS_SUPPORT_V_STREAM_WRITER_H
#define KELVO_TESTS_SUPPORT_V_STREAM_WRITER_H

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "kelvo_records.h"
#include "support/header_writer.h"
#include "support/msb_bit_writer.h"

namespace kelvo::test {

// A cheap integer hash: the pseudo-random source of the image makers.
uint32_t mixBits(uint32_t v);

// An RGB565 image, row by row without padding.
struct Rgb565Image {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> px;
  uint16_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// An image of flat areas, gradients in single channel steps, coarse steps,
// fill-left runs and noise, so that every block and sample kind turns up.
Rgb565Image makeMixedImage(int width, int height, uint32_t seed);
// Alpha values (width x height bytes) of the same mixed kind.
std::vector<uint8_t> makeMixedAlpha(int width, int height, uint32_t seed);

// A delta table carried by the frame: 512 sign bytes and 512 magnitudes.
// Supplied value i is +magnitude when its sign byte is exactly 1, else
// -magnitude.
struct LocalDeltaTable {
  std::array<uint8_t, 512> sign{};
  std::array<uint16_t, 512> magnitude{};
  int32_t value(int i) const { return sign[i] == 1 ? magnitude[i] : -int32_t{magnitude[i]}; }
};

// A table tuned to an image: the left-neighbour differences that occur most
// often come first (supplied value 1 is the one the shortest code reaches).
// Negative values alternate between sign bytes 0 and 2; the unreachable
// values 0 and 511 hold a marker.
LocalDeltaTable makeLocalTableFor(const Rgb565Image& img);

enum class VBlockKind { kFull, kRightEdge, kBottomBand, kCorner };

struct VBlock {
  int index;  // in block order
  int x, y;   // top-left sample
  int rows, cols;
  VBlockKind kind;
};

struct VWriterStats {
  std::array<int, 8> modes{};   // blocks coded with each mode value
  int tableSelectOnes = 0;      // predicted blocks switched to the coarse table
  int tableSelectZeros = 0;     // table-select bits of 0
  int copies = 0;               // samples taken from their predictor (mask bit set)
  std::array<int, 8> deltas{};  // delta samples by length class
  int rawSamples = 0;           // raw samples inside predicted blocks
  int rawBlocks = 0, fills = 0, skips = 0;
  int ownValueBlocks = 0;  // edge blocks predicted from the samples' own value
};

struct VWriteOptions {
  // Sample value the destination holds before the decode: padding, and
  // samples a predictor reads before they are decoded, keep it.
  uint16_t fill = 0;
  // Mode for a block, or -1 to let the writer choose. A forced mode that
  // cannot reproduce the block (fill-left or skip that does not match, a
  // mode the block has no use for) falls back to the writer's choice.
  std::function<int(const VBlock&)> forceMode;
  // Colour frames with localTable set carry this table (default: one made
  // for the image by makeLocalTableFor).
  const LocalDeltaTable* localTable = nullptr;
  // Put the length-class stream after the aux stream, so the frame ends with
  // it (truncation then cuts the length-class stream).
  bool classStreamLast = false;
  // Header bytes put before the section table (colour frames): the first
  // header_len bytes are used, zero-extended.
  Bytes header;
};

struct VFrame {
  Bytes bytes;
  uint32_t result = 0;   // what the decoder returns for the frame
  int64_t bitStart = 0;  // offsets from the first byte of `bytes`
  int64_t classOffset = 0;
  int64_t auxOffset = 0;
  int64_t auxEnd = 0;           // byte after the last aux byte used
  int64_t classEnd = 0;         // byte after the last length-class byte
  int64_t minSize = 0;          // a shorter input cannot decode
  std::vector<uint16_t> plane;  // the plane after the decode: stride x height samples
  int stride = 0;               // samples between two rows of `plane`
  std::vector<int> modes;       // mode of each block, in block order
  VWriterStats stats;
};

// Colour plane of a V still or key frame, in the section-table form and
// with the tables and main loop that the fields of info.vdec select.
VFrame writeVKeyFrame(const KelvoDecoderInfo& info, const Rgb565Image& img,
                      const VWriteOptions& opt = {});

// A whole small-header frame: the 8 "IT" header bytes (width, height and
// tableSelect from info), the 16-bit stream offsets and the streams.
VFrame writeVTinyFrame(const KelvoDecoderInfo& info, const Rgb565Image& img,
                       const VWriteOptions& opt = {});

// An alpha stream for alpha values of width x height bytes. Each plane
// sample holds two neighbouring alphas (even pixel in its low byte); the
// byte after the last pixel of an odd-width row is coded as 0.
VFrame writeVAlphaFrame(const KelvoDecoderInfo& info, const std::vector<uint8_t>& alpha,
                        const VWriteOptions& opt = {});

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_V_STREAM_WRITER_H
