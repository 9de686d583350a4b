#pragma once

// Figures of a subject beside its reference, measured in interleaved rounds: each is given as
// min / median / max over the rounds, with the ratio of subject to reference taken round by round.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// A plain copy of n samples, vectorised but never made into a call of memcpy: a reference that
// glibc's string tunables (and their slow paths on some CPUs) play no part in.
template <class Sample>
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noinline, gnu::optimize("no-tree-loop-distribute-patterns", "tree-loop-vectorize",
                               "vect-cost-model=dynamic")]]
#endif
void copyLoop(Sample* __restrict out, const Sample* __restrict in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
}

// The subject's and the reference's spreads and their ratio's, as a benchmark's counters, with
// the reference named in the label.
inline void report(benchmark::State& state, const SideBySide& figures, const std::string& reference,
                   const std::string& unit = "us") {
  const auto put = [&](const std::string& name, const Spread& s) {
    state.counters[name + "_min"] = s.min;
    state.counters[name + "_median"] = s.median;
    state.counters[name + "_max"] = s.max;
  };
  put("subject_" + unit, spreadOf(figures.subject));
  put("reference_" + unit, spreadOf(figures.reference));
  put("ratio", figures.ratio());
  state.SetLabel("reference: " + reference);
}

// Wall-clock microseconds of `batch` calls of `work`.
template <class Work>
double timeBatch(int batch, Work& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < batch; ++i) work();
  benchmark::ClobberMemory();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         batch;
}

// One round per benchmark iteration: `batch` calls of the subject and of the reference, their
// order swapped every round so that neither always runs on a warmed cache. Reports per-call
// microseconds and the ratio round by round.
template <class Subject, class Reference>
void interleave(benchmark::State& state, const std::string& referenceName, int batch,
                Subject&& subject, Reference&& reference) {
  SideBySide figures;
  bool subjectFirst = true;
  for (auto _ : state) {
    double s = 0;
    double r = 0;
    if (subjectFirst) {
      s = timeBatch(batch, subject);
      r = timeBatch(batch, reference);
    } else {
      r = timeBatch(batch, reference);
      s = timeBatch(batch, subject);
    }
    subjectFirst = !subjectFirst;
    figures.add(s, r);
  }
  report(state, figures, referenceName);
}

}  // namespace quor::bench
