#pragma once
// What a piece of work costs: the processor time of the calling thread, whatever else the
// machine runs meanwhile, and the factor by which a sanitizer build's bounds are wider.
#include <sys/resource.h>

namespace testsupport {

inline double thread_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// ASan and UBSan checks make our own loops many times dearer than the libraries they call; a
// cost bound of the plain build is multiplied by this in a sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kCostScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kCostScale = 4;
#else
inline constexpr int kCostScale = 1;
#endif
#else
inline constexpr int kCostScale = 1;
#endif

}  // namespace testsupport
