#include "engine/fatal/fault_site.h"

#include <atomic>

RUNNER_BEGIN_NAMESPACE
namespace {

std::atomic<FaultSiteWriter> site_writer{nullptr};

// Enough for a full backtrace of a deep stack; zero pages cost nothing until a crash writes them.
char site_text[256 * 1024];

}  // namespace

void set_fault_site_writer(FaultSiteWriter writer) {
  site_writer.store(writer);
}

std::string_view describe_fault_site(const FaultSite& site) {
  FaultSiteWriter writer = site_writer.load();
  if (writer == nullptr) return {};
  std::size_t size = writer(site, site_text, sizeof site_text);
  return std::string_view(site_text, size < sizeof site_text ? size : sizeof site_text);
}

RUNNER_END_NAMESPACE
