#pragma once

#include "core/search/NarrowedSelect.h"

// Whether a run's statements leave out, on the server, the values its criterion cannot hit (see
// NarrowedSelect), and where the rows' keys are then sent. Measured with the benchmark
// (scripts/bench, README "Performance"), on the 2-core machine where the server runs beside the
// search, every search over all tables for tabs, with the tables read side by side:
//  - on 127.0.0.1 the `mariadb` client reads `select *` of 1 M rows x 8 in 0.48 s and the
//    narrowed statement in 0.79 s, so the narrowed expressions cost the server more than sending
//    the values they leave out. But the search's own work grows with every byte it receives:
//    with plain statements it took 1.12 s (its CPU 1.14 s) for the 1 M rows and 5.70 s for 8
//    tables x 500,000 rows, narrowed 0.87 s (CPU 0.70 s) and 4.60 s. Narrowing pays here too.
//  - over a compressed 100 Mbit/s link the narrowed search sent 0.58 MB instead of 84 MB and
//    took 0.18 times the raw transfer: the link is the limit there. The key is then sent only
//    where a field may hit: the conditions evaluated once more for it cost the server less than
//    the 3 MB more the whole key would send (0.24 times). Where the link is not compressed, the
//    key goes whole, saving the server that second evaluation.
// A compressed link is the one the compression rule gives a server elsewhere (CompressionRule.h),
// or one the option files ask for: in both, bytes cost more than the server's time.

namespace fs {

struct NarrowingChoice {
    bool narrow = true;
    Narrowing::KeyValues keyValues = Narrowing::KeyValues::Whole;
};

// The choice for a link, compressed or not.
NarrowingChoice narrowingFor(bool compressedLink);

}  // namespace fs
