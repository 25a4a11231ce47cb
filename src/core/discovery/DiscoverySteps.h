#pragma once

#include "core/report/ReportTable.h"

namespace fs {

// Listing the tables for the table chooser.
inline constexpr ReportTable kListTablesSteps{"MySQL.AddMySQLToCombo", std::to_array<ReportLine>({
                                                                           {"openConnection", 106},
                                                                           {"showTables", 108},
                                                                           {"clearTables", 110},
                                                                           {"addHeading", 112},
                                                                           {"addTable", 120},
                                                                           {"nextTable", 124},
                                                                           {"closeTables", 128},
                                                                           {"closeConnection", 130},
                                                                           {"chooseFirst", 134},
                                                                       })};

// Listing the fields of the chosen table.
inline constexpr ReportTable kListFieldsSteps{"MySQL.ListFields", std::to_array<ReportLine>({
                                                                      {"pointer", 104},
                                                                      {"commandTimeout", 106},
                                                                      {"connectionTimeout", 108},
                                                                      {"openConnection", 112},
                                                                      {"openFields", 114},
                                                                      {"clearFields", 116},
                                                                      {"addField", 122},
                                                                      {"resetPointer", 128},
                                                                  })};

}  // namespace fs
