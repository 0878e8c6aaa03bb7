// Reads a JUnit XML document with an off-the-shelf consumer and prints what it understood as
// JSON: totals, and per test case its name, status and failure message.
// Usage: node junit_consumer.js <document.xml> <node_modules dir holding test-results-parser>
const path = require('path');

const [file, modules] = process.argv.slice(2);
const { parse } = require(path.join(modules, 'test-results-parser'));

const result = parse({ type: 'junit', files: [file] });
const summary = {
  total: result.total,
  passed: result.passed,
  failed: result.failed,
  skipped: result.skipped,
  cases: result.suites.flatMap((suite) =>
    suite.cases.map((c) => ({ name: c.name, status: c.status, failure: c.failure || '' }))),
};
process.stdout.write(JSON.stringify(summary) + '\n');
