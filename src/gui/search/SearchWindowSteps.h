#pragma once

#include "core/report/ReportTable.h"

namespace fs {

// The search window's "Help".
inline constexpr ReportTable kSearchHelpSteps{"Form2.PushButton4_Click",
                                              std::to_array<ReportLine>({{"message", 100}})};

// "Switch MySQL Database".
inline constexpr ReportTable kSwitchDatabaseSteps{"Form2.PushButton5_Click",
                                                  std::to_array<ReportLine>({
                                                      {"showLogin", 100},
                                                      {"hide", 102},
                                                  })};

}  // namespace fs
