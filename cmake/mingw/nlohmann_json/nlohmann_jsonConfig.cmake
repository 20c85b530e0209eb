# nlohmann-json is header-only: the cross build uses Debian's headers (nlohmann-json3-dev).
# Only the nlohmann folder is exposed, through a folder of its own, so the host's /usr/include
# never comes before the mingw headers.
set(nlohmann_json_VERSION 3.11.2)
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_velmo_nlohmann_root ${CMAKE_BINARY_DIR}/mingw-include/nlohmann_json)
  file(MAKE_DIRECTORY ${_velmo_nlohmann_root})
  if(NOT EXISTS ${_velmo_nlohmann_root}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${_velmo_nlohmann_root}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_velmo_nlohmann_root})
endif()
set(nlohmann_json_FOUND TRUE)
