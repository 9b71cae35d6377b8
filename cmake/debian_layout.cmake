# Run by CPack on the staged files before it packs them: where Debian's layout
# differs from the install rules, the package follows Debian.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# Debian's zsh looks for the functions of packages in vendor-completions; its
# site-functions is /usr/local's alone.
if(EXISTS "${usr}/share/zsh/site-functions/_oxlen")
  file(MAKE_DIRECTORY "${usr}/share/zsh/vendor-completions")
  # Made with the packer's umask: the package must have the same modes wherever it is packed.
  file(CHMOD "${usr}/share/zsh/vendor-completions" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(RENAME "${usr}/share/zsh/site-functions/_oxlen" "${usr}/share/zsh/vendor-completions/_oxlen")
  file(REMOVE_RECURSE "${usr}/share/zsh/site-functions")
endif()

# Packaged manual pages are compressed, without a time stamp so that the package is reproducible.
execute_process(COMMAND gzip -9nf "${usr}/share/man/man1/oxlen.1" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed: ${result}")
endif()
