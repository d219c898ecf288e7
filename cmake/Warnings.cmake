# SPDX-License-Identifier: GPL-3.0-or-later
# Every target of the project builds warning-clean with these; with
# BRISKLET_WERROR a warning fails the build (scripts/test builds so).
# PipeWire's macros expand to GNU statement expressions, which Clang's
# -Wpedantic reports at every use; GCC's still reports any of our own.
# GCC's flow analysis misfires under the sanitizers' instrumentation (in
# libstdc++'s own std::regex, here): the plain build keeps that warning.
function(brisklet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                                           $<$<CXX_COMPILER_ID:Clang>:-Wno-gnu-statement-expression>
                                           $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:${BRISKLET_SANITIZE}>>:-Wno-maybe-uninitialized>
                                           $<$<BOOL:${BRISKLET_WERROR}>:-Werror>)
endfunction()
