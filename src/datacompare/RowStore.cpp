/*
 * Allocates a Block's memory either as a 2 MB-aligned anonymous mapping advised for huge pages
 * (Linux, requests of 2 MB or more) or with new[]; Free releases it the matching way, as m_mapped
 * records.
 */
#include "datacompare/RowStore.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace recordcompare {

Block::Block(size_t bytes) {
#ifdef Q_OS_LINUX
  constexpr size_t kPage = size_t(2) << 20;
  if (bytes >= kPage) {
    // Rounds up to whole 2 MB pages: 3 MB becomes 4 MB.
    const size_t size = (bytes + kPage - 1) & ~(kPage - 1);
    // One extra page leaves room to slide the start up to a 2 MB boundary.
    void* p = mmap(nullptr, size + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      // Aligned to a 2 MB page: the rest of the mapping goes back.
      const uintptr_t from = uintptr_t(p), at = (from + kPage - 1) & ~uintptr_t(kPage - 1);
      const uintptr_t end = from + size + kPage;
      if (at > from) munmap(p, at - from);
      if (end > at + size) munmap(reinterpret_cast<void*>(at + size), end - (at + size));
      madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE);
      m_data = reinterpret_cast<uchar*>(at);
      m_size = size;
      m_mapped = true;
      return;
    }
  }
#endif
  // Also reached when mmap fails; m_mapped stays false, so Free uses delete[].
  m_data = new uchar[bytes];
  m_size = bytes;
}

void Block::Free() {
#ifdef Q_OS_LINUX
  if (m_mapped) {
    munmap(m_data, m_size);
    m_data = nullptr;
    return;
  }
#endif
  delete[] m_data;
  m_data = nullptr;
}

}  // namespace recordcompare
