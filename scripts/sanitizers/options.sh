# Sanitizer settings shared by the sanitized test run and the fuzz runs (sourced).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# intercept_tls_get_addr=0: clang 14's leak checker records each thread's dynamic TLS blocks by
# guessing their extent, and on this glibc a guess can come out as a bogus range that crashes the
# checker at exit ("Tracer caught signal 11"), depending only on where memory happened to fall.
# asan.supp: reports from inside libraries.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0:suppressions=$here/asan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
