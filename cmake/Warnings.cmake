# Compiler warnings for the project's own sources (not JUCE's modules, which are compiled
# into the same targets but are not ours to fix).
#
# Every target already carries JUCE's recommended warning set (juce_recommended_warning_flags:
# -Wall -Wextra -Wpedantic -Wshadow -Wsign-conversion and more), JUCE's sources included.
# On top of that our own sources get the flags below and, with TOLVANE_WERROR=ON, -Werror.
# TOLVANE_WERROR is on by default when the environment says CI=true (.ci/run does), so CI
# fails on a warning; a developer's build keeps warnings as warnings, so a newer compiler's
# new warning does not stop their work. -DTOLVANE_WERROR=ON|OFF overrides either default.
if("$ENV{CI}" STREQUAL "true")
    set(_werrorDefault ON)
else()
    set(_werrorDefault OFF)
endif()
option(TOLVANE_WERROR "Treat warnings in the project's own sources as errors" ${_werrorDefault})

set(TOLVANE_WARNING_FLAGS -Wall -Wextra -Wconversion -Wnon-virtual-dtor -Wimplicit-fallthrough -Wmissing-declarations -Wformat=2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND TOLVANE_WARNING_FLAGS -Wlogical-op -Wduplicated-cond -Wduplicated-branches)
endif()
if(TOLVANE_WERROR)
    list(APPEND TOLVANE_WARNING_FLAGS -Werror)
endif()

# Gives the warning flags to every C++ source of every target defined under `dir` (call it
# last, from the top-level CMakeLists.txt, so that every target exists). Sources are ours
# when they are in this project's source tree or generated into its build tree; JUCE's
# module sources come from outside (.deps/ or JUCE_SOURCE_DIR) and keep JUCE's flags only.
function(tolvane_set_project_warnings dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sourceDir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "\\.(cpp|cc|cxx|mm)$" OR source MATCHES "^\\$<")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${sourceDir}")
            set(inDeps -1)
            if(TOLVANE_DEPS_DIR)
                string(FIND "${path}" "${TOLVANE_DEPS_DIR}/" inDeps)
            endif()
            string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" inSource)
            string(FIND "${path}" "${PROJECT_BINARY_DIR}/" inBinary)
            if(inDeps EQUAL 0 OR NOT (inSource EQUAL 0 OR inBinary EQUAL 0))
                continue()
            endif()
            set_property(SOURCE "${path}" TARGET_DIRECTORY ${target}
                         APPEND PROPERTY COMPILE_OPTIONS ${TOLVANE_WARNING_FLAGS})
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tolvane_set_project_warnings("${subdir}")
    endforeach()
endfunction()
