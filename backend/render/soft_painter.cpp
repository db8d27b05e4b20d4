/*
 * Draws rectangles, rotated quads and textures into an opaque frame buffer in main memory.
 * MakeTexture turns a surface into premultiplied texels; the drawing calls cut their shape to the
 * clip, find the run of pixels in each row, and pass it to BlendRow, usually by way of the scratch
 * row row_. Quads get their runs from ScanQuad, which calls back once for each row that has any.
 * Blending takes the destination as opaque and leaves it so, which Clear and the constructor
 * establish. Because row_ and columns_ are shared by the drawing calls, one painter can serve only
 * one draw at a time.
 */
#include "backend/render/soft_painter.hpp"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace heelwell::backend {
namespace {

// The drawing calls cast the PaintTexture they are given to this type unchecked, so they must be
// passed only textures made by a SoftPainter.
class SoftTexture : public PaintTexture {
 public:
  std::vector<uint32_t> pixels;        // premultiplied 0xAARRGGBB
  // A row whose texels 3 to 6 are visible holds 3 and 7. A row with none holds first = width and
  // last = 0, which every later range test sees as empty.
  std::vector<int> rowFirst, rowLast;  // visible texels of each row: [first, last)
  // Stays true until MakeTexture meets a texel with alpha below 255; DrawTexture then may not copy
  // rows outright.
  bool opaque = true;
};

// v / 255 rounded to nearest, without a division, for products of two bytes (up to 65025). 128 *
// 255 = 32640: adding 128 gives 32768, adding its 128 gives 32896, and the shift leaves 128.
inline uint32_t Div255(uint32_t v) {
  return (v + 128 + ((v + 128) >> 8)) >> 8;
}

// Premultiplied `s` over opaque `d`. Premultiplication keeps each channel's sum within 255.
inline uint32_t Over(uint32_t d, uint32_t s) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const uint32_t inv = 255 - a;
  // Red and blue are multiplied in one word, 16 bits apart. A product is at most 255 * 255 + 128 =
  // 65153, so blue cannot carry into red. Half red 0x80800000 over blue 0xFF0000FF: inv is 127,
  // blue becomes 127, and the result is 0xFF80007F.
  uint32_t rb = (d & 0xFF00FFu) * inv + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t g = (d & 0x00FF00u) * inv + 0x008000u;
  g = ((g + ((g >> 8) & 0x00FF00u)) >> 8) & 0x00FF00u;
  return 0xFF000000u | ((s & 0xFFFFFFu) + rb + g);
}

// A tint in premultiplied terms: colour channels times colour*alpha, alpha times alpha.
struct Tint {
  // The blends only ask whether this is None, in which case the multiplication by the tint is
  // skipped.
  enum Kind { None, Fade, Full } kind = None;
  uint32_t r = 255, g = 255, b = 255, a = 255;
  // The texel's colour already contains its own alpha, so the tint's colour must carry the tint's
  // alpha too, or a faded picture would keep its full brightness. {255, 128, 0, 128} becomes r
  // 128, g 64, b 0, a 128.
  explicit Tint(Rgba t) {
    a = t.a;
    r = Div255(uint32_t{t.r} * t.a);
    g = Div255(uint32_t{t.g} * t.a);
    b = Div255(uint32_t{t.b} * t.a);
    if (t.r == 255 && t.g == 255 && t.b == 255)
      kind = t.a == 255 ? None : Fade;
    else
      kind = Full;
  }
  // A white opaque texel under the tint worked out above gives 0x80804000. No colour channel ends
  // up above alpha, which Over relies on.
  uint32_t Apply(uint32_t s) const {
    return (Div255((s >> 24) * a) << 24) | (Div255(((s >> 16) & 0xFF) * r) << 16) |
           (Div255(((s >> 8) & 0xFF) * g) << 8) | Div255((s & 0xFF) * b);
  }
};

// For fills, whose colour is already premultiplied in the row to be blended.
const Tint kUntinted(Rgba{255, 255, 255, 255});

// Gives a plain colour the layout of a texel, so fills can go through the same blend: {255, 0, 0,
// 128} becomes 0x80800000.
uint32_t Premultiplied(Rgba c) {
  return (uint32_t{c.a} << 24) | (Div255(uint32_t{c.r} * c.a) << 16) |
         (Div255(uint32_t{c.g} * c.a) << 8) | Div255(uint32_t{c.b} * c.a);
}

// Halves go up on both sides of zero (2.5 to 3, -0.5 to 0), so moving a shape by whole pixels
// never changes its size in pixels; std::lround would send -0.5 to -1.
int Round(float v) {
  return static_cast<int>(std::floor(v + 0.5f));
}

#if defined(__SSE2__)
// x * f / 255 in 16-bit lanes, rounded.
inline __m128i Mul255(__m128i x, __m128i f) {
  // The same arithmetic as Div255. The lanes count as unsigned: 65153 still fits in 16 bits, but
  // the shifts must be logical, as an arithmetic one would take large products for negative.
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, f), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

// dst[i] = tinted src[i] over dst[i], four pixels at a time where the processor allows.
void BlendRow(uint32_t* dst, const uint32_t* src, int n, const Tint& tint) {
  int i = 0;
  const bool tinted = tint.kind != Tint::None;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i c255 = _mm_set1_epi16(255);
  // Channel order in memory: blue, green, red, alpha.
  const __m128i f = _mm_setr_epi16(static_cast<short>(tint.b), static_cast<short>(tint.g),
                                   static_cast<short>(tint.r), static_cast<short>(tint.a),
                                   static_cast<short>(tint.b), static_cast<short>(tint.g),
                                   static_cast<short>(tint.r), static_cast<short>(tint.a));
  // Unaligned loads and stores, since a run may start at any pixel.
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i sa = _mm_and_si128(s, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;  // all clear
    // Only without a tint: a tint would change even solid texels.
    if (!tinted && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);  // all solid
      continue;
    }
    // Widens the bytes to 16 bits, two pixels in each half, to make room for the products.
    __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    if (tinted) {
      sLo = Mul255(sLo, f);
      sHi = Mul255(sHi, f);
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // 0xFF copies lane 3, the alpha, over all four lanes of each pixel. It is taken after the
    // tint, so the destination shows through by the tinted alpha.
    const __m128i invLo =
        _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF));
    const __m128i invHi =
        _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF));
    const __m128i dLo = Mul255(_mm_unpacklo_epi8(d, zero), invLo);
    const __m128i dHi = Mul255(_mm_unpackhi_epi8(d, zero), invHi);
    // The sums stay within 255 for premultiplied input; the alpha byte is then set so the frame
    // stays opaque.
    const __m128i out = _mm_packus_epi16(_mm_add_epi16(sLo, dLo), _mm_add_epi16(sHi, dHi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(out, alpha));
  }
#endif
  // The last pixels of a run, at most three after the vector loop, or all of them without SSE2.
  // The rounding is the same in both, so a pixel's colour does not depend on where its run began.
  for (; i < n; ++i)
    if (src[i] >> 24) dst[i] = Over(dst[i], tinted ? tint.Apply(src[i]) : src[i]);
}

}  // namespace

SoftPainter::SoftPainter(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u) {
  // The clip edges start as zeros, an empty clip, in which nothing would be drawn.
  SetClip(nullptr);
}

std::unique_ptr<PaintTexture> SoftPainter::MakeTexture(SDL_Surface* surface) {
  // The two layouts pictures come in (a rasterised or cached picture is RGBA in memory) are read
  // as they are; any other is converted to ARGB first.
  SDL_Surface* converted = nullptr;
  // Alpha and green sit at the same bits in both layouts, so only the places of red and blue
  // differ.
  int redShift = 16, blueShift = 0;
  const uint32_t format = surface->format->format;
  if (format == SDL_PIXELFORMAT_ABGR8888) {
    redShift = 0;
    blueShift = 16;
  } else if (format != SDL_PIXELFORMAT_ARGB8888) {
    converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    // Null when the conversion fails. The caller's surface is only read and stays the caller's to
    // free.
    if (!converted) return nullptr;
  }
  SDL_Surface* source = converted ? converted : surface;
  auto t = std::make_unique<SoftTexture>();
  t->width = source->w;
  t->height = source->h;
  t->pixels.resize(static_cast<size_t>(source->w) * static_cast<size_t>(source->h));
  t->rowFirst.assign(static_cast<size_t>(source->h), 0);
  t->rowLast.assign(static_cast<size_t>(source->h), 0);
  SDL_LockSurface(source);
  for (int y = 0; y < source->h; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(source->pixels) +
                                                       static_cast<ptrdiff_t>(y) * source->pitch);
    uint32_t* out = t->pixels.data() + static_cast<ptrdiff_t>(y) * source->w;
    // These starting values are what a row without visible texels keeps: first >= last.
    int first = source->w, last = 0;
    for (int x = 0; x < source->w; ++x) {
      const uint32_t p = in[x];
      const uint32_t a = p >> 24;
      const uint32_t r = (p >> redShift) & 0xFF, g = (p >> 8) & 0xFF, b = (p >> blueShift) & 0xFF;
      // Opaque texels (most of a background) keep their colour as it is.
      out[x] = a == 255 ? (0xFF000000u | (r << 16) | (g << 8) | b)
                        : (a << 24) | (Div255(r * a) << 16) | (Div255(g * a) << 8) | Div255(b * a);
      // Any alpha above zero counts as visible, however faint.
      if (a) {
        first = std::min(first, x);
        last = x + 1;
      }
      if (a != 255) t->opaque = false;
    }
    t->rowFirst[static_cast<size_t>(y)] = first;
    t->rowLast[static_cast<size_t>(y)] = last;
  }
  SDL_UnlockSurface(source);
  if (converted) SDL_FreeSurface(converted);
  return t;
}

void SoftPainter::OutputSize(int* width, int* height) {
  *width = width_;
  *height = height_;
}

// Fills the whole frame, whatever the clip, and ignores the colour's alpha.
void SoftPainter::Clear(Rgba color) {
  std::fill(pixels_.begin(), pixels_.end(),
            0xFF000000u | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b);
}

// The edges are kept as [x0, x1) and [y0, y1), always inside the frame, so code that cuts to them
// needs no further bounds check.
void SoftPainter::SetClip(const IntRect* clip) {
  if (!clip) {
    clipX0_ = clipY0_ = 0;
    clipX1_ = width_;
    clipY1_ = height_;
    return;
  }
  clipX0_ = std::clamp(clip->x, 0, width_);
  clipY0_ = std::clamp(clip->y, 0, height_);
  // The lower bound is the clip's own start, so a negative width gives an empty clip and not an
  // inverted one. In a frame 100 wide, x = -10 with w = 30 becomes [0, 20).
  clipX1_ = std::clamp(clip->x + clip->w, clipX0_, width_);
  clipY1_ = std::clamp(clip->y + clip->h, clipY0_, height_);
}

void SoftPainter::FillRect(const PixelRect& dst, Rgba color) {
  // Rounds both edges, not the width: x = 1.4 with w = 1.2 covers columns 1 and 2, and a neighbour
  // starting at 2.6 begins at column 3, without gap or overlap.
  const int x0 = std::max(Round(dst.x), clipX0_), x1 = std::min(Round(dst.x + dst.w), clipX1_);
  const int y0 = std::max(Round(dst.y), clipY0_), y1 = std::min(Round(dst.y + dst.h), clipY1_);
  if (x0 >= x1 || y0 >= y1 || color.a == 0) return;
  const uint32_t s = Premultiplied(color);
  // Every row of the fill is the same, so one scratch row serves them all.
  if (color.a != 255) row_.assign(static_cast<size_t>(x1 - x0), s);
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = pixels_.data() + static_cast<ptrdiff_t>(y) * width_;
    if (color.a == 255)
      std::fill(row + x0, row + x1, s);
    else
      BlendRow(row + x0, row_.data(), x1 - x0, kUntinted);
  }
}

void SoftPainter::DrawTexture(const PaintTexture& texture, const IntRect* srcRect,
                              const PixelRect& dst, Rgba tintColor) {
  const auto& t = static_cast<const SoftTexture&>(texture);
  IntRect src = srcRect ? *srcRect : IntRect{0, 0, t.width, t.height};
  // Keeps the source inside the texture. The destination does not shrink with it, so a source that
  // was cut is stretched over the same area.
  src.x = std::clamp(src.x, 0, t.width);
  src.y = std::clamp(src.y, 0, t.height);
  src.w = std::clamp(src.w, 0, t.width - src.x);
  src.h = std::clamp(src.h, 0, t.height - src.y);
  const int dx0 = Round(dst.x), dy0 = Round(dst.y);
  const int dw = Round(dst.x + dst.w) - dx0, dh = Round(dst.y + dst.h) - dy0;
  if (src.w <= 0 || src.h <= 0 || dw <= 0 || dh <= 0 || tintColor.a == 0) return;
  const int x0 = std::max(dx0, clipX0_), x1 = std::min(dx0 + dw, clipX1_);
  const int y0 = std::max(dy0, clipY0_), y1 = std::min(dy0 + dh, clipY1_);
  if (x0 >= x1 || y0 >= y1) return;

  const Tint tint(tintColor);
  // Compares whole pixels after rounding, so a fractional size that rounds to the source's own
  // size still takes the unscaled path.
  const bool scaled = dw != src.w || dh != src.h;
  if (!scaled && t.opaque && tint.kind == Tint::None) {
    // A picture without transparency at its own size: plain row copies.
    for (int y = y0; y < y1; ++y)
      std::memcpy(
          pixels_.data() + static_cast<ptrdiff_t>(y) * width_ + x0,
          t.pixels.data() + static_cast<ptrdiff_t>(src.y + y - dy0) * t.width + src.x + (x0 - dx0),
          static_cast<size_t>(x1 - x0) * 4);
    return;
  }
  if (scaled) {
    // Nearest texel for each destination column, from pixel centres.
    columns_.resize(static_cast<size_t>(dw));
    // Two texels over four pixels give 0, 0, 1, 1. The quotient stays below src.w, as 2 * i + 1 is
    // less than 2 * dw. The table covers the full width, not just the clipped part, because it is
    // looked up by distance from dx0.
    for (int i = 0; i < dw; ++i)
      columns_[static_cast<size_t>(i)] =
          src.x + static_cast<int>((2LL * i + 1) * src.w / (2LL * dw));
    row_.resize(static_cast<size_t>(dw));
  }
  for (int y = y0; y < y1; ++y) {
    const int sy =
        src.y + (scaled ? static_cast<int>((2LL * (y - dy0) + 1) * src.h / (2LL * dh)) : y - dy0);
    // The row's visible texels may reach beyond the part of the texture asked for, so both limits
    // apply.
    const int first = std::max(t.rowFirst[static_cast<size_t>(sy)], src.x);
    const int last = std::min(t.rowLast[static_cast<size_t>(sy)], src.x + src.w);
    if (first >= last) continue;  // a transparent row
    const uint32_t* srow = t.pixels.data() + static_cast<ptrdiff_t>(sy) * t.width;
    uint32_t* drow = pixels_.data() + static_cast<ptrdiff_t>(y) * width_;
    int from, to;
    if (scaled) {
      // Only the columns that land on visible texels (the mapping only grows).
      const int* cols = columns_.data();
      // lower_bound finds the first pixel whose source column reaches the limit. With columns 0,
      // 0, 1, 1 and visible texels [1, 2) the two searches give 2 and 4, so only pixels 2 and 3
      // are drawn.
      from = std::max(x0, dx0 + static_cast<int>(std::lower_bound(cols, cols + dw, first) - cols));
      to = std::min(x1, dx0 + static_cast<int>(std::lower_bound(cols, cols + dw, last) - cols));
      for (int x = from; x < to; ++x) row_[static_cast<size_t>(x - from)] = srow[cols[x - dx0]];
      if (from < to) BlendRow(drow + from, row_.data(), to - from, tint);
    } else {
      // Texel and pixel differ by a fixed shift here: with dx0 = 50, src.x = 8 and visible texels
      // [10, 14), pixels [52, 56) are drawn, and the texture's row is blended directly, without
      // the scratch row.
      from = std::max(x0, dx0 + first - src.x);
      to = std::min(x1, dx0 + last - src.x);
      if (from < to) BlendRow(drow + from, srow + src.x + (from - dx0), to - from, tint);
    }
  }
}

namespace {

// The whole pixels x whose centres satisfy lo <= a + b * (x + 0.5) < hi, as [first, last).
void Span(float a, float b, float lo, float hi, int* first, int* last) {
  constexpr float kFar = 1e6f;
  // Hardly any change along the row: it runs parallel to these two edges and lies either wholly
  // between them or wholly outside. The wide range is cut down later by the other edges and the
  // clip.
  if (std::fabs(b) < 1e-6f) {
    const float v = a + b * 0.5f;
    *first = v >= lo && v < hi ? -1000000 : 0;
    *last = v >= lo && v < hi ? 1000000 : 0;
    return;
  }
  // Solves for x at both limits. With a = 0, b = 1, lo = 2, hi = 5 this gives 1.5 and 4.5, which
  // round up to [2, 5): the pixels with centres 2.5, 3.5 and 4.5.
  float t0 = (lo - a) / b - 0.5f, t1 = (hi - a) / b - 0.5f;
  // With a negative slope the row meets the upper limit first. The clamp below comes before the
  // cast because converting a float too large for int is undefined.
  if (b < 0) std::swap(t0, t1);
  *first = static_cast<int>(std::ceil(std::clamp(t0, -kFar, kFar)));
  *last = static_cast<int>(std::ceil(std::clamp(t1, -kFar, kFar)));
}

}  // namespace

// Goes over the rows the quad touches and finds each one's run by turning the row back into the
// quad's own frame, where the quad is an upright rectangle around (0, 0). The angle is in degrees,
// clockwise on screen as rows count downwards. `fill` keeps the left part: for a width of 40 and
// fill 0.25 the rectangle runs from -20 to -10.
template <class Row>
void SoftPainter::ScanQuad(const Quad& q, float fill, Row row) {
  const float rad = q.angle * 3.14159265358979f / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const float hw = q.w / 2, hh = q.h / 2, right = -hw + q.w * fill;
  // The corners of the filled part bound the rows; the columns need no such box, as Span finds
  // them for each row.
  float minY = 1e9f, maxY = -1e9f;
  for (float x : {-hw, right})
    for (float y : {-hh, hh}) {
      const float py = q.cy + x * sn + y * cs;
      minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  const int y0 = std::max(static_cast<int>(std::floor(minY)), clipY0_);
  const int y1 = std::min(static_cast<int>(std::ceil(maxY)), clipY1_);
  for (int y = y0; y < y1; ++y) {
    // In the quad's own frame, along this row: lx = ax + cs * px, ly = ay - sn * px.
    const float dy = static_cast<float>(y) + 0.5f - q.cy;
    // The values of lx and ly at px = 0, the frame's left edge; they change with every row.
    const float ax = -q.cx * cs + dy * sn, ay = q.cx * sn + dy * cs;
    int a0, a1, b0, b1;
    Span(ax, cs, -hw, right, &a0, &a1);
    Span(ay, -sn, -hh, hh, &b0, &b1);
    // A pixel must lie between the left and right edges and between the top and bottom ones. Each
    // pair allows one range, so their overlap is a single run.
    const int from = std::max({a0, b0, clipX0_}), to = std::min({a1, b1, clipX1_});
    if (from >= to) continue;
    const float px = static_cast<float>(from) + 0.5f;
    // Adding hw and hh moves the origin from the quad's centre to its top-left corner. One pixel
    // to the right adds cs to u and -sn to v.
    row(pixels_.data() + static_cast<ptrdiff_t>(y) * width_, from, to, ax + cs * px + hw,
        ay - sn * px + hh, cs, -sn);
  }
}

void SoftPainter::FillQuad(const Quad& quad, float fill, Rgba color) {
  if (color.a == 0 || fill <= 0) return;
  const uint32_t s = Premultiplied(color);
  ScanQuad(quad, fill, [&](uint32_t* drow, int from, int to, float, float, float, float) {
    // Filled anew for each row, because the length of the run changes with the slant.
    row_.assign(static_cast<size_t>(to - from), s);
    BlendRow(drow + from, row_.data(), to - from, kUntinted);
  });
}

void SoftPainter::DrawTextureQuad(const PaintTexture& texture, const Quad& quad, float fill,
                                  Rgba tintColor) {
  // Written as !(w > 0) so that NaN is refused as well; the sizes are divisors below.
  if (tintColor.a == 0 || fill <= 0 || !(quad.w > 0) || !(quad.h > 0)) return;
  const auto& t = static_cast<const SoftTexture&>(texture);
  const Tint tint(tintColor);
  // Texels for each output pixel: 64 texels over a width of 32 give 2, so u = 10.5 reads column
  // 21.
  const float su = static_cast<float>(t.width) / quad.w, sv = static_cast<float>(t.height) / quad.h;
  ScanQuad(quad, fill, [&](uint32_t* drow, int from, int to, float u, float v, float du, float dv) {
    // u, v: the first pixel's place from the quad's top-left corner, in output pixels.
    row_.resize(static_cast<size_t>(to - from));
    for (int i = 0; i < to - from; ++i, u += du, v += dv) {
      // u and v are stepped by repeated addition, and rounding can carry them slightly past an
      // edge; the clamp keeps the lookup inside the texture.
      const int sx = std::clamp(static_cast<int>(u * su), 0, t.width - 1);
      const int sy = std::clamp(static_cast<int>(v * sv), 0, t.height - 1);
      row_[static_cast<size_t>(i)] =
          t.pixels[static_cast<size_t>(sy) * static_cast<size_t>(t.width) +
                   static_cast<size_t>(sx)];
    }
    BlendRow(drow + from, row_.data(), to - from, tint);
  });
}

bool SoftPainter::ReadPixels(Image& out) {
  out.width = width_;
  out.height = height_;
  out.rgba.resize(pixels_.size() * 4);
  // Whole pixels at a time (which the compiler turns into vector code): red, green, blue and an
  // opaque alpha in memory order, as a little-endian word.
  static_assert(std::endian::native == std::endian::little);
  uint8_t* o = out.rgba.data();
  for (const uint32_t p : pixels_) {
    // Swaps red and blue: 0xFF112233 becomes 0xFF332211, stored as the bytes 11 22 33 FF.
    const uint32_t rgba = 0xFF000000u | ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
    std::memcpy(o, &rgba, 4);
    o += 4;
  }
  return true;
}

}  // namespace heelwell::backend
