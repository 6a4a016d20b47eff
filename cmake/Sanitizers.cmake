# The sanitizer build: everything compiled and linked with AddressSanitizer and
# UndefinedBehaviorSanitizer, JUCE's modules included, so that a bad read inside JUCE that
# our code provokes is caught too. Meant for a Debug build, where JUCE's assertions are on:
#
#   cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON
#
# In this build only what can run under the sanitizers is defined: the unit tests (except
# the audio-thread test, which replaces the global allocation functions that AddressSanitizer
# replaces too), the VST3 host tests and the render tool. scripts/test-sanitize.sh builds and
# runs it with the options that make every report fatal.
option(TOLVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# A failed JUCE assertion (jassert) logs and carries on; in a test that hides a fault. With this
# on, it logs and aborts, so the test that tripped it fails. JUCE lets a project replace what
# jassert does before breaking into a debugger through JUCE_LOG_CURRENT_ASSERTION; defining it
# for every target reaches JUCE's own sources and the plug-in bundle that the host tests load,
# which has its own copy of JUCE (a juce::Logger set by a test would not see its assertions).
option(TOLVANE_ASSERTIONS_ABORT "A failed JUCE assertion aborts the program (Debug builds)" ${TOLVANE_SANITIZE})

if(TOLVANE_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "TOLVANE_SANITIZE needs GCC or Clang")
    endif()
    # No recovery: the first report ends the program, so it cannot scroll past in a passing test.
    # float-cast-overflow (a NaN or a huge float converted to an integer, as a delay index
    # could be) is not part of GCC's "undefined" set, so it is named.
    set(_sanitizeFlags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
    add_compile_options(${_sanitizeFlags})
    add_link_options(${_sanitizeFlags})
endif()

if(TOLVANE_ASSERTIONS_ABORT)
    add_compile_definitions(
        "$<$<CONFIG:Debug>:JUCE_LOG_CURRENT_ASSERTION=juce::logAssertion (__FILE__, __LINE__), std::abort()>")
endif()
