/*
 * Checks that provideResource serves the page, with MIME type text/html, for the root and for its
 * own name and no other path, byte for byte the same as the file read from disk. It also checks
 * that each call returns a copy the caller may change freely.
 */
#include <gtest/gtest.h>

#include "PageResource.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace
{
// The page as it is in the repository, read independently of the build's embedded copy,
// so these tests also catch a broken embedding step.
std::vector<std::byte> pageOnDisk()
{
    std::ifstream in (TOLVANE_PAGE_SOURCE, std::ios::binary);
    // Reads the whole file through stream iterators. A missing file gives an empty vector, which
    // the size check in the first test then rejects.
    std::vector<char> chars { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    std::vector<std::byte> bytes (chars.size());
    std::transform (chars.begin(), chars.end(), bytes.begin(), [] (char c) { return std::byte (c); });
    return bytes;
}
}

TEST (PageResource, servesThePageForTheRootAndItsOwnName)
{
    const auto expected = pageOnDisk();
    // A page of over 1000 bytes rules out passing by comparing two empty or truncated copies.
    ASSERT_GT (expected.size(), 1000u);

    for (const char* path : { "", "/", "index.html", "/index.html", "x/" })
    {
        SCOPED_TRACE (path);
        const auto resource = provideResource (path);
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->mimeType, "text/html");
        EXPECT_EQ (resource->data.size(), expected.size()) << "the trailing NUL must not be served";
        EXPECT_TRUE (resource->data == expected);
    }
}

TEST (PageResource, servesNothingForAnyOtherPath)
{
    for (const char* path : { "/INDEX.HTML", "/index.html?x", "//index.html", "/index.html/", "/favicon.ico",
                              "/index.htm", "/ index.html", "a/b/index.html", "/index.html#top" })
    {
        SCOPED_TRACE (path);
        EXPECT_FALSE (provideResource (path).has_value());
    }
}

TEST (PageResource, everyCallGivesItsOwnCopy)
{
    auto first = provideResource ("/");
    const auto second = provideResource ("/");
    ASSERT_TRUE (first.has_value() && second.has_value());

    // Writing to and shortening the first result must leave a second result and a later call
    // untouched, so results never share one buffer.
    first->data.front() = std::byte { 'X' };
    first->data.pop_back();

    EXPECT_TRUE (second->data == pageOnDisk());
    EXPECT_TRUE (provideResource ("/index.html")->data == pageOnDisk());
}
