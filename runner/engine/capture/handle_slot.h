#pragma once

#include <memory>
#include <new>
#include <utility>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A shared handle kept per thread in storage without a destructor: a thread_local of this type
// costs the thread nothing at start or end (a thread_local shared_ptr registers a destructor at
// its first use, which allocates). Whoever puts a handle into a thread's slot takes it out
// again before the thread ends, or has the thread release it at its end (release()).
template <class T>
class HandleSlot {
 public:
  // Null when nothing was ever put here.
  T* get() const { return live_ ? handle().get() : nullptr; }

  std::shared_ptr<T> copy() const { return live_ ? handle() : nullptr; }

  std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
    if (!live_) {
      if (!value) return nullptr;
      new (bytes_) std::shared_ptr<T>();
      live_ = true;
    }
    return std::exchange(handle(), std::move(value));
  }

  // Leaves the handle behind without dropping it: in a forked child, whose other threads (and
  // so the handle's other owners) are gone, touching its count is not safe.
  void forget() { live_ = false; }

  // Drops the handle, at a thread's end.
  void release() {
    if (!live_) return;
    handle().~shared_ptr();
    live_ = false;
  }

 private:
  std::shared_ptr<T>& handle() const {
    return *std::launder(reinterpret_cast<std::shared_ptr<T>*>(bytes_));
  }

  alignas(std::shared_ptr<T>) mutable unsigned char bytes_[sizeof(std::shared_ptr<T>)];
  bool live_;
};

RUNNER_END_NAMESPACE
