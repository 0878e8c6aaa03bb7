#pragma once

// A list whose capacity is known when it is made, for the tables and matchers of the suite
// headers: every file of a suite parses this instead of <vector>.

#include <cstddef>
#include <new>
#include <utility>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

template <class T>
class FixedList {
 public:
  FixedList() = default;
  explicit FixedList(std::size_t capacity)
      : items_(capacity == 0 ? nullptr
                             : static_cast<T*>(::operator new(capacity * sizeof(T),
                                                              std::align_val_t{alignof(T)}))) {}
  FixedList(FixedList&& other) noexcept
      : items_(std::exchange(other.items_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  FixedList& operator=(FixedList&& other) noexcept {
    if (this != &other) {
      release();
      items_ = std::exchange(other.items_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  FixedList(const FixedList&) = delete;
  FixedList& operator=(const FixedList&) = delete;
  ~FixedList() { release(); }

  // Only within the capacity the list was made with.
  template <class... A>
  T& emplace_back(A&&... arguments) {
    T* item = ::new (static_cast<void*>(items_ + size_)) T(std::forward<A>(arguments)...);
    ++size_;
    return *item;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t index) { return items_[index]; }
  const T& operator[](std::size_t index) const { return items_[index]; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }

 private:
  void release() {
    for (std::size_t i = size_; i > 0; --i) items_[i - 1].~T();
    if (items_ != nullptr) ::operator delete(items_, std::align_val_t{alignof(T)});
  }

  T* items_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace detail
RUNNER_END_NAMESPACE
