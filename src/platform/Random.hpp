#pragma once
// The one seedable generator of the run, so a seeded headless run is reproducible.
#include <cstdint>
#include <random>

namespace platform {

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  void seed(std::uint64_t s) { engine_.seed(s); }
  // Uniform in [0, 1).
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  // Uniform whole number in [lo, hi] (lo when hi < lo).
  long long range(long long lo, long long hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<long long>(lo, hi)(engine_);
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace platform
