# The Debian packages: built from this build, unpacked, units verified, installed programs
# run against each other (skipped when the packaging tools are missing).
if(TARGET quaro AND TARGET tavo-server AND NOT TAVO_SANITIZE)
  add_test(NAME e2e_package_install
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_install.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e_package_install PROPERTIES
    LABELS e2e
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
