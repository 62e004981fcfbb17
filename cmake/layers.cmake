# Each layer folder under src/ is a library target; what a layer may include is checked here
# when the build is configured, so that a file reaching across a layer rule fails the build
# instead of waiting for a review.  Include paths are relative to src/, so the folder a header
# lives in is the first part of its path ("codecs/metafile" and "codecs/raster" count as layers of their own).

# tovra_layer_folder(var path): the layer folder of an included path such as "codecs/fits_codec.h".
function(tovra_layer_folder var path)
  if(path MATCHES "^codecs/(metafile|raster)/")
    set(${var} "codecs/${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" folder "${path}")
    set(${var} "${folder}" PARENT_SCOPE)
  endif()
endfunction()

# tovra_check_layer(FOLDER f ALLOWED a... [FORBIDDEN_SYSTEM pattern...]): every file in src/f
# (not its subfolders that are layers of their own) includes project headers from the allowed
# folders only, and no system header matching a forbidden pattern.
function(tovra_check_layer)
  cmake_parse_arguments(L "" "FOLDER" "ALLOWED;FORBIDDEN_SYSTEM" ${ARGN})
  file(GLOB files ${CMAKE_SOURCE_DIR}/src/${L_FOLDER}/*.h ${CMAKE_SOURCE_DIR}/src/${L_FOLDER}/*.cpp)
  foreach(f ${files})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        tovra_layer_folder(folder "${CMAKE_MATCH_1}")
        if(NOT folder IN_LIST L_ALLOWED)
          message(FATAL_ERROR "Layer rule broken: ${f} includes \"${CMAKE_MATCH_1}\"; "
                              "src/${L_FOLDER} may include only from: ${L_ALLOWED}")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        foreach(pattern ${L_FORBIDDEN_SYSTEM})
          if(header MATCHES "${pattern}")
            message(FATAL_ERROR "Layer rule broken: ${f} includes <${header}>; "
                                "src/${L_FOLDER} must not use Qt Widgets")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endfunction()

# Qt Widgets headers, by module path or by the usual class names.
set(tovra_widget_headers "^QtWidgets/" "^Q(Widget|Application|Dialog|MainWindow|Label|Frame|Menu|MenuBar|ListWidget|PushButton|ToolButton|MessageBox|FileDialog|Layout|VBoxLayout|HBoxLayout|GridLayout|TextBrowser|ScrollArea|LineEdit|CheckBox|ComboBox|SpinBox|ProgressDialog|StatusBar|Splitter|Slider)$")
