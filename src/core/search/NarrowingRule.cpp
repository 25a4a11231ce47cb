#include "core/search/NarrowingRule.h"

namespace fs {

NarrowingChoice narrowingFor(bool compressedLink) {
    // Narrowing paid on both kinds of link; only where the key goes differs (see the header).
    return NarrowingChoice{
        true, compressedLink ? Narrowing::KeyValues::WhereMayHit : Narrowing::KeyValues::Whole};
}

}  // namespace fs
