// Test-only writer of V difference frames: the colour plane of the second
// and later frames of a V animation (in the four difference-frame header
// forms, with or without strip skip bits) and their alpha streams, coded
// against the previous frame's plane. Like the key-frame writer it is a
// small lossless encoder: it keeps the plane the decoder will hold and codes
// each macroblock as unchanged, a displaced copy, or sixteen intra or inter
// blocks, each block and sample in its cheapest form (or the form a test
// asks for). It also builds whole animations: a key frame, then difference
// frames, each against the frame before it.
#ifndef KELVO_TESTS_SUPPORT_V_DIFF_WRITER_H
#define KELVO_TESTS_SUPPORT_V_DIFF_WRITER_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kelvo_records.h"
#include "support/header_writer.h"
#include "support/v_stream_writer.h"

namespace kelvo::test {

// One difference-frame header form: 1 (two 32-bit words), 2 (a 32-bit size
// and a 16-bit stream offset / 4), 3 (two 32-bit words and 4 unread bytes),
// 4 (stream offset and 4 unread bytes; the frame size is bytes 12-15 of the
// frame header). Offsets count from H = header_len.
struct VDiffHeaderLayout {
  int form;
  bool byDiffHeaderForm;          // chosen by diffHeaderForm != 0, whatever the version
  std::vector<int> vdecVersions;  // else chosen (diffHeaderForm 0) by these vdecVersions
  int headBytes;                  // bytes from H to the bit stream
  int frameSizeAt;                // the 32-bit frame size; -1: bytes 12-15 of the frame
  int streamAt;                   // size_stream
  int streamBytes;                // 4, or 2 for size_stream / 4
  int unreadAt, unreadBytes;      // bytes the decoder skips
  bool longDeltas;                // the long delta code form
  bool olderTable;                // codes against the older table whatever headerVersion says
};

// The form that the record fields select, or null when they select none.
const VDiffHeaderLayout* vDiffHeaderLayout(const VDec_info& v);
// Its number, or 0.
int vDiffHeaderForm(const VDec_info& v);

enum class VMacroKind { kIntra, kUnchanged, kZeroMotion, kDisplacedCopy, kMotionBlocks };
constexpr int kMacroKinds = 5;

struct VMotion {
  int x = 0, y = 0;  // mvx from -127 to 128, mvy from -63 to 64
};

struct VMacroblock {
  int index;  // in walk order over the whole frame
  int x, y;   // top-left sample
};

// A 4x4 block of a macroblock (inter or intra) or of an edge piece (intra).
struct VDiffBlock {
  int x, y;
  bool inter;
  VMotion mv;  // of its macroblock, for inter blocks
  int index;   // in walk order over the whole frame
};

struct VDiffStats {
  std::array<int, kMacroKinds> macro{};    // macroblocks by VMacroKind
  std::array<int, 4> intraModes{};         // intra blocks (macroblocks and pieces) by mode
  std::array<int, 8> interModes{};         // inter blocks by mode
  int tableSelectOnes = 0;                 // blocks switched to the coarse table
  int copies = 0;                          // samples coded with a copy bit 1
  std::array<int, 7> deltas{};             // delta samples by length class
  int rawSamples = 0;                      // length class 7 samples inside blocks
  int pieceRaw = 0;                        // raw columns and rows of the edge pieces
  int stripsSkipped = 0, stripsCoded = 0;  // strip skip bits 1 and 0
  int piecesSkipped = 0, piecesCoded = 0;  // right-edge pieces and bottom groups
  int edgeReads = 0;  // displaced copies (whole or mode 7) reading a column outside
                      // 0..width-1, or touching row 0 or the last row
  void add(const VDiffStats& o);
};

struct VDiffOptions {
  // A VMacroKind for a macroblock, or -1 for the writer's choice. A kind that
  // cannot reproduce the macroblock (unchanged, displaced copy that does not
  // match) falls back to the writer's choice.
  std::function<int(const VMacroblock&)> forceMacro;
  // The motion vector of a macroblock coded with a vector; false lets the
  // writer search for one.
  std::function<bool(const VMacroblock&, VMotion*)> motion;
  // Mode of a block (intra 0-3, inter 0-7), or -1; a mode that cannot
  // reproduce the block falls back to the writer's choice.
  std::function<int(const VDiffBlock&)> forceMode;
  // With strip skip bits: true codes the strip (skip bit 0) even when it is
  // unchanged.
  std::function<bool(int strip)> codeStrip;
  // Skip bit 0 for unchanged right-edge pieces and bottom groups too.
  bool codeUnchangedPieces = false;
  // Drop the zero bytes at the end of the bit stream: the decoder reads the
  // missing bits as 0.
  bool trimBitStream = false;
  // Half-width of the square of vectors the motion search tries.
  int searchRange = 6;
  // Frame header: the first header_len bytes are used, zero-extended.
  Bytes header;
};

struct VDiffFrame {
  Bytes bytes;                  // the colour part (or the alpha stream), padded to `result`
  int32_t result = 0;           // what the decoder returns
  int64_t bitStart = 0;         // first byte of the bit stream
  int64_t sizeStream = 0;       // first byte of the raw-sample stream (from the frame start)
  int64_t rawEnd = 0;           // byte after the last raw sample: a shorter input cannot decode
  std::vector<uint16_t> plane;  // the plane after the decode
  int stride = 0;               // samples between two row starts of `plane`
  VDiffStats stats;
};

// The plane that holds an image: `stride` samples a row, the image in
// columns 0 to width - 1, `fill` in the padding.
std::vector<uint16_t> planeOf(const Rgb565Image& img, int stride, uint16_t fill);
// The alpha plane of width x height alpha bytes: (width + 1) / 2 samples of
// two alphas (even pixel in the low byte) a row, alphaStride samples between
// row starts, `fill` in the padding samples; the byte after the last pixel
// of an odd-width row is 0.
std::vector<uint16_t> alphaPlaneOf(const std::vector<uint8_t>& alpha, int width, int height,
                                   int alphaStride, uint16_t fill);
inline int alphaStrideOf(const KelvoDecoderInfo& info) {
  return (info.width + info.vdec.padding + 1) / 2;
}

// Colour plane of a difference frame against `prev` (height rows of
// width + padding samples): header form, tables and strip skip bits as the
// fields of info.vdec select (lineSkip for the strip skip bits).
VDiffFrame writeVDiffFrame(const KelvoDecoderInfo& info, const std::vector<uint16_t>& prev,
                           const Rgb565Image& img, const VDiffOptions& opt = {});

// Alpha stream of a difference frame against `prevAlpha` (height rows of
// alphaStrideOf(info) samples), for alpha values of width x height bytes.
VDiffFrame writeVAlphaDiffFrame(const KelvoDecoderInfo& info,
                                const std::vector<uint16_t>& prevAlpha,
                                const std::vector<uint8_t>& alpha, const VDiffOptions& opt = {});

// The next frame of an animation: strips left alone, areas moved by a
// vector, small changes, noise and new content.
Rgb565Image evolveImage(const Rgb565Image& prev, uint32_t seed);
std::vector<uint8_t> evolveAlpha(const std::vector<uint8_t>& prev, int width, int height,
                                 uint32_t seed);

// ---------------------------------------------------------------------------
// Animations.

struct VAnimationFrame {
  Bytes bytes;                       // the whole frame: header, colour part, then the alpha stream
  int64_t alphaOffset = 0;           // where the alpha stream starts (the colour part's size)
  int32_t colourResult = 0;          // what the colour decoder returns
  int32_t alphaResult = 0;           // what the alpha decoder returns (0 without alpha)
  std::vector<uint16_t> plane;       // colour plane after the frame
  std::vector<uint16_t> alphaPlane;  // alpha plane after the frame (empty without alpha)
  VDiffStats stats;                  // colour and alpha, difference frames only
};

struct VAnimationOptions {
  // What the planes hold before the key frame: their padding keeps it.
  uint16_t fill = 0;
  // What the alpha plane holds before the key frame, when it differs from
  // fill.
  std::optional<uint16_t> alphaFill;
  // Header bytes of frame n (1-based), or null for zero bytes.
  std::function<Bytes(int frameNumber)> header;
  // Where the frame header stores the alpha stream's offset as a 32-bit
  // value (-1: nowhere; a KL header keeps it in bytes 12-15, which the
  // writer fills anyway).
  int alphaPositionAt = -1;
  // Options of each difference frame's colour and alpha planes.
  std::function<VDiffOptions(int frameNumber, bool alpha)> diff;
  VWriteOptions key;  // options of the key frame (fill and header are set here)
};

// Frame 1 is a key frame, every later frame a difference frame against the
// one before it. `alphas` is empty for frames without alpha, else one alpha
// image per frame.
std::vector<VAnimationFrame> writeVAnimation(const KelvoDecoderInfo& info,
                                             const std::vector<Rgb565Image>& images,
                                             const std::vector<std::vector<uint8_t>>& alphas,
                                             const VAnimationOptions& opt = {});

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_V_DIFF_WRITER_H
