#pragma once

#include <cstddef>

// The page (webui/index.html) as compiled into the program; the build generates the
// definitions from the file.
namespace PageData
{
// Every byte of the page, then one NUL that is not part of the page.
extern const unsigned char indexHtml[];

// The page's length in bytes, without the NUL.
extern const std::size_t indexHtmlSize;
}
