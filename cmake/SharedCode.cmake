# Lets other targets (the tests, the benchmarks) link the plug-in's shared-code library
# and include its headers without compiling any JUCE module a second time.
#
# JUCE's modules are interface libraries that carry their sources, so linking them again
# would build them again. Instead we hand on only what a consumer needs: the include
# paths and the compile definitions the shared code was built with.
function(tolvane_expose_shared_code target)
    target_include_directories(${target} INTERFACE
        "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
    target_compile_definitions(${target} INTERFACE
        "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
endfunction()
