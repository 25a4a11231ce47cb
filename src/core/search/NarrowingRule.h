#pragma once

#include "core/search/NarrowedSelect.h"

// Whether a run's statements leave out, on the server, the values its criterion cannot hit (see
// NarrowedSelect), and where the rows' keys are then sent. Measured with the benchmark
// (scripts/bench, README "Performance"), 1 M rows x 8 searched for tabs:
//  - on this machine the `mariadb` client read `select *` in 0.48 s and the narrowed statement
//    in 0.79 s: where the link costs nothing, the server's time is the limit, and the narrowed
//    expressions cost it more than sending the values they leave out;
//  - over a compressed 100 Mbit/s link the narrowed search sent 0.58 MB instead of 84 MB and
//    took 0.18 times the raw transfer: the link is the limit there. The key is then sent only
//    where a field may hit: the conditions evaluated once more for it cost the server less
//    than the 3 MB more the whole key would send (0.24 times).
// A compressed link is the one the compression rule gives a server elsewhere (CompressionRule.h),
// or one the option files ask for: in both, bytes cost more than the server's time.

namespace fs {

bool narrowingPays(bool compressedLink);
Narrowing::KeyValues keyValuesFor(bool compressedLink);

}  // namespace fs
