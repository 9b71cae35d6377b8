# oxlen_copyright: the copyright line of LICENSE; without the file, one made
# of the years of the project's history (its first commit's to its last
# commit's) and its authors; without a history, the authors alone.
set(oxlen_copyright "")
# Configured again when the file comes or goes (a glob) or changes.
file(GLOB oxlen_license CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
if(oxlen_license)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${oxlen_license})
  file(STRINGS ${oxlen_license} oxlen_copyright REGEX "^[ \t]*Copyright " LIMIT_COUNT 1 ENCODING UTF-8)
  string(STRIP "${oxlen_copyright}" oxlen_copyright)
endif()
if(NOT oxlen_copyright)
  set(oxlen_years "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log --reverse --format=%ad --date=format:%Y
                    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE oxlen_all_years
                    RESULT_VARIABLE oxlen_git_result ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cd --date=format:%Y
                    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE oxlen_last_year
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX MATCH "^[0-9]+" oxlen_first_year "${oxlen_all_years}")
    if(oxlen_git_result EQUAL 0 AND oxlen_first_year AND oxlen_last_year MATCHES "^[0-9]+$")
      set(oxlen_years "${oxlen_first_year}")
      if(NOT oxlen_last_year STREQUAL oxlen_first_year)
        string(APPEND oxlen_years "-${oxlen_last_year}")
      endif()
      string(APPEND oxlen_years " ")
    endif()
  endif()
  set(oxlen_copyright "Copyright (c) ${oxlen_years}The oxlen authors")
endif()
# A resource string doubles its quotes.
string(REPLACE "\"" "\"\"" oxlen_copyright "${oxlen_copyright}")
