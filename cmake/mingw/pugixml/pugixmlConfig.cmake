# Debian ships pugixml for the host only (headers and a Linux library), with no sources and no
# mingw build. The cross build gets the headers, through a folder of their own so the host's
# /usr/include never comes before the mingw headers; code that links pugixml cannot be
# cross-built until a Windows build of the library is available.
set(pugixml_VERSION 1.13)
if(NOT TARGET pugixml::pugixml)
  set(_velmo_pugixml_root ${CMAKE_BINARY_DIR}/mingw-include/pugixml)
  file(MAKE_DIRECTORY ${_velmo_pugixml_root})
  foreach(_header pugixml.hpp pugiconfig.hpp)
    if(NOT EXISTS ${_velmo_pugixml_root}/${_header})
      file(CREATE_LINK /usr/include/${_header} ${_velmo_pugixml_root}/${_header} SYMBOLIC)
    endif()
  endforeach()
  add_library(pugixml::pugixml INTERFACE IMPORTED)
  set_target_properties(pugixml::pugixml PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_velmo_pugixml_root})
endif()
set(pugixml_FOUND TRUE)
