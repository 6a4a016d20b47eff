# Lets other targets (the tests, the benchmarks, the test host's users) link a library of
# ours and include its headers without compiling any JUCE module a second time.
#
# JUCE's modules are interface libraries that carry their sources, so linking them again
# would build them again. Instead we hand on only what a consumer needs: the include
# paths and the compile definitions the library was built with. JUCE's own plug-in format
# targets (they carry JUCE_PLUGIN_ARTEFACT_FILE) are left out: they set their own
# JucePlugin_Build_* flags, which the shared code's would contradict.
function(tolvane_expose_shared_code target)
    set(isFormatTarget "$<BOOL:$<TARGET_PROPERTY:JUCE_PLUGIN_ARTEFACT_FILE>>")
    target_include_directories(${target} INTERFACE
        "$<$<NOT:${isFormatTarget}>:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>")
    target_compile_definitions(${target} INTERFACE
        "$<$<NOT:${isFormatTarget}>:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>>")
endfunction()
