#pragma once
// Reports of AddressSanitizer and UndefinedBehaviorSanitizer from a helper process, in the
// sanitizer build: a fault that the helper's run found in this program's own code must fail the
// test or the fuzz run that caused it, as it would have done in-process; a fault inside a library
// (which the helper exists to contain) must not.

#include <QByteArray>

namespace tovra {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizer_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitizer_build = true;
#else
constexpr bool sanitizer_build = false;
#endif
#else
constexpr bool sanitizer_build = false;
#endif

// Whether `report`, what a failed process printed, is a sanitizer report of a fault in this
// program's code: undefined behaviour (only our code is built to report it), or an error whose
// first frame, past the sanitizer's interceptors and inlined templates, is in namespace tovra
// rather than in a shared library.
bool reports_own_fault(const QByteArray& report);

// In the sanitizer build, prints `report` and aborts when reports_own_fault(report).
void stop_on_own_fault(const QByteArray& report);

}  // namespace tovra
