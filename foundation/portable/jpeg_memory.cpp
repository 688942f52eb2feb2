#include "foundation/portable/jpeg_memory.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace jpeg_memory {
namespace {

using Clock = std::chrono::steady_clock;

// Smaller blocks come and go through malloc, whose free lists reuse them.
constexpr size_t kSmallestKept = size_t{1} << 20;
// A 64-bit process keeps the arrays of a 100-megapixel turn; a 32-bit one
// has less address space to spare.
constexpr size_t kMostKept = sizeof(void*) >= 8 ? size_t{512} << 20 : size_t{96} << 20;

struct alignas(16) Header {
  size_t capacity;
};

struct Kept {
  Header* block;
  Clock::time_point until;
};

struct Pool {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Kept> kept;  // oldest first
  Counts counts;
  std::chrono::milliseconds keep{5000};
  bool janitorRuns = false;
};

// Never destroyed: the janitor thread may outlive static destruction.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

void FreeExpired(Pool& pool, Clock::time_point now) {
  auto expired = [&](const Kept& k) { return k.until <= now; };
  for (const Kept& k : pool.kept) {
    if (!expired(k)) continue;
    pool.counts.keptBytes -= k.block->capacity;
    free(k.block);
  }
  pool.kept.erase(std::remove_if(pool.kept.begin(), pool.kept.end(), expired), pool.kept.end());
}

// Frees kept blocks when their time is up, so that memory a turn used is
// not held while the program does other things.
void Janitor(Pool* pool) {
  std::unique_lock<std::mutex> hold(pool->lock);
  for (;;) {
    if (pool->kept.empty()) {
      pool->changed.wait(hold);
      continue;
    }
    Clock::time_point first = pool->kept.front().until;
    for (const Kept& k : pool->kept) first = std::min(first, k.until);
    if (Clock::now() < first)
      pool->changed.wait_until(hold, first);
    else
      FreeExpired(*pool, Clock::now());
  }
}

Header* Fresh(size_t size) {
  auto* block = static_cast<Header*>(malloc(sizeof(Header) + size));
  if (block) block->capacity = size;
  return block;
}

}  // namespace

void* Take(size_t size) noexcept {
  if (size > SIZE_MAX - sizeof(Header)) return nullptr;
  Header* block = nullptr;
  if (size >= kSmallestKept) try {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    // The smallest kept block that fits without wasting more than half again.
    auto best = pool.kept.end();
    for (auto k = pool.kept.begin(); k != pool.kept.end(); ++k) {
      const size_t capacity = k->block->capacity;
      if (capacity >= size && capacity - size <= size / 2 &&
          (best == pool.kept.end() || capacity < best->block->capacity))
        best = k;
    }
    if (best != pool.kept.end()) {
      block = best->block;
      pool.counts.keptBytes -= block->capacity;
      pool.kept.erase(best);
      ++pool.counts.reused;
    } else {
      ++pool.counts.fresh;
    }
  } catch (...) {
    // The list could not be locked: a fresh block.
  }
  if (!block) block = Fresh(size);
  return block ? block + 1 : nullptr;
}

void Give(void* given) noexcept {
  if (!given) return;
  Header* block = static_cast<Header*>(given) - 1;
  const size_t capacity = block->capacity;
  if (capacity < kSmallestKept || capacity > kMostKept) {
    free(block);
    return;
  }
  Pool& pool = ThePool();
  try {
    std::lock_guard<std::mutex> hold(pool.lock);
    while (!pool.kept.empty() && pool.counts.keptBytes + capacity > kMostKept) {
      pool.counts.keptBytes -= pool.kept.front().block->capacity;
      free(pool.kept.front().block);
      pool.kept.erase(pool.kept.begin());
    }
    if (!pool.janitorRuns) {
      std::thread(Janitor, &pool).detach();
      pool.janitorRuns = true;
    }
    pool.kept.push_back({block, Clock::now() + pool.keep});
    pool.counts.keptBytes += capacity;
    pool.changed.notify_one();
  } catch (...) {
    // No thread or no room in the list: the block is simply not kept.
    free(block);
  }
}

Counts GetCounts() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  return pool.counts;
}

void ReleaseKept() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  FreeExpired(pool, Clock::time_point::max());
}

int SetKeepMillisecondsForTesting(int milliseconds) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  const int previous = static_cast<int>(pool.keep.count());
  pool.keep = std::chrono::milliseconds(milliseconds);
  return previous;
}

}  // namespace jpeg_memory
