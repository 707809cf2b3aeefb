#include "ov_base/math.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/sines.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

// Every function here reduces its argument to a small interval exactly or in double-double arithmetic (a
// value carried as an unevaluated sum hi + lo), evaluates a short Taylor series or fitted polynomial there
// with plain multiplies and adds, and rounds once at the end. Polynomials are evaluated in short trees
// (Estrin's scheme) where one long chain would keep the processor waiting. The tables hold exactly rounded values: hi is the value rounded to
// double (or to a coarser grid where a product with it must be exact), lo is the rest rounded to double.

// The four-lane sine below returns 256-bit vectors from helpers that are always inlined into one function
// compiled for those lanes (they take their lanes by reference for the same reason); GCC's warning that such
// values pass differently without AVX concerns calls across objects, of which there are none here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace ov_base {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Adding and then subtracting 1.5 * 2^52 rounds a double below 2^51 in magnitude to the nearest integer,
// and leaves that integer in the low bits of the sum.
constexpr double kRoundShift = 0x1.8p52;

// A value hi + lo with |lo| at most about an ulp of hi; `T` is a double, or two doubles side by side (below).
template <class T>
struct DdOf {
  T hi;
  T lo;
};
using Dd = DdOf<double>;

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

// The integer nearest to x (|x| < 2^51), as an integer and as a double.
struct Nearest {
  std::int64_t k;
  double kd;
};
Nearest nearest_integer(double x) {
  const double shifted = x + kRoundShift;
  return {static_cast<std::int64_t>(bits_of(shifted) - bits_of(kRoundShift)), shifted - kRoundShift};
}

// s + e equals a + b exactly (lane by lane for paired values, as every helper written for `T`).
template <class T>
[[gnu::always_inline]] inline DdOf<T> two_sum(const T& a, const T& b) {
  const T s = a + b;
  const T bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// The same when |a| >= |b| or a is zero: three operations instead of six.
Dd fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
// a split into a high half of 26 significant bits and the rest, so products of halves are exact.
// Valid for |a| < 2^995.
template <class T>
[[gnu::always_inline]] inline DdOf<T> split(const T& a) {
  const T c = 134217729.0 * a;  // 2^27 + 1
  const T hi = c - (c - a);
  return {hi, a - hi};
}
// p + e equals a * b exactly (Dekker's product: no fused multiply-add is available or wanted).
template <class T>
[[gnu::always_inline]] inline DdOf<T> two_prod(const T& a, const T& b) {
  const T p = a * b;
  const DdOf<T> x = split(a);
  const DdOf<T> y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}
// a - b for two double-double values, normalised.
Dd dd_sub(Dd a, Dd b) {
  const Dd s = two_sum(a.hi, -b.hi);
  return fast_two_sum(s.hi, s.lo + (a.lo - b.lo));
}
Dd dd_add(Dd a, Dd b) { return dd_sub(a, {-b.hi, -b.lo}); }

constexpr Dd kPio2{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr Dd kPiDd{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr Dd kThreePio4{0x1.2d97c7f3321d2p+1, 0x1.a79394c9e8a0ap-54};
constexpr double kPio4 = 0x1.921fb54442d18p-1;  // just below pi/4

// ---- exp ----------------------------------------------------------------------------------------------

// 2^(j/128) for j = 0..127.
constexpr Dd kExp2Table[128] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0163da9fb3335p+0, 0x1.b61299ab8cdb7p-54},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.04315e86e7f85p+0, -0x1.0a31c1977c96ep-54},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0706b29ddf6dep+0, -0x1.c91dfe2b13c27p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.09e3ecac6f383p+0, 0x1.1487818316136p-54},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0cc922b7247f7p+0, 0x1.01edc16e24f71p-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.0fb66affed31bp+0, -0x1.b9bedc44ebd7bp-57},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.12abdc06c31ccp+0, -0x1.1b514b36ca5c7p-58},
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.15a98c8a58e51p+0, 0x1.2406ab9eeab0ap-55},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.18af9388c8deap+0, -0x1.11023d1970f6cp-54},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1bbe084045cd4p+0, -0x1.95386352ef607p-54},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.1ed5022fcd91dp+0, -0x1.1df98027bb78cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.21f49917ddc96p+0, 0x1.2a97e9494a5eep-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.251ce4fb2a63fp+0, 0x1.ac155bef4f4a4p-55},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.284dfe1f56381p+0, -0x1.a4c3a8c3f0d7ep-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2b87fd0dad990p+0, -0x1.10adcd6381aa4p-59},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.2ecafa93e2f56p+0, 0x1.1ca0f45d52383p-56},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.32170fc4cd831p+0, 0x1.a9ce78e18047cp-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.356c55f929ff1p+0, -0x1.b5cee5c4e4628p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.38cae6d05d866p+0, -0x1.e958d3c9904bdp-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3c32dc313a8e5p+0, -0x1.efff8375d29c3p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.3fa4504ac801cp+0, -0x1.7d023f956f9f3p-54},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.431f5d950a897p+0, -0x1.1c7dde35f7999p-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.46a41ed1d0057p+0, 0x1.c944bd1648a76p-54},
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4a32af0d7d3dep+0, 0x1.9cb62f3d1be56p-54},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4dcb299fddd0dp+0, 0x1.8ecdbbc6a7833p-54},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.516daa2cf6642p+0, -0x1.f768569bd93efp-55},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.551a4ca5d920fp+0, -0x1.d689cefede59bp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.58d12d497c7fdp+0, 0x1.295e15b9a1de8p-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5c9268a5946b7p+0, 0x1.c4b1b816986a2p-60},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.605e1b976dc09p+0, -0x1.3e2429b56de47p-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6434634ccc320p+0, -0x1.c483c759d8933p-55},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.68155d44ca973p+0, 0x1.038ae44f73e65p-57},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6c012750bdabfp+0, -0x1.2895667ff0b0dp-56},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.6ff7df9519484p+0, -0x1.83c0f25860ef6p-55},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.73f9a48a58174p+0, -0x1.0a8d96c65d53cp-54},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.780694fde5d3fp+0, 0x1.866b80a02162dp-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7c1ed0130c132p+0, 0x1.f124cd1164dd6p-54},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.80427543e1a12p+0, -0x1.27c86626d972bp-54},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8471a4623c7adp+0, -0x1.8d684a341cdfbp-55},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.88ac7d98a6699p+0, 0x1.994c2f37cb53ap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8cf3216b5448cp+0, -0x1.0d55e32e9e3aap-56},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.9145b0b91ffc6p+0, -0x1.dd6792e582524p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.95a44cbc8520fp+0, -0x1.64b7c96a5f039p-56},
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9a0f170ca07bap+0, -0x1.173bd91cee632p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.9e86319e32323p+0, 0x1.824ca78e64c6ep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a309bec4a2d33p+0, 0x1.6305c7ddc36abp-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a799e1330b358p+0, 0x1.bcb7ecac563c7p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ac36bbfd3f37ap+0, -0x1.f9234cae76cd0p-55},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b0e07298db666p+0, -0x1.bdef54c80e425p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b59728de5593ap+0, -0x1.c71dfbbba6de3p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.ba5b030a1064ap+0, -0x1.efcd30e54292ep-54},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.bf2c25bd71e09p+0, -0x1.efdca3f6b9c73p-54},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c40ab5fffd07ap+0, 0x1.b4537e083c60ap-54},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.c8f6d9406e7b5p+0, 0x1.1acbc48805c44p-56},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.cdf0b555dc3fap+0, -0x1.dd83b53829d72p-55},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d2f87080d89f2p+0, -0x1.d487b719d8578p-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.d80e316c98398p+0, -0x1.11ec18beddfe8p-54},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dd321f301b460p+0, 0x1.2da5778f018c3p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e264614f5a129p+0, -0x1.7b627817a1496p-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.e7a51fbc74c83p+0, 0x1.2d522ca0c8de2p-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.ecf482d8e67f1p+0, -0x1.c93f3b411ad8cp-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f252b376bba97p+0, 0x1.3a1a5bf0d8e43p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.f7bfdad9cbe14p+0, -0x1.dbb12d006350ap-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
    {0x1.fd3c22b8f71f1p+0, 0x1.2eb74966579e7p-57},
};
constexpr double kInvLn2N = 0x1.71547652b82fep+7;  // 128 / ln 2
// ln 2 / 128 in two parts; the high part has 35 significant bits so that k times it is exact for every k
// that reaches this code (|k| < 2^18).
constexpr double kLn2NHi = 0x1.62e42fefc0000p-8;
constexpr double kLn2NLo = -0x1.c610ca86c3899p-44;
// Past these, exp overflows to +inf or rounds to +0 whatever the low part.
constexpr double kExpOverflow = 709.79;
constexpr double kExpUnderflow = -745.2;

// m * 2^e for m near [1, 2) and e in [-1077, 1025], rounding once.
double scale_by_power_of_two(double m, std::int64_t e) {
  if (e > 1000) return m * from_bits(static_cast<std::uint64_t>(e - 100 + 1023) << 52) * 0x1p100;
  // Subnormal results: the first product is exact, the second rounds.
  if (e < -1000) return m * from_bits(static_cast<std::uint64_t>(e + 1000 + 1023) << 52) * 0x1p-1000;
  return m * from_bits(static_cast<std::uint64_t>(e + 1023) << 52);
}

// exp(hi + lo) for kExpUnderflow <= hi <= kExpOverflow and |lo| below 2^-25 |hi| (or an ulp of hi). With k
// the integer nearest to hi * 128 / ln 2 and r = hi + lo - k ln 2 / 128 (|r| a little above ln 2 / 256 at
// most), exp = 2^(k/128) * exp(r).
double exp_reduced(double hi, double lo) {
  const Nearest n = nearest_integer(hi * kInvLn2N);
  // hi - kd * kLn2NHi is exact: the product is exact and hi lies within a factor two of it.
  const double r = ((hi - n.kd * kLn2NHi) - n.kd * kLn2NLo) + lo;
  // exp(r) - 1; the first omitted term, r^6 / 720, is below 2^-60.
  // Evaluated in a short tree rather than one long chain.
  const double r2 = r * r;
  const double p =
      r + r2 * ((0.5 + r * 0x1.5555555555555p-3) + r2 * (0x1.5555555555555p-5 + r * 0x1.1111111111111p-7));
  const Dd t = kExp2Table[n.k & 127];
  return scale_by_power_of_two(t.hi + (t.hi * p + t.lo), n.k >> 7);
}

// ---- log ----------------------------------------------------------------------------------------------

// For F = 1 + j/128, j = 0..128: 1/F rounded, and ln F as a high part on the grid 2^-42 (so that sums
// with multiples of kLn2Hi are exact) plus the rest.
struct LogRow {
  double inv_f;
  double log_hi;
  double log_lo;
};
constexpr LogRow kLogTable[129] = {
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
    {0x1.fc07f01fc07f0p-1, 0x1.fe02a6b100000p-8, 0x1.9e23f0dda40e4p-46},
    {0x1.f81f81f81f820p-1, 0x1.fc0a8b0fc0000p-7, 0x1.f1e7cf6d3a69cp-50},
    {0x1.f44659e4a4271p-1, 0x1.7b91b07d60000p-6, -0x1.3b955b602ace4p-44},
    {0x1.f07c1f07c1f08p-1, 0x1.f829b0e780000p-6, 0x1.980267c7e09e4p-45},
    {0x1.ecc07b301ecc0p-1, 0x1.39e87b9fe8000p-5, 0x1.eafd480ad9015p-44},
    {0x1.e9131abf0b767p-1, 0x1.77458f6330000p-5, -0x1.181dce586af09p-44},
    {0x1.e573ac901e574p-1, 0x1.b42dd71198000p-5, -0x1.c827ae5d6704cp-46},
    {0x1.e1e1e1e1e1e1ep-1, 0x1.f0a30c0118000p-5, -0x1.d599e83368e91p-45},
    {0x1.de5d6e3f8868ap-1, 0x1.16536eea38000p-4, -0x1.47c5e768fa309p-46},
    {0x1.dae6076b981dbp-1, 0x1.341d7961bc000p-4, 0x1.1d09299837610p-44},
    {0x1.d77b654b82c34p-1, 0x1.51b073f060000p-4, 0x1.83f69278e686ap-44},
    {0x1.d41d41d41d41dp-1, 0x1.6f0d28ae58000p-4, -0x1.4b4641b664613p-44},
    {0x1.d0cb58f6ec074p-1, 0x1.8c345d6318000p-4, 0x1.b20f5acb42a66p-44},
    {0x1.cd85689039b0bp-1, 0x1.a926d3a4ac000p-4, 0x1.563650bd22a9cp-44},
    {0x1.ca4b3055ee191p-1, 0x1.c5e548f5bc000p-4, 0x1.d0c57585fbe06p-46},
    {0x1.c71c71c71c71cp-1, 0x1.e27076e2b0000p-4, -0x1.a342c2af0003cp-45},
    {0x1.c3f8f01c3f8f0p-1, 0x1.fec9131dc0000p-4, -0x1.54555d1ae6607p-44},
    {0x1.c0e070381c0e0p-1, 0x1.0d77e7cd08000p-3, 0x1.cb2cd2ee2f482p-44},
    {0x1.bdd2b899406f7p-1, 0x1.1b72ad52f6000p-3, 0x1.e80a41811a396p-45},
    {0x1.bacf914c1bad0p-1, 0x1.29552f8200000p-3, -0x1.5b967f4471dfcp-44},
    {0x1.b7d6c3dda338bp-1, 0x1.371fc201e8000p-3, 0x1.ee8779b2d8abcp-44},
    {0x1.b4e81b4e81b4fp-1, 0x1.44d2b6ccb8000p-3, -0x1.70cc16135783cp-46},
    {0x1.b2036406c80d9p-1, 0x1.526e5e3a1c000p-3, -0x1.790ba37fc5238p-44},
    {0x1.af286bca1af28p-1, 0x1.5ff3070a7a000p-3, -0x1.8586f183bebf2p-44},
    {0x1.ac5701ac5701bp-1, 0x1.6d60fe719e000p-3, -0x1.bc6e557134767p-44},
    {0x1.a98ef606a63bep-1, 0x1.7ab890210e000p-3, -0x1.bdb9072534a58p-45},
    {0x1.a6d01a6d01a6dp-1, 0x1.87fa06520c000p-3, 0x1.22120401202fcp-44},
    {0x1.a41a41a41a41ap-1, 0x1.9525a9cf46000p-3, -0x1.297137d9f158fp-44},
    {0x1.a16d3f97a4b02p-1, 0x1.a23bc1fe2c000p-3, -0x1.539cd91dc9f0bp-44},
    {0x1.9ec8e951033d9p-1, 0x1.af3c94e80c000p-3, -0x1.a4e633fcd9066p-52},
    {0x1.9c2d14ee4a102p-1, 0x1.bc286742d8000p-3, 0x1.9ac53f39d121cp-44},
    {0x1.999999999999ap-1, 0x1.c8ff7c79aa000p-3, -0x1.7794f689f8434p-45},
    {0x1.970e4f80cb872p-1, 0x1.d5c216b4fc000p-3, -0x1.1ba91bbca681bp-45},
    {0x1.948b0fcd6e9e0p-1, 0x1.e27076e2b0000p-3, -0x1.a342c2af0003cp-44},
    {0x1.920fb49d0e229p-1, 0x1.ef0adcbdc6000p-3, -0x1.b26b79c86af24p-45},
    {0x1.8f9c18f9c18fap-1, 0x1.fb9186d5e4000p-3, -0x1.d572aab993c87p-47},
    {0x1.8d3018d3018d3p-1, 0x1.0402594b4d000p-2, 0x1.036b89ef42d7fp-48},
    {0x1.8acb90f6bf3aap-1, 0x1.0a324e2739000p-2, 0x1.c6bee7ef4030ep-47},
    {0x1.886e5f0abb04ap-1, 0x1.1058bf9ae5000p-2, -0x1.4ab9d817d52cdp-44},
    {0x1.8618618618618p-1, 0x1.1675cababa000p-2, 0x1.8380e731f55c4p-44},
    {0x1.83c977ab2beddp-1, 0x1.1c898c169a000p-2, -0x1.81410e5c62affp-44},
    {0x1.8181818181818p-1, 0x1.22941fbcf8000p-2, -0x1.a6976f5eb0963p-44},
    {0x1.7f405fd017f40p-1, 0x1.2895a13de8000p-2, 0x1.a8d7ad24c13f0p-44},
    {0x1.7d05f417d05f4p-1, 0x1.2e8e2bae12000p-2, -0x1.67b1e99b72bd8p-45},
    {0x1.7ad2208e0ecc3p-1, 0x1.347dd9a988000p-2, -0x1.5594dd4c58092p-45},
    {0x1.78a4c8178a4c8p-1, 0x1.3a64c55694000p-2, 0x1.7a71cbcd735d0p-44},
    {0x1.767dce434a9b1p-1, 0x1.404308686a000p-2, 0x1.f8ef43049f7d3p-44},
    {0x1.745d1745d1746p-1, 0x1.4618bc21c6000p-2, -0x1.3d82f484c84ccp-46},
    {0x1.724287f46debcp-1, 0x1.4be5f95778000p-2, -0x1.d7c92cd9ad824p-44},
    {0x1.702e05c0b8170p-1, 0x1.51aad872e0000p-2, -0x1.f4bd8db0a7cc1p-44},
    {0x1.6e1f76b4337c7p-1, 0x1.5767717456000p-2, -0x1.64ead9524d7cap-44},
    {0x1.6c16c16c16c17p-1, 0x1.5d1bdbf581000p-2, -0x1.8d6bdc9c7c238p-44},
    {0x1.6a13cd1537290p-1, 0x1.62c82f2b9c000p-2, 0x1.e54bdbd7c8a98p-44},
    {0x1.6816816816817p-1, 0x1.686c81e9b1000p-2, 0x1.2bb110af84054p-44},
    {0x1.661ec6a5122f9p-1, 0x1.6e08eaa2ba000p-2, 0x1.e38c139318d71p-46},
    {0x1.642c8590b2164p-1, 0x1.739d7f6bbd000p-2, 0x1.a7389314feb50p-52},
    {0x1.623fa77016240p-1, 0x1.792a55fdd4000p-2, 0x1.e89f057691feap-44},
    {0x1.6058160581606p-1, 0x1.7eaf83b82b000p-2, -0x1.e4da62d0c25adp-49},
    {0x1.5e75bb8d015e7p-1, 0x1.842d1da1e9000p-2, -0x1.3a2db13ae687cp-44},
    {0x1.5c9882b931057p-1, 0x1.89a3386c14000p-2, 0x1.2d5ad38c40882p-45},
    {0x1.5ac056b015ac0p-1, 0x1.8f11e87366000p-2, 0x1.63bf0bb4eab4cp-45},
    {0x1.58ed2308158edp-1, 0x1.947941c211000p-2, 0x1.beae9337451f4p-44},
    {0x1.571ed3c506b3ap-1, 0x1.99d958117e000p-2, 0x1.1597525dd88f0p-47},
    {0x1.5555555555555p-1, 0x1.9f323ecbfa000p-2, -0x1.ed03525ca2643p-44},
    {0x1.5390948f40febp-1, 0x1.a484090e5c000p-2, -0x1.3d7500d6523c5p-44},
    {0x1.51d07eae2f815p-1, 0x1.a9cec9a9a1000p-2, -0x1.ed9cadec02b43p-44},
    {0x1.5015015015015p-1, 0x1.af12932478000p-2, -0x1.e53bb31eed7a9p-44},
    {0x1.4e5e0a72f0539p-1, 0x1.b44f77bcc9000p-2, -0x1.3ae68224aa2cep-47},
    {0x1.4cab88725af6ep-1, 0x1.b985896931000p-2, 0x1.f6b31f629f11ep-47},
    {0x1.4afd6a052bf5bp-1, 0x1.beb4d9da72000p-2, -0x1.21021e78b2151p-44},
    {0x1.49539e3b2d067p-1, 0x1.c3dd7a7cdb000p-2, -0x1.5946261f5a42bp-45},
    {0x1.47ae147ae147bp-1, 0x1.c8ff7c79aa000p-2, -0x1.7794f689f8434p-44},
    {0x1.460cbc7f5cf9ap-1, 0x1.ce1af0b85f000p-2, 0x1.f5bdbe95e5568p-45},
    {0x1.446f86562d9fbp-1, 0x1.d32fe7e00f000p-2, -0x1.0aa7884dcd050p-44},
    {0x1.42d6625d51f87p-1, 0x1.d83e7258a3000p-2, -0x1.835f5d48ba26dp-47},
    {0x1.4141414141414p-1, 0x1.dd46a04c1c000p-2, 0x1.282fb989a9274p-44},
    {0x1.3fb013fb013fbp-1, 0x1.e24881a7c7000p-2, -0x1.ecf1a1385d356p-45},
    {0x1.3e22cbce4a902p-1, 0x1.e744261d68000p-2, 0x1.e1f8df68dbcf3p-44},
    {0x1.3c995a47babe7p-1, 0x1.ec399d2469000p-2, -0x1.9ff45188d6065p-45},
    {0x1.3b13b13b13b14p-1, 0x1.f128f5faf0000p-2, 0x1.bb2cd720ec44cp-44},
    {0x1.3991c2c187f63p-1, 0x1.f6123fa703000p-2, -0x1.d4e7aea4f0d25p-44},
    {0x1.3813813813814p-1, 0x1.faf588f78f000p-2, 0x1.8f6cd7d9f2754p-45},
    {0x1.3698df3de0748p-1, 0x1.ffd2e0857f000p-2, 0x1.261565f40d932p-44},
    {0x1.3521cfb2b78c1p-1, 0x1.02552a5a5d000p-1, 0x1.fd8d38d2bafddp-46},
    {0x1.33ae45b57bcb2p-1, 0x1.04bdf9da92800p-1, -0x1.2d9a033eff74ep-45},
    {0x1.323e34a2b10bfp-1, 0x1.0723e5c1ce000p-1, -0x1.7f6350d38edddp-46},
    {0x1.30d190130d190p-1, 0x1.0986f4f573800p-1, -0x1.6fa37012b5806p-44},
    {0x1.2f684bda12f68p-1, 0x1.0be72e4252800p-1, 0x1.415b4c4bdd99fp-44},
    {0x1.2e025c04b8097p-1, 0x1.0e44985d1d000p-1, -0x1.ba048a8d10b4bp-44},
    {0x1.2c9fb4d812ca0p-1, 0x1.109f39e2d5000p-1, -0x1.b4810e09b27a4p-44},
    {0x1.2b404ad012b40p-1, 0x1.12f719593f000p-1, -0x1.0eb3fb7398e0cp-47},
    {0x1.29e4129e4129ep-1, 0x1.154c3d2f4d800p-1, -0x1.0b2b38662e34dp-44},
    {0x1.288b01288b013p-1, 0x1.179eabbd89800p-1, 0x1.a0bfc60e6fa08p-45},
    {0x1.27350b8812735p-1, 0x1.19ee6b467c800p-1, 0x1.6ecc5cbdd7782p-45},
    {0x1.25e22708092f1p-1, 0x1.1c3b81f714000p-1, -0x1.eda1b58389902p-44},
    {0x1.2492492492492p-1, 0x1.1e85f5e704000p-1, 0x1.a07bd8b34be7cp-46},
    {0x1.23456789abcdfp-1, 0x1.20cdcd192a800p-1, 0x1.b6c9a81e87baep-44},
    {0x1.21fb78121fb78p-1, 0x1.23130d7bec000p-1, -0x1.7afa4392f1ba7p-46},
    {0x1.20b470c67c0d9p-1, 0x1.2555bce98f800p-1, -0x1.a61fde292977ep-48},
    {0x1.1f7047dc11f70p-1, 0x1.2795e1289b000p-1, 0x1.1aeb783f3db97p-45},
    {0x1.1e2ef3b3fb874p-1, 0x1.29d37fec2b000p-1, 0x1.1590b9ad974bap-46},
    {0x1.1cf06ada2811dp-1, 0x1.2c0e9ed449000p-1, -0x1.74468563ce45dp-45},
    {0x1.1bb4a4046ed29p-1, 0x1.2e47436e40000p-1, 0x1.34202a10c3491p-44},
    {0x1.1a7b9611a7b96p-1, 0x1.307d7334f1000p-1, 0x1.7c3f6b2143eadp-46},
    {0x1.19453808ca29cp-1, 0x1.32b1339122000p-1, -0x1.4766fd54a4c27p-44},
    {0x1.1811811811812p-1, 0x1.34e289d9ce000p-1, 0x1.d316eb92d885dp-45},
    {0x1.16e0689427379p-1, 0x1.37117b5474800p-1, -0x1.28e88bf6deec9p-47},
    {0x1.15b1e5f75270dp-1, 0x1.393e0d3562800p-1, 0x1.0cd4e221301b7p-44},
    {0x1.1485f0e0acd3bp-1, 0x1.3b6844a000000p-1, -0x1.eea838909f3d3p-44},
    {0x1.135c81135c811p-1, 0x1.3d9026a715800p-1, -0x1.055bfbd9c2f53p-45},
    {0x1.12358e75d3033p-1, 0x1.3fb5b84d17000p-1, -0x1.7b4962c55f46bp-46},
    {0x1.1111111111111p-1, 0x1.41d8fe8467000p-1, 0x1.5732325e617a3p-44},
    {0x1.0fef010fef011p-1, 0x1.43f9fe2f9d000p-1, -0x1.98858d84649f1p-45},
    {0x1.0ecf56be69c90p-1, 0x1.4618bc21c6000p-1, -0x1.3d82f484c84ccp-45},
    {0x1.0db20a88f4696p-1, 0x1.48353d1ea8800p-1, 0x1.bee7abd176604p-46},
    {0x1.0c9714fbcda3bp-1, 0x1.4a4f85db04000p-1, -0x1.44fdd840b8591p-45},
    {0x1.0b7e6ec259dc8p-1, 0x1.4c679afccf000p-1, -0x1.c64e971322ce8p-45},
    {0x1.0a6810a6810a7p-1, 0x1.4e7d811b75800p-1, 0x1.d84e584c2b22cp-44},
    {0x1.0953f39010954p-1, 0x1.50913cc016800p-1, 0x1.ad2f2ce96c2d6p-47},
    {0x1.0842108421084p-1, 0x1.52a2d265bc800p-1, -0x1.2a88c41ba8752p-44},
    {0x1.073260a47f7c6p-1, 0x1.54b2467999800p-1, -0x1.b42b755eba5e1p-44},
    {0x1.0624dd2f1a9fcp-1, 0x1.56bf9d5b3f000p-1, 0x1.cca08e310b9b2p-44},
    {0x1.05197f7d73404p-1, 0x1.58cadb5cd7800p-1, 0x1.893092f25d931p-45},
    {0x1.0410410410410p-1, 0x1.5ad404c35a000p-1, -0x1.a609acaab41fcp-46},
    {0x1.03091b51f5e1ap-1, 0x1.5cdb1dc6c1800p-1, -0x1.36e612387451fp-46},
    {0x1.0204081020408p-1, 0x1.5ee02a9241800p-1, -0x1.8a8f29f6a02dcp-45},
    {0x1.0101010101010p-1, 0x1.60e32f4478800p-1, 0x1.b194f912b416ap-46},
    {0x1.0000000000000p-1, 0x1.62e42fefa3800p-1, 0x1.ef35793c76730p-45},
};
// ln 2 with 42 significant bits (exact when multiplied by an exponent) and the rest.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;

constexpr std::uint64_t kMantissaMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kOneBits = std::uint64_t{1023} << 52;
constexpr std::uint64_t kSmallestNormalBits = std::uint64_t{1} << 52;
constexpr std::uint64_t kInfBits = std::uint64_t{0x7FF} << 52;

// a with the low 27 bits of its significand cleared: 26 significant bits, so that the product of two such
// values, or of one with a value of 27 bits, is exact.
double high_half(double a) { return from_bits(bits_of(a) & ~((std::uint64_t{1} << 27) - 1)); }

// x = 2^e m with m in [1, 2); F = 1 + j/128 is the grid point nearest m, f = m - F (exact), and
// u = f / F = uh + ul with |u| <= 2^-8, so ln x = e ln 2 + ln F + log1p(u). uh has 26 significant bits: then
// F uh (F has at most 9 significant bits) and uh^2 are exact. Just below 1, m is near 2 and F = 2: the high
// parts e ln 2 and ln F then cancel exactly, and so do the low ones.
struct LogReduced {
  double e;
  const LogRow* row;
  double u;  // f / F rounded once: close enough for the terms of log1p beyond u itself
  double uh;
  double ul;
};

// For finite x > 0.
LogReduced reduce_log(double x) {
  std::uint64_t b = bits_of(x);
  std::int64_t e = -1023;
  if (b < kSmallestNormalBits) {  // subnormal: make it normal first
    b = bits_of(x * 0x1p52);
    e -= 52;
  }
  e += static_cast<std::int64_t>(b >> 52);
  // The top eight fraction bits, rounded to seven: j in [0, 128].
  const std::uint64_t j = (((b >> 44) & 0xFF) + 1) >> 1;
  const double m = from_bits((b & kMantissaMask) | kOneBits);
  const double big_f = from_bits(kOneBits + (j << 45));  // 1 + j/128, and 2 for j = 128
  const double f = m - big_f;
  const LogRow& row = kLogTable[j];
  const double u = f * row.inv_f;
  const double uh = high_half(u);
  const double ul = (f - big_f * uh) * row.inv_f;
  return {static_cast<double>(e), &row, u, uh, ul};
}

// ln x for finite x > 0, rounded once: the exact head e ln 2 + ln F + uh is carried as two doubles and
// everything else is below 2^-8 of it, so its own roundings stay far below the final one.
double log_rounded(double x) {
  const LogReduced l = reduce_log(x);
  const double u = l.u;
  // log1p(u) - u + u^2/2 = u^3 P(u): a fit of degree 4 with relative error below 2^-45 on |u| <= 2^-8,
  // evaluated in a short tree rather than one long chain.
  const double u2 = u * u;
  const double p = (0x1.5555555555555p-2 + u * -0x1.ffffffffafffbp-3) +
                   u2 * ((0x1.99999999527cep-3 + u * -0x1.5556955655562p-3) + u2 * 0x1.2493659742208p-3);
  // |uh| is below |e ln 2 + ln F| unless that is zero, so the fast sum is exact.
  const Dd s = fast_two_sum(l.e * kLn2Hi + l.row->log_hi, l.uh);
  return s.hi + (s.lo + ((l.ul + (l.e * kLn2Lo + l.row->log_lo)) + u2 * (-0.5 + u * p)));
}

// ln x as hi + lo accurate to about 2^-70 relative, for finite x > 0: what pow needs so
// that y ln x, up to about 745, still has some 60 correct bits after the binary point.
Dd log_parts(double x) {
  const LogReduced l = reduce_log(x);
  const double uh = l.uh;
  const double ul = l.ul;
  const double u = uh + ul;
  // log1p(u) - u + u^2/2 = u^3 P(u): a fit of degree 5 with relative error below 2^-52 on |u| <= 2^-8. P
  // itself barely depends on u, so it takes the rounded quotient, which is ready earlier.
  const double v = l.u;
  const double v2 = v * v;
  const double p = (0x1.5555555555556p-2 + v * -0x1.0000000000000p-2) +
                   v2 * ((0x1.9999999919990p-3 + v * -0x1.55555554e2219p-3) +
                         v2 * (0x1.24939e7b21ce1p-3 + v * -0x1.0001333453343p-3));
  const double tail = u * u * u * p;
  const double head = l.e * kLn2Hi + l.row->log_hi;  // exact
  // Both fast sums are exact: |uh| is below |head| unless head is zero, and uh^2 / 2 is far below either.
  const Dd s1 = fast_two_sum(head, uh);
  const Dd s2 = fast_two_sum(s1.hi, -0.5 * uh * uh);
  const double low =
      s1.lo + s2.lo + (l.e * kLn2Lo + l.row->log_lo + ((ul - uh * ul - 0.5 * ul * ul) + tail));
  // Left unnormalised: |low| stays below 2^-20 |s2.hi|, which is all pow's product needs.
  return {s2.hi, low};
}

// ---- sin, cos, tan ------------------------------------------------------------------------------------

// x = q pi/2 + r with |r| <= about pi/4; q is taken modulo 4 and r is hi + lo.
struct Reduced {
  int quadrant;
  Dd r;
};

// pi/2 in three parts: the first two have at most 33 significant bits, so products with k < 2^20 are exact.
constexpr double kPio2Part1 = 0x1.921fb54400000p+0;
constexpr double kPio2Part2 = 0x1.0b4611a600000p-34;
constexpr double kPio2Part3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Below this the three-part reduction is used; its absolute error is about 2^-100.
constexpr double kMediumLimit = 0x1p20;
// A remainder below this after the three-part reduction is redone exactly: it lost too many bits to
// cancellation.
constexpr double kCancelledRemainder = 0x1p-35;

// The bits of 2/pi after the binary point, 32 to a word, most significant first: enough for the exponent
// of the largest double plus a 192-bit window.
constexpr std::uint32_t kTwoOverPiBits[40] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
};

// Reduction with exact integer arithmetic for any finite |x| >= pi/4. x = M 2^E with M an integer of
// 53 bits; x 2/pi modulo 4 needs only the bits of 2/pi from 2^(1-E) on, since earlier ones give multiples
// of 4. A window of 192 bits there, times M, leaves at least 190 bits after the binary point.
Reduced reduce_exactly(double x) {
  const std::uint64_t b = bits_of(x) & ~(std::uint64_t{1} << 63);
  const int big_e = static_cast<int>(b >> 52) - 1075;
  const std::uint64_t big_m = (b & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int first = big_e - 1 > 1 ? big_e - 1 : 1;  // index of the window's first bit, counted from 1
  const int word = (first - 1) / 32;
  const int shift = (first - 1) % 32;
  // The window, least significant word first.
  std::uint32_t w[6];
  for (int i = 0; i < 6; ++i) {
    const int at = word + 5 - i;
    w[i] = shift == 0 ? kTwoOverPiBits[at]
                      : (kTwoOverPiBits[at] << shift) | (kTwoOverPiBits[at + 1] >> (32 - shift));
  }
  // p = M * window, eight 32-bit words, least significant first.
  std::uint32_t p[8] = {};
  const std::uint64_t m_lo = big_m & 0xFFFFFFFFu;
  const std::uint64_t m_hi = big_m >> 32;
  std::uint64_t carry = 0;
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t t = w[i] * m_lo + carry;
    p[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  p[6] = static_cast<std::uint32_t>(carry);
  carry = 0;
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t t = w[i] * m_hi + p[i + 1] + carry;
    p[i + 1] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  p[7] = static_cast<std::uint32_t>(carry);
  // The product has `point` bits after the binary point; move the two bits before it (the quadrant) to the
  // top of 256 bits, dropping the multiples of 4 above them.
  const int point = first + 191 - big_e;
  const int left = 254 - point;  // 9..64
  std::uint64_t q[4];
  for (int i = 0; i < 4; ++i) q[i] = p[2 * i] | (static_cast<std::uint64_t>(p[2 * i + 1]) << 32);
  std::uint64_t h[4];
  for (int i = 3; i >= 0; --i) {
    if (left == 64) {
      h[i] = i > 0 ? q[i - 1] : 0;
    } else {
      h[i] = (q[i] << left) | (i > 0 ? q[i - 1] >> (64 - left) : 0);
    }
  }
  int quadrant = static_cast<int>(h[3] >> 62);
  std::uint64_t a = (h[3] << 2) | (h[2] >> 62);
  std::uint64_t c = (h[2] << 2) | (h[1] >> 62);
  // A fraction of a half or more belongs to the next quadrant, as a negative remainder.
  const bool negative = (a >> 63) != 0;
  if (negative) {
    quadrant = (quadrant + 1) & 3;
    c = ~c + 1;
    a = ~a + (c == 0 ? 1 : 0);
  }
  // The fraction a 2^-64 + c 2^-128 as a double-double, from three exactly converted pieces.
  const double d1 = static_cast<double>(a >> 11) * 0x1p-53;
  const double d2 = static_cast<double>(((a & 0x7FF) << 42) | (c >> 22)) * 0x1p-106;
  const double d3 = static_cast<double>(c & 0x3FFFFF) * 0x1p-128;
  const Dd s = two_sum(d1, d2);
  const Dd frac = fast_two_sum(s.hi, s.lo + d3);
  const Dd prod = two_prod(frac.hi, kPio2.hi);
  Dd r = fast_two_sum(prod.hi, prod.lo + (frac.hi * kPio2.lo + frac.lo * kPio2.hi));
  if (negative) r = {-r.hi, -r.lo};
  if (x < 0) return {(4 - quadrant) & 3, {-r.hi, -r.lo}};
  return {quadrant, r};
}

// Reduction for finite x.
Reduced reduce_quadrant(double x) {
  const double ax = std::fabs(x);
  if (ax <= kPio4) return {0, {x, 0.0}};
  if (ax < kMediumLimit) {
    const Nearest n = nearest_integer(x * kTwoOverPi);
    const double t1 = x - n.kd * kPio2Part1;  // exact
    const Dd t2 = two_sum(t1, -(n.kd * kPio2Part2));
    const Dd r = two_sum(t2.hi, t2.lo - n.kd * kPio2Part3);
    if (std::fabs(r.hi) > kCancelledRemainder) return {static_cast<int>(n.k & 3), r};
  }
  return reduce_exactly(x);
}

// Two doubles side by side in one SSE register: the paired forms below take, lane by lane, exactly the
// operations of their scalar forms, so each lane's result has the scalar bits.
using D2 = double __attribute__((vector_size(16)));
using I2 = std::int64_t __attribute__((vector_size(16)));
using Dd2 = DdOf<D2>;

// sin(r) for |r| <= about pi/4 as r + lo; Taylor series through r^17 (first omitted term below 2^-63).
// `P` is `Dd`, or `Dd2` for two angles at once (the same operations in each lane).
template <class P>
[[gnu::always_inline]] inline P sin_parts(const P& r) {
  const auto z = r.hi * r.hi;
  const auto s =
      z * (-0x1.5555555555555p-3 +
           z * (0x1.1111111111111p-7 +
                z * (-0x1.a01a01a01a01ap-13 +
                     z * (0x1.71de3a556c734p-19 +
                          z * (-0x1.ae64567f544e4p-26 +
                               z * (0x1.6124613a86d09p-33 + z * (-0x1.ae7f3e733b81fp-41 + z * 0x1.952c77030ad4ap-49)))))));
  // sin(hi + lo) = sin(hi) + lo cos(hi), and cos(hi) = 1 - z/2 to the precision lo needs.
  return {r.hi, r.hi * s + (r.lo - 0.5 * z * r.lo)};
}
// cos(r) for |r| <= about pi/4 as w + lo; Taylor series through r^16 (first omitted term below 2^-58).
template <class P>
[[gnu::always_inline]] inline P cos_parts(const P& r) {
  const auto z = two_prod(r.hi, r.hi);
  const auto half = 0.5 * z.hi;
  const auto w = 1.0 - half;
  const auto c =
      z.hi * z.hi *
      (0x1.5555555555555p-5 +
       z.hi * (-0x1.6c16c16c16c17p-10 +
               z.hi * (0x1.a01a01a01a01ap-16 +
                       z.hi * (-0x1.27e4fb7789f5cp-22 +
                               z.hi * (0x1.1eed8eff8d898p-29 + z.hi * (-0x1.93974a8c07c9dp-37 + z.hi * 0x1.ae7f3e733b81fp-45))))));
  // (1 - w) - half is the rounding error of w, exactly; -hi lo is the first-order effect of lo.
  return {w, ((1.0 - w) - half) + (c - 0.5 * z.lo - r.hi * r.lo)};
}

// ---- atan ---------------------------------------------------------------------------------------------

// atan(j/16) for j = 0..16.
constexpr Dd kAtanTable[17] = {
    {0x0.0p+0, 0x0.0p+0},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// atan(x) for x = xh + xl with 0 <= xh <= 1, as a normalised double-double. With c = j/16 the grid point
// nearest x, atan x = atan c + atan t where t = (x - c) / (1 + x c) and |t| <= 1/32.
Dd atan_parts(double xh, double xl) {
  const Nearest j = nearest_integer(xh * 16.0);
  Dd t{xh, xl};
  if (j.k != 0) {
    const double c = j.kd * 0.0625;
    const Dd num = two_sum(xh - c, xl);  // xh - c is exact: xh lies within a factor two of c
    // c has at most five significant bits, so xh's top 48 bits times c are exact, and so is the rest.
    const double xa = from_bits(bits_of(xh) & ~std::uint64_t{0x1F});
    const double xb = xh - xa;
    const Dd den = fast_two_sum(1.0, xa * c);
    const double den_lo = den.lo + xb * c + xl * c;
    const double quotient = num.hi / den.hi;
    const Dd back = two_prod(quotient, den.hi);
    t = {quotient, (((num.hi - back.hi) - back.lo) + num.lo - quotient * den_lo) / den.hi};
  }
  // atan(t) - t through t^11; the first omitted term is below 2^-63 relative.
  const double z = t.hi * t.hi;
  const double tail =
      t.hi * z *
      (-0x1.5555555555555p-2 +
       z * (0x1.999999999999ap-3 + z * (-0x1.2492492492492p-3 + z * (0x1.c71c71c71c71cp-4 + z * -0x1.745d1745d1746p-4))));
  const Dd& base = kAtanTable[j.k];
  const Dd s = fast_two_sum(base.hi, t.hi);
  return fast_two_sum(s.hi, s.lo + (base.lo + t.lo + tail));
}

// atan(c) for the midpoints c of 32 equal steps in each binade from 2^-5 to 2^5: entry i belongs to the
// doubles whose bits, shifted right by 47, exceed those of 2^-5 by i.
constexpr Dd kAtanMidpoints[320] = {
    {0x1.03e9aa19edab1p-5, -0x1.89dd213ce6c9fp-59},
    {0x1.0be78a1ff18e5p-5, -0x1.b226677340c19p-59},
    {0x1.13e548b84b6a1p-5, -0x1.9897c8e8638c3p-61},
    {0x1.1be2e4e4aba4cp-5, -0x1.f12a83c9fa7c7p-59},
    {0x1.23e05da6dc5f2p-5, 0x1.e00685b5f6189p-60},
    {0x1.2bddb200c2315p-5, 0x1.a6eff9fa5050cp-60},
    {0x1.33dae0f45ce6ep-5, 0x1.0f2cde6b7eccep-59},
    {0x1.3bd7e983c83b5p-5, 0x1.df3697489f2dep-61},
    {0x1.43d4cab13c960p-5, 0x1.1a8f8a01b7a8fp-59},
    {0x1.4bd1837f0fc63p-5, -0x1.647f40603b1a3p-59},
    {0x1.53ce12efb5be6p-5, -0x1.1e116ae0013dfp-59},
    {0x1.5bca7805c1500p-5, 0x1.795f5418c06c0p-60},
    {0x1.63c6b1c3e4e69p-5, 0x1.42839c19cf7bbp-62},
    {0x1.6bc2bf2cf3427p-5, -0x1.eadeea43b0002p-63},
    {0x1.73be9f43e033cp-5, -0x1.321937f40e2dep-63},
    {0x1.7bba510bc154dp-5, 0x1.85115d521adf2p-60},
    {0x1.83b5d387cec47p-5, -0x1.3e19a378c2868p-59},
    {0x1.8bb125bb63dfbp-5, 0x1.9f03b4aa8c503p-59},
    {0x1.93ac46a9fffc1p-5, -0x1.1e25251d2b051p-60},
    {0x1.9ba7355747207p-5, -0x1.e47afb3a82961p-60},
    {0x1.a3a1f0c702beap-5, 0x1.5ffa73cef6463p-59},
    {0x1.ab9c77fd226c5p-5, 0x1.60c7297ccfc5ep-59},
    {0x1.b396c9fdbc9b9p-5, -0x1.9c4a6ee59e6e9p-59},
    {0x1.bb90e5cd0f532p-5, 0x1.7fb44797c9d47p-61},
    {0x1.c38aca6f80e6ep-5, 0x1.e3ac0732c25bfp-59},
    {0x1.cb8476e9a0af6p-5, -0x1.4242bc85f587bp-60},
    {0x1.d37dea4027c14p-5, -0x1.1c245a5d03bdap-60},
    {0x1.db772377f9a4bp-5, -0x1.1dac541edfc8dp-63},
    {0x1.e3702196250c3p-5, -0x1.955d072d403c6p-60},
    {0x1.eb68e39fe48b1p-5, 0x1.a67bd0e25da44p-59},
    {0x1.f361689a9f4c0p-5, -0x1.3a13c23cfa140p-59},
    {0x1.fb59af8be9c68p-5, 0x1.cee166e9a1f43p-59},
    {0x1.03a6d1c06693dp-4, -0x1.28a02d4e7f128p-59},
    {0x1.0b9e589974c5ap-4, -0x1.f562f8f82aa7dp-58},
    {0x1.13955a967a682p-4, -0x1.f14bea29d48e0p-61},
    {0x1.1b8bd3d2450b4p-4, 0x1.c702f55f40ca1p-59},
    {0x1.2381c06936f53p-4, -0x1.13ab02fa49b2ep-63},
    {0x1.2b771c79524f9p-4, 0x1.801865d4fe38cp-59},
    {0x1.336be4224448fp-4, -0x1.896ec408970edp-60},
    {0x1.3b6013857029ap-4, 0x1.cef69c598d117p-58},
    {0x1.4353a6c5fa5c9p-4, -0x1.89ca24296786ep-59},
    {0x1.4b469a08d36a9p-4, -0x1.67764362ac8f8p-58},
    {0x1.5338e974c2e93p-4, 0x1.e3eb6e1a3217fp-59},
    {0x1.5b2a9132725bep-4, 0x1.b5aecdb976688p-58},
    {0x1.631b8d6c78073p-4, 0x1.5354364311097p-59},
    {0x1.6b0bda4f61b64p-4, -0x1.66f174309c437p-59},
    {0x1.72fb7409bf71ep-4, -0x1.49e8cee5bd0b1p-59},
    {0x1.7aea56cc2e292p-4, 0x1.862457b637cc2p-60},
    {0x1.82d87ec9624b0p-4, -0x1.8e7fb5a543bb0p-58},
    {0x1.8ac5e8363250cp-4, 0x1.15e9ba2458c7ep-60},
    {0x1.92b28f49a1396p-4, -0x1.60caf880fe33ap-59},
    {0x1.9a9e703ce8f4bp-4, 0x1.8accc68654f4fp-60},
    {0x1.a289874b84bf2p-4, -0x1.31bef7bb27f28p-61},
    {0x1.aa73d0b33b6cdp-4, 0x1.5b002aaa42a30p-60},
    {0x1.b25d48b429a49p-4, -0x1.32a746bf9f0c9p-59},
    {0x1.ba45eb90cc09dp-4, -0x1.be60b2305d50cp-60},
    {0x1.c22db58e0955ep-4, -0x1.da77163bcbeb1p-60},
    {0x1.ca14a2f33c5fcp-4, -0x1.7bc7bff4e21f0p-58},
    {0x1.d1fab00a3e127p-4, 0x1.c52e600069ec6p-58},
    {0x1.d9dfd91f6f51fp-4, -0x1.e373b96f9eb44p-62},
    {0x1.e1c41a81c2cd8p-4, -0x1.b57cf1ad863e1p-58},
    {0x1.e9a77082c6c06p-4, 0x1.f815918969092p-58},
    {0x1.f189d776aea02p-4, 0x1.42f42239afc9fp-60},
    {0x1.f96b4bb45cb78p-4, 0x1.959967d6ab75cp-58},
    {0x1.029dd57ffc493p-3, 0x1.bb733fef67d21p-57},
    {0x1.0a7c5b4bed20fp-3, 0x1.f457784a8f1bfp-58},
    {0x1.1258daff330b4p-3, -0x1.cc20745a0cfb6p-57},
    {0x1.1a334638df0d3p-3, 0x1.7c21ed490212ap-61},
    {0x1.220b8eafa5aa3p-3, -0x1.93591d26d74e6p-57},
    {0x1.29e1a6326d7d6p-3, -0x1.b5e247c97cf1cp-63},
    {0x1.31b57ea8db38dp-3, -0x1.5d0ace29c16e7p-58},
    {0x1.39870a13dafd5p-3, -0x1.37bc555c15fc9p-58},
    {0x1.41563a8e2700dp-3, 0x1.82b19fb0fe39ap-57},
    {0x1.4923024ccb781p-3, -0x1.4b03a2a563a86p-60},
    {0x1.50ed539fa7b92p-3, 0x1.549cad441d287p-58},
    {0x1.58b520f1ec8e1p-3, 0x1.439f6976f6aeap-58},
    {0x1.607a5cca97ad8p-3, -0x1.c54544fd7f472p-61},
    {0x1.683cf9ccec514p-3, 0x1.f3bfa1da86535p-60},
    {0x1.6ffceab8e8e2cp-3, 0x1.04f4eab9fef43p-58},
    {0x1.77ba226bb9b5ap-3, -0x1.eaab479a54c1cp-59},
    {0x1.7f7493e028c98p-3, -0x1.c2e8749cc2864p-59},
    {0x1.872c322f0a8ccp-3, 0x1.3c6ab3a279db5p-57},
    {0x1.8ee0f08fa79a2p-3, -0x1.c1202c9d89e1ap-58},
    {0x1.9692c258236b8p-3, 0x1.a4df32027b323p-57},
    {0x1.9e419afddffe1p-3, 0x1.9bef44b11a7d6p-58},
    {0x1.a5ed6e15de61fp-3, -0x1.62b7dbf5e947dp-58},
    {0x1.ad962f551c32fp-3, 0x1.8c8a0fe2eca7dp-59},
    {0x1.b53bd290edf69p-3, -0x1.728a826d84c42p-58},
    {0x1.bcde4bbf565c2p-3, 0x1.1a596894e1206p-58},
    {0x1.c47d8ef75a5dcp-3, -0x1.4bd193c203f92p-57},
    {0x1.cc199071523f5p-3, 0x1.3020e52d5fdccp-62},
    {0x1.d3b24487376b7p-3, 0x1.d4aa195dd7fb3p-59},
    {0x1.db479fb4ef2c9p-3, 0x1.cecf00dd15008p-57},
    {0x1.e2d996989242ep-3, 0x1.19c5b7c3b998cp-57},
    {0x1.ea681df2b156bp-3, -0x1.b195eb5b69f8ep-57},
    {0x1.f1f32aa696486p-3, -0x1.9cc87998a8041p-58},
    {0x1.fd3d1fc40dbe4p-3, 0x1.37146f3a1c5eap-59},
    {0x1.061eea03d6291p-2, -0x1.5f760db154301p-59},
    {0x1.0d97ee509acb3p-2, 0x1.47c317bd5a3ebp-56},
    {0x1.150973a9ce547p-2, -0x1.796ba7f9ca328p-56},
    {0x1.1c735212dd884p-2, -0x1.7d9ac78cb2f2ep-57},
    {0x1.23d562b381042p-2, -0x1.c531716200088p-58},
    {0x1.2b2f7fd9b5fe2p-2, 0x1.423cfc1c2d443p-61},
    {0x1.328184fb58952p-2, -0x1.a95f0a9939f2fp-56},
    {0x1.39cb4eb76157cp-2, -0x1.2f4da5a214713p-56},
    {0x1.410cbad6c7d33p-2, -0x1.b0c8bae13b512p-56},
    {0x1.4845a84d0c21bp-2, 0x1.1e28a7563c6a6p-56},
    {0x1.4f75f73869979p-2, -0x1.95a1cf7ff1108p-58},
    {0x1.569d88e1b4cd8p-2, -0x1.fec61e713cfe2p-57},
    {0x1.5dbc3fbbe768dp-2, 0x1.ea0ec1b76f7dap-57},
    {0x1.64d1ff635c1c6p-2, -0x1.fa403e7c0fdbep-56},
    {0x1.6bdeac9cbd76dp-2, -0x1.a5c563e6de828p-58},
    {0x1.72e22d53aa2aap-2, -0x1.d9c934e79f27cp-56},
    {0x1.79dc6899118d1p-2, 0x1.b7413a0ef606dp-61},
    {0x1.80cd46a14b1d1p-2, -0x1.e79f99684fa19p-56},
    {0x1.87b4b0c1ebedcp-2, -0x1.6dcfaa2fa470fp-56},
    {0x1.8e92916f5cde8p-2, 0x1.4c0a7e12bfafbp-56},
    {0x1.9566d43a34907p-2, 0x1.9b01537e0af2bp-57},
    {0x1.9c3165cc58107p-2, 0x1.b669602250cfbp-59},
    {0x1.a2f233e5e530bp-2, 0x1.814d5f797086bp-58},
    {0x1.a9a92d59e98cfp-2, 0x1.2e42dff75d817p-59},
    {0x1.b056420ae9344p-2, -0x1.9313946363455p-56},
    {0x1.b6f962e737efcp-2, -0x1.ca53464981e71p-58},
    {0x1.bd9281e528192p-2, -0x1.4b15439af6b66p-56},
    {0x1.c42191ff11eb7p-2, -0x1.b17df434b3eeep-56},
    {0x1.caa6872f3631bp-2, 0x1.9506781636f48p-61},
    {0x1.d121566b7f2adp-2, 0x1.be67835886c30p-56},
    {0x1.d791f5a1226f5p-2, -0x1.4017ea5b64a76p-57},
    {0x1.e127b6b0744b0p-2, -0x1.2b0986398d4abp-58},
    {0x1.edcb6d43f8435p-2, -0x1.fc976330884e4p-58},
    {0x1.fa45dd3029259p-2, -0x1.ca563dc28d8b5p-56},
    {0x1.034b709250488p-1, 0x1.8f9b38d855410p-56},
    {0x1.095f30861a590p-1, -0x1.121b20a15a9f3p-56},
    {0x1.0f5e28b67e295p-1, 0x1.311b17ec990d0p-65},
    {0x1.154859637646ap-1, -0x1.4ba7c548bf3c3p-55},
    {0x1.1b1dc87904285p-1, -0x1.21e8c8aef8f29p-57},
    {0x1.20de813e823b2p-1, -0x1.791d753ebb744p-55},
    {0x1.268a940696da6p-1, 0x1.d1348a04c73ccp-58},
    {0x1.2c2215e024466p-1, -0x1.4b810da3a4be1p-59},
    {0x1.31a52048874bep-1, 0x1.40cab87a7ac24p-55},
    {0x1.3713d0df6c504p-1, -0x1.4f789e031606dp-58},
    {0x1.3c6e491c78dc5p-1, -0x1.e145094fd0ba7p-55},
    {0x1.41b4ae06fea41p-1, 0x1.3d60a53277652p-57},
    {0x1.46e727efe4716p-1, -0x1.39b9b1b844cc9p-57},
    {0x1.4c05e22de94e5p-1, -0x1.c0ac1f09f2edfp-55},
    {0x1.51110adc5ed81p-1, 0x1.23dcd6832a63ep-56},
    {0x1.5608d29c70c34p-1, 0x1.9939cf0de8088p-55},
    {0x1.5aed6c5909517p-1, 0x1.7312f714a9436p-55},
    {0x1.5fbf0d0d5cc4ap-1, -0x1.b4cfd000b7158p-58},
    {0x1.647deb8e20b90p-1, -0x1.eca04023a51cfp-58},
    {0x1.692a40556fb6ap-1, 0x1.d94b95a8ea2ccp-55},
    {0x1.6dc44551553afp-1, -0x1.bf8863573828ep-58},
    {0x1.724c35b4fae7bp-1, 0x1.948b32db3499bp-58},
    {0x1.76c24dcc6c6c0p-1, 0x1.1952551adc83dp-55},
    {0x1.7b26cad2e50fep-1, -0x1.ce80df30411fbp-55},
    {0x1.7f79eacb97898p-1, 0x1.fd5ca80ead221p-55},
    {0x1.83bbec5cdee22p-1, 0x1.3107104ffc6c3p-57},
    {0x1.87ed0eadc5a2ap-1, 0x1.0af5ad957f4bcp-56},
    {0x1.8c0d9145cf49dp-1, 0x1.bea4076dc4333p-55},
    {0x1.901db3eeef187p-1, 0x1.68665e5603c8fp-55},
    {0x1.9617bfeebaf28p-1, 0x1.0032c8866f9b2p-56},
    {0x1.9dd8d51585769p-1, -0x1.ae877ffec0468p-55},
    {0x1.a55ce84fecd16p-1, -0x1.21ee7dfa97e23p-55},
    {0x1.aca5f3f19ab96p-1, 0x1.e8e23fc4ff624p-55},
    {0x1.b3b5ec3794397p-1, -0x1.2985d9907b080p-55},
    {0x1.ba8ebd7c5a191p-1, 0x1.e58aede56b11ep-55},
    {0x1.c1324abe8915dp-1, 0x1.5de7930719b20p-61},
    {0x1.c7a26c706c612p-1, -0x1.09a8c1f8a4817p-56},
    {0x1.cde0ef87a615dp-1, 0x1.88b5df85eda52p-56},
    {0x1.d3ef94c4cabf9p-1, 0x1.ea50304a31a71p-57},
    {0x1.d9d0102b87e53p-1, 0x1.9dff587921d15p-55},
    {0x1.df8408a4a4bf5p-1, 0x1.0f428b385436fp-55},
    {0x1.e50d17c3dc497p-1, -0x1.844a35b61a4b4p-55},
    {0x1.ea6cc9ac363efp-1, 0x1.64f83238896e5p-58},
    {0x1.efa49d0e1fcefp-1, 0x1.85c3eaf843caap-55},
    {0x1.f4b6033b14105p-1, -0x1.c5354f363c7eep-58},
    {0x1.f9a2604b273d7p-1, 0x1.59fb0e0020faap-55},
    {0x1.fe6b0b513e96ap-1, -0x1.82c681ffe40a2p-56},
    {0x1.0188a74d94efcp+0, -0x1.de8df32afb52dp-54},
    {0x1.03cb33fd99ad1p+0, 0x1.97daa58fd9fa9p-54},
    {0x1.05fdc48c884c5p+0, 0x1.1c07d0e3c5400p-54},
    {0x1.0820ebe435222p+0, -0x1.f36f8ddb2aea1p-54},
    {0x1.0a353731b9f23p+0, 0x1.95b45bbe0eb51p-55},
    {0x1.0c3b2e1423c0fp+0, -0x1.ac7ddfb7312b5p-55},
    {0x1.0e3352cbf6450p+0, -0x1.4e55e38fb33b0p-54},
    {0x1.101e226b0f2b4p+0, -0x1.ca14e83b1fd9ap-55},
    {0x1.11fc150486eeap+0, 0x1.b640c9c014a5ap-54},
    {0x1.13cd9ddc3dfe6p+0, 0x1.00949f8187484p-56},
    {0x1.15932b95d395fp+0, -0x1.ba87ea99b85f1p-54},
    {0x1.174d2862d04ccp+0, 0x1.dff7f9a86ea82p-54},
    {0x1.18fbfa2fd93b8p+0, 0x1.6fe2c91a1ae8dp-55},
    {0x1.1aa002d0c9dabp+0, 0x1.b3a673c04199ap-55},
    {0x1.1d02a2edce14fp+0, 0x1.d0a3b2bae2099p-56},
    {0x1.200e5ae0dd61dp+0, 0x1.bed3cdd901e18p-55},
    {0x1.22f5127ff70b5p+0, 0x1.4a430e2d0a41ep-55},
    {0x1.25b92ee2f7a49p+0, -0x1.75e638d53460ap-54},
    {0x1.285ce59c97320p+0, -0x1.75b26f6f4d78fp-54},
    {0x1.2ae240bd32395p+0, -0x1.fd6bc679da199p-54},
    {0x1.2d4b22823a35cp+0, 0x1.cf7b124d9fd08p-56},
    {0x1.2f9948b6a1b4cp+0, 0x1.22febbf47b080p-55},
    {0x1.31ce4fc931347p+0, 0x1.39a6d04c1b60bp-54},
    {0x1.33ebb59df782bp+0, -0x1.02b3d3b7bf8dcp-54},
    {0x1.35f2dc20141bbp+0, -0x1.f41f13d3ea682p-54},
    {0x1.37e50b98fe91cp+0, 0x1.7c4f65ff85e9ep-54},
    {0x1.39c374d238f7bp+0, -0x1.0e10bce7c08c4p-57},
    {0x1.3b8f3306167a9p+0, -0x1.15725c9547d04p-54},
    {0x1.3d494da3f1dcap+0, -0x1.39e5cc1bf2c1bp-54},
    {0x1.3ef2b9ebde493p+0, 0x1.0ab7d20ab732ap-54},
    {0x1.408c5c658b763p+0, -0x1.c066d31f57e75p-55},
    {0x1.42170a35c681ap+0, 0x1.e5c774907e6dbp-55},
    {0x1.43938a55b4f1dp+0, 0x1.1ff9682e290acp-54},
    {0x1.450296ae9f949p+0, -0x1.cfd6fc36c6974p-54},
    {0x1.4664dd1ce02f9p+0, 0x1.38ecc63a07d2dp-54},
    {0x1.47bb005c4732dp+0, 0x1.a2f98d0b4820dp-54},
    {0x1.490598e015e2ep+0, 0x1.e07def52831b8p-54},
    {0x1.4a453598759c0p+0, -0x1.666bc3f7a196ep-55},
    {0x1.4b7a5ca7259aap+0, -0x1.ec80f282dc460p-54},
    {0x1.4ca58c04ede32p+0, 0x1.144de97a969fcp-55},
    {0x1.4dc73a193f1b4p+0, 0x1.12518d76d3566p-54},
    {0x1.4edfd645441e7p+0, -0x1.f67eaeec21278p-54},
    {0x1.4fefc9638a79fp+0, 0x1.ca0501d485c89p-54},
    {0x1.50f7763d4a801p+0, -0x1.d0bda250c54e3p-54},
    {0x1.51f739f63df6ap+0, -0x1.34fffe9d872fbp-54},
    {0x1.52ef6c6fdd517p+0, -0x1.ef7a6346bb398p-54},
    {0x1.54563c118794cp+0, 0x1.dcf8852691640p-54},
    {0x1.561d0ad75b853p+0, -0x1.3c563b0cd09ecp-61},
    {0x1.57cade57dba51p+0, -0x1.8b8666c0ed546p-60},
    {0x1.5961aeac184b3p+0, -0x1.ae4b95d52e176p-54},
    {0x1.5ae3412f1c467p+0, 0x1.41f255fc8a11ap-54},
    {0x1.5c512e9c5bb9fp+0, -0x1.cf8fbd02712bep-54},
    {0x1.5dace854dff1cp+0, 0x1.73f5a5a50fadfp-59},
    {0x1.5ef7bcecde57ap+0, 0x1.c1fc96bde482ap-54},
    {0x1.6032dc1db31f6p+0, -0x1.90a89eba7946cp-55},
    {0x1.615f5a338cc04p+0, 0x1.a791fa40522aap-54},
    {0x1.627e330a40ae9p+0, 0x1.2a8b12af9f40bp-58},
    {0x1.63904ca99b192p+0, 0x1.0637e25b5a21fp-57},
    {0x1.6496798ee1ec5p+0, -0x1.62b32e1c7b9dbp-56},
    {0x1.65917aaf1caa2p+0, -0x1.90c4cafa9df20p-54},
    {0x1.6682013be9a64p+0, -0x1.9479fbb399bacp-58},
    {0x1.6768b0332cd22p+0, -0x1.053d6aa6ae0b1p-54},
    {0x1.68461dc0a6bc7p+0, -0x1.d5023b5c99699p-54},
    {0x1.691ad47778958p+0, 0x1.6446b89f76d5bp-54},
    {0x1.69e75468badcdp+0, 0x1.f296eed20e524p-55},
    {0x1.6aac141b90791p+0, -0x1.ae605e48c3e5ap-54},
    {0x1.6b69816a8160fp+0, -0x1.acc41f3aad1cbp-55},
    {0x1.6c20024961b81p+0, 0x1.f035f98c5e92dp-54},
    {0x1.6ccff57698526p+0, 0x1.495b739d3b0cfp-56},
    {0x1.6d79b31a369dfp+0, -0x1.81895cac911d7p-54},
    {0x1.6e1d8d5501419p+0, 0x1.cb5ebec61d812p-54},
    {0x1.6ebbd0c142077p+0, 0x1.1366b90f3db0bp-55},
    {0x1.6f54c4e6ff0e5p+0, -0x1.2c3eb2e5d4742p-54},
    {0x1.6fe8aca4ff2b9p+0, 0x1.aca07cf67f4ccp-54},
    {0x1.7077c68fd68fcp+0, -0x1.0b6cc09dfda37p-55},
    {0x1.71024d48100cfp+0, -0x1.29dfd27c252d8p-54},
    {0x1.718877c865e8ap+0, 0x1.668bdc523dcecp-54},
    {0x1.720a79ace01eep+0, 0x1.969999e452063p-54},
    {0x1.72c619a79eb51p+0, -0x1.f7e5d0ba64e0dp-54},
    {0x1.73b36322e5a78p+0, -0x1.b27f69dd145cap-54},
    {0x1.74931b40e6089p+0, 0x1.3b1ccbff02344p-54},
    {0x1.7566626754235p+0, -0x1.79b006f7943c1p-54},
    {0x1.762e3a0ad27dbp+0, 0x1.0fce0b5e61c3ep-54},
    {0x1.76eb88b56e0e1p+0, -0x1.6e6b9d43c04eap-56},
    {0x1.779f1d70e8bfdp+0, -0x1.282f0950761e8p-55},
    {0x1.7849b2afa9392p+0, 0x1.03bfbbf57e392p-54},
    {0x1.78ebf0ca06a41p+0, 0x1.a55484f48da49p-54},
    {0x1.798670219969dp+0, 0x1.78e1236d13372p-56},
    {0x1.7a19baf900435p+0, -0x1.f45ce761c29b9p-56},
    {0x1.7aa64f0bf4bbep+0, 0x1.7d1bd08e87443p-54},
    {0x1.7b2c9ef177685p+0, 0x1.ce4853ff4e5a8p-58},
    {0x1.7bad13502f261p+0, -0x1.033d85ad876a7p-54},
    {0x1.7c280bebba7a6p+0, -0x1.ef3f029f07962p-54},
    {0x1.7c9de0909622ap+0, -0x1.df66031923dd3p-55},
    {0x1.7d0ee1e3533e4p+0, -0x1.f0838cccc1413p-55},
    {0x1.7d7b5a1718148p+0, 0x1.00655b0b0e0b2p-57},
    {0x1.7de38d8ec8635p+0, 0x1.4d61badd75b84p-55},
    {0x1.7e47bb6baf0f3p+0, -0x1.17f759533be11p-54},
    {0x1.7ea81e0c15f4ap+0, 0x1.7d7da6fa30a02p-54},
    {0x1.7f04eb7bdd7d0p+0, 0x1.4ec9fb8a41b13p-54},
    {0x1.7f5e55d8d9377p+0, -0x1.6fd26c21f97a7p-54},
    {0x1.7fb48bac767e9p+0, 0x1.23de9f42ff0c2p-54},
    {0x1.8007b83bfc040p+0, -0x1.4e96acfd0c2aep-57},
    {0x1.805803d0833eap+0, -0x1.527c3fb90a325p-61},
    {0x1.80a593f7a5d00p+0, 0x1.c60b1e17effadp-56},
    {0x1.80f08bbdb7d12p+0, -0x1.4827d93ae77aap-57},
    {0x1.81390be24bb09p+0, -0x1.0577a17c47468p-54},
    {0x1.817f3307a416ep+0, -0x1.71f4e2a83101ap-54},
    {0x1.81c31ddda3809p+0, -0x1.6cc7075443c24p-56},
    {0x1.8204e748b75e2p+0, -0x1.2aa5b7c905744p-54},
    {0x1.8263cd88c37d5p+0, 0x1.78ca913ba3c36p-58},
    {0x1.82dbbfe98685dp+0, -0x1.07599127623a8p-55},
    {0x1.834cc45a7c241p+0, -0x1.7f75cb5dfa673p-62},
    {0x1.83b7701b6f1c7p+0, -0x1.70fd31815db69p-58},
    {0x1.841c48272812fp+0, -0x1.89417b1cf36b2p-54},
    {0x1.847bc35b5fdfcp+0, 0x1.35299e7c5096bp-54},
    {0x1.84d64c4b4438dp+0, -0x1.2ee447bbf9521p-56},
    {0x1.852c42cb95142p+0, -0x1.47e5a6c426045p-54},
    {0x1.857dfd446f9a5p+0, 0x1.ada5010c12495p-55},
    {0x1.85cbc9d28bec2p+0, -0x1.dca0a1134772cp-56},
    {0x1.8615ef3fdfa5bp+0, 0x1.517906c7329c7p-54},
    {0x1.865cadda239ffp+0, -0x1.5a9cc38d878afp-54},
    {0x1.86a0402c928ecp+0, -0x1.7c679800f84ebp-55},
    {0x1.86e0dba1478adp+0, 0x1.2ebab944b7d7fp-54},
    {0x1.871eb10de2dbep+0, -0x1.229bec66f878bp-54},
    {0x1.8759ed2e7ee87p+0, 0x1.e26ae6c2bfd61p-55},
    {0x1.8792b9117f985p+0, 0x1.596c82cfb3b72p-54},
    {0x1.87c93a765debfp+0, 0x1.2596b3df805dep-54},
    {0x1.87fd94213b89bp+0, 0x1.06dd2b36d68c9p-57},
    {0x1.882fe624c2efdp+0, -0x1.79389e8cf6fb9p-55},
    {0x1.88604e239e07ep+0, 0x1.593325c5e2eddp-54},
    {0x1.888ee78a9bc39p+0, -0x1.f288856861bf8p-54},
    {0x1.88bbcbc474657p+0, -0x1.b78d823654c87p-55},
    {0x1.88e71267f9b52p+0, -0x1.bd062910d6817p-54},
    {0x1.8910d16163698p+0, 0x1.11c4b284a0cbap-55},
    {0x1.89391d174fa87p+0, -0x1.aaccec7b3b704p-56},
    {0x1.8960088bfac7ep+0, 0x1.6b93e61fa690bp-54},
    {0x1.8985a57b1fec5p+0, -0x1.98f6adb4af397p-54},
    {0x1.89aa0474e525ap+0, -0x1.05fdf8f021962p-54},
    {0x1.89cd34f628e51p+0, -0x1.f4da62deefd65p-55},
    {0x1.89ef457e7bb01p+0, 0x1.2503e6684a656p-54},
    {0x1.8a1043a4078eap+0, -0x1.2e1d216f81eb5p-54},
};
constexpr std::uint64_t kAtanTableStart = 0x3FA0000000000000;  // bits of 2^-5
constexpr std::uint64_t kAtanTableEnd = 0x4040000000000000;    // bits of 2^5

// atan(v) - v for |v| <= 1/32: v^3 times a fit of degree 4 in v^2 with relative error below 2^-53.
double atan_small_tail(double v) {
  const double z = v * v;
  const double z2 = z * z;
  return v * z *
         ((-0x1.5555555555555p-2 + z * 0x1.99999999998a4p-3) +
          z2 * ((-0x1.24924922a6f76p-3 + z * 0x1.c71c46c7649a8p-4) + z2 * -0x1.73987037d0dcfp-4));
}

// num / den as a double-double for 0 <= num <= den, both finite, den > 0 and neither huge nor tiny.
Dd divide(double num, double num_lo, double den, double den_lo) {
  const double q = num / den;
  const Dd back = two_prod(q, den);
  return {q, (((num - back.hi) - back.lo) + num_lo - q * den_lo) / den};
}

// (asin(s) - s) / s^3 as a polynomial in z = s^2 for 0 <= z <= 1/4, in eight pieces of width 1/32: fits of
// degree 7 in w = z - (2i + 1) / 64, lowest degree first, each with relative error below 2^-53. The result
// adds at most a tenth to asin, so its own roundings barely show.
constexpr double kAsinPieces[8][8] = {
    {0x1.57c18253c3c18p-3, 0x1.3901c101fc65bp-4, 0x1.79a7aa7d003e8p-5, 0x1.04b30d253ef93p-5, 0x1.859eee4a8d135p-6, 0x1.32c364ec4e5d0p-6, 0x1.f574b67695a67p-7, 0x1.a53288e007770p-7},
    {0x1.5cbda94ae4dd8p-3, 0x1.4533e571dfb08p-4, 0x1.93492084ce199p-5, 0x1.1ea0f5b172947p-5, 0x1.b9762b9be7e5cp-6, 0x1.666781dc7c2f3p-6, 0x1.2e2da21383faap-6, 0x1.05e22f57249b9p-6},
    {0x1.61ec404d1d90bp-3, 0x1.523d3aa889211p-4, 0x1.af81e364e1c15p-5, 0x1.3c111ebd12e9dp-5, 0x1.f62ed70a61ffdp-6, 0x1.a4d536df48567p-6, 0x1.6e642b68c1257p-6, 0x1.47f96c03d859ep-6},
    {0x1.6750cf65eccb8p-3, 0x1.6033de8983cc8p-4, 0x1.cead4467dd9acp-5, 0x1.5da02b6999836p-5, 0x1.1ed64fb89d0dbp-5, 0x1.f0c6737b25263p-6, 0x1.bf1fa54736b4ep-6, 0x1.9dde1b1c1e406p-6},
    {0x1.6cef3d1fbad7cp-3, 0x1.6f310840b6316p-4, 0x1.f136cc0829d10p-5, 0x1.840cb319c6464p-5, 0x1.4927e8260875dp-5, 0x1.26e350d059207p-5, 0x1.12b67650f3a39p-5, 0x1.0741403397fbbp-5},
    {0x1.72cbdbfe6ee17p-3, 0x1.7f5197c216390p-4, 0x1.0bcee79025cf3p-4, 0x1.b0402d394fb41p-5, 0x1.7b8dbd9eb7d7dp-5, 0x1.603e236b70d0cp-5, 0x1.541407bb77b24p-5, 0x1.51d5a8e386b96p-5},
    {0x1.78eb7a761d6c4p-3, 0x1.90b6c59dc7d5bp-4, 0x1.213cfcfc0d123p-4, 0x1.e35aa6fc70d36p-5, 0x1.b7f4aa7011f09p-5, 0x1.a78850a40cdecp-5, 0x1.a85e598d4f3e4p-5, 0x1.b5a0672f093a9p-5},
    {0x1.7f5375f0018f3p-3, 0x1.a386fc0138ebfp-4, 0x1.39408fd792483p-4, 0x1.0f6124828e7bfp-4, 0x1.006c3e4fb46ddp-4, 0x1.0070d20558e04p-4, 0x1.0b1097be057f5p-4, 0x1.1e54d3344ceb9p-4},
};

double asin_tail(double z) {
  int i = static_cast<int>(z * 32.0);
  i -= i >> 3;  // z = 1/4 belongs to the last piece
  const double* c = kAsinPieces[i];
  const double w = z - static_cast<double>(2 * i + 1) * 0x1p-6;
  const double w2 = w * w;
  return ((c[0] + w * c[1]) + w2 * (c[2] + w * c[3])) + (w2 * w2) * ((c[4] + w * c[5]) + w2 * (c[6] + w * c[7]));
}

// sqrt(d) for 0 < d <= 1/2 as root + lo, |lo| within about an ulp of root.
Dd half_versine_root(double d) {
  const double root = std::sqrt(d);
  // root^2 = rh^2 + rt (rh + root) with rh^2 exact and within 2^-24 of d: d - root^2 is found almost exactly,
  // and sqrt(d) - root = (d - root^2) / (sqrt(d) + root).
  const double rh = high_half(root);
  const double residual = (d - rh * rh) - (root - rh) * (rh + root);
  return {root, residual / (root + root)};
}

// x^y for finite x > 0 and finite y != 0 (ay = |y|).
double positive_pow(double x, double y, double ay) {
  if (x == 1.0) return 1.0;
  // |ln x| >= 2^-53 for every double other than 1, so |y ln x| > 2^11: overflow or underflow.
  if (ay >= 0x1p64) return (x > 1.0) == (y > 0.0) ? kInf : 0.0;
  const Dd l = log_parts(x);
  // y ln x as t_hi + t_lo: with both split into a high half of 26 bits and the rest, yh lh and yl lh are
  // exact, and the rest is below 2^-25 of the product. t_hi goes to exp unnormalised: t_lo only widens exp's
  // reduced argument a little, and the limits below leave room for it.
  const double lh = high_half(l.hi);
  const double yh = high_half(y);
  const double t_hi = yh * lh;
  const double t_lo = (y - yh) * lh + y * ((l.hi - lh) + l.lo);
  if (t_hi > kExpOverflow) return kInf;
  if (t_hi < kExpUnderflow) return 0.0;
  return exp_reduced(t_hi, t_lo);
}

}  // namespace

double exp(double x) {
  if (x != x) return x + x;
  if (x > kExpOverflow) return kInf;
  if (x < kExpUnderflow) return 0.0;
  return exp_reduced(x, 0.0);
}

double log(double x) {
  // Positive normal numbers go straight through; zeros, subnormals, negatives, infinities and NaN do not.
  if (bits_of(x) - kSmallestNormalBits >= kInfBits - kSmallestNormalBits) {
    if (x != x) return x + x;
    if (x == 0.0) return -kInf;
    if (x < 0.0) return kNaN;
    if (x == kInf) return kInf;
  }
  return log_rounded(x);
}

double pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (x != x || y != y) return x + y;
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  if (ay == kInf) {
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0.0) ? kInf : 0.0;
  }
  if (x > 0.0 && ax != kInf) return positive_pow(x, y, ay);
  // Whether y is an odd integer, an even one, or no integer: the sign of x^y for x < 0 depends on it.
  bool y_integer = true;
  bool y_odd = false;
  {
    const std::uint64_t by = bits_of(y);
    const int e = static_cast<int>((by >> 52) & 0x7FF) - 1023;
    if (e < 0) {
      y_integer = false;
    } else if (e < 53) {
      const std::uint64_t m = (by & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
      const int fraction_bits = 52 - e;
      y_integer = (m & ((std::uint64_t{1} << fraction_bits) - 1)) == 0;
      y_odd = y_integer && ((m >> fraction_bits) & 1) != 0;
    }
  }
  const bool negative = std::signbit(x) && y_odd;
  if (x == 0.0) {
    if (y < 0.0) return negative ? -kInf : kInf;
    return negative ? -0.0 : 0.0;
  }
  if (ax == kInf) {
    if (y < 0.0) return negative ? -0.0 : 0.0;
    return negative ? -kInf : kInf;
  }
  if (!y_integer) return kNaN;
  const double r = positive_pow(ax, y, ay);
  return negative ? -r : r;
}

double sin(double x) {
  if (std::fabs(x) < 0x1p-26) return x;  // x - x^3/6 rounds to x; keeps the sign of zero
  if (!std::isfinite(x)) return kNaN;
  const Reduced red = reduce_quadrant(x);
  Dd v;
  switch (red.quadrant) {
    case 0: v = sin_parts(red.r); return v.hi + v.lo;
    case 1: v = cos_parts(red.r); return v.hi + v.lo;
    case 2: v = sin_parts(red.r); return -(v.hi + v.lo);
    case 3: v = cos_parts(red.r); return -(v.hi + v.lo);
  }
  return kNaN;
}

double cos(double x) {
  if (std::fabs(x) < 0x1p-27) return 1.0;  // 1 - x^2/2 rounds to 1
  if (!std::isfinite(x)) return kNaN;
  const Reduced red = reduce_quadrant(x);
  Dd v;
  switch (red.quadrant) {
    case 0: v = cos_parts(red.r); return v.hi + v.lo;
    case 1: v = sin_parts(red.r); return -(v.hi + v.lo);
    case 2: v = cos_parts(red.r); return -(v.hi + v.lo);
    case 3: v = sin_parts(red.r); return v.hi + v.lo;
  }
  return kNaN;
}

SinCos sin_cos(double x) {
  if (std::fabs(x) < 0x1p-26) return {x, cos(x)};  // the short cuts of each
  if (!std::isfinite(x)) return {kNaN, kNaN};
  const Reduced red = reduce_quadrant(x);
  const Dd s = sin_parts(red.r);
  const Dd c = cos_parts(red.r);
  const double sv = s.hi + s.lo;
  const double cv = c.hi + c.lo;
  switch (red.quadrant) {
    case 0: return {sv, cv};
    case 1: return {cv, -sv};
    case 2: return {-sv, -cv};
    case 3: return {-cv, sv};
  }
  return {kNaN, kNaN};
}

namespace {

// The sines of the lanes' angles (two or four) all at once, when every lane takes `sin`'s plain path:
// 2^-26 <= |x| and either |x| <= pi/4 or |x| < 2^20 with a remainder the three-part reduction kept
// (`reduce_quadrant`). Both polynomials are evaluated in every lane and the quadrant picks one, so no lane
// waits on a branch that the angles make unpredictable. False, with `out` untouched, when a lane needs another
// path. Inlined into its callers, so that a 256-bit caller compiles it for its own lanes.
template <class D, class I>
[[gnu::always_inline]] inline bool sin_lanes(const double* x, double* out) {
  constexpr std::size_t kLanes = sizeof(D) / sizeof(double);
  const I abs_mask = I{} + 0x7FFFFFFFFFFFFFFF;
  D v;
  std::memcpy(&v, x, sizeof v);
  const D ax = __builtin_bit_cast(D, __builtin_bit_cast(I, v) & abs_mask);
  // NaN fails both comparisons, infinity the second.
  const I plain = (ax >= 0x1p-26) & (ax < kMediumLimit);
  for (std::size_t i = 0; i < kLanes; ++i) {
    if (!plain[i]) return false;
  }
  const I within = ax <= kPio4;
  const D shift = D{} + kRoundShift;
  const D shifted = v * kTwoOverPi + shift;
  const I k = __builtin_bit_cast(I, shifted) - __builtin_bit_cast(I, shift);
  const D kd = shifted - shift;
  const D t1 = v - kd * kPio2Part1;
  const DdOf<D> t2 = two_sum(t1, -(kd * kPio2Part2));
  const DdOf<D> reduced = two_sum(t2.hi, t2.lo - kd * kPio2Part3);
  const D remainder = __builtin_bit_cast(D, __builtin_bit_cast(I, reduced.hi) & abs_mask);
  const I kept = within | (remainder > kCancelledRemainder);
  for (std::size_t i = 0; i < kLanes; ++i) {
    if (!kept[i]) return false;
  }
  const DdOf<D> r = {within ? v : reduced.hi, within ? D{} : reduced.lo};
  const I quadrant = within ? I{} : (k & 3);
  const DdOf<D> s = sin_parts(r);
  const DdOf<D> c = cos_parts(r);
  const D sv = s.hi + s.lo;
  const D cv = c.hi + c.lo;
  const D magnitude = (quadrant & 1) != 0 ? cv : sv;
  const D result = (quadrant & 2) != 0 ? -magnitude : magnitude;
  std::memcpy(out, &result, sizeof result);
  return true;
}

// Two angles: side by side in one SSE register, else one at a time.
void sin_two(const double* x, double* out) {
  if (sin_lanes<D2, I2>(x, out)) return;
  out[0] = sin(x[0]);
  out[1] = sin(x[1]);
}

#if defined(__x86_64__)
using D4 = double __attribute__((vector_size(32)));
using I4 = std::int64_t __attribute__((vector_size(32)));

// Four angles on processors with 256-bit lanes (the same operations lane by lane, without fused
// multiply-adds: the bits of `sin`); else as two pairs.
__attribute__((target("avx"))) void sin_four(const double* x, double* out) {
  if (sin_lanes<D4, I4>(x, out)) return;
  sin_two(x, out);
  sin_two(x + 2, out + 2);
}
#endif

}  // namespace

void sin_each(std::span<const double> x, std::span<double> out) {
  if (out.size() != x.size()) fatal("sin_each: {} angles, {} places for their sines", x.size(), out.size());
  std::size_t k = 0;
#if defined(__x86_64__)
  if (x.size() >= 4 && __builtin_cpu_supports("avx")) {
    for (; k + 4 <= x.size(); k += 4) sin_four(x.data() + k, out.data() + k);
  }
#endif
  for (; k + 2 <= x.size(); k += 2) sin_two(x.data() + k, out.data() + k);
  if (k < x.size()) out[k] = sin(x[k]);
}

double tan(double x) {
  if (std::fabs(x) < 0x1p-27) return x;  // x + x^3/3 rounds to x
  if (!std::isfinite(x)) return kNaN;
  const Reduced red = reduce_quadrant(x);
  const double r = red.r.hi;
  const double z = r * r;
  const double z2 = z * z;
  // sin r = r + r^3 S(z) and cos r = 1 - z/2 + z^2 C(z), fits of degree 6 and 5 on z <= 0.62 with relative
  // errors below 2^-53, each carried as two doubles; red.r.lo adds its first-order effect.
  const double s_poly =
      (-0x1.5555555555555p-3 + z * 0x1.1111111111110p-7) +
      z2 * ((-0x1.a01a01a01990ap-13 + z * 0x1.71de3a545b148p-19) +
            z2 * ((-0x1.ae6454093c147p-26 + z * 0x1.61217781a8ccdp-33) + z2 * -0x1.ab13654fd392ap-41));
  const double c_poly = (0x1.5555555555555p-5 + z * -0x1.6c16c16c16955p-10) +
                        z2 * ((0x1.a01a019f4a826p-16 + z * -0x1.27e4fa1272706p-22) +
                              z2 * (0x1.1eeb634b132cdp-29 + z * -0x1.907999e6897e2p-37));
  // r^2 = rh^2 + rt (rh + r) with rh^2 exact, so z's own rounding error is known closely.
  const double rh = high_half(r);
  const double rh2 = rh * rh;
  const double rest = (r - rh) * (rh + r);
  const double z_error = (rh2 - z) + rest;
  const Dd s = fast_two_sum(r, r * z * s_poly + (r * z_error * -0x1.5555555555555p-3 + red.r.lo * (1.0 - 0.5 * z)));
  // The rounding error of 1 - rh^2 / 2 is exact too.
  const double half = 0.5 * rh2;
  const double w = 1.0 - half;
  const Dd c = fast_two_sum(w, ((1.0 - w) - half) - 0.5 * rest + z2 * c_poly - r * red.r.lo);
  // tan x = sin r / cos r in even quadrants and -cos r / sin r in odd ones. The quotient of two
  // double-doubles: qh, the quotient cut to 26 bits, times dh, the divisor cut likewise, is exact and within
  // 2^-24 of the dividend, so the remainder is exact and one correction leaves only the final rounding.
  const bool odd = (red.quadrant & 1) != 0;
  const Dd num = odd ? Dd{-c.hi, -c.lo} : s;
  const Dd den = odd ? s : c;
  const double inv = 1.0 / den.hi;
  const double qh = high_half(num.hi * inv);
  const double dh = high_half(den.hi);
  const double rem = num.hi - qh * dh;
  return qh + ((rem + num.lo) - qh * ((den.hi - dh) + den.lo)) * inv;
}

double atan(double x) {
  if (x != x) return x + x;
  const double ax = std::fabs(x);
  const std::uint64_t b = bits_of(ax);
  double r;
  if (b < kAtanTableStart) {
    // The tail is below 2^-10 of the result, so its roundings barely show.
    r = ax + atan_small_tail(ax);
  } else if (b < kAtanTableEnd) {
    // atan ax = atan c + atan t with c the midpoint of ax's step and t = (ax - c) / (1 + ax c). ax - c is
    // exact, and |t| <= ax / 64 and <= 1 / (64 ax), at most 1/64 of the result: the three roundings in t
    // move the result by less than a twentieth of an ulp.
    const double c = from_bits((b & ~((std::uint64_t{1} << 47) - 1)) | (std::uint64_t{1} << 46));
    const double t = (ax - c) / (1.0 + ax * c);
    const Dd& a = kAtanMidpoints[(b - kAtanTableStart) >> 47];
    r = a.hi + (a.lo + (t + atan_small_tail(t)));
  } else {
    // atan ax = pi/2 - atan(1/ax) with 1/ax <= 1/32, rounded once.
    const double v = 1.0 / ax;
    r = kPio2.hi + (kPio2.lo - (v + atan_small_tail(v)));
  }
  return std::copysign(r, x);
}

double atan2(double y, double x) {
  if (x != x || y != y) return x + y;
  const bool x_negative = std::signbit(x);
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  double r;
  if (ay == 0.0) {
    r = x_negative ? kPiDd.hi : 0.0;
  } else if (ax == 0.0) {
    r = kPio2.hi;
  } else if (ax == kInf) {
    if (ay == kInf) {
      r = x_negative ? kThreePio4.hi : kPio4;
    } else {
      r = x_negative ? kPiDd.hi : 0.0;
    }
  } else if (ay == kInf) {
    r = kPio2.hi;
  } else {
    const bool steep = ay > ax;
    double num = steep ? ax : ay;
    double den = steep ? ay : ax;
    // atan q rounds to q below 2^-27; the quotient alone is then exact enough, even when it underflows.
    Dd a{num / den, 0.0};
    if (a.hi >= 0x1p-27) {
      // The two are within 2^27 of each other: bring both into a range where the double-double steps
      // cannot overflow or underflow.
      if (den > 0x1p500) {
        num *= 0x1p-600;
        den *= 0x1p-600;
      } else if (den < 0x1p-500) {
        num *= 0x1p600;
        den *= 0x1p600;
      }
      const Dd q = divide(num, 0.0, den, 0.0);
      a = atan_parts(q.hi, q.lo);
    }
    // The angle of (ax, ay) in the first quadrant, then mirrored for a negative x.
    if (steep) {
      r = (x_negative ? dd_add(kPio2, a) : dd_sub(kPio2, a)).hi;
    } else {
      r = x_negative ? dd_sub(kPiDd, a).hi : a.hi;
    }
  }
  return std::copysign(r, y);
}

double asin(double x) {
  if (x != x) return x + x;
  const double ax = std::fabs(x);
  if (ax > 1.0) return kNaN;
  if (ax < 0x1p-26) return x;  // x + x^3/6 rounds to x
  double r;
  if (ax <= 0.5) {
    const double z = ax * ax;
    r = ax + ax * (z * asin_tail(z));
  } else {
    if (ax == 1.0) return std::copysign(kPio2.hi, x);
    // asin ax = pi/2 - 2 asin s with s = sqrt(d), d = (1 - ax) / 2 exactly, s <= 1/2.
    const double d = (1.0 - ax) * 0.5;
    const Dd s = half_versine_root(d);
    const Dd head = fast_two_sum(kPio2.hi, -2.0 * s.hi);
    r = head.hi + (head.lo + (kPio2.lo - 2.0 * (s.lo + s.hi * (d * asin_tail(d)))));
  }
  return std::copysign(r, x);
}

double acos(double x) {
  if (x != x) return x + x;
  const double ax = std::fabs(x);
  if (ax > 1.0) return kNaN;
  if (ax <= 0.5) {
    // acos x = pi/2 - asin x.
    const double z = x * x;
    const Dd head = fast_two_sum(kPio2.hi, -x);
    return head.hi + (head.lo + (kPio2.lo - x * (z * asin_tail(z))));
  }
  if (x == 1.0) return 0.0;
  if (x == -1.0) return kPiDd.hi;
  // acos |x| = 2 asin s with s = sqrt(d), d = (1 - |x|) / 2 exactly; a negative x gives pi minus that.
  const double d = (1.0 - ax) * 0.5;
  const Dd s = half_versine_root(d);
  const double tail = s.lo + s.hi * (d * asin_tail(d));
  if (x > 0.0) return 2.0 * s.hi + 2.0 * tail;
  const Dd head = fast_two_sum(kPiDd.hi, -2.0 * s.hi);
  return head.hi + (head.lo + (kPiDd.lo - 2.0 * tail));
}

}  // namespace ov_base

#pragma GCC diagnostic pop
