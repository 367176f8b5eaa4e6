# Removes each file that CMake's install wrote down in MANIFEST, its
# install_manifest.txt, and says so; the folders stay, and so does any
# other file in them. Run by the build's uninstall target, with the stage
# (DESTDIR) of the install, which the manifest leaves out.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to remove: there is no ${MANIFEST}, so nothing was "
    "installed from this build.")
endif()
# Read as UTF-8: otherwise a byte beyond ASCII would split a path.
file(STRINGS "${MANIFEST}" files ENCODING UTF-8)
set(removed 0)
foreach(file IN LISTS files)
  set(file "$ENV{DESTDIR}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(FATAL_ERROR "Cannot remove ${file}")
    endif()
    message(STATUS "Removed: ${file}")
    math(EXPR removed "${removed} + 1")
  endif()
endforeach()
if(removed EQUAL 0)
  message(STATUS "Nothing left to remove of the install that ${MANIFEST} lists.")
endif()
