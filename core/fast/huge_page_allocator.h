#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace core {

/// An allocator for the few very large arrays of a whitelist run (the collection's index and
/// entries, the sort keys). From 2 MB on it maps memory in 2 MB-aligned pieces and asks for
/// transparent huge pages, which spares a million page faults; smaller requests go to the
/// usual heap.
template <typename T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) {}  // NOLINT: converting like std::allocator

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kHugePage) {
            return std::allocator<T>().allocate(count);
        }
        const std::size_t size = RoundUp(bytes);
        // Map one huge page more than needed, then trim both ends to the 2 MB boundary.
        void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start) {
            ::munmap(mapped, aligned - start);
        }
        const std::uintptr_t end = start + size + kHugePage;
        if (end > aligned + size) {
            ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
        }
        ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* pointer, std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kHugePage) {
            std::allocator<T>().deallocate(pointer, count);
            return;
        }
        ::munmap(pointer, RoundUp(bytes));
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }

private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static std::size_t RoundUp(std::size_t bytes) {
        return (bytes + kHugePage - 1) & ~(kHugePage - 1);
    }
};

/// A vector in huge pages.
template <typename T>
using HugeVector = std::vector<T, HugePageAllocator<T>>;

/// Bytes in huge pages.
using HugeString = std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>>;

}  // namespace core
