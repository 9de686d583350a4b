#pragma once

// Figures of a subject beside its reference, measured in interleaved rounds: each is given as
// min / median / max over the rounds, with the ratio of subject to reference taken round by round.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quor::bench {

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};

inline Spread spreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

inline double medianOf(std::vector<double> values) { return spreadOf(std::move(values)).median; }

// Subject and reference, one value of each per round.
struct SideBySide {
  std::vector<double> subject;
  std::vector<double> reference;

  void add(double s, double r) {
    subject.push_back(s);
    reference.push_back(r);
  }
  Spread ratio() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < subject.size() && i < reference.size(); ++i)
      r.push_back(reference[i] > 0 ? subject[i] / reference[i] : 0);
    return spreadOf(r);
  }
  Spread difference() const {
    std::vector<double> d;
    for (std::size_t i = 0; i < subject.size() && i < reference.size(); ++i)
      d.push_back(subject[i] - reference[i]);
    return spreadOf(d);
  }
};

inline std::string format(const Spread& s, const char* number = "%.3f") {
  const std::string f = std::string(number) + " / " + number + " / " + number;
  char text[160];
  std::snprintf(text, sizeof(text), f.c_str(), s.min, s.median, s.max);
  return text;
}

// One line: the case, subject, reference and ratio as min / median / max over the rounds.
inline void printRow(const std::string& label, const SideBySide& figures,
                     const char* number = "%.3f") {
  std::printf("%-28s subject %-30s reference %-30s ratio %s\n", label.c_str(),
              format(spreadOf(figures.subject), number).c_str(),
              format(spreadOf(figures.reference), number).c_str(),
              format(figures.ratio(), "%.2f").c_str());
}

}  // namespace quor::bench
