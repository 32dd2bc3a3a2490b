#include "core/MemoryReserve.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr rlim_t kReserve = 16u << 20;
// How close to the lowered limit a crash counts as running out: a failed
// allocation of a thread's stack or a library's buffer leaves that much.
constexpr rlim_t kWithinReach = 24u << 20;

std::atomic<bool> g_kept{false};
rlim_t g_originalLimit = RLIM_INFINITY;  // soft limit before it was lowered
void* g_block = nullptr;

const long g_pageSize = ::sysconf(_SC_PAGESIZE);

// The process's address space in bytes. Read with system calls and a buffer
// on the stack: at the limit the C library's streams cannot get their own
// memory, and a signal handler may call this.
rlim_t AddressSpaceInUse() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32];
  const ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  rlim_t pages = 0;
  ssize_t i = 0;
  for (; i < got && text[i] >= '0' && text[i] <= '9'; ++i) pages = pages * 10 + rlim_t(text[i] - '0');
  return i > 0 ? pages * rlim_t(g_pageSize) : 0;
}

}  // namespace

void KeepMemoryReserve() {
  if (g_kept.exchange(true)) return;
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 4 * kReserve) {
    g_originalLimit = limit.rlim_cur;
    limit.rlim_cur -= kReserve;
    if (::setrlimit(RLIMIT_AS, &limit) == 0) return;
    g_originalLimit = RLIM_INFINITY;
  }
  g_block = std::malloc(kReserve);
}

void ReleaseMemoryReserve() {
  if (!g_kept.exchange(false)) return;
  if (g_originalLimit != RLIM_INFINITY) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0) {
      limit.rlim_cur = g_originalLimit;
      ::setrlimit(RLIMIT_AS, &limit);
    }
  }
  std::free(g_block);
  g_block = nullptr;
}

bool AddressSpaceNearlyExhausted() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  return AddressSpaceInUse() + kWithinReach >= limit.rlim_cur;
}

bool HandlingOutOfMemory() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return false;
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
  }
  return false;
}
