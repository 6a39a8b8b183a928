# Removes the files listed in MANIFEST (a build folder's
# install_manifest.txt, written by its last `cmake --install`), then the
# list itself: exactly what was installed, and no folder that was there.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
