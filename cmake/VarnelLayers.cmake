# Each library's public include folder holds only the library itself
# (<build>/layers/<name>/<name> links to src/<name>), so a file sees the headers
# of its own layer and of the libraries it links, and an include that climbs a
# layer does not compile.
function(varnel_layer_includes target name)
  set(dir ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${dir}/${name} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
