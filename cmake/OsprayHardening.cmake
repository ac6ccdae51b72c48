# Debian's hardening flags (what `dpkg-buildflags` gives with hardening=+all)
# for every target of the build: fortified C library calls, the strong stack
# protector, format-string warnings as errors, full RELRO with immediate
# binding, position-independent executables.
#
# The sanitized builds (the tests', CI's, the fuzzers') get the warnings, PIE
# and the linker's hardening, so that they build and link as the package
# does, but neither fortification nor the stack protector: the fortified
# __*_chk calls bypass AddressSanitizer's interceptors (it then misses or
# misreports errors in them), and its own stack redzones do the stack
# protector's job.

# Errors in every build: a format-string fault must break CI's build, not only
# the package's.
add_compile_options(-Wformat -Werror=format-security)

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
add_link_options(LINKER:-z,relro LINKER:-z,now)

if(NOT OSPRAY_SANITIZE)
  add_compile_options(-fstack-protector-strong)
  # Fortification needs the optimizer (glibc warns on every file without it),
  # and a definition already in the flags (a packager's) stays.
  if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
endif()
