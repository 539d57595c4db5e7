# A target's headers, each linked into an include root of the target's own:
# a file sees the headers of its own target and of the targets it links,
# nothing else, so an include that runs up a layer is not found.
#
#   zeltrik_headers(<target> [PUBLIC <header>...] [PRIVATE <header>...])
#
# Headers are named from the source folder (src/link/commio.h) and included
# without the src/ (link/commio.h). PRIVATE ones are seen by the target alone.
function(zeltrik_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zeltrik_headers(${target}): unexpected ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(scope PUBLIC PRIVATE)
    if(NOT arg_${scope})
      continue()
    endif()
    set(root ${CMAKE_BINARY_DIR}/include/${target}/${scope})
    # A header that moved to another target must not stay reachable here.
    file(REMOVE_RECURSE ${root})
    foreach(header IN LISTS arg_${scope})
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${header})
        message(FATAL_ERROR "zeltrik_headers(${target}): no ${header}")
      endif()
      string(REGEX REPLACE "^src/" "" name ${header})
      cmake_path(GET name PARENT_PATH folder)
      file(MAKE_DIRECTORY ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
  endforeach()
endfunction()
