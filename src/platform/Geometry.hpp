/*
 * Provides the points, boxes and affine transforms used to place and hit objects. Boxes grow from
 * an empty state by adding points, and a transform maps a box by boxing its four mapped corners
 * again.
 */
#pragma once
// 2D affine transforms and bounds in content units.
#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

struct Point {
  float x = 0, y = 0;
};

// Starts inside out, so it is empty and the first added point sets all four edges.
struct Bounds {
  float xMin = std::numeric_limits<float>::infinity();
  float yMin = std::numeric_limits<float>::infinity();
  float xMax = -std::numeric_limits<float>::infinity();
  float yMax = -std::numeric_limits<float>::infinity();

  // Negating the whole test makes a box with a NaN edge count as empty too.
  bool empty() const { return !(xMin <= xMax && yMin <= yMax); }
  float width() const { return empty() ? 0.f : xMax - xMin; }
  float height() const { return empty() ? 0.f : yMax - yMin; }
  bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
  void add(Point p) {
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x);
    yMax = std::max(yMax, p.y);
  }
  void merge(const Bounds& o) {
    // Without this, the infinite corners of an empty box would stretch this one over the whole
    // plane.
    if (o.empty()) return;
    add(Point{o.xMin, o.yMin});
    add(Point{o.xMax, o.yMax});
  }
  bool intersects(const Bounds& o) const {
    // Edges are inclusive: boxes that merely touch do intersect.
    return !empty() && !o.empty() && xMin <= o.xMax && o.xMin <= xMax && yMin <= o.yMax && o.yMin <= yMax;
  }
  static Bounds centered(float w, float h) { return {-w / 2, -h / 2, w / 2, h / 2}; }
  // The whole plane: what cuts nothing.
  static Bounds everywhere() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {-inf, -inf, inf, inf};
  }
  // What lies in both (empty when they do not meet).
  Bounds intersection(const Bounds& o) const {
    return {std::max(xMin, o.xMin), std::max(yMin, o.yMin), std::min(xMax, o.xMax), std::min(yMax, o.yMax)};
  }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

  // The right-hand transform applies first: translate(10, 0) * scale(2, 2) takes (1, 0) to (2, 0),
  // then to (12, 0).
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }

  bool invertible() const { return std::fabs(a * d - b * c) > 1e-12f; }

  // Check invertible() first; a scale of 0 makes det 0 and the divisions meaningless.
  Affine inverse() const {
    const float det = a * d - b * c;
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }

  static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  // With y pointing down, positive degrees turn clockwise: 90 takes (1, 0) to about (0, 1).
  static Affine rotate(float degrees) {
    const float r = degrees * 3.14159265358979f / 180.f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }

  // The result is axis-aligned, so it can exceed the shape: a 2 by 2 square turned 45 degrees
  // gives about 2.83 by 2.83.
  Bounds map(const Bounds& bo) const {
    Bounds out;
    if (bo.empty()) return out;
    out.add(apply({bo.xMin, bo.yMin}));
    out.add(apply({bo.xMax, bo.yMin}));
    out.add(apply({bo.xMin, bo.yMax}));
    out.add(apply({bo.xMax, bo.yMax}));
    return out;
  }
};

}  // namespace platform
