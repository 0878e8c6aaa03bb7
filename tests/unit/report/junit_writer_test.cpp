/*
 * Checks the JUnit XML reporter and the text helpers behind it. JunitWriter writes the XML
 * declaration at run start and nothing more until on_run_finish, which writes the whole suite on
 * one line with its counts taken from the tally. junit_names splits a full test name into class
 * and case name by test kind, xml_character_data wraps output in CDATA either split per line or as
 * one section, and xml_attribute_value escapes attribute text. Hostile texts are checked with
 * xmllint and, when configured, with a node JUnit reader, each check skipping where its tool is
 * missing.
 */
#include "report/junit_writer.h"

#include <gtest/gtest.h>

#include "report/xml_text.h"
#include "writer_fixture.h"

namespace runner {
namespace {

using testing::Capture;
using testing::check;
using testing::ignored_check;

// The declaration is written alone with no line feed; the document's single line feed comes at the
// end of kEnd.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Closes every document: empty suite-level output elements, the two closing tags and one line
// feed.
const std::string kEnd = "<system-out/><system-err/></testsuite></testsuites>\n";

// Only the three counts vary in the suite head, and the writer takes them from the tally, not from
// the results it was given.
std::string suite_start(std::size_t failures, std::size_t tests, std::size_t skipped) {
  return "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
         std::to_string(failures) + "\" tests=\"" + std::to_string(tests) + "\" skipped=\"" +
         std::to_string(skipped) + "\" >";
}

// The arguments of one on_result call; an absent time prints as 0.
struct Result {
  CaseDescriptor descriptor;
  TestOutcome outcome;
  std::optional<Duration> time;
  std::string output;
};

// Runs the writer over `results` and returns the whole document.
std::string document(const std::vector<Result>& results, const RunTally& tally) {
  Capture out;
  JunitWriter writer(out.plain());
  // Sends events in the order a run does: run start, then start, timeout and result for each case,
  // then finish.
  EXPECT_TRUE(writer.on_run_start(results.size(), std::nullopt).ok());
  for (const Result& r : results) {
    EXPECT_TRUE(writer.on_test_start(r.descriptor).ok());
    EXPECT_TRUE(writer.on_timeout(r.descriptor).ok());
    EXPECT_TRUE(writer.on_result(r.descriptor, r.outcome, r.time, r.output, tally).ok());
  }
  auto success = writer.on_run_finish(tally);
  EXPECT_TRUE(success.ok());
  // on_run_finish reports success exactly when the tally counts no failure.
  EXPECT_EQ(success.value(), tally.failed == 0);
  return out.text();
}

TEST(JunitWriter, DeclarationAtRunStartAndNothingElseUntilTheEnd) {
  Capture out;
  JunitWriter writer(out.plain());
  ASSERT_TRUE(writer.on_run_start(1, 9).ok());
  EXPECT_EQ(out.text(), kDeclaration);
  // 38 bytes and no line feed: the declaration stands alone until the run finishes.
  EXPECT_EQ(out.text().size(), 38u);
  // A failing result with output adds nothing yet; it is written only when the run finishes.
  ASSERT_TRUE(
      writer.on_result(check("a"), TestOutcome::failed(), std::nullopt, "x", RunTally{}).ok());
  EXPECT_EQ(out.text(), kDeclaration);
}

TEST(JunitWriter, OnePassingCheck) {
  RunTally tally;
  tally.total = 1;
  // 1500 ms prints as time 1.5, and a check made without a kind is written under class name
  // integration with its full name.
  EXPECT_EQ(document({{check("a"), TestOutcome::passed(), Duration::from_millis(1500), ""}}, tally),
            kDeclaration + suite_start(0, 1, 0) +
                "<testcase classname=\"integration\" name=\"a\" time=\"1.5\"/>" + kEnd);
}

TEST(JunitWriter, TestcaseByOutcome) {
  // Passing output is written only when shown and non-empty, failing output whenever there is any,
  // and a time limit never writes output; an ignored case writes no element, and a measured case
  // takes its time from the third bench value under class benchmark::root.
  struct Case {
    const char* what;
    Result result;
    bool show_output;
    std::string expected;
  } cases[] = {
      {"passed with output, hidden",
       {check("a"), TestOutcome::passed(), Duration{2, 0}, "o"},
       false,
       "<testcase classname=\"integration\" name=\"a\" time=\"2\"/>"},
      {"passed with output, shown",
       {check("a"), TestOutcome::passed(), Duration{2, 0}, "o"},
       true,
       "<testcase classname=\"integration\" name=\"a\" time=\"2\"><system-out><![CDATA[o]]>"
       "</system-out></testcase>"},
      {"passed without output, shown",
       {check("a"), TestOutcome::passed(), std::nullopt, ""},
       true,
       "<testcase classname=\"integration\" name=\"a\" time=\"0\"/>"},
      {"failed",
       {check("a"), TestOutcome::failed(), std::nullopt, ""},
       false,
       "<testcase classname=\"integration\" name=\"a\" time=\"0\"><failure type=\"assert\"/>"
       "</testcase>"},
      {"failed with output",
       {check("a"), TestOutcome::failed(), std::nullopt, "p"},
       false,
       "<testcase classname=\"integration\" name=\"a\" time=\"0\"><failure type=\"assert\"/>"
       "<system-out><![CDATA[p]]></system-out></testcase>"},
      {"failed with message",
       {check("a"), TestOutcome::failed_with("x < \"y\" &\nz"), std::nullopt, "p"},
       false,
       "<testcase classname=\"integration\" name=\"a\" time=\"0\"><failure message=\"x &#x3C; "
       "&#x22;y&#x22; &#x26;&#xA;z\" type=\"assert\"/><system-out><![CDATA[p]]></system-out>"
       "</testcase>"},
      {"time limit exceeded: output never shown",
       {check("a"), TestOutcome::time_limit_exceeded(), Duration::from_millis(1001), "p"},
       true,
       "<testcase classname=\"integration\" name=\"a\" time=\"1.001\"><failure type=\"timeout\"/>"
       "</testcase>"},
      {"ignored: no element",
       {ignored_check("a", "m"), TestOutcome::ignored(), std::nullopt, ""},
       true,
       ""},
      {"measured",
       {check("a", TestKind::unit), TestOutcome::measured({5, 1, 1234.5, 0}), std::nullopt, ""},
       false,
       "<testcase classname=\"benchmark::root\" name=\"a\" time=\"1234.5\" />"},
  };
  // Each case calls on_result with no on_run_start, so no declaration is written and the default
  // tally gives zero counts in the suite head.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunTally tally;
    tally.show_output = c.show_output;
    Capture out;
    JunitWriter writer(out.plain());
    ASSERT_TRUE(
        writer
            .on_result(c.result.descriptor, c.result.outcome, c.result.time, c.result.output, tally)
            .ok());
    ASSERT_TRUE(writer.on_run_finish(tally).ok());
    EXPECT_EQ(out.text(), suite_start(0, 0, 0) + c.expected + kEnd);
  }
}

TEST(JunitWriter, SuiteCountsComeFromTheTallyAndResultsKeepArrivalOrder) {
  RunTally tally;
  tally.total = 4;
  tally.failed = 2;
  tally.ignored = 1;
  // Four results arrive unsorted; the ignored one writes no element, so three testcases follow in
  // arrival order z, b, a while the head still says tests 4 and skipped 1.
  const std::string doc = document({{check("z"), TestOutcome::failed(), std::nullopt, ""},
                                    {ignored_check("i"), TestOutcome::ignored(), std::nullopt, ""},
                                    {check("b"), TestOutcome::passed(), std::nullopt, ""},
                                    {check("a"), TestOutcome::failed(), std::nullopt, ""}},
                                   tally);
  EXPECT_EQ(doc, kDeclaration + suite_start(2, 4, 1) +
                     "<testcase classname=\"integration\" name=\"z\" time=\"0\">"
                     "<failure type=\"assert\"/></testcase>"
                     "<testcase classname=\"integration\" name=\"b\" time=\"0\"/>"
                     "<testcase classname=\"integration\" name=\"a\" time=\"0\">"
                     "<failure type=\"assert\"/></testcase>" +
                     kEnd);
}

TEST(JunitNames, ByKind) {
  // Integration and unknown kinds use the kind's name as class and keep the full name; unit names
  // split at a "::" as the cases show, with root when there is none; documentation names are
  // trimmed, split at the first " - ", and fall back to class documentation.
  struct Case {
    const char* full;
    TestKind kind;
    const char* class_name;
    const char* name;
  } cases[] = {
      {"a::b - c", TestKind::integration, "integration", "a::b - c"},
      {"x::y", TestKind::unknown, "unknown", "x::y"},
      {"tests::parse::empty", TestKind::unit, "tests::parse", "empty"},
      {"solo", TestKind::unit, "root", "solo"},
      {"a:::b", TestKind::unit, "a", ":b"},
      {"  src/lib.rs - item (line 4) ", TestKind::documentation, "src/lib.rs", "item (line 4)"},
      {"file - a - b", TestKind::documentation, "file", "a - b"},
      {" no separator ", TestKind::documentation, "documentation", "no separator"},
  };
  for (const Case& c : cases) {
    const JunitNames names = junit_names(c.full, c.kind);
    EXPECT_EQ(names.class_name, c.class_name) << c.full;
    EXPECT_EQ(names.name, c.name) << c.full;
  }
}

// Each line feed is written as &#xA; between sections, a '<' followed by '?' and every "]]>" are
// split across two sections, and empty sections stay at the start and end but not between
// consecutive line feeds; tab, CR, 0x7f and valid multi-byte sequences pass unchanged.
TEST(XmlText, CharacterData) {
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain", "<![CDATA[plain]]>"},
      {"a\nb", "<![CDATA[a]]>&#xA;<![CDATA[b]]>"},
      {"a\n", "<![CDATA[a]]>&#xA;<![CDATA[]]>"},
      {"\na", "<![CDATA[]]>&#xA;<![CDATA[a]]>"},
      {"a\n\n\nb", "<![CDATA[a]]>&#xA;&#xA;&#xA;<![CDATA[b]]>"},
      {"\n\n", "<![CDATA[]]>&#xA;&#xA;<![CDATA[]]>"},
      {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
      {"]]>\n<?", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>"},
      // Our own markup in the output is only text.
      {"<![CDATA[\nz", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[z]]>"},
      {"tab\tcr\r", "<![CDATA[tab\tcr\r]]>"},
      // Characters XML 1.0 forbids, and bytes that are not UTF-8, become U+FFFD.
      {"\x1b[31mred\x1b[0m", "<![CDATA[\xEF\xBF\xBD[31mred\xEF\xBF\xBD[0m]]>"},
      {std::string("\x00\x0b\x0c\x1f", 4),
       "<![CDATA[\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD]]>"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "<![CDATA[\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD]]>"},
      {"bad\xC3(", "<![CDATA[bad\xEF\xBF\xBD(]]>"},
      {"\x7f\xC2\x85 \xE2\x9C\x93", "<![CDATA[\x7f\xC2\x85 \xE2\x9C\x93]]>"},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_character_data(c.bytes), c.expected) << c.bytes;
}

// The form of the XML report file: one section, split only around "]]>".
TEST(XmlText, CharacterDataInOneSection) {
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"", "<![CDATA[]]>"},
      {"a\nb\n", "<![CDATA[a\nb\n]]>"},
      {"\n\n", "<![CDATA[\n\n]]>"},
      {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {"<?xml?>\n", "<![CDATA[<?xml?>\n]]>"},
      {"\x1b[0m\xC3(", "<![CDATA[\xEF\xBF\xBD[0m\xEF\xBF\xBD(]]>"},
  };
  for (const Case& c : cases) {
    // In whole form, line feeds and "<?" stay inside the section; only "]]>" is split, and
    // forbidden bytes still become U+FFFD.
    EXPECT_EQ(xml_character_data(c.bytes, CdataForm::whole), c.expected) << c.bytes;
  }
}

// Searches only the original text, resuming after each match, so matches never overlap and what is
// inserted is never matched again.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out += text.substr(start, at - start);
    out += to;
    start = at + from.size();
  }
  return out + text.substr(start);
}

// Long output is encoded a piece at a time; wherever the pieces are cut, the result is that of
// the rules applied to the whole text at once.
TEST(XmlText, LongOutputIsEncodedAsAWhole) {
  std::string bytes;
  // A motif of odd length puts every sequence, invalid byte and split text across cuts.
  for (int i = 0; i < 20000; ++i) bytes += "ab]]>c<?d\n\n\xC3\xA9\xE2\x82\xAC\xFF]]\xF0\x9F\x98";
  // 150000 ']' closed by one '>' hold a single "]]>" at their end, the 0x80 bytes cannot start a
  // character, and the 100000 line feeds follow, so the writer's pieces must cut through each of
  // these runs.
  bytes += std::string(150000, ']') + ">" + std::string(150000, '\x80') + "<?" +
           std::string(100000, '\n');
  // The expected whole-form body: xml_safe_text's replacements, then each "]]>" split across two
  // sections as in CharacterDataInOneSection.
  const std::string text = replaced(xml_safe_text(bytes), "]]>", "]]]]><![CDATA[>");

  // Over a megabyte, the whole form writes a character between two sections now and then, never
  // inside a character or a "]]>"; read back, it is the same text.
  const std::string whole = xml_character_data(bytes, CdataForm::whole);
  EXPECT_GT(whole.size(), text.size());
  // Breaks are rare: the whole form exceeds the plain text, but by less than one byte per
  // thousand.
  EXPECT_LT(whole.size(), text.size() + text.size() / 1000);
  // Drops the 9-byte "<![CDATA[" opening and the 3-byte "]]>" close, leaving only the body.
  std::string unsplit = whole.substr(9, whole.size() - 12);
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Undoes each break written around an ASCII character as a reference, turning
  // "]]>&#xHH;<![CDATA[" back into that character; codes 1 to 0x7F cover every one-byte character.
  for (int c = 1; c < 0x80; ++c) {
    const std::string reference = std::string("]]>&#x") + kHex[c >> 4] + kHex[c & 0xF] + ";";
    unsplit = replaced(unsplit, reference + "<![CDATA[", std::string(1, static_cast<char>(c)));
  }
  // Proves that at least one such break was made, so the undoing above was exercised.
  EXPECT_NE(unsplit, whole.substr(9, whole.size() - 12));
  EXPECT_EQ(unsplit, text);

  // Builds the per-line expectation from the same text: each "<?" split between two sections and
  // each line feed written as a reference between sections.
  std::string per_line =
      "<![CDATA[" + replaced(replaced(text, "<?", "<]]><![CDATA[?"), "\n", "]]>&#xA;<![CDATA[") +
      "]]>";
  // The output ends with a line feed, so its last section is empty and stays; the empty ones
  // between line feeds go (the text holds no such markup of its own).
  const std::string empty = "<![CDATA[]]>";
  ASSERT_EQ(per_line.substr(per_line.size() - empty.size()), empty);
  // Removes every empty section, then restores the final one.
  per_line = replaced(per_line.substr(0, per_line.size() - empty.size()), empty, "") + empty;
  EXPECT_EQ(xml_character_data(bytes), per_line);
}

TEST(XmlText, AttributeValue) {
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"a&b<c\"d\ne", "a&#x26;b&#x3C;c&#x22;d&#xA;e"},
      {"> ' ]]> <? \t", "> ' ]]> &#x3C;? \t"},
      {"\x1b\x01\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // &, <, " and line feed become hex references, while >, ', tab and "]]>" stay; "<?" changes only
  // through its '<'.
  for (const Case& c : cases) EXPECT_EQ(xml_attribute_value(c.bytes), c.expected) << c.bytes;
}

TEST(JunitWriter, ListingIsNotSupportedAndDoctestTimesAreAReportElement) {
  Capture out;
  JunitWriter writer(out.plain());
  // Each of the three listing calls returns an error with this message and writes nothing.
  const IoResult results[] = {writer.on_discovery_start(),
                              writer.on_test_discovered(check("a"), "test"),
                              writer.on_discovery_finish(ListingCounts{})};
  for (const IoResult& r : results) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "not yet implemented!");
  }
  // Doctest times are written at once as a report element with its own line feed, not kept until
  // the run finishes.
  ASSERT_TRUE(writer.on_merged_doctest_times(2, 0.125).ok());
  EXPECT_EQ(out.text(), "<report total_time=\"2\" compilation_time=\"0.125\"></report>\n");
}

// What checks print or are named can hold anything; the document must still parse.
std::string hostile_document() {
  // The second text is built with its length so its NUL stays; together the texts hold CDATA
  // markers, terminal controls, malformed UTF-8, XML specials and line feeds.
  const std::string texts[] = {
      "]]> and <? and <![CDATA[ and ]]]]>",
      std::string("\x1b[1;31mcoloured\x1b[0m\x07\x08\x0b\x0c\x00 nul", 28),
      "bad utf-8: \xFF\xFE \xC3 \xE2\x82 \xED\xA0\x80 \xEF\xBF\xBF",
      "quotes \" ' & < > and\nnew\r\nlines\n\n\n",
  };
  std::vector<Result> results;
  for (const std::string& t : texts) {
    // Each text yields four cases across unit, documentation and integration kinds: three failures
    // (with message, plain, time limit) and one pass, all with the text as output.
    results.push_back({check(t, TestKind::unit), TestOutcome::failed_with(t), Duration{0, 1}, t});
    results.push_back({check(t, TestKind::documentation), TestOutcome::failed(), std::nullopt, t});
    results.push_back({check(t), TestOutcome::passed(), Duration{1, 0}, t});
    results.push_back({check(t), TestOutcome::time_limit_exceeded(), Duration{1, 0}, t});
  }
  RunTally tally;
  tally.total = results.size();
  // 16 results: 12 failures and 4 passes, with show_output set so the passing output is written
  // too.
  tally.failed = 12;
  tally.passed = 4;
  tally.show_output = true;
  return document(results, tally);
}

TEST(JunitWriter, DocumentIsWellFormedForHostileTexts) {
  if (!testing::tool_available("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  std::string output;
  const std::string doc = hostile_document();
  // xmllint reads the document from stdin and --noout prints only problems, so exit status 0 means
  // the document is well formed.
  EXPECT_EQ(testing::run_tool("xmllint --noout -", doc, output), 0) << output;
  // One line, ended by a single line feed.
  EXPECT_EQ(doc.find('\n'), doc.size() - 1);
  // Read back what a consumer sees: the count of test cases and failures.
  output.clear();
  EXPECT_EQ(testing::run_tool("xmllint --xpath 'concat(count(//testcase),\" \","
                              "count(//failure),\" \",count(//system-out))' -",
                              doc, output),
            0);
  // 16 testcases and 12 failures; 13 system-out: eight failures with output, four shown passes,
  // none for time limits, plus the suite's own empty element.
  EXPECT_EQ(output, "16 12 13\n");
}

// An off-the-shelf JUnit consumer (the npm package test-results-parser, installed where
// JUNIT_CONSUMER_MODULES points) reads back the totals, names and failures.
TEST(JunitWriter, RealConsumerReadsTheDocument) {
  const char* modules = std::getenv("JUNIT_CONSUMER_MODULES");
  if (modules == nullptr || !testing::tool_available("node")) {
    GTEST_SKIP() << "set JUNIT_CONSUMER_MODULES to a node_modules holding test-results-parser";
  }
  RunTally tally;
  tally.total = 4;
  tally.passed = 1;
  tally.failed = 2;
  tally.ignored = 1;
  tally.show_output = true;
  const std::string doc =
      document({{check("alpha"), TestOutcome::passed(), Duration{0, 5}, "\x1b[32mgreen\n]]>\n"},
                {check("beta"), TestOutcome::failed_with("boom"), std::nullopt, "<?x\xFF"},
                {ignored_check("delta"), TestOutcome::ignored(), std::nullopt, ""},
                {check("gamma"), TestOutcome::time_limit_exceeded(), Duration{2, 0}, "late"}},
               tally);
  // mkstemp replaces the six X's with a unique name and opens the file, giving the consumer a path
  // it can read.
  char path[] = "/tmp/report_junit_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
  close(fd);
  std::string output;
  const int status = testing::run_tool(
      std::string("node ") + GOLDEN_DIR + "/../tools/junit_consumer.js " + path + " " + modules, "",
      output);
  std::remove(path);
  EXPECT_EQ(status, 0) << output;
  // The ignored case writes no testcase element, so three cases are listed while the suite head
  // carries skipped 1; the timed-out case fails with no message, hence its empty failure text.
  EXPECT_EQ(output,
            "{\"total\":3,\"passed\":1,\"failed\":2,\"skipped\":1,\"cases\":["
            "{\"name\":\"alpha\",\"status\":\"PASS\",\"failure\":\"\"},"
            "{\"name\":\"beta\",\"status\":\"FAIL\",\"failure\":\"boom\"},"
            "{\"name\":\"gamma\",\"status\":\"FAIL\",\"failure\":\"\"}]}\n");
}

}  // namespace
}  // namespace runner
