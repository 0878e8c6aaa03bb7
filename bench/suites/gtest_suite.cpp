// The same generated suite for GoogleTest, registered at run time.
#include <gtest/gtest.h>

#include <iostream>

#include "workload.h"

namespace {

// One instance is made for every generated check. The workload is read once in main and passed to
// each instance through the factory lambda.
class Generated : public ::testing::Test {
 public:
  explicit Generated(bench::Workload w) : w_(w) {}
  void TestBody() override {
    if (w_ == bench::Workload::cpu) {
      // Storing into a volatile keeps the burned value from being dropped; the print workload
      // writes one kibibyte line per check.
      volatile std::uint64_t sink = bench::burn_cpu();
      (void)sink;
    } else if (w_ == bench::Workload::print) {
      std::cout << bench::kibibyte_line();
    }
  }

 private:
  bench::Workload w_;
};

// One test of BENCH_N passing assertions (EXPECT_EQ whatever the kind asks for).
class Assertions : public ::testing::Test {
 public:
  void TestBody() override {
    const bool text = bench::is_text(bench::assert_kind_from_env());
    const std::size_t n = bench::count_from_env();
    bench::AssertOperands& op = bench::assert_operands();
    // forget_operands runs before each of the n comparisons, so the compiler reloads the operands
    // instead of folding the equal values.
    for (std::size_t i = 0; i < n; ++i) {
      bench::forget_operands();
      if (text) {
        EXPECT_EQ(op.texts[0], op.texts[1]);
      } else {
        EXPECT_EQ(op.ints[0], op.ints[1]);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Registration has to come before RUN_ALL_TESTS so the tests are part of the run.
  bench::Workload w = bench::workload_from_env();
  if (w == bench::Workload::assertions) {
    ::testing::RegisterTest("Generated", "assertions", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new Assertions; });
    return RUN_ALL_TESTS();
  }
  // The empty workload registers two checks whatever BENCH_N says; every other workload registers
  // BENCH_N, 1000 by default.
  std::size_t n = w == bench::Workload::empty ? 2 : bench::count_from_env();
  for (std::size_t i = 0; i < n; ++i) {
    ::testing::RegisterTest("Generated", bench::check_name(i).c_str(), nullptr, nullptr, __FILE__,
                            __LINE__, [w]() -> ::testing::Test* { return new Generated(w); });
  }
  return RUN_ALL_TESTS();
}
