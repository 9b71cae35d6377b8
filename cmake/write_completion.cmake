# Writes the completion script that the built program prints for one shell.
# Usage: cmake -DPROGRAM=path -DSHELL=bash -DOUTPUT=path [-DEMULATOR=a|b] -P write_completion.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(
  COMMAND ${emulator} "${PROGRAM}" completion "${SHELL}"
  OUTPUT_FILE "${OUTPUT}.tmp"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "${PROGRAM} completion ${SHELL} failed: ${result}")
endif()
# Renamed into place so that a failed run never leaves a half-written script behind.
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
