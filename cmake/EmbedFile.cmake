# Writes a C++ source that holds a file as one constant byte array, followed by a NUL that
# is not part of the file, and the file's length without that NUL. Run as a script:
#
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DHEADER=<header to include>
#         -DNAMESPACE=<namespace> -DSYMBOL=<array name> -P EmbedFile.cmake
#
# The header declares `extern const unsigned char SYMBOL[]` and
# `extern const std::size_t SYMBOLSize` inside NAMESPACE.
foreach(arg IN ITEMS INPUT OUTPUT HEADER NAMESPACE SYMBOL)
    if(NOT DEFINED ${arg})
        message(FATAL_ERROR "EmbedFile.cmake: ${arg} is not set")
    endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 32 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
get_filename_component(inputName "${INPUT}" NAME)

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${inputName} by cmake/EmbedFile.cmake at build time. Do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE}
{
const unsigned char ${SYMBOL}[] = {
${bytes}
0x00 };

const std::size_t ${SYMBOL}Size = sizeof (${SYMBOL}) - 1;
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
