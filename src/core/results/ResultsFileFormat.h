#pragma once

namespace fs {

// The two results files. Both hold only the first column of each row.
// CommaDelimited: every value followed by a comma, all on one line, then CR LF.
// Text: every value followed by CR LF.
enum class ResultsFileFormat { CommaDelimited, Text };

}  // namespace fs
