# Whether a check can run here is decided once, when CMake configures: a
# tool is found by find_program, and the check runs it by the path found,
# never looking for it again; a platform is known by its name and emulator.
# Where a check cannot run, cannot_run registers in its place a test named
# for the reason (NAME, written out where it is called), which says why and
# ends with 77, which CTest counts as skipped: CTest shows a skipped test's
# name, never its output. It carries the LABELS of the check. CI fails on
# every skip that .ci/cannot-run does not list for its stage.
function(cannot_run name reason)
  cmake_parse_arguments(PARSE_ARGV 2 check "" "" LABELS)
  add_test(NAME ${name} COMMAND sh -c "echo \"cannot run here: $0\"; exit 77" "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS "${check_LABELS}")
endfunction()
