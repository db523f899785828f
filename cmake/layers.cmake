# Layer discipline. Every source includes project headers by their path from the
# repository root ("platform/runtime/exception.h"). A target does not get the
# repository root on its include path; it gets a folder of its own in the build tree
# that holds links to exactly the layers it may use. Including a header of a layer
# above (or beside) it is then "file not found", so a wrong include fails the build.

set(QB_WARNINGS -Wall -Wextra -Wshadow -Werror)

# qb_use_layers(<target> <layer folder>...): gives <target> an include tree with the
# named layer folders (relative to the repository root) and nothing else.
function(qb_use_layers target)
  set(tree "${CMAKE_BINARY_DIR}/layer-includes/${target}")
  foreach(layer IN LISTS ARGN)
    get_filename_component(parent "${tree}/${layer}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${tree}/${layer}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${layer}" "${tree}/${layer}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE "${tree}")
  target_compile_options(${target} PRIVATE ${QB_WARNINGS})
endfunction()

# The layers each layer may include, itself first.
set(QB_LAYERS_RUNTIME platform/runtime)
set(QB_LAYERS_NET     platform/net platform/runtime)
set(QB_LAYERS_IMAGING platform/imaging platform/runtime)
set(QB_LAYERS_UI      platform/ui platform/imaging platform/runtime)
set(QB_LAYERS_SITE    site platform/net platform/imaging platform/runtime)
set(QB_LAYERS_VIEWER  viewer site platform/ui platform/net platform/imaging platform/runtime)
