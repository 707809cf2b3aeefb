#include "ov_anim/palette.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_anim::palette {

namespace {

// A scale about the point `pivot` on x and z (y unchanged): the girth matrix S.
Mat4 girth_matrix(float sx, float sz, Vec3 pivot) {
  return {sx, 0, 0, 0, 0, 1, 0, 0, 0, 0, sz, 0, pivot.x * (1.0f - sx), 0, pivot.z * (1.0f - sz), 1};
}

// v at unit length, or zero when the inverse length is not a normal positive float.
Vec3 unit(Vec3 v) {
  const float inverse = 1.0f / length(v);
  if (!(std::isnormal(inverse) && inverse > 0.0f)) return {};
  return v * inverse;
}

#if defined(__SSE2__)
// `bone_matrix` into `out`, three columns and the translation each made in one register. Every lane takes the
// scalar formula's operations on the same operands in the same order (a − b as a + (−b) is the same sum, and
// the translation's "+ 0" of `transform_point` is kept, as it turns −0 into +0), so the matrix has the same bits
// as `bone_matrix`'s: the diagonal s·(1 − 2(…)) in one register, the products' sums and differences
// s·2(xy ± wz), s·2(xz ± wy), s·2(yz ± wx) in two more, then each column gathered from the three.
[[gnu::always_inline]] inline void bone_matrix_into(const Quat& q, float scale, const Vec3& p, const Vec3& rest,
                                                    float* out) {
  const __m128 v = _mm_loadu_ps(&q.x);  // x, y, z, w
  const __m128 products = _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 0)),   // xy, xz, yz
                                     _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 2, 1)));
  const __m128 turns = _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)),      // wz, wy, wx
                                  _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2)));
  const __m128 a = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 0, 1));                    // y, x, x
  const __m128 b = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 2, 2));                    // z, z, y
  const __m128 squares = _mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b));               // yy+zz, xx+zz, xx+yy
  const __m128 two = _mm_set1_ps(2.0f), s = _mm_set1_ps(scale);
  // Lane 3 of each is cleared to +0, the matrix's zero row.
  const __m128 low3 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  const __m128 diagonal =
      _mm_and_ps(_mm_mul_ps(s, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(two, squares))), low3);
  const __m128 plus = _mm_and_ps(_mm_mul_ps(s, _mm_mul_ps(two, _mm_add_ps(products, turns))), low3);
  const __m128 minus = _mm_and_ps(_mm_mul_ps(s, _mm_mul_ps(two, _mm_sub_ps(products, turns))), low3);
  // Column 0: diagonal 0, plus 0, minus 1; column 1: minus 0, diagonal 1, plus 2; column 2: plus 1, minus 2,
  // diagonal 2; each with its +0.
  const __m128 c0 = _mm_shuffle_ps(_mm_unpacklo_ps(diagonal, plus), minus, _MM_SHUFFLE(3, 1, 1, 0));
  const __m128 c1 = _mm_shuffle_ps(_mm_unpacklo_ps(minus, diagonal), plus, _MM_SHUFFLE(3, 2, 3, 0));
  const __m128 c2 = _mm_shuffle_ps(_mm_shuffle_ps(plus, minus, _MM_SHUFFLE(2, 2, 1, 1)), diagonal,
                                   _MM_SHUFFLE(3, 2, 2, 0));
  const __m128 moved = _mm_add_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(rest.x)), _mm_mul_ps(c1, _mm_set1_ps(rest.y))),
                 _mm_mul_ps(c2, _mm_set1_ps(rest.z))),
      _mm_setzero_ps());
  const __m128 t = _mm_sub_ps(_mm_setr_ps(p.x, p.y, p.z, 1.0f), moved);
  _mm_storeu_ps(out, c0);
  _mm_storeu_ps(out + 4, c1);
  _mm_storeu_ps(out + 8, c2);
  _mm_storeu_ps(out + 12, t);
  out[15] = 1.0f;  // lane 3 of `moved` may be no zero for a rest point of infinities
}

// The four bones b[0..3] of a list at once, `bone_matrix` into out[0..3], each lane one bone: the bones'
// rotations, scales, positions and rest points gathered a quantity to a register, every lane then taking the
// scalar formula's own operations in its order (so each matrix has `bone_matrix`'s bits, as above), and the
// sixteen results turned back into four column-major matrices. Four bones share each multiply and each
// shuffle of the way back, where one bone alone spends most of its work gathering its columns.
[[gnu::always_inline]] inline void four_bone_matrices(const Quat* rotations, const float* scales, const Vec3* positions,
                                                      const Vec3* rests, const std::uint16_t* b, Mat4* out) {
  __m128 x = _mm_loadu_ps(&rotations[b[0]].x), y = _mm_loadu_ps(&rotations[b[1]].x);
  __m128 z = _mm_loadu_ps(&rotations[b[2]].x), w = _mm_loadu_ps(&rotations[b[3]].x);
  _MM_TRANSPOSE4_PS(x, y, z, w);
  const auto gather = [b](const auto& of) { return _mm_setr_ps(of(b[0]), of(b[1]), of(b[2]), of(b[3])); };
  const __m128 s = gather([scales](std::uint16_t i) { return scales[i]; });
  const __m128 px = gather([positions](std::uint16_t i) { return positions[i].x; });
  const __m128 py = gather([positions](std::uint16_t i) { return positions[i].y; });
  const __m128 pz = gather([positions](std::uint16_t i) { return positions[i].z; });
  const __m128 rx = gather([rests](std::uint16_t i) { return rests[i].x; });
  const __m128 ry = gather([rests](std::uint16_t i) { return rests[i].y; });
  const __m128 rz = gather([rests](std::uint16_t i) { return rests[i].z; });
  const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), zero = _mm_setzero_ps();
  const __m128 xx = _mm_mul_ps(x, x), yy = _mm_mul_ps(y, y), zz = _mm_mul_ps(z, z);
  const __m128 xy = _mm_mul_ps(x, y), xz = _mm_mul_ps(x, z), yz = _mm_mul_ps(y, z);
  const __m128 wx = _mm_mul_ps(w, x), wy = _mm_mul_ps(w, y), wz = _mm_mul_ps(w, z);
  // s·(1 − 2(a + b)) on the diagonal, s·(2(a ± b)) off it: element k of the column-major matrix is mk.
  const auto diagonal = [&](__m128 a, __m128 c) {
    return _mm_mul_ps(s, _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(a, c))));
  };
  const auto sum = [&](__m128 a, __m128 c) { return _mm_mul_ps(s, _mm_mul_ps(two, _mm_add_ps(a, c))); };
  const auto difference = [&](__m128 a, __m128 c) { return _mm_mul_ps(s, _mm_mul_ps(two, _mm_sub_ps(a, c))); };
  __m128 m0 = diagonal(yy, zz), m1 = sum(xy, wz), m2 = difference(xz, wy);
  __m128 m4 = difference(xy, wz), m5 = diagonal(xx, zz), m6 = sum(yz, wx);
  __m128 m8 = sum(xz, wy), m9 = difference(yz, wx), m10 = diagonal(xx, yy);
  // p − (m·rest + 0), the sum taken left to right as `transform_point` takes it.
  const auto moved = [&](__m128 a, __m128 c, __m128 d) {
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, rx), _mm_mul_ps(c, ry)), _mm_mul_ps(d, rz)), zero);
  };
  __m128 tx = _mm_sub_ps(px, moved(m0, m4, m8));
  __m128 ty = _mm_sub_ps(py, moved(m1, m5, m9));
  __m128 tz = _mm_sub_ps(pz, moved(m2, m6, m10));
  __m128 zero0 = zero, zero1 = zero, zero2 = zero, last = one;
  // Each group of four becomes one column of each of the four bones.
  _MM_TRANSPOSE4_PS(m0, m1, m2, zero0);
  _MM_TRANSPOSE4_PS(m4, m5, m6, zero1);
  _MM_TRANSPOSE4_PS(m8, m9, m10, zero2);
  _MM_TRANSPOSE4_PS(tx, ty, tz, last);
  // A plain array: the vector type's alignment attribute does not carry into a template argument.
  const __m128 columns[4][4] = {{m0, m4, m8, tx}, {m1, m5, m9, ty}, {m2, m6, m10, tz}, {zero0, zero1, zero2, last}};
  for (std::size_t bone = 0; bone < 4; ++bone) {
    float* to = out[bone].data();
    for (std::size_t column = 0; column < 4; ++column) _mm_storeu_ps(to + 4 * column, columns[bone][column]);
  }
}
#endif

bool in_head_group(std::size_t bone) { return (bone >= 4 && bone <= 8) || bone == 24; }
bool in_limbs(std::size_t bone) { return (bone >= 9 && bone <= 14) || (bone >= 17 && bone <= 22); }

}  // namespace

Mat4 bone_matrix(Quat rotation, float scale, Vec3 position, Vec3 rest) {
  Mat4 m = rotation_scale_translation(rotation, scale, {});
  const Vec3 moved = transform_point(m, rest);
  m[12] = position.x - moved.x;
  m[13] = position.y - moved.y;
  m[14] = position.z - moved.z;
  return m;
}

void matrices(std::span<const Vec3> rest, const ModelPose& model, std::optional<std::span<const Mat4>> extra,
              std::span<const std::uint16_t> bones, std::span<Mat4> out) {
  std::size_t limit = rest.size();
  limit = std::min({limit, model.positions.size(), model.rotations.size(), model.scales.size()});
  if (extra) limit = std::min(limit, extra->size());
  std::uint16_t highest = 0;
  for (const std::uint16_t b : bones) highest = std::max(highest, b);
  if (out.size() < bones.size() || (!bones.empty() && highest >= limit)) {
    ov_base::fatal("palette: bone {} of {} entries into {} matrices, lists of {}", highest, bones.size(), out.size(),
                   limit);
  }
  // Every figure drawn runs this each frame: the lists are read through plain pointers, the fit question asked
  // once, and each matrix written straight into its entry.
  const Quat* rotations = model.rotations.data();
  const float* scales = model.scales.data();
  const Vec3* positions = model.positions.data();
  const Vec3* rests = rest.data();
  Mat4* to = out.data();
  if (extra) {
    const Mat4* fits = extra->data();
    for (std::size_t i = 0; i < bones.size(); ++i) {
      const std::uint16_t b = bones[i];
      to[i] = multiply(bone_matrix(rotations[b], scales[b], positions[b], rests[b]), fits[b]);
    }
  } else {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= bones.size(); i += 4) four_bone_matrices(rotations, scales, positions, rests, &bones[i], to + i);
    for (; i < bones.size(); ++i) {
      const std::uint16_t b = bones[i];
      bone_matrix_into(rotations[b], scales[b], positions[b], rests[b], to[i].data());
    }
#else
    for (; i < bones.size(); ++i) {
      const std::uint16_t b = bones[i];
      to[i] = bone_matrix(rotations[b], scales[b], positions[b], rests[b]);
    }
#endif
  }
}

std::vector<Mat4> fit(const Rig& target, const Rig& source, const FitScales& scales) {
  if (target.bones.size() != source.bones.size()) ov_base::fatal("a fit is between rigs of one kind");
  std::vector<Mat4> out(target.bones.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    float sx = scales.torso * scales.scale, sy = scales.scale;
    if (in_head_group(i)) {
      sx = sy = scales.head * scales.scale;
    } else if (in_limbs(i)) {
      sx = scales.limbs * scales.scale;
    }
    const float sz = sx;
    const Vec3 t = target.rest[i], u = source.rest[i];
    out[i] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, t.x - sx * u.x, t.y - sy * u.y, t.z - sz * u.z, 1};
  }
  return out;
}

BodyProportions reference_body(std::uint8_t kind) {
  if (kind >= kBodyKinds) kind = 0;
  if (kind == 3) {
    // The knights' body: the values kind 0 computes, written out.
    return {1.72f,  0.93f, 0.092f, 0.4403f, 0.4097f, 0.08f,  0.13f,  0.055f, 0.07f,  0.17f,
            0.25f,  0.07f, 0.2f,   0.215f,  0.285f,  0.255f, 0.085f, 0.038f, 0.105f, 0.098f};
  }
  // Height, hip height (or 0 for 0.93 of the scale), widths of hips (e) and shoulders (k), head (t), arms.
  struct Kind {
    float height, hips, e, k, t, m1, m2;
    bool squat;  // the upper-body factor divides by 0.3t + 0.49 rather than 0.79
  };
  static constexpr Kind kKinds[kBodyKinds] = {
      {1.72f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, false},
      {1.64f, 0.0f, 1.06f, 0.9415f, 1.0f, 1.0f, 1.0f, false},
      {1.2f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, false},
      {},  // kind 3, above
      {1.72f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, false},
      // The hip height of this body is the float 0.9675999, one step below the float nearest 0.9676.
      {1.64f, 0.9675999f, 1.06f, 0.5875f, 1.25f, 0.68f, 0.9f, true},
      {1.2f, 0.6f, 1.12f, 0.725f, 1.6f, 0.74f, 0.78f, true},
  };
  const Kind& k = kKinds[kind];
  const float h = k.height;
  const float a = h / 1.72f;
  const float w = k.squat ? k.hips : 0.93f * a;
  const float v = (h - w) / (k.squat ? 0.3f * k.t + 0.49f : 0.79f);
  const float legs = w - 0.08f * a;
  BodyProportions p;
  p.height = h;
  p.hip_height = w;
  p.hip_half_width = 0.092f * a * k.e;
  p.thigh = 0.518f * legs;
  p.shin = legs - p.thigh;
  p.measure_5 = 0.08f * a;
  p.measure_6 = 0.13f * a;
  p.measure_7 = 0.055f * a;
  p.spine = 0.07f * v;
  p.chest = 0.17f * v;
  p.neck = 0.25f * v;
  p.head = 0.07f * v * k.t;
  p.shoulder_x = 0.2f * a * k.k;
  p.shoulder_y = 0.215f * v;
  p.upper_arm = 0.285f * a * k.m1;
  p.forearm = 0.255f * a * k.m2;
  p.hand = 0.085f * a;
  p.eye_x = 0.038f * a * k.t;
  p.eye_y = 0.105f * v * k.t;
  p.face_depth = 0.098f * a * k.t;
  return p;
}

std::vector<Mat4> fit_body(const Rig& target, float height, std::uint8_t kind, const BodyWidths& widths) {
  if (kind >= kBodyKinds) kind = 0;
  const BodyProportions body = reference_body(kind);
  const Rig reference = kind == 3 ? gear_stow_rig(body) : Rig(humanoid_rig(body));
  FitScales scales;
  scales.scale = height / body.height;
  // A child's head is modelled large on its body: its width is taken against that.
  const float child_head = ov_base::max_num(1.55f - body.height, 0.0f) * 0.42f + 1.0f;
  scales.head = kind == 2 ? widths.head / child_head : widths.head;
  scales.limbs = widths.limbs;
  scales.torso = widths.torso;
  return fit(target, reference, scales);
}

std::vector<Mat4> fit_pose(std::vector<Mat4> palette, std::span<const Vec3> rest, float height, float girth) {
  if (palette.size() < 3 || rest.size() < 3) {
    ov_base::fatal("fit_pose: a palette of {} and a rest list of {}, 3 needed", palette.size(), rest.size());
  }
  const float depth = height * 0.11f / 1.72f;
  const Vec3 spine = rest[2] - Vec3{0.0f, 0.0f, depth * (0.45f * girth)};
  const Vec3 hips = rest[1] - Vec3{0.0f, 0.0f, depth * (0.2f * girth)};
  palette[2] = multiply(girth_matrix(1.0f + 0.1f * girth, 1.0f + 0.45f * girth, spine), palette[2]);
  palette[1] = multiply(girth_matrix(1.0f + 0.05f * girth, 1.0f + 0.2f * girth, hips), palette[1]);
  return palette;
}

void side_frames(SideFrames& frames, std::span<const Vec3> positions) {
  for (std::size_t k = 0; k < 2; ++k) {
    SideFrame& side = frames.sides[k];
    if (side.state == kSideAbsent) continue;
    for (int j = 0; j < 4; ++j) {
      if (side.bone(j) >= positions.size()) {
        ov_base::fatal("side frames: bone {} of {} positions", side.bone(j), positions.size());
      }
      side.points[static_cast<std::size_t>(j)] = positions[side.bone(j)];
    }
    side.state = kSideComputed;
    const float s = k == 0 ? 1.0f : -1.0f;
    const auto& p = side.points;
    const Vec3 u = unit(p[1] - p[0]);
    const Vec3 v = unit(p[3] - p[2]);
    const Vec3 across = p[2] - p[0];
    const Vec3 n = unit(across - u * dot(across, u));
    const Vec3 b = cross(u, n) * s;
    side.directions = {unit(cross(u, b)), unit(cross(v, b))};
    side.presence = 1;
    side.surface = p[0] + unit(b) * 0.022f;
  }
}

}  // namespace ov_anim::palette
