/*
 * Demangles a name through the C++ ABI, keeping the mangled text when that fails, and removes the
 * library's versioned inline namespace from every occurrence.
 */
#include "core/demangle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#define RUNNER_TEXT(x) RUNNER_TEXT_OF(x)
#define RUNNER_TEXT_OF(x) #x

RUNNER_BEGIN_NAMESPACE

std::string demangled_name(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && plain ? plain.get() : mangled;
  constexpr std::string_view versioned = "runner::" RUNNER_TEXT(RUNNER_ABI_NAMESPACE) "::";
  std::string::size_type at = 0;
  while ((at = name.find(versioned, at)) != std::string::npos) {
    // 8 is the length of "runner::", which is kept; moving past it resumes the search after that
    // prefix.
    name.erase(at + 8, versioned.size() - 8);  // keeps "runner::"
    at += 8;
  }
  return name;
}

RUNNER_END_NAMESPACE
