/*
 * Builds the benchmarks' pictures from a seed, so a run can be repeated on the same pixels.
 * makePicture sizes an empty picture and hands it to one painter, which fills the RGB565 and alpha
 * planes in place; the mixed kind takes both planes from the test support code instead. The photo
 * and smooth painters work from hashes of the pixel position and noise from the pixel index, while
 * the panel painter draws from a running random sequence and so depends on the order of its draws.
 */
#include "bench_content.h"

#include <algorithm>
#include <cmath>

namespace kelvo::bench {
namespace {

using test::mixBits;

// Uniform in [0, 1) from a hash of the arguments.
double unit(uint32_t seed, uint32_t a, uint32_t b) {
  return mixBits(seed ^ mixBits(a * 0x9E3779B1u ^ mixBits(b + 0x7F4A7C15u))) / 4294967296.0;
}

// Value noise: hashed lattice values, interpolated with a smooth step.
double valueNoise(uint32_t seed, double x, double y) {
  const double fx = std::floor(x), fy = std::floor(y);
  // Going through int64_t makes a negative coordinate wrap; casting a negative double straight to
  // uint32_t would be undefined.
  const uint32_t ix = static_cast<uint32_t>(static_cast<int64_t>(fx));
  const uint32_t iy = static_cast<uint32_t>(static_cast<int64_t>(fy));
  double tx = x - fx, ty = y - fy;
  // The curve is flat at 0 and 1, so neighbouring cells meet without a crease; 0.25 becomes 0.0625
  // * 2.5 = 0.15625.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = unit(seed, ix, iy), b = unit(seed, ix + 1, iy);
  const double c = unit(seed, ix, iy + 1), d = unit(seed, ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal noise in [0, 1): octaves of halving size and weight.
double fractal(uint32_t seed, double x, double y, double scale, int octaves) {
  double sum = 0, weight = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * valueNoise(seed + o * 101u, x / scale, y / scale);
    norm += weight;
    weight *= 0.5;
    scale *= 0.5;
  }
  // Dividing by the summed weights restores the [0, 1) range: three octaves weigh 0.5 + 0.25 +
  // 0.125 = 0.875. octaves must be at least 1, or this is 0 / 0.
  return sum / norm;
}

// Grain: a centred value of about +-amount from a pixel hash.
double grain(uint32_t seed, int x, int y, int channel, double amount) {
  return (unit(seed + 17u * channel, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) +
          unit(seed + 31u * channel, static_cast<uint32_t>(y), static_cast<uint32_t>(x)) - 1.0) *
         amount;
}

// Clamps before the cast, since converting an out-of-range double to uint8_t is undefined. The
// fraction is dropped, not rounded.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Keeps the top 5, 6 and 5 bits: (255, 128, 0) gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
uint16_t rgb565(double r, double g, double b) {
  return static_cast<uint16_t>(((clampByte(r) >> 3) << 11) | ((clampByte(g) >> 2) << 5) |
                               (clampByte(b) >> 3));
}

struct Rgb {
  double r, g, b;
};

Rgb blend(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Picture newPicture(int width, int height) {
  Picture p;
  p.color.width = width;
  p.color.height = height;
  p.color.px.resize(static_cast<size_t>(width) * height);
  p.alpha.resize(p.color.px.size());
  return p;
}

void photo(Picture& p, uint32_t seed) {
  const int w = p.color.width, h = p.color.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double lum = 255 * fractal(seed, x, y, 256, 7);
      // Tints of -40 to 40 for red and blue. Their seed offsets stay clear of the luminance
      // octaves, which reach seed + 606, so the patterns differ.
      const double warm = 80 * (fractal(seed + 1000, x, y, 400, 3) - 0.5);
      const double cool = 80 * (fractal(seed + 2000, x, y, 300, 3) - 0.5);
      p.color.px[static_cast<size_t>(y) * w + x] =
          rgb565(lum + warm + grain(seed, x, y, 0, 6), lum + grain(seed, x, y, 1, 6),
                 lum + cool + grain(seed, x, y, 2, 6));
      // A soft vignette of coverage with a little grain.
      const double dx = (x - w / 2.0) / w, dy = (y - h / 2.0) / h;
      // Before grain, the centre gives 255 * 1.2 = 306, clamped to opaque, and the top left corner
      // 255 * 0.1 = 25.5.
      p.alpha[static_cast<size_t>(y) * w + x] =
          clampByte(255 * (1.2 - 2.2 * (dx * dx + dy * dy)) + grain(seed, x, y, 3, 3));
    }
  }
}

void smooth(Picture& p, uint32_t seed) {
  const int w = p.color.width, h = p.color.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      const double dx = u - 0.3, dy = v - 0.6;
      const double radial = std::sqrt(dx * dx + dy * dy);
      p.color.px[static_cast<size_t>(y) * w + x] =
          rgb565(40 + 200 * u + grain(seed, x, y, 0, 1.5), 30 + 190 * v + grain(seed, x, y, 1, 1.5),
                 230 - 180 * radial + grain(seed, x, y, 2, 1.5));
      // Opaque along the top and left edges, falling towards 51 at the bottom right.
      p.alpha[static_cast<size_t>(y) * w + x] = clampByte(255 * (1 - 0.8 * u * v));
    }
  }
}

// Panels with 1-pixel borders on a flat background, lines of text-like
// glyphs inside them (strokes with anti-aliased edges).
void ui(Picture& p, uint32_t seed) {
  const int w = p.color.width, h = p.color.height;
  // Colours stay in doubles until the final packing, so overlapping strokes blend without 5- and
  // 6-bit rounding.
  std::vector<Rgb> px(static_cast<size_t>(w) * h, Rgb{236, 238, 242});
  std::vector<uint8_t>& alpha = p.alpha;
  std::fill(alpha.begin(), alpha.end(), 255);
  // Glyph strokes may run past the picture with their panel; the bounds check here is what clips
  // them.
  auto put = [&](int x, int y, Rgb c, double t) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    Rgb& d = px[static_cast<size_t>(y) * w + x];
    d = blend(d, c, t);
  };
  const Rgb fills[] = {{255, 255, 255}, {250, 250, 252}, {40, 44, 52}, {66, 133, 244},
                       {245, 247, 250}};
  const Rgb borders[] = {{200, 204, 210}, {180, 184, 190}, {20, 22, 26}, {50, 100, 200},
                         {210, 214, 220}};
  uint32_t r = seed;
  // Adding, removing or reordering a call changes everything drawn after it for the same seed. n
  // must not be 0.
  auto next = [&r](uint32_t n) {
    r = mixBits(r + 0x632BE5ABu);
    return r % n;
  };
  // One panel per 12000 pixels: 87 at 1024x1024, none below 12000 pixels, which leaves the plain
  // opaque background.
  for (int panel = 0; panel < w * h / 12000; ++panel) {
    const int pw = 60 + static_cast<int>(next(240)), ph = 30 + static_cast<int>(next(160));
    // A panel wider than the picture starts at 0, as next(1) is 0, and the loops below cut it off.
    const int x0 = static_cast<int>(next(static_cast<uint32_t>(std::max(1, w - pw))));
    const int y0 = static_cast<int>(next(static_cast<uint32_t>(std::max(1, h - ph))));
    const int style = static_cast<int>(next(5));
    for (int y = y0; y < y0 + ph && y < h; ++y)
      for (int x = x0; x < x0 + pw && x < w; ++x) {
        const bool edge = y == y0 || x == x0 || y == y0 + ph - 1 || x == x0 + pw - 1;
        px[static_cast<size_t>(y) * w + x] = edge ? borders[style] : fills[style];
        // Panels are opaque; their drop shadow is half covered.
        alpha[static_cast<size_t>(y) * w + x] = 255;
        // The shadow falls two pixels down and right, outside this panel, so its own opaque writes
        // cannot erase it; a later panel can.
        if (y + 2 < h && x + 2 < w && (y == y0 + ph - 1 || x == x0 + pw - 1))
          alpha[static_cast<size_t>(y + 2) * w + x + 2] = 128;
      }
    const Rgb ink = style == 2 || style == 3 ? Rgb{250, 250, 250} : Rgb{30, 32, 36};
    // Text lines: glyph cells of 7 x 11 samples with a few strokes each.
    for (int ty = y0 + 6; ty + 11 < y0 + ph - 4; ty += 15) {
      for (int tx = x0 + 6; tx + 7 < x0 + pw - 4; tx += 7) {
        if (next(9) == 0) continue;  // a space
        const int strokes = 1 + static_cast<int>(next(3));
        for (int s = 0; s < strokes; ++s) {
          if (next(2)) {
            const int sx = tx + static_cast<int>(next(5));
            // The longest stroke ends at ty + 3 + 8 - 1 = ty + 10, the last row of the cell.
            const int sy = ty + static_cast<int>(next(4)), len = 4 + static_cast<int>(next(5));
            for (int y = sy; y < sy + len; ++y) {
              put(sx, y, ink, 0.9);
              put(sx + 1, y, ink, 0.35);
              put(sx - 1, y, ink, 0.1);
            }
          } else {
            const int sy = ty + 2 + static_cast<int>(next(7)), sx = tx + static_cast<int>(next(2));
            for (int x = sx; x < sx + 4; ++x) {
              put(x, sy, ink, 0.85);
              put(x, sy + 1, ink, 0.25);
            }
          }
        }
      }
    }
  }
  for (size_t i = 0; i < px.size(); ++i) p.color.px[i] = rgb565(px[i].r, px[i].g, px[i].b);
}

void noise(Picture& p, uint32_t seed) {
  for (size_t i = 0; i < p.color.px.size(); ++i) {
    // Colour takes the low 16 bits and alpha the top 8, so the planes share no bits of the hash.
    const uint32_t v = mixBits(seed * 2654435761u + static_cast<uint32_t>(i));
    p.color.px[i] = static_cast<uint16_t>(v);
    p.alpha[i] = static_cast<uint8_t>(v >> 24);
  }
}

}  // namespace

const char* contentName(Content c) {
  switch (c) {
    case Content::kMixed:
      return "mixed";
    case Content::kPhoto:
      return "photo";
    case Content::kSmooth:
      return "smooth";
    case Content::kUi:
      return "ui";
    case Content::kNoise:
      return "noise";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

Picture makePicture(Content c, int width, int height, uint32_t seed) {
  Picture p = newPicture(width, height);
  switch (c) {
    case Content::kMixed:
      p.color = test::makeMixedImage(width, height, seed);
      p.alpha = test::makeMixedAlpha(width, height, seed);
      break;
    case Content::kPhoto:
      photo(p, seed);
      break;
    case Content::kSmooth:
      smooth(p, seed);
      break;
    case Content::kUi:
      ui(p, seed);
      break;
    case Content::kNoise:
      noise(p, seed);
      break;
  }
  return p;
}

}  // namespace kelvo::bench
