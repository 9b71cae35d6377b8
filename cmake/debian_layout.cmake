# Run by CPack on the staged files before it packs them: where Debian's layout
# differs from the install rules, the package follows Debian.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# What is made here gets fixed modes, whatever the packer's umask: the
# package must be the same wherever it is packed.
function(oxlen_package_file path)
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
function(oxlen_package_directory path)
  file(MAKE_DIRECTORY "${path}")
  file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endfunction()
function(oxlen_gzip path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip of ${path} failed: ${result}")
  endif()
endfunction()

# Debian's zsh looks for the functions of packages in vendor-completions; its
# site-functions is /usr/local's alone.
if(EXISTS "${usr}/share/zsh/site-functions/_oxlen")
  oxlen_package_directory("${usr}/share/zsh/vendor-completions")
  file(RENAME "${usr}/share/zsh/site-functions/_oxlen" "${usr}/share/zsh/vendor-completions/_oxlen")
  file(REMOVE_RECURSE "${usr}/share/zsh/site-functions")
endif()

# The manual page is dated by the release (SOURCE_DATE_EPOCH, else today).
string(TIMESTAMP page_date "%Y-%m-%d" UTC)
set(page "${usr}/share/man/man1/oxlen.1")
file(READ "${page}" roff)
string(REGEX REPLACE "^(\\.TH [^ ]+ [0-9]+) \"\"" "\\1 \"${page_date}\"" roff "${roff}")
file(WRITE "${page}" "${roff}")
oxlen_package_file("${page}")
# Packaged manual pages are compressed, without a time stamp so that the package is reproducible.
oxlen_gzip("${page}")

# The licence in Debian's machine-readable form, and a changelog for the release.
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
oxlen_package_directory("${usr}/share/doc")
oxlen_package_directory("${doc}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/../LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.*)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the MIT terms")
endif()
set(holders "${CMAKE_MATCH_1}")
set(terms "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n+$" "" terms "${terms}")
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms " ${terms}")
file(WRITE "${doc}/copyright" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holders}
License: Expat
${terms}
")
oxlen_package_file("${doc}/copyright")

string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog" "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${changelog_date}
")
oxlen_package_file("${doc}/changelog")
oxlen_gzip("${doc}/changelog")

# dpkg-shlibdeps, which CPack runs in this directory next, takes libcurl's
# dependency from here instead of from libcurl's symbols.
find_program(oxlen_shlibdeps dpkg-shlibdeps)
if(NOT oxlen_shlibdeps)
  message(FATAL_ERROR "packing needs dpkg-shlibdeps (Debian package dpkg-dev)")
endif()
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/debian/shlibs.local" "libcurl 4 ${CPACK_OXLEN_LIBCURL_DEPENDS}\n")
