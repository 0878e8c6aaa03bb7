"""Repositories the runner's Bazel build needs; call runner_dependencies() from your WORKSPACE."""

def _find_compiler(repository_ctx):
    # The same choice as Bazel's own C++ toolchain configuration: $CC, else gcc on the PATH.
    cc = repository_ctx.os.environ.get("CC", "")
    if cc:
        return cc if cc.startswith("/") else repository_ctx.which(cc)
    return repository_ctx.which("gcc") or repository_ctx.which("cc")

def _probe_libbacktrace(repository_ctx, cc):
    """The path of a libbacktrace.a that the compiler can include and link, or None."""
    if cc == None:
        return None
    result = repository_ctx.execute([cc, "-print-file-name=libbacktrace.a"])
    path = result.stdout.strip()
    if result.return_code != 0 or not path.startswith("/") or not repository_ctx.path(path).exists:
        return None
    repository_ctx.file("probe.c", """#include <backtrace.h>
int main(void) { return backtrace_create_state(0, 0, 0, 0) != 0; }
""")
    linked = repository_ctx.execute([cc, "probe.c", path, "-o", "probe"])
    repository_ctx.delete("probe.c")
    repository_ctx.delete("probe")
    return path if linked.return_code == 0 else None

def _runner_backtrace_impl(repository_ctx):
    path = _probe_libbacktrace(repository_ctx, _find_compiler(repository_ctx))
    repository_ctx.file("WORKSPACE", "workspace(name = \"%s\")\n" % repository_ctx.name)
    if path:
        repository_ctx.symlink(path, "libbacktrace.a")
        library = 'cc_library(\n    name = "backtrace",\n    srcs = ["libbacktrace.a"],\n    linkstatic = True,\n)\n'
        defines = '["RUNNER_HAVE_LIBBACKTRACE"]'
    else:
        library = 'cc_library(name = "backtrace")\n'
        defines = "[]"
    repository_ctx.file(
        "BUILD.bazel",
        "# Generated: the compiler's libbacktrace (file and line in backtraces), %s.\n" %
        ("found at " + path if path else "not found, so left out") +
        'package(default_visibility = ["//visibility:public"])\n\n' + library,
    )
    repository_ctx.file("defs.bzl", "BACKTRACE_DEFINES = %s\n" % defines)

runner_backtrace = repository_rule(
    implementation = _runner_backtrace_impl,
    environ = ["CC", "PATH"],
    local = True,
)

def runner_dependencies():
    """Defines the repositories the runner's BUILD file loads, unless the workspace already has them."""
    if "runner_backtrace" not in native.existing_rules():
        runner_backtrace(name = "runner_backtrace")
