# The layers of the tree, lowest first. A library may link, and a source file may include, only
# what lies in its own layer or below; the windows share a layer but never reach one another.
# The resource ids and texts sit below the platform layer, which already draws on them.
set(VIREON_LAYERS
    "platform/base=0"
    "model=1" "libs=1"
    "res=2"
    "platform=3"
    "doc=4" "renderhost=4"
    "plan=5" "view3d=5" "gallery=5" "texmap=5" "painter=5"
    "app=6"
    "program=7")
set(VIREON_WINDOW_LAYER 5)

# Layer and folder of a path relative to the tree's top (longest matching folder wins); -1 when
# the path lies outside every layer (tests, fuzz targets, benchmarks, tools).
function(vireon_layer_of path out_rank out_folder)
  set(best_len 0)
  set(rank -1)
  set(folder "")
  foreach(entry IN LISTS VIREON_LAYERS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 prefix)
    list(GET pair 1 value)
    string(LENGTH "${prefix}" len)
    string(FIND "${path}/" "${prefix}/" at)
    if(at EQUAL 0 AND len GREATER best_len)
      set(best_len ${len})
      set(rank ${value})
      set(folder "${prefix}")
    endif()
  endforeach()
  set(${out_rank} ${rank} PARENT_SCOPE)
  set(${out_folder} "${folder}" PARENT_SCOPE)
endfunction()

# Whether a user of layer a (folder fa) may depend on layer b (folder fb).
function(vireon_may_depend ra fa rb fb out)
  if(rb GREATER ra OR (ra EQUAL VIREON_WINDOW_LAYER AND rb EQUAL VIREON_WINDOW_LAYER
                       AND NOT fa STREQUAL fb))
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(vireon_check_layering)
  set(errors "")

  # Links: every library of the tree and the program.
  get_property(targets GLOBAL PROPERTY VIREON_LIBRARIES)
  if(TARGET vireon)
    list(APPEND targets vireon)
  endif()
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
    vireon_layer_of("${rel}" rank folder)
    if(rank LESS 0)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(NOT link IN_LIST targets OR link STREQUAL target)
        continue()
      endif()
      get_target_property(ldir ${link} SOURCE_DIR)
      file(RELATIVE_PATH lrel "${PROJECT_SOURCE_DIR}" "${ldir}")
      vireon_layer_of("${lrel}" lrank lfolder)
      vireon_may_depend(${rank} "${folder}" ${lrank} "${lfolder}" ok)
      if(NOT ok)
        string(APPEND errors "\n  ${target} (${folder}/) links ${link} (${lfolder}/)")
      endif()
    endforeach()
  endforeach()

  # Includes: every header and source file inside a layer.
  set(globs "")
  foreach(entry IN LISTS VIREON_LAYERS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 prefix)
    list(APPEND globs "${PROJECT_SOURCE_DIR}/${prefix}/*.h" "${PROJECT_SOURCE_DIR}/${prefix}/*.cpp")
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  list(REMOVE_DUPLICATES sources)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${source}")
    vireon_layer_of("${rel}" rank folder)
    if(rank LESS 0)
      continue()
    endif()
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
      vireon_layer_of("${inc}" irank ifolder)
      if(irank LESS 0)
        continue()
      endif()
      vireon_may_depend(${rank} "${folder}" ${irank} "${ifolder}" ok)
      if(NOT ok)
        string(APPEND errors "\n  ${rel} includes \"${inc}\"")
      endif()
    endforeach()
  endforeach()

  if(errors)
    message(FATAL_ERROR "Dependencies that run up the layers:${errors}")
  endif()
endfunction()
