#pragma once

#include "core/report/ReportTable.h"

namespace fs {

// "Copy Results To Clipboard".
inline constexpr ReportTable kCopySteps{"Form2.PushButton3_Click", std::to_array<ReportLine>({
                                                                       {"copy", 100},
                                                                       {"message", 102},
                                                                   })};

// The two saves run the same statements.
inline constexpr auto kSaveLines = std::to_array<ReportLine>({
    {"askName", 100},
    {"confirmOverwrite", 102},
    {"open", 106},
    {"write", 108},
    {"commit", 110},
});
// "Save As Comma Delimited Text File".
inline constexpr ReportTable kSaveCommaDelimitedSteps{"Form2.PushButton2_Click", kSaveLines};
// "Save Results As Text File".
inline constexpr ReportTable kSaveTextSteps{"Form2.PushButton6_Click", kSaveLines};

// "Clear List".
inline constexpr ReportTable kClearSteps{"Form2.PushButton9_Click",
                                         std::to_array<ReportLine>({{"clear", 100}})};

}  // namespace fs
