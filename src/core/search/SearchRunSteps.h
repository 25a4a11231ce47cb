#pragma once

#include "core/report/ReportTable.h"

namespace fs {

// "Start Searching": where its error reports come from and the numbers of its statements.
inline constexpr ReportTable kSearchRunSteps{"Form2.PushButton1_Click",
                                             std::to_array<ReportLine>({
                                                 {"prompt", 106},
                                                 {"pointer", 112},
                                                 {"openConnection", 122},
                                                 {"allTablesHeaders", 126},
                                                 // Finding every database's tables.
                                                 {"showDatabases", 130},
                                                 {"showDatabaseTables", 140},
                                                 // The all-tables search, per table and per record.
                                                 {"openTable", 148},
                                                 {"recordCount", 150},
                                                 {"progress", 156},
                                                 {"yield", 158},
                                                 {"criterion", 160},
                                                 {"testField", 162},
                                                 {"appendHit", 164},
                                                 {"nextRecord", 170},
                                                 {"closeTable", 172},
                                                 // The one-table search.
                                                 {"selectList", 534},
                                                 {"noFields", 536},
                                                 {"openSelection", 540},
                                                 {"openLayout", 542},
                                                 {"clearHeaders", 544},
                                                 {"headers", 546},
                                                 {"tableProgress", 560},
                                                 {"tableYield", 562},
                                                 {"tableTest", 564},
                                                 {"tableNextRecord", 580},
                                                 // The ending.
                                                 {"closeSelection", 1486},
                                                 {"closeLayout", 1488},
                                                 {"closeConnection", 1492},
                                                 {"resetProgress", 1494},
                                                 {"resetPointer", 1496},
                                                 {"done", 1502},
                                             })};

}  // namespace fs
