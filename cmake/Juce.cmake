# Makes JUCE's modules and CMake functions available.
#
# On Linux the modules come from Debian's juce-modules-source 8.0.6 package, unpacked into
# .deps/ by scripts/setup.sh. We include JUCE's own CMake files directly instead of the
# package's JUCEConfig.cmake (whose paths are absolute) and import Debian 12's juceaide,
# because the 8.0.6 one needs a newer C library.
#
# Elsewhere (Windows, macOS) point JUCE_SOURCE_DIR at a JUCE 8 checkout instead.

set(JUCE_SOURCE_DIR "" CACHE PATH "A JUCE 8 source tree; when empty, the Debian packages in .deps/ are used")

if(JUCE_SOURCE_DIR)
    add_subdirectory("${JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
    return()
endif()

set(TOLVANE_DEPS_DIR "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "Where scripts/setup.sh unpacks JUCE")
set(_juceRoot "${TOLVANE_DEPS_DIR}/juce8")
set(_juceCMakeDir "${_juceRoot}/usr/lib/x86_64-linux-gnu/cmake/JUCE-8.0.6")
set(_juceaide "${TOLVANE_DEPS_DIR}/juce7/usr/lib/x86_64-linux-gnu/juce/juceaide")

if(NOT EXISTS "${_juceCMakeDir}/JUCEUtils.cmake" OR NOT EXISTS "${_juceaide}")
    message(FATAL_ERROR "JUCE is not in ${TOLVANE_DEPS_DIR}: run scripts/setup.sh first")
endif()

add_executable(juce::juceaide IMPORTED)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${_juceaide}")

set(JUCE_MODULES_DIR "${_juceRoot}/usr/share/juce/modules" CACHE INTERNAL "The path to JUCE modules")
include("${_juceCMakeDir}/JUCEModuleSupport.cmake")
include("${_juceCMakeDir}/JUCEUtils.cmake")

foreach(_module IN ITEMS
        juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_plugin_client
        juce_audio_processors juce_audio_utils juce_core juce_data_structures juce_dsp
        juce_events juce_graphics juce_gui_basics juce_gui_extra)
    juce_add_module("${JUCE_MODULES_DIR}/${_module}" ALIAS_NAMESPACE juce)
endforeach()

# Debian's modules are built against the system's zlib, libpng and libjpeg instead of
# the copies upstream JUCE bundles.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOLVANE_SYSTEM_CODECS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)
target_link_libraries(juce_core INTERFACE PkgConfig::TOLVANE_SYSTEM_CODECS)
