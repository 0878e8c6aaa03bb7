/*
 * Builds TestBody values of several kinds: check and bench functions are stored directly, while
 * dynamic ones are moved into a shared const callable. as_check relabels a benchmark body as a
 * converted kind that keeps its function, and make_dynamic_case gives a runtime-built case its own
 * storage for its name and ignore message.
 */
#include "runner/test_case.h"

#include <string>

RUNNER_BEGIN_NAMESPACE

TestBody TestBody::check(CheckFunction function) {
  TestBody b;
  b.kind_ = Kind::static_check;
  b.function_.check = function;
  return b;
}

TestBody TestBody::bench(BenchFunction function) {
  TestBody b;
  b.kind_ = Kind::static_bench;
  b.function_.bench = function;
  return b;
}

TestBody TestBody::dynamic_check(DynamicCheck function) {
  TestBody b;
  b.kind_ = Kind::dynamic_check;
  // Shared and const, so copying the body shares the callable instead of copying it.
  b.dynamic_ = std::make_shared<const DynamicCheck>(std::move(function));
  return b;
}

TestBody TestBody::dynamic_bench(DynamicBench function) {
  TestBody b;
  b.kind_ = Kind::dynamic_bench;
  b.dynamic_ = std::make_shared<const DynamicBench>(std::move(function));
  return b;
}

bool TestBody::is_static() const {
  return kind_ == Kind::static_check || kind_ == Kind::static_bench ||
         kind_ == Kind::converted_static_bench;
}

TestBody TestBody::as_check() const {
  TestBody b = *this;
  // Only bench kinds change; a check body comes back as it is.
  if (kind_ == Kind::static_bench) b.kind_ = Kind::converted_static_bench;
  if (kind_ == Kind::dynamic_bench) b.kind_ = Kind::converted_dynamic_bench;
  return b;
}

std::string_view kind_text(const TestBody& body) {
  return body.is_benchmark() ? "benchmark" : "test";
}

TestCase make_dynamic_case(std::string name, TestBody body, CaseDescriptor attributes) {
  struct Storage {
    std::string name;
    std::string ignore_message;
  };
  auto storage = std::make_shared<Storage>();
  storage->name = std::move(name);
  if (attributes.ignore_message) storage->ignore_message = std::string(*attributes.ignore_message);
  TestCase test_case{attributes, std::move(body), nullptr};
  // Taken from the storage copy, which the case holds through its storage pointer, so every copy
  // of the case sees strings that stay alive with it.
  test_case.descriptor.name = storage->name;
  if (attributes.ignore_message) test_case.descriptor.ignore_message = storage->ignore_message;
  test_case.storage = std::move(storage);
  return test_case;
}

RUNNER_END_NAMESPACE
