// Storage for the model's records, addressed by 32-bit ids. Blocks grow from 64
// records to 2048 and are never moved, so ids and references stay valid, a growing
// model never copies what it holds, and a small document costs little. Blocks stay
// under the allocator's mmap threshold, so parsing reuses warm heap pages instead of
// faulting in fresh ones.
#pragma once

#include <bit>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vc::toml::detail {

// Records are plain data: blocks are raw memory, a record is written when it is
// pushed, and nothing needs destroying.
template <class T>
class Arena {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);

 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (T* b : blocks_) ::operator delete(b);
  }

  T& operator[](std::uint32_t i) {
    const auto [b, o] = locate(i);
    return blocks_[b][o];
  }
  const T& operator[](std::uint32_t i) const {
    const auto [b, o] = locate(i);
    return blocks_[b][o];
  }
  std::uint32_t size() const { return size_; }
  void push_back(const T& v) {
    if (size_ == capacity_) grow();
    const auto [b, o] = locate(size_++);
    new (blocks_[b] + o) T(v);
  }

 private:
  static constexpr std::uint32_t kFirstShift = 6;
  static constexpr std::uint32_t kMaxShift = 11;
  static constexpr std::uint32_t kGrowingBlocks = kMaxShift - kFirstShift + 1;
  static constexpr std::uint32_t kGrowingTotal = (1u << kFirstShift) * ((1u << kGrowingBlocks) - 1);

  static std::pair<std::uint32_t, std::uint32_t> locate(std::uint32_t i) {
    if (i < kGrowingTotal) {
      const std::uint32_t k = static_cast<std::uint32_t>(std::bit_width((i >> kFirstShift) + 1)) - 1;
      return {k, i - (((1u << k) - 1) << kFirstShift)};
    }
    const std::uint32_t j = i - kGrowingTotal;
    return {kGrowingBlocks + (j >> kMaxShift), j & ((1u << kMaxShift) - 1)};
  }

  void grow() {
    const std::uint32_t k = static_cast<std::uint32_t>(blocks_.size());
    const std::uint32_t n = k < kGrowingBlocks ? (1u << (kFirstShift + k)) : (1u << kMaxShift);
    blocks_.push_back(static_cast<T*>(::operator new(sizeof(T) * n)));
    capacity_ += n;
  }

  std::vector<T*> blocks_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace vc::toml::detail
