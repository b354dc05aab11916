# The library's layers: one object library each, and the checks that keep them layers.

set(FOTOQUEL_LAYERS "")        # The layers' names, from the bottom up.
set(FOTOQUEL_OBJECTS "")       # The object files of all layers so far.
set(FOTOQUEL_LAYER_FOLDERS "") # "layer=folder" for every folder of src/.

# Adds the layer `name`, made of all sources in the given folders of src/, on top of the layers added before it.
# FOTOQUEL_OBJECTS_<name> then lists the object files of this layer and of those below it.
macro(fotoquel_add_layer name)
  set(layer_sources "")
  foreach(folder ${ARGN})
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND layer_sources ${folder_sources})
    list(APPEND FOTOQUEL_LAYER_FOLDERS ${name}=${folder})
  endforeach()
  if(layer_sources)
    add_library(fotoquel_${name} OBJECT ${layer_sources})
    set_target_properties(fotoquel_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(fotoquel_${name} PRIVATE fotoquel_options)
    list(APPEND FOTOQUEL_OBJECTS $<TARGET_OBJECTS:fotoquel_${name}>)
  endif()
  list(APPEND FOTOQUEL_LAYERS ${name})
  set(FOTOQUEL_OBJECTS_${name} ${FOTOQUEL_OBJECTS})
endmacro()

# Makes the build fail when a file includes a higher layer, two modules include each other, or a toolkit header does
# not compile alone as C11.
function(fotoquel_check_layers)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/* ${PROJECT_SOURCE_DIR}/src/*)
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckSources.cmake)
  add_custom_command(OUTPUT sources.checked
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DLAYERS=${FOTOQUEL_LAYERS}"
            "-DFOLDERS=${FOTOQUEL_LAYER_FOLDERS}" -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch sources.checked
    DEPENDS ${files} ${script}
    COMMENT "Checking includes and type names"
    VERBATIM)
  add_custom_target(fotoquel_check_sources ALL DEPENDS sources.checked)

  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/include/*.h)
  list(FILTER headers EXCLUDE REGEX "^fotoquel/camera/")
  set(probes "")
  foreach(header ${headers})
    file(CONFIGURE OUTPUT headers/${header}.c CONTENT "#include <${header}>\nextern int unit_is_not_empty;\n")
    list(APPEND probes ${PROJECT_BINARY_DIR}/headers/${header}.c)
  endforeach()
  add_library(fotoquel_check_headers OBJECT ${probes})
  target_include_directories(fotoquel_check_headers PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(fotoquel_check_headers PRIVATE fotoquel_warnings)
  target_compile_options(fotoquel_check_headers PRIVATE -Wstrict-prototypes)
endfunction()
