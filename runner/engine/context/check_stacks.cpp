#include "engine/context/check_stacks.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/sanitized_build.h"

RUNNER_BEGIN_NAMESPACE
namespace {

constexpr bool kSanitized = kSanitizedBuild;

// As many as ever run at once are worth keeping; the bound only stops a burst of threads from
// holding memory for good.
constexpr std::size_t kKept = 64;

std::size_t round_up(std::size_t size, std::size_t page) {
  return (size + page - 1) / page * page;
}

class CheckStackPool {
 public:
  CheckStackPool() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    long minimum = sysconf(_SC_MINSIGSTKSZ);
    alt_size_ = round_up(
        std::max<std::size_t>(static_cast<std::size_t>(minimum > 0 ? minimum : 0), 64 * 1024),
        page_);
  }

  CheckStack* take(std::size_t size) {
    // Exactly the size asked for, as the system's own stacks have it: the C library keeps its
    // thread descriptor and static thread-local storage at the top of either.
    std::size_t stack_size = size / 16 * 16;
    {
      std::lock_guard<std::mutex> guard(lock_);
      auto found = std::find_if(free_.begin(), free_.end(), [&](CheckStack* stack) {
        return stack->stack_size == stack_size;
      });
      if (found != free_.end()) {
        CheckStack* stack = *found;
        free_.erase(found);
        in_use_.push_back(stack);
        return stack;
      }
    }
    CheckStack* stack = make(stack_size);
    if (stack == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    in_use_.push_back(stack);
    return stack;
  }

  void give_back(CheckStack* stack) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      forget(stack);
      if (free_.size() < kKept) {
        free_.push_back(stack);
        return;
      }
    }
    munmap(stack->mapping, stack->mapping_size);
    delete stack;
  }

  void abandon(CheckStack* stack) {
    // Still listed as in use, so its thread finds it; it is never handed out again.
    std::lock_guard<std::mutex> guard(lock_);
    abandoned_.push_back(stack);
    forget(stack);
  }

  // An alternate signal stack alone, for a thread on one of the system's stacks: the usable
  // stack above a guard page, or nullptr when no memory can be mapped.
  char* take_alt_stack() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!free_alt_.empty()) {
        char* stack = free_alt_.back();
        free_alt_.pop_back();
        return stack;
      }
    }
    void* mapping = mmap(nullptr, page_ + alt_size_, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    mprotect(mapping, page_, PROT_NONE);
    return static_cast<char*>(mapping) + page_;
  }

  void give_back_alt_stack(char* stack) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (free_alt_.size() < kKept) {
        free_alt_.push_back(stack);
        return;
      }
    }
    munmap(stack - page_, page_ + alt_size_);
  }

  std::size_t alt_size() const { return alt_size_; }

  const CheckStack* containing(const void* address) {
    auto at = reinterpret_cast<const char*>(address);
    std::lock_guard<std::mutex> guard(lock_);
    for (const std::vector<CheckStack*>* list : {&in_use_, &abandoned_}) {
      for (CheckStack* stack : *list) {
        if (at >= stack->stack && at < stack->stack + stack->stack_size) return stack;
      }
    }
    return nullptr;
  }

 private:
  // Lowest address first: guard, alternate signal stack, guard, thread stack.
  CheckStack* make(std::size_t stack_size) {
    std::size_t total = page_ + alt_size_ + page_ + round_up(stack_size, page_);
    if (total < stack_size) return nullptr;
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    char* base = static_cast<char*>(mapping);
    if (mprotect(base, page_, PROT_NONE) != 0 ||
        mprotect(base + page_ + alt_size_, page_, PROT_NONE) != 0) {
      munmap(mapping, total);
      return nullptr;
    }
    auto* stack = new CheckStack;
    stack->mapping = base;
    stack->mapping_size = total;
    stack->alt_stack = base + page_;
    stack->alt_stack_size = alt_size_;
    stack->stack = base + total - stack_size;
    stack->stack_size = stack_size;
    stack->guard_low = reinterpret_cast<std::uintptr_t>(base + page_ + alt_size_);
    return stack;
  }

  void forget(CheckStack* stack) {
    auto found = std::find(in_use_.begin(), in_use_.end(), stack);
    if (found != in_use_.end()) in_use_.erase(found);
  }

  std::size_t page_;
  std::size_t alt_size_ = 0;
  std::mutex lock_;
  std::vector<CheckStack*> free_;
  std::vector<CheckStack*> in_use_;
  std::vector<CheckStack*> abandoned_;
  std::vector<char*> free_alt_;
};

// Never destroyed: threads may still end while static destructors run.
CheckStackPool& pool() {
  static auto* stacks = new CheckStackPool;
  return *stacks;
}

}  // namespace

CheckStack* take_check_stack(std::size_t size) {
  if (kSanitized) return nullptr;
  return pool().take(size);
}

void give_back_check_stack(CheckStack* stack) {
  if (stack != nullptr) pool().give_back(stack);
}

void abandon_check_stack(CheckStack* stack) {
  if (stack != nullptr) pool().abandon(stack);
}

char* take_alt_stack() {
  return pool().take_alt_stack();
}

void give_back_alt_stack(char* stack) {
  if (stack != nullptr) pool().give_back_alt_stack(stack);
}

std::size_t alt_stack_size() {
  return pool().alt_size();
}

const CheckStack* current_check_stack() {
  if (kSanitized) return nullptr;
  char marker = 0;
  return pool().containing(&marker);
}

RUNNER_END_NAMESPACE
