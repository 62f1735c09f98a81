# quillet_library(<folder> DEPS ...): src/<folder>/*.cpp becomes quillet_<folder>
# (no widgets), src/<folder>/ui/*.cpp becomes quillet_<folder>_ui (widgets).
set(QUILLET_ALL_LIBS "")
# The headers that most files of a library include, precompiled once per library.
set(QUILLET_LIB_PCH <QString> <QStringList> <QList> <QByteArray> <QHash> <QObject> <QVariant>
    <QCoreApplication> <QDir> <QFile> <QFileInfo> <QDateTime> <QTimer> <QUrl>
    <functional> <algorithm> <memory> <vector> <string> <cstdint> <optional>)
set(QUILLET_UI_PCH <QWidget> <QDialog> <QLabel> <QLineEdit> <QComboBox> <QCheckBox>
    <QPushButton> <QHBoxLayout> <QVBoxLayout> <QPlainTextEdit> <QMenu> <QAction>)
# quillet_precompile(<target> <sources> <set> <headers...>): precompiles the headers for
# a target of at least four source files (a header set costs as much as a few files).
# The first target of a set (the libraries, the widget libraries, the test programs)
# compiles them; the others of the set use its result. The targets of a set are built
# with the same optimisation, and their definitions differ only by Qt's module macros,
# which these headers do not read.
function(quillet_precompile target sources set)
  list(LENGTH sources n)
  if(NOT QUILLET_PCH OR n LESS 4)
    return()
  endif()
  get_property(donor GLOBAL PROPERTY QUILLET_PCH_DONOR_${set})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY QUILLET_PCH_DONOR_${set} ${target})
  endif()
endfunction()

function(quillet_library folder)
  cmake_parse_arguments(Q "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp
                                   ${CMAKE_SOURCE_DIR}/src/${folder}/sim/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h
                                   ${CMAKE_SOURCE_DIR}/src/${folder}/sim/*.h)
  add_library(quillet_${folder} STATIC ${_src} ${_hdr} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(quillet_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(quillet_${folder} PUBLIC ${Q_DEPS})
  target_compile_options(quillet_${folder} PRIVATE ${QUILLET_COVERAGE_OPTIONS})
  quillet_precompile(quillet_${folder} "${_src}" lib ${QUILLET_LIB_PCH})
  set_target_properties(quillet_${folder} PROPERTIES UNITY_BUILD ${QUILLET_UNITY})
  set(_all ${QUILLET_ALL_LIBS} quillet_${folder})
  file(GLOB _ui CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/ui/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/ui/*/*.cpp)
  file(GLOB _uih CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/ui/*.h ${CMAKE_SOURCE_DIR}/src/${folder}/ui/*/*.h)
  add_library(quillet_${folder}_ui STATIC ${_ui} ${_uih} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(quillet_${folder}_ui PUBLIC quillet_${folder} Qt6::Widgets)
  target_compile_options(quillet_${folder}_ui PRIVATE ${QUILLET_COVERAGE_OPTIONS})
  quillet_precompile(quillet_${folder}_ui "${_ui}" ui ${QUILLET_LIB_PCH} ${QUILLET_UI_PCH})
  set_target_properties(quillet_${folder}_ui PROPERTIES UNITY_BUILD ${QUILLET_UNITY})
  foreach(d ${Q_DEPS})
    if(d MATCHES "^quillet_" AND TARGET ${d}_ui)
      target_link_libraries(quillet_${folder}_ui PUBLIC ${d}_ui)
    endif()
  endforeach()
  list(APPEND _all quillet_${folder}_ui)
  set(QUILLET_ALL_LIBS ${_all} PARENT_SCOPE)
endfunction()
