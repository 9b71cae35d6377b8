# Installs the program with its completion scripts and manual page, and
# describes its package for CPack.
include(GNUInstallDirs)

install(TARGETS oxlen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The completion scripts are printed by the built program itself, so they always
# match its commands. A program built for another system runs only through an
# emulator; without one the scripts are left out.
get_target_property(oxlen_emulator oxlen CROSSCOMPILING_EMULATOR)
if(NOT CMAKE_CROSSCOMPILING OR oxlen_emulator)
  if(NOT oxlen_emulator)
    set(oxlen_emulator "")
  endif()
  string(REPLACE ";" "|" oxlen_emulator "${oxlen_emulator}")
  set(completion_dir ${CMAKE_CURRENT_BINARY_DIR}/completions)
  set(completion_files)
  foreach(shell_and_file IN ITEMS bash:oxlen.bash zsh:_oxlen fish:oxlen.fish powershell:oxlen.ps1)
    string(REPLACE ":" ";" shell_and_file ${shell_and_file})
    list(GET shell_and_file 0 shell)
    list(GET shell_and_file 1 file)
    add_custom_command(
      OUTPUT ${completion_dir}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${completion_dir}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:oxlen> -DSHELL=${shell} -DOUTPUT=${completion_dir}/${file}
              -DEMULATOR=${oxlen_emulator} -P ${CMAKE_CURRENT_LIST_DIR}/write_completion.cmake
      DEPENDS oxlen ${CMAKE_CURRENT_LIST_DIR}/write_completion.cmake
      COMMENT "Writing the ${shell} completion script"
      VERBATIM)
    list(APPEND completion_files ${completion_dir}/${file})
  endforeach()
  add_custom_target(oxlen_completions ALL DEPENDS ${completion_files})

  # The places where each shell already looks for the completions of installed
  # programs. PowerShell has none: its script goes into the Windows zip instead.
  if(NOT WIN32)
    install(FILES ${completion_dir}/oxlen.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME oxlen)
    install(FILES ${completion_dir}/_oxlen DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
    install(FILES ${completion_dir}/oxlen.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  endif()
endif()

if(NOT WIN32)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/oxlen.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package: `cpack` in the build directory writes oxlen_VERSION_ARCH.deb
# (scripts/package runs it). A Windows build packs a zip instead.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # CPack names the packing machine's architecture; a cross build's package
  # is for the system it was built for.
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
endif()
set(CPACK_PACKAGE_NAME oxlen)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Oxlen CLI team <cli@oxlen.ai>")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "oxlen generates and edits images, creates video tasks and follows them to
the end, looks up the state of any video task, keeps a saved API key, checks
its own setup and prints machine-readable descriptions of its generation
commands.

It is made to be driven by scripts and AI agents as much as by people:
results alone go to standard output, a failure is one line of JSON on
standard error, and the exit status tells the kind of failure. Shell
completions for bash, zsh and fish and a manual page come with it.")
set(CPACK_STRIP_FILES ON)
# Directories made while staging get these modes whatever the packer's umask,
# so that packing again elsewhere gives the same bytes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies are read from the libraries the binary links, but for
# libcurl's: the program needs options of 7.85 (CURLOPT_PROTOCOLS_STR), which
# no symbol it links shows. Debian 13 renamed the package (64-bit time).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_OXLEN_LIBCURL_DEPENDS "libcurl4 (>= 7.85) | libcurl4t64 (>= 7.85)")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)
include(CPack)
