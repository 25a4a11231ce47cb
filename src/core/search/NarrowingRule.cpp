#include "core/search/NarrowingRule.h"

namespace fs {

bool narrowingPays(bool compressedLink) {
    return compressedLink;
}

Narrowing::KeyValues keyValuesFor(bool compressedLink) {
    return compressedLink ? Narrowing::KeyValues::WhereMayHit : Narrowing::KeyValues::Whole;
}

}  // namespace fs
