#include "ov_base/math.hpp"

#include "ov_base/random.hpp"
#include "ov_base/sines.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_base {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSub = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPio2 = 0x1.921fb54442d18p+0;

// Equal bits, or both NaN (the payload is not part of the contract).
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Error of `got` against the exact value `want` in units of the last place of a double at `want`.
double ulps(double got, long double want) {
  if (std::isinf(want) || std::isinf(got)) return std::isinf(got) && got == want ? 0.0 : kInfinity;
  const double nearest = static_cast<double>(want);
  int exponent = std::ilogb(nearest == 0.0 ? kMinSub : nearest);
  if (exponent < -1022) exponent = -1022;
  const long double ulp = std::ldexp(1.0L, exponent - 52);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / ulp);
}

struct Unary {
  const char* name;
  double (*ours)(double);
  double x;
  double want;
};

TEST(Math, OneArgumentSpecialCasesFollowC) {
  const Unary cases[] = {
      {"sin +0", sin, 0.0, 0.0},
      {"sin -0", sin, -0.0, -0.0},
      {"sin inf", sin, kInfinity, kNaN},
      {"sin -inf", sin, -kInfinity, kNaN},
      {"sin nan", sin, kNaN, kNaN},
      {"sin subnormal", sin, -kMinSub, -kMinSub},
      {"cos +0", cos, 0.0, 1.0},
      {"cos -0", cos, -0.0, 1.0},
      {"cos inf", cos, kInfinity, kNaN},
      {"cos nan", cos, kNaN, kNaN},
      {"tan -0", tan, -0.0, -0.0},
      {"tan inf", tan, -kInfinity, kNaN},
      {"tan nan", tan, kNaN, kNaN},
      {"asin -0", asin, -0.0, -0.0},
      {"asin 1", asin, 1.0, kPio2},
      {"asin -1", asin, -1.0, -kPio2},
      {"asin above 1", asin, 1.0000000000000002, kNaN},
      {"asin -inf", asin, -kInfinity, kNaN},
      {"asin nan", asin, kNaN, kNaN},
      {"acos 1", acos, 1.0, 0.0},
      {"acos -1", acos, -1.0, kPi},
      {"acos +0", acos, 0.0, kPio2},
      {"acos -0", acos, -0.0, kPio2},
      {"acos below -1", acos, -1.0000000000000002, kNaN},
      {"acos nan", acos, kNaN, kNaN},
      {"atan -0", atan, -0.0, -0.0},
      {"atan inf", atan, kInfinity, kPio2},
      {"atan -inf", atan, -kInfinity, -kPio2},
      {"atan huge", atan, -kMax, -kPio2},
      {"atan nan", atan, kNaN, kNaN},
      {"exp +0", exp, 0.0, 1.0},
      {"exp -0", exp, -0.0, 1.0},
      {"exp inf", exp, kInfinity, kInfinity},
      {"exp -inf", exp, -kInfinity, 0.0},
      {"exp nan", exp, kNaN, kNaN},
      {"exp just past the largest double", exp, 709.7827128933841, kInfinity},
      {"exp 1000", exp, 1000.0, kInfinity},
      {"exp rounds to zero", exp, -745.2, 0.0},
      {"exp smallest subnormal", exp, -745.0, kMinSub},
      {"exp tiny", exp, 0x1p-60, 1.0},
      {"log 1", log, 1.0, 0.0},
      {"log +0", log, 0.0, -kInfinity},
      {"log -0", log, -0.0, -kInfinity},
      {"log negative", log, -1.0, kNaN},
      {"log -inf", log, -kInfinity, kNaN},
      {"log inf", log, kInfinity, kInfinity},
      {"log nan", log, kNaN, kNaN},
      {"log smallest subnormal", log, kMinSub, -0x1.74385446d71c3p+9},
      {"log 2", log, 2.0, 0x1.62e42fefa39efp-1},
  };
  for (const Unary& c : cases) {
    const double got = c.ours(c.x);
    EXPECT_TRUE(same(got, c.want)) << c.name << ": got " << got << ", want " << c.want;
  }
}

struct Binary {
  const char* name;
  double (*ours)(double, double);
  double a;
  double b;
  double want;
};

TEST(Math, PowAndAtan2SpecialCasesFollowC) {
  const Binary cases[] = {
      {"pow nan to 0", pow, kNaN, 0.0, 1.0},
      {"pow nan to -0", pow, kNaN, -0.0, 1.0},
      {"pow 1 to nan", pow, 1.0, kNaN, 1.0},
      {"pow 1 to inf", pow, 1.0, -kInfinity, 1.0},
      {"pow nan to 1", pow, kNaN, 1.0, kNaN},
      {"pow 2 to nan", pow, 2.0, kNaN, kNaN},
      {"pow -1 to inf", pow, -1.0, kInfinity, 1.0},
      {"pow -1 to -inf", pow, -1.0, -kInfinity, 1.0},
      {"pow -1 to a huge even", pow, -1.0, 0x1p80, 1.0},
      {"pow -1 to an odd", pow, -1.0, 9007199254740991.0, -1.0},
      {"pow +0 to -3", pow, 0.0, -3.0, kInfinity},
      {"pow -0 to -3", pow, -0.0, -3.0, -kInfinity},
      {"pow -0 to -2", pow, -0.0, -2.0, kInfinity},
      {"pow -0 to -0.5", pow, -0.0, -0.5, kInfinity},
      {"pow -0 to -inf", pow, -0.0, -kInfinity, kInfinity},
      {"pow -0 to 3", pow, -0.0, 3.0, -0.0},
      {"pow -0 to 2", pow, -0.0, 2.0, 0.0},
      {"pow -0 to 0.5", pow, -0.0, 0.5, 0.0},
      {"pow +0 to inf", pow, 0.0, kInfinity, 0.0},
      {"pow 0.5 to -inf", pow, 0.5, -kInfinity, kInfinity},
      {"pow -0.5 to inf", pow, -0.5, kInfinity, 0.0},
      {"pow 2 to -inf", pow, 2.0, -kInfinity, 0.0},
      {"pow -2 to inf", pow, -2.0, kInfinity, kInfinity},
      {"pow -inf to -3", pow, -kInfinity, -3.0, -0.0},
      {"pow -inf to -2", pow, -kInfinity, -2.0, 0.0},
      {"pow -inf to 3", pow, -kInfinity, 3.0, -kInfinity},
      {"pow -inf to 2.5", pow, -kInfinity, 2.5, kInfinity},
      {"pow inf to -0.5", pow, kInfinity, -0.5, 0.0},
      {"pow inf to 0.5", pow, kInfinity, 0.5, kInfinity},
      {"pow negative to a fraction", pow, -8.0, 1.0 / 3.0, kNaN},
      {"pow negative to an odd", pow, -2.0, 3.0, -8.0},
      {"pow negative to an even", pow, -2.0, 4.0, 16.0},
      {"pow negative to a negative odd", pow, -2.0, -1.0, -0.5},
      {"pow exact square", pow, 3.0, 2.0, 9.0},
      {"pow exact root", pow, 16.0, 0.5, 4.0},
      {"pow overflow", pow, 10.0, 400.0, kInfinity},
      {"pow negative overflow", pow, -10.0, 401.0, -kInfinity},
      {"pow underflow", pow, 10.0, -400.0, 0.0},
      {"pow huge exponent above 1", pow, 1.0000000000000002, 0x1p70, kInfinity},
      {"pow huge exponent below 1", pow, 0.9999999999999999, 0x1p70, 0.0},
      {"pow huge negative exponent", pow, 1.5, -0x1p70, 0.0},
      {"pow smallest subnormal", pow, 2.0, -1074.0, kMinSub},
      {"pow from a subnormal", pow, kMinSub, 0.5, 0x1p-537},
      {"atan2 +0, +0", atan2, 0.0, 0.0, 0.0},
      {"atan2 -0, +0", atan2, -0.0, 0.0, -0.0},
      {"atan2 +0, -0", atan2, 0.0, -0.0, kPi},
      {"atan2 -0, -0", atan2, -0.0, -0.0, -kPi},
      {"atan2 +0, negative", atan2, 0.0, -3.0, kPi},
      {"atan2 -0, negative", atan2, -0.0, -3.0, -kPi},
      {"atan2 -0, positive", atan2, -0.0, 3.0, -0.0},
      {"atan2 positive, -0", atan2, 2.0, -0.0, kPio2},
      {"atan2 negative, +0", atan2, -2.0, 0.0, -kPio2},
      {"atan2 positive, -inf", atan2, 2.0, -kInfinity, kPi},
      {"atan2 negative, +inf", atan2, -2.0, kInfinity, -0.0},
      {"atan2 inf, finite", atan2, kInfinity, -5.0, kPio2},
      {"atan2 -inf, finite", atan2, -kInfinity, 5.0, -kPio2},
      {"atan2 inf, inf", atan2, kInfinity, kInfinity, 0x1.921fb54442d18p-1},
      {"atan2 -inf, -inf", atan2, -kInfinity, -kInfinity, -0x1.2d97c7f3321d2p+1},
      {"atan2 nan", atan2, kNaN, 1.0, kNaN},
      {"atan2 nan x", atan2, 1.0, kNaN, kNaN},
      {"atan2 1, 1", atan2, 1.0, 1.0, 0x1.921fb54442d18p-1},
      {"atan2 largest over smallest", atan2, kMax, kMinSub, kPio2},
      {"atan2 smallest over largest", atan2, kMinSub, kMax, 0.0},
      {"atan2 smallest over largest negative", atan2, kMinSub, -kMax, kPi},
  };
  for (const Binary& c : cases) {
    const double got = c.ours(c.a, c.b);
    EXPECT_TRUE(same(got, c.want)) << c.name << ": got " << got << ", want " << c.want;
  }
}

// Draws x uniformly in [lo, hi), or log-uniformly when `log_scale` (lo > 0), with a random sign if `signed_`.
struct Range {
  double lo;
  double hi;
  bool log_scale;
  bool signed_;
};

double draw(Mulberry32& rng, const Range& r) {
  // Two draws make a 53-bit uniform value so that every low bit of the input gets exercised.
  const double u = (std::floor(rng.next() * 0x1p26) + rng.next()) * 0x1p-26;
  double x = r.log_scale ? std::exp2(std::log2(r.lo) + u * (std::log2(r.hi) - std::log2(r.lo)))
                         : r.lo + u * (r.hi - r.lo);
  if (r.signed_ && rng.next() < 0.5) x = -x;
  return x;
}

struct AccuracyCase {
  const char* name;
  double (*ours)(double);
  long double (*reference)(long double);
  std::vector<Range> ranges;
  // Largest error allowed, in ulps. The sine, cosine and arcsine series add a correction of up to a tenth of
  // the result, rounded separately, before the final rounding; the others round once after exact steps.
  double bound;
};

TEST(Math, OneArgumentFunctionsStayWithinTheirErrorBounds) {
  const AccuracyCase cases[] = {
      {"sin", sin, sinl,
       {{0x1p-30, 1.0, true, true}, {0.5, 8.0, false, true}, {8.0, 1e6, true, true}, {1e6, 1e300, true, true}},
       0.9},
      {"cos", cos, cosl,
       {{0x1p-30, 1.0, true, true}, {0.5, 8.0, false, true}, {8.0, 1e6, true, true}, {1e6, 1e300, true, true}},
       0.9},
      {"tan", tan, tanl,
       {{0x1p-30, 1.0, true, true}, {0.5, 8.0, false, true}, {8.0, 1e6, true, true}, {1e6, 1e300, true, true}},
       0.9},
      {"asin", asin, asinl, {{0x1p-30, 1.0, true, true}, {0.5, 1.0, false, true}, {0.999999, 1.0, false, true}}, 0.7},
      {"acos", acos, acosl, {{0x1p-30, 1.0, true, true}, {0.5, 1.0, false, true}, {0.999999, 1.0, false, true}}, 0.7},
      {"atan", atan, atanl, {{0x1p-30, 1.0, true, true}, {0.0, 2.0, false, true}, {1.0, 1e20, true, true}}, 0.55},
      {"exp", exp, expl, {{0x1p-40, 1.0, true, true}, {-745.0, 709.78, false, false}, {-745.0, -700.0, false, false}},
       0.55},
      {"log", log, logl,
       {{0.5, 2.0, false, false}, {0.999, 1.001, false, false}, {1e-320, 1e300, true, false}, {4.9e-324, 1e-310, true, false}},
       0.55},
  };
  for (const AccuracyCase& c : cases) {
    Mulberry32 rng(20240611);
    double worst = 0.0;
    double worst_x = 0.0;
    for (const Range& range : c.ranges) {
      for (int i = 0; i < 20000; ++i) {
        const double x = draw(rng, range);
        const long double want = c.reference(static_cast<long double>(x));
        // Results in the subnormal range carry fewer bits and are allowed a full ulp.
        if (std::fabs(want) < 0x1p-1022L) continue;
        const double err = ulps(c.ours(x), want);
        if (!(err <= worst)) {
          worst = err;
          worst_x = x;
        }
      }
    }
    EXPECT_LE(worst, c.bound) << c.name << " worst at " << worst_x;
  }
}

TEST(Math, ArgumentsAtTheEdgesOfTablesAndPiecesStayWithinBounds) {
  // Each function picks a table row or a polynomial piece from the argument's bits or value; an off-by-one
  // there reads the wrong row, or past the end, only at these edges. Each edge is tried with its neighbours.
  struct Edges {
    const char* name;
    double (*ours)(double);
    long double (*reference)(long double);
    std::vector<double> xs;
    double bound;
  };
  std::vector<double> asin_edges = {0.5, 1.0 - 0x1p-53, 0x1p-26, 0.75};
  for (int k = 1; k <= 8; ++k) asin_edges.push_back(std::sqrt(k / 32.0));  // where the pieces of s^2 meet
  std::vector<double> atan_edges = {0x1p-5, 0x1p5, 1.0, 1e300, 0x1p-27};
  for (int e = -5; e < 5; ++e) {
    for (int j = 0; j < 32; j += 7) atan_edges.push_back(std::ldexp(1.0 + j / 32.0, e));
  }
  std::vector<double> log_edges = {1.0, 2.0, 0.5, 0x1p-1022, 0x1p1023, std::numeric_limits<double>::max()};
  for (int j = 0; j <= 256; j += 17) log_edges.push_back(1.0 + (j + 0.5) / 256.0);  // rounding of the row
  const Edges cases[] = {
      {"asin", asin, asinl, asin_edges, 0.7},
      {"acos", acos, acosl, asin_edges, 0.7},
      {"atan", atan, atanl, atan_edges, 0.55},
      {"log", log, logl, log_edges, 0.55},
  };
  for (const Edges& c : cases) {
    for (const double edge : c.xs) {
      for (double x : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, kInfinity)}) {
        if (c.name == std::string_view("acos") || c.name == std::string_view("asin")) x = std::min(x, 1.0);
        for (const double v : {x, -x}) {
          if (c.name == std::string_view("log") && v <= 0.0) continue;
          EXPECT_LE(ulps(c.ours(v), c.reference(static_cast<long double>(v))), c.bound) << c.name << "(" << v << ")";
        }
      }
    }
  }
}

TEST(Math, ResultsInTheSubnormalRangeAreWithinOneUlp) {
  Mulberry32 rng(77);
  double worst = 0.0;
  for (int i = 0; i < 20000; ++i) {
    const double x = draw(rng, {-745.0, -708.5, false, false});
    worst = std::max(worst, ulps(exp(x), expl(static_cast<long double>(x))));
    const double y = draw(rng, {-1070.0, -1010.0, false, false});
    worst = std::max(worst, ulps(pow(2.01, y), powl(static_cast<long double>(2.01), static_cast<long double>(y))));
  }
  EXPECT_LE(worst, 1.0);
}

TEST(Math, TwoArgumentFunctionsAreWithinHalfAnUlpAndABit) {
  Mulberry32 rng(99);
  double worst_pow = 0.0;
  double worst_atan2 = 0.0;
  for (int i = 0; i < 40000; ++i) {
    // Powers whose results stay in the normal range, from bases near 1 to far from it.
    const double x = draw(rng, i % 2 ? Range{1e-6, 1e6, true, false} : Range{0.9999, 1.0001, false, false});
    const double limit = 700.0 / std::fabs(std::log(x));
    const double y = draw(rng, {-limit, limit, false, false});
    const double got = pow(x, y);
    const long double want = powl(static_cast<long double>(x), static_cast<long double>(y));
    const double err = ulps(got, want);
    EXPECT_LE(err, 0.55) << "pow(" << x << ", " << y << ")";
    worst_pow = std::max(worst_pow, err);

    const double a = draw(rng, {1e-300, 1e300, true, true});
    const double b = draw(rng, i % 3 ? Range{1e-5, 1e5, true, true} : Range{1e-300, 1e300, true, true});
    const double got2 = atan2(a, b);
    const long double want2 = atan2l(static_cast<long double>(a), static_cast<long double>(b));
    if (std::fabs(want2) < 0x1p-1022L) continue;
    const double err2 = ulps(got2, want2);
    EXPECT_LE(err2, 0.55) << "atan2(" << a << ", " << b << ")";
    worst_atan2 = std::max(worst_atan2, err2);
  }
  EXPECT_LE(worst_pow, 0.55);
  EXPECT_LE(worst_atan2, 0.55);
}

TEST(Math, ReductionIsExactNearMultiplesOfHalfPi) {
  // Doubles that lie very close to a multiple of pi/2, where a careless reduction loses every bit of the
  // remainder; the last is the closest of all doubles.
  const double xs[] = {
      0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 0x1.2d97c7f3321d2p+2,   0x1.921fb54442d18p+2,
      0x1.f6a7a2955385ep+2, 0x1.921fb54442d18p+9, 0x1.5b2e1b6f6bd60p+19,  0x1.6ac5b262ca1ffp+849,
      0x1.8a5b38b3bd77cp+20, 6381956970095103.0 * 0x1p797,
  };
  for (const double x : xs) {
    for (const double v : {x, -x, std::nextafter(x, 0.0), std::nextafter(x, kInfinity)}) {
      const long double lv = v;
      EXPECT_LE(ulps(sin(v), sinl(lv)), 0.9) << "sin " << v;
      EXPECT_LE(ulps(cos(v), cosl(lv)), 0.9) << "cos " << v;
      EXPECT_LE(ulps(tan(v), tanl(lv)), 0.9) << "tan " << v;
    }
  }
}

TEST(Math, SinCosGivesTheBitsOfSinAndCos) {
  // The edges of both short cuts, every quadrant, arguments near multiples of pi/2 and past the medium range,
  // and a spread of random angles.
  std::vector<double> xs = {0.0, 0x1p-30, 0x1p-27, 0x1.fffffffffffffp-28, 0x1p-26, 0x1.fffffffffffffp-27,
                            kMinSub, 0.5, 0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1, kPio2, 2.0, kPi, 4.0,
                            5.0, 0x1.921fb54442d18p+2, 1e6, 0x1.6ac5b262ca1ffp+849, kMax, kInfinity, kNaN};
  Mulberry32 rng(4242);
  for (int i = 0; i < 2000; ++i) xs.push_back(rng.jitter(0.0, 40.0));
  for (const double x : xs) {
    for (const double v : {x, -x}) {
      const SinCos both = sin_cos(v);
      EXPECT_TRUE(same(both.sin, sin(v))) << "sin " << v;
      EXPECT_TRUE(same(both.cos, cos(v))) << "cos " << v;
    }
  }
}

TEST(Math, SinEachGivesTheBitsOfSinForEveryPairing) {
  // Each edge of the paired path beside an angle of every other kind, in both lanes: the short cut below
  // 2^-26, pi/4 and the doubles either side, the medium limit 2^20, remainders cancelled near multiples of
  // pi/2 (redone exactly), huge angles, infinities and NaN; then random angles of lamp-flicker sizes, where
  // every lane takes the paired path, and counts of every remainder by four.
  const std::vector<double> edges = {0.0, -0.0, 0x1.fffffffffffffp-27, 0x1p-26, kMinSub, 0.5,
                                     0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1, kPio2, 2.0, kPi, 4.0,
                                     0x1.921fb54442d18p+2, 0x1.5b2e1b6f6bd60p+19, 0x1.fffffffffffffp+19, 0x1p20,
                                     1e6, 0x1.6ac5b262ca1ffp+849, kMax, kInfinity, kNaN};
  std::vector<double> xs;
  for (const double a : edges) {
    for (const double b : edges) {
      xs.insert(xs.end(), {a, b, -a, b, a, -b});
    }
  }
  Mulberry32 rng(917);
  for (int i = 0; i < 20000; ++i) xs.push_back(rng.jitter(0.0, 1.0) * std::ldexp(1.0, static_cast<int>(rng.next() * 22.0) - 2));
  for (const std::size_t count :
       {xs.size(), xs.size() - 1, xs.size() - 2, xs.size() - 3, std::size_t{5}, std::size_t{1}, std::size_t{0}}) {
    const std::span<const double> in(xs.data(), count);
    std::vector<double> out(count, 7.0);
    sin_each(in, out);
    for (std::size_t k = 0; k < count; ++k) {
      ASSERT_TRUE(same(out[k], sin(in[k]))) << "sin " << in[k] << " at " << k << " of " << count;
    }
  }
}

TEST(MathDeathTest, SinEachStopsWhenTheResultsDoNotFit) {
  const std::vector<double> xs = {1.0, 2.0, 3.0};
  std::vector<double> out(2);
  EXPECT_DEATH(sin_each(xs, out), "sin_each: 3 angles, 2 places for their sines");
}

TEST(Math, ResultsDoNotDependOnTheBuild) {
  // A digest of many results: a build that fuses multiplies and adds, or a change in any function, moves it.
  // The same digest holds at every optimisation level and on every x86-64 CPU.
  Mulberry32 rng(4321);
  std::uint64_t digest = 1469598103934665603u;
  auto mix = [&digest](double v) {
    digest ^= std::bit_cast<std::uint64_t>(v);
    digest *= 1099511628211u;
  };
  for (int i = 0; i < 2000; ++i) {
    const double x = (rng.next() - 0.5) * 40.0;
    const double p = rng.next() * 10.0;
    mix(sin(x));
    mix(cos(x));
    mix(tan(x));
    mix(atan(x));
    mix(atan2(x, p - 5.0));
    mix(asin(x / 20.0));
    mix(acos(x / 20.0));
    mix(exp(x * 10.0));
    mix(log(p));
    mix(pow(p, x));
  }
  EXPECT_EQ(digest, 13410987195006389314u);
}

}  // namespace
}  // namespace ov_base
