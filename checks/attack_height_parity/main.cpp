/*
 * Starts the runner with a harness that runs the two statically registered attack-height parity
 * checks.
 */
#include "registry.h"
#include "runner/embed.h"

namespace {

void harness_main() { runner::test_main_static(attack_height_parity::registry); }

}  // namespace

int main(int argc, char** argv) { return runner::start(argc, argv, &harness_main); }
