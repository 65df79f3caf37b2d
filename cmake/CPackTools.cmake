# Read by cpack before it makes the package (CPACK_PROJECT_CONFIG_FILE).
#
# The package's Depends come from the libraries its programs and module
# link, as dpkg-shlibdeps (Debian's dpkg-dev) finds them in the files that
# `file` says are ELF objects. CPack leaves them out, saying so in one line
# that is easily missed, when dpkg-shlibdeps is not there, and the package
# then installs on a machine without Qt and fails at its first start. Without
# either tool no package is made.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  set(mrv_missing_tools)
  find_program(MRV_SHLIBDEPS dpkg-shlibdeps)
  if(NOT MRV_SHLIBDEPS)
    list(APPEND mrv_missing_tools "dpkg-shlibdeps (package dpkg-dev)")
  endif()
  find_program(MRV_FILE file)
  if(NOT MRV_FILE)
    list(APPEND mrv_missing_tools "file (package file)")
  endif()
  if(mrv_missing_tools)
    list(JOIN mrv_missing_tools " and " mrv_missing_text)
    message(FATAL_ERROR
      "The package's dependencies cannot be computed without ${mrv_missing_text}.\n"
      "Install them (as root: apt-get install --no-install-recommends dpkg-dev file) "
      "and run cpack again.")
  endif()
endif()
