/*
 * Answers the web view with the compiled-in page when the text after the first slash is empty or
 * exactly "index.html", and with nothing otherwise.
 */
#include "PageResource.h"

#include "PageData.h"

std::optional<juce::WebBrowserComponent::Resource> provideResource (const juce::String& path)
{
    const auto slash = path.indexOfChar ('/');
    const auto rest = slash < 0 ? juce::String() : path.substring (slash + 1);

    if (rest.isNotEmpty() && rest != "index.html")
        return std::nullopt;

    const auto* page = reinterpret_cast<const std::byte*> (PageData::indexHtml);
    // The range stops before the trailing NUL.
    return juce::WebBrowserComponent::Resource { { page, page + PageData::indexHtmlSize }, "text/html" };
}
