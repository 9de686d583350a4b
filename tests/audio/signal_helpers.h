#pragma once

// Signal measures for the audio tests.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace quor::test {

inline std::vector<float> sine(double frequency, double rate, std::size_t count, double amplitude,
                               std::size_t offset = 0) {
  std::vector<float> v(count);
  for (std::size_t i = 0; i < count; ++i) {
    v[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency *
                                                   static_cast<double>(i + offset) / rate));
  }
  return v;
}

inline double energy(const std::vector<float>& v, std::size_t from = 0, std::size_t to = ~0ull) {
  double sum = 0;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) sum += double(v[i]) * v[i];
  return sum;
}

// Least-squares fit of a sinusoid of a known frequency (plus offset); returns the RMS of what the
// fit does not explain relative to the fitted amplitude's RMS, in dB. A gap, a click or a wrong
// frequency shows up as a large residual.
inline double sineResidualDb(const std::vector<double>& x, double frequency, double rate) {
  double s[3][3] = {};
  double r[3] = {};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double w = 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
    const double basis[3] = {std::sin(w), std::cos(w), 1.0};
    for (int a = 0; a < 3; ++a) {
      r[a] += basis[a] * x[i];
      for (int b = 0; b < 3; ++b) s[a][b] += basis[a] * basis[b];
    }
  }
  // Gaussian elimination on the 3x3 normal equations.
  for (int p = 0; p < 3; ++p) {
    for (int q = p + 1; q < 3; ++q) {
      const double f = s[q][p] / s[p][p];
      for (int c = 0; c < 3; ++c) s[q][c] -= f * s[p][c];
      r[q] -= f * r[p];
    }
  }
  double c[3];
  for (int p = 2; p >= 0; --p) {
    double v = r[p];
    for (int q = p + 1; q < 3; ++q) v -= s[p][q] * c[q];
    c[p] = v / s[p][p];
  }
  double residual = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double w = 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
    const double e = x[i] - (c[0] * std::sin(w) + c[1] * std::cos(w) + c[2]);
    residual += e * e;
  }
  const double amplitudeRms = std::sqrt((c[0] * c[0] + c[1] * c[1]) / 2);
  return 20 * std::log10(std::sqrt(residual / static_cast<double>(x.size())) / amplitudeRms);
}

}  // namespace quor::test
