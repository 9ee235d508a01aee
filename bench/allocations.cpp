#include "allocations.h"

#include <atomic>

// Counts every heap allocation of the process, Qt's containers included
// (they call malloc directly, not operator new): glibc lets a program replace
// malloc, calloc, realloc and free, and forward them to its own.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
}

namespace {
std::atomic<std::size_t> g_allocations{0};
}

std::size_t allocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}

extern "C" {
void *malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void *p)
{
    __libc_free(p);
}
}
