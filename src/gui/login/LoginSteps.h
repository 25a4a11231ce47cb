#pragma once

#include "core/report/ReportTable.h"

namespace fs {

// "Next >".
inline constexpr ReportTable kNextSteps{"Form1.PushButton3_Click", std::to_array<ReportLine>({
                                                                       {"probe", 100},
                                                                       {"prepare", 102},
                                                                       {"show", 104},
                                                                       {"hide", 106},
                                                                   })};

// The login window's "Help".
inline constexpr ReportTable kLoginHelpSteps{"Form1.PushButton4_Click",
                                             std::to_array<ReportLine>({{"message", 114}})};

}  // namespace fs
