# Offline stand-in, see ../../../../README.md: the rule exists so that loads resolve; it supplies nothing.
def _cc_flags_supplier_impl(ctx):
    return [platform_common.TemplateVariableInfo({})]

cc_flags_supplier = rule(implementation = _cc_flags_supplier_impl)
