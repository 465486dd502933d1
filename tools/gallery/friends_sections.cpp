#include "gallery_section.h"

namespace ostrim::gallery {

QList<GallerySection> friendsSections() { return {}; }

} // namespace ostrim::gallery
