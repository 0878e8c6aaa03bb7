#pragma once

// Organising a suite: checks with a fixture, checks over a table of cases, checks over a list
// of types. Each generated case is a check of its own, named `name::<case>`.

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "runner/debug_form.h"
#include "runner/declare.h"
#include "runner/fixed_list.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A case of a table with the label that names it: `runner::labelled("empty", "")`.
template <class T>
struct Labelled {
  std::string label;
  T value;
};

template <class T>
Labelled<std::decay_t<T>> labelled(std::string label, T&& value) {
  return {std::move(label), std::forward<T>(value)};
}

namespace detail {

// --- fixtures ---------------------------------------------------------------------------------

// How to make, run and destroy one fixture check, without its type. SetUp and TearDown are
// null when the fixture declares none.
struct FixtureOps {
  void* (*make)();
  void (*body)(void*);
  void (*destroy)(void*);
  void (*set_up)(void*);
  void (*tear_down)(void*);
};

// Makes the fixture, calls SetUp, the body and TearDown, destroys the fixture; TearDown and
// the destructor run also when SetUp or the body panicked.
void run_fixture_check(const FixtureOps& ops);

template <class C>
CheckResult fixture_adapter() {
  static constexpr FixtureOps ops{
      []() -> void* { return new C(); },
      [](void* check) { static_cast<C*>(check)->runner_body(); },
      [](void* check) { delete static_cast<C*>(check); },
      C::template runner_has_set_up<C>() ? &C::template runner_set_up<C> : nullptr,
      C::template runner_has_tear_down<C>() ? &C::template runner_tear_down<C> : nullptr,
  };
  run_fixture_check(ops);
  return CheckResult::success();
}

// --- tables and types --------------------------------------------------------------------------

// What may name one case of a table: the label it was given, or its printed form.
struct CaseNaming {
  bool labelled = false;
  std::string label;
  std::string printed;  // empty when the case has no printed form that may name it
};

// The cases of a table with the body they are given to, without their type: the checks made
// from them share them and destroy them after the last one.
struct TableCases {
  void* cases;
  void (*run)(void* cases, std::size_t index);
  void (*destroy)(void* cases);
};

// Registers one check per case, `name::<case>`, in the namespaces of the type `scope`.
void declare_table(const std::type_info& scope, const char* name, const char* file,
                   std::size_t line, std::span<const CaseNaming> naming, TableCases cases,
                   std::initializer_list<Attribute> attributes = {});

// Registers one check per type of the list as written, `name::<type>`.
void declare_typed(const std::type_info& scope, const char* name, const char* written_types,
                   const char* file, std::size_t line, std::span<const CheckFunction> bodies,
                   std::initializer_list<Attribute> attributes = {});

// --- tables -----------------------------------------------------------------------------------

template <class F>
struct ParameterOf;
template <class P>
struct ParameterOf<void(P)> {
  using type = std::remove_cvref_t<P>;
};

template <class T>
struct IsLabelled : std::false_type {};
template <class T>
struct IsLabelled<Labelled<T>> : std::true_type {};

// One argument that the other constructors of a case take.
template <class T, class... A>
concept SingleConversion =
    sizeof...(A) == 1 &&
    ((std::convertible_to<A, T> || IsLabelled<std::remove_cvref_t<A>>::value) && ...);

template <class T>
struct Case {
  T value;
  bool labelled = false;
  std::string label;

  template <class U>
    requires std::convertible_to<U, T>
  Case(U&& v) : value(std::forward<U>(v)) {}  // NOLINT: a plain value is a case

  template <class U>
    requires std::convertible_to<const U&, T>
  Case(const Labelled<U>& l) : value(l.value), labelled(true), label(l.label) {}  // NOLINT

  // `{"12", 12}` for a case whose type is a struct.
  template <class... A>
    requires(!SingleConversion<T, A...> && requires(A&&... a) { T{std::forward<A>(a)...}; })
  Case(A&&... a) : value{std::forward<A>(a)...} {}  // NOLINT

  // A braced case of several values that makes no T: said in one line, rather than as a list
  // of candidates that never names the case. The values' types are in the note below it.
  template <class... A>
    requires(sizeof...(A) >= 2 && !requires(A&&... a) { T{std::forward<A>(a)...}; })
  Case(A&&... /*values*/) : value(unmade<A...>()) {}  // NOLINT

 private:
  template <class... A>
  [[noreturn]] static T unmade() {
    static_assert(sizeof...(A) == 0,
                  "a braced case of RUNNER_TEST_EACH does not initialise the parameter's type: "
                  "is a value narrowed (12.5 or a long variable for an int member; convert it "
                  "explicitly), of the wrong type, or one too many?");
    __builtin_trap();
  }
};

template <class T>
using Table = FixedList<Case<T>>;

// The cases written out in the declaration.
template <class F>
Table<typename ParameterOf<F>::type> table_of(
    std::initializer_list<Case<typename ParameterOf<F>::type>> cases) {
  Table<typename ParameterOf<F>::type> table(cases.size());
  for (const auto& c : cases) table.emplace_back(c);
  return table;
}

// The cases of one range given by name (a variable of the same file, declared above).
template <class F, class R, std::size_t N>
  requires(N == 1 && is_range<const R> &&
           !std::convertible_to<const R&, typename ParameterOf<F>::type>)
Table<typename ParameterOf<F>::type> table_of(const R (&ranges)[N]) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& element : ranges[0]) ++count;
  Table<typename ParameterOf<F>::type> table(count);
  for (const auto& element : ranges[0]) table.emplace_back(element);
  return table;
}

// Addresses change from run to run, and a name must not: CTest lists the names when it builds
// and selects each by name when it runs.
template <class T>
concept shows_an_address =
    (std::is_pointer_v<T> && !std::is_convertible_v<const T&, std::string_view>) ||
    std::is_member_pointer_v<T> || requires(const T& v) {
      { v.get() } -> std::convertible_to<const volatile void*>;
    };

// The case's printed form, when it is one that may name the case; else empty.
template <class T>
std::string printed_form(const T& value) {
  if constexpr (shows_an_address<T>) {
    return {};
  } else {
    std::string text = debug_form(value);
    // "<...>" stands for a value without a readable form.
    if (!text.empty() && text.front() == '<') return {};
    return text;
  }
}

template <class T, class P>
struct TableWithBody {
  Table<T> table;
  void (*body)(P);

  static void run(void* cases, std::size_t index) {
    auto* self = static_cast<TableWithBody*>(cases);
    self->body(self->table[index].value);
  }
  static void destroy(void* cases) { delete static_cast<TableWithBody*>(cases); }
};

struct TableRegistration {
  template <class T, class P>
  TableRegistration(const std::type_info& scope, const char* name, Table<T> table,
                    void (*body)(P), const char* file, std::size_t line,
                    std::initializer_list<Attribute> attributes = {}) {
    FixedList<CaseNaming> naming(table.size());
    for (const Case<T>& c : table) {
      naming.emplace_back(
          CaseNaming{c.labelled, c.label, c.labelled ? std::string() : printed_form(c.value)});
    }
    using Cases = TableWithBody<T, P>;
    declare_table(scope, name, file, line,
                  std::span<const CaseNaming>(naming.begin(), naming.size()),
                  {new Cases{std::move(table), body}, &Cases::run, &Cases::destroy}, attributes);
  }
};

template <class... T>
struct Types {};

struct TypedRegistration {
  TypedRegistration(const std::type_info& scope, const char* name, const char* written_types,
                    std::span<const CheckFunction> bodies, const char* file, std::size_t line,
                    std::initializer_list<Attribute> attributes = {}) {
    declare_typed(scope, name, written_types, file, line, bodies, attributes);
  }
};

}  // namespace detail
RUNNER_END_NAMESPACE

// A check whose body is a member of a class derived from `fixture`, named `fixture::name`:
//
//   struct Database { Database() { open(); } ~Database() { close(); } Connection db; };
//   RUNNER_TEST_F(Database, stores_rows) { runner::assert_eq(db.count(), 0); }
//
// The fixture is made on the check's thread just before the body and destroyed just after it,
// also when the body panics. A destructor that may panic must be declared noexcept(false).
// A fixture that declares `void SetUp()` or `void TearDown()` (public or protected) has SetUp
// called after it is made and TearDown before it is destroyed, also after a failure.
// (The members are seen from the derived class, where protected ones are visible; the checks
// are templates so that a missing member only makes them false.)
#define RUNNER_TEST_F(fixture, name, ...)                                                     \
  namespace {                                                                                 \
  struct runner_fixture_##fixture##_##name : fixture {                                        \
    void runner_body();                                                                       \
    template <class Self>                                                                     \
    static constexpr bool runner_has_set_up() {                                               \
      return requires(Self& self) { self.SetUp(); };                                          \
    }                                                                                         \
    template <class Self>                                                                     \
    static constexpr bool runner_has_tear_down() {                                            \
      return requires(Self& self) { self.TearDown(); };                                       \
    }                                                                                         \
    template <class Self>                                                                     \
    static void runner_set_up(void* check) {                                                  \
      if constexpr (runner_has_set_up<Self>()) static_cast<Self*>(check)->SetUp();            \
    }                                                                                         \
    template <class Self>                                                                     \
    static void runner_tear_down(void* check) {                                               \
      if constexpr (runner_has_tear_down<Self>()) static_cast<Self*>(check)->TearDown();      \
    }                                                                                         \
  };                                                                                          \
  }                                                                                           \
  static const ::runner::detail::Registration runner_registration_##fixture##_##name(         \
      typeid(runner_fixture_##fixture##_##name), #fixture "::" #name,                         \
      &::runner::detail::fixture_adapter<runner_fixture_##fixture##_##name>, __FILE__,        \
      __LINE__, {__VA_ARGS__});                                                               \
  void runner_fixture_##fixture##_##name::runner_body()

// One check per case of a table, each called with its case:
//
//   RUNNER_TEST_EACH(rejects, (const std::string& text), "", "1e", runner::labelled("sign", "+"))
//   { runner::assert_true(!parse(text)); }
//
// named `rejects::<label>`: the label given, else the case's printed form when it is short and
// no other case prints the same, else the case's index. Cases may be braced (`{"12", 12}` for a
// struct), or the table may be one range declared earlier in the same file.
#define RUNNER_TEST_EACH(name, parameter, ...)                                                \
  static void name parameter;                                                                 \
  RUNNER_DETAIL_SCOPE_TAG(name)                                                               \
  static const ::runner::detail::TableRegistration runner_registration_##name(                \
      typeid(runner_scope_##name), #name,                                                     \
      ::runner::detail::table_of<void parameter>({__VA_ARGS__}), &name, __FILE__, __LINE__);  \
  static void name parameter

// One check per type, named `name::<type>` with the type as written, without namespace
// qualifiers (`std::string` gives `string`); the body sees the type as `type_name`:
//
//   RUNNER_TEST_TYPED(round_trips, T, int, double, std::string) { runner::assert_eq(T{}, T{}); }
#define RUNNER_TEST_TYPED(name, type_name, ...)                                               \
  template <class type_name>                                                                  \
  static void name();                                                                         \
  RUNNER_DETAIL_SCOPE_TAG(name)                                                               \
  static const ::runner::detail::TypedRegistration runner_registration_##name(                \
      typeid(runner_scope_##name), #name, #__VA_ARGS__,                                       \
      []<class... RunnerTypes>(::runner::detail::Types<RunnerTypes...>) {                     \
        static constexpr ::runner::CheckFunction bodies[] = {                                 \
            &::runner::detail::check_adapter<&name<RunnerTypes>>..., nullptr};                \
        return std::span<const ::runner::CheckFunction>(bodies, sizeof...(RunnerTypes));      \
      }(::runner::detail::Types<__VA_ARGS__>{}),                                              \
      __FILE__, __LINE__);                                                                    \
  template <class type_name>                                                                  \
  static void name()

// The same, with attributes for every case in parentheses after the name:
//
//   RUNNER_TEST_EACH_WITH(parses, (runner::tags("parser")), (int digits), 1, 2, 3) { ... }
//   RUNNER_TEST_TYPED_WITH(round_trips, (runner::tags("slow"), runner::ignore()), T, int, long)
#define RUNNER_TEST_EACH_WITH(name, attributes, parameter, ...)                               \
  static void name parameter;                                                                 \
  RUNNER_DETAIL_SCOPE_TAG(name)                                                               \
  static const ::runner::detail::TableRegistration runner_registration_##name(                \
      typeid(runner_scope_##name), #name,                                                     \
      ::runner::detail::table_of<void parameter>({__VA_ARGS__}), &name, __FILE__, __LINE__,   \
      {RUNNER_DETAIL_UNWRAP attributes});                                                     \
  static void name parameter

#define RUNNER_TEST_TYPED_WITH(name, attributes, type_name, ...)                              \
  template <class type_name>                                                                  \
  static void name();                                                                         \
  RUNNER_DETAIL_SCOPE_TAG(name)                                                               \
  static const ::runner::detail::TypedRegistration runner_registration_##name(                \
      typeid(runner_scope_##name), #name, #__VA_ARGS__,                                       \
      []<class... RunnerTypes>(::runner::detail::Types<RunnerTypes...>) {                     \
        static constexpr ::runner::CheckFunction bodies[] = {                                 \
            &::runner::detail::check_adapter<&name<RunnerTypes>>..., nullptr};                \
        return std::span<const ::runner::CheckFunction>(bodies, sizeof...(RunnerTypes));      \
      }(::runner::detail::Types<__VA_ARGS__>{}),                                              \
      __FILE__, __LINE__, {RUNNER_DETAIL_UNWRAP attributes});                                 \
  template <class type_name>                                                                  \
  static void name()

// `(a, b)` without its parentheses.
#define RUNNER_DETAIL_UNWRAP(...) __VA_ARGS__
