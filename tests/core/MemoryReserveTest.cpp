#include <gtest/gtest.h>

#include "core/MemoryReserve.h"

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The address space this process maps now, in bytes.
rlim_t MappedNow() {
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}

// Uses up the address space, then every block the heap still holds, until
// the C library cannot even open a file. Sizes are swept one by one (a freed
// block serves its own size only) and again while any was found (free
// blocks merge into larger ones).
bool ExhaustHeap() {
  for (std::size_t size = 1u << 20; size >= 4096; size /= 2)
    while (::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) != MAP_FAILED) {
    }
  for (int round = 0; round < 1000; ++round) {
    bool found = false;
    for (std::size_t size = 1u << 20; size >= 16; size = size > 8192 ? size / 2 : size - 16)
      while (std::malloc(size)) found = true;
    if (found) continue;
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return true;
    std::fclose(f);
  }
  return false;
}

enum ChildAnswer { kNo = 0, kYes = 1, kHeapNotExhausted = 2, kNoLimit = 3 };

// What AddressSpaceNearlyExhausted says in a child process under a limit of
// room bytes above what it maps (none: no limit), its heap used up or not.
int AskInChild(rlim_t room, bool exhaust) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (room) {
      const rlimit l{MappedNow() + room, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_AS, &l) != 0) ::_exit(kNoLimit);
    }
    if (exhaust) {
      if (!ExhaustHeap()) ::_exit(kHeapNotExhausted);
    }
    ::_exit(AddressSpaceNearlyExhausted() ? kYes : kNo);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace

// A crash counts as running out of memory only near an address-space limit,
// and it is told so exactly when the heap has nothing left: then the C
// library's own streams could not even open a file.
TEST(MemoryReserve, AddressSpaceNearlyExhaustedAnswersWithTheHeapUsedUp) {
  const struct {
    rlim_t room;
    bool exhaust;
    int answer;
  } cases[] = {
      {0, false, kNo},                      // no limit at all
      {rlim_t(1) << 30, false, kNo},        // a limit far off
      {rlim_t(8) << 20, false, kYes},       // within reach of the limit
      {rlim_t(8) << 20, true, kYes},        // at the limit, not a byte left on the heap
      {rlim_t(1) << 30, true, kYes},        // a limit far off, all of it taken since
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room >> 20) + " MB" + (c.exhaust ? ", heap used up" : ""));
    EXPECT_EQ(AskInChild(c.room, c.exhaust), c.answer);
  }
}
