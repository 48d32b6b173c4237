// Wraps glibc's allocator: every block is counted at its usable size.
#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {
// Bytes held by live blocks, counted at their usable size; g_peak is the highest this has reached
// since the last resetPeak.
std::atomic<size_t> g_current{0};
std::atomic<size_t> g_peak{0};

void added(void *p)
{
    if (!p)
        return;
    // The usable size can exceed the size requested, so the figures count the blocks the allocator
    // really holds.
    const size_t now = g_current.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    size_t seen = g_peak.load();
    // Raises the peak only when now is higher; a failed exchange reloads seen, and the loop tries
    // again.
    while (now > seen && !g_peak.compare_exchange_weak(seen, now)) {
    }
}

void removed(void *p)
{
    if (p)
        g_current.fetch_sub(malloc_usable_size(p));
}
} // namespace

namespace heap {
size_t current()
{
    return g_current.load();
}
size_t peak()
{
    return g_peak.load();
}
void resetPeak()
{
    g_peak.store(g_current.load());
}
} // namespace heap

extern "C" {
void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    added(p);
    return p;
}
void *calloc(size_t n, size_t m)
{
    void *p = __libc_calloc(n, m);
    added(p);
    return p;
}
void *realloc(void *old, size_t n)
{
    // The old size is read first because realloc may free the old block.
    const size_t before = old ? malloc_usable_size(old) : 0;
    void *p = __libc_realloc(old, n);
    // A failed realloc with n > 0 leaves the old block, so the count stays unchanged; with n == 0
    // the old block is subtracted.
    if (p || n == 0) {
        g_current.fetch_sub(before);
        added(p);
    }
    return p;
}
void free(void *p)
{
    removed(p);
    __libc_free(p);
}
void *memalign(size_t align, size_t n)
{
    void *p = __libc_memalign(align, n);
    added(p);
    return p;
}
void *aligned_alloc(size_t align, size_t n)
{
    // Goes through memalign so each block is counted only once.
    return memalign(align, n);
}
int posix_memalign(void **out, size_t align, size_t n)
{
    void *p = memalign(align, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}
