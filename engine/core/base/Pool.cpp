#include "engine/core/base/Pool.hpp"

#include <array>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define FUSETAG_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUSETAG_PLAIN_HEAP 1
#endif
#endif

namespace engine::pool {

#ifdef FUSETAG_PLAIN_HEAP

void* allocate(std::size_t bytes) {
    return ::operator new(bytes);
}
void release(void* p, std::size_t) noexcept {
    ::operator delete(p);
}

#else

namespace {

constexpr std::size_t granule = 16;   // bytes per size class step
constexpr std::size_t largest = 1024; // bigger requests go to the heap
constexpr std::size_t slabBytes = 64 * 1024;

struct FreeNode {
    FreeNode* next;
};

struct SizeClass {
    FreeNode* free = nullptr;
    char* cursor = nullptr; // bump pointer in the newest slab
    char* end = nullptr;
};

// Slabs start on a cache line, so an object of 64 bytes or a multiple never straddles one.
constexpr std::align_val_t slabAlignment{64};
struct SlabDelete {
    void operator()(char* p) const noexcept { ::operator delete[](p, slabAlignment); }
};

struct Pools {
    std::array<SizeClass, largest / granule> classes{};
    std::vector<std::unique_ptr<char[], SlabDelete>> slabs;
};

Pools& pools() {
    // Never destroyed: frames and components may be freed during static destruction.
    static Pools* p = new Pools();
    return *p;
}

} // namespace

void* allocate(std::size_t bytes) {
    if (bytes == 0 || bytes > largest)
        return ::operator new(bytes);
    std::size_t rounded = (bytes + granule - 1) / granule * granule;
    Pools& p = pools();
    SizeClass& c = p.classes[rounded / granule - 1];
    if (c.free) {
        FreeNode* n = c.free;
        c.free = n->next;
        return n;
    }
    if (c.cursor == nullptr || c.cursor + rounded > c.end) {
        p.slabs.emplace_back(new (slabAlignment) char[slabBytes]);
        c.cursor = p.slabs.back().get();
        c.end = c.cursor + slabBytes;
    }
    void* out = c.cursor;
    c.cursor += rounded;
    return out;
}

void release(void* ptr, std::size_t bytes) noexcept {
    if (!ptr)
        return;
    if (bytes == 0 || bytes > largest) {
        ::operator delete(ptr);
        return;
    }
    std::size_t rounded = (bytes + granule - 1) / granule * granule;
    SizeClass& c = pools().classes[rounded / granule - 1];
    auto* n = static_cast<FreeNode*>(ptr);
    n->next = c.free;
    c.free = n;
}

#endif

} // namespace engine::pool
