/*
 * Holds the gallery's page list: each static GalleryPageRegistration appends its page, and
 * GalleryPages sorts the list by class name, ignoring case, on every call.
 */
#include "gallery/GalleryPage.h"

#include <algorithm>

namespace {
std::vector<GalleryPageInfo>& registry()
{
    // A function-local static, so registrations run from other files' static initializers find it
    // already constructed.
    static std::vector<GalleryPageInfo> pages;
    return pages;
}
}  // namespace

const std::vector<GalleryPageInfo>& GalleryPages()
{
    auto& pages = registry();
    std::stable_sort(pages.begin(), pages.end(), [](const GalleryPageInfo& a, const GalleryPageInfo& b) {
        return a.className.compare(b.className, Qt::CaseInsensitive) < 0;
    });
    return pages;
}

GalleryPageRegistration::GalleryPageRegistration(GalleryPageInfo info)
{
    registry().push_back(std::move(info));
}
