# Debian's hardening flags (stack protector, fortified C library calls, full
# RELRO with immediate binding; PIE is the compiler's default), as
# dpkg-buildflags gives them with every hardening feature on. On by default
# where dpkg-buildflags exists, so the build the package is made from is the
# build the tests ran; off for sanitizer and fuzz builds, whose runtimes
# replace the fortified calls, and for unoptimised builds, where fortifying
# does nothing.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(hardening_default OFF)
if(DPKG_BUILDFLAGS AND NOT TESSALY_SANITIZE AND NOT TESSALY_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(hardening_default ON)
endif()
option(TESSALY_DEBIAN_HARDENING "Build with Debian's hardening flags from dpkg-buildflags" ${hardening_default})

if(TESSALY_DEBIAN_HARDENING)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "TESSALY_DEBIAN_HARDENING needs dpkg-buildflags (Debian's dpkg-dev)")
  endif()
  # Only the hardening part: the build type keeps its own optimisation and
  # debug information, and paths are not rewritten.
  function(tessaly_hardening_flags kind out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  tessaly_hardening_flags(CPPFLAGS hardening_cppflags)
  tessaly_hardening_flags(CXXFLAGS hardening_cxxflags)
  tessaly_hardening_flags(LDFLAGS hardening_ldflags)
  add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
  add_link_options(${hardening_ldflags})
  message(STATUS "Debian hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")
endif()
