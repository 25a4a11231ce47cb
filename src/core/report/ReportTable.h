#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace fs {

// One numbered statement of a handler, as its error reports name it ("at line 148").
struct ReportLine {
    std::string_view name;
    int number;

    friend constexpr bool operator==(const ReportLine&, const ReportLine&) = default;
};

// Where a handler's error reports say they come from ("Form2.PushButton1_Click") and the numbers
// of its statements. Users quote these texts to support, so they are data: each handler's table
// is defined once, next to its code, and a test checks every table as a whole.
template <std::size_t N>
struct ReportTable {
    std::string_view location;
    std::array<ReportLine, N> lines;

    // The number of the statement called `name`; an unknown name does not compile.
    consteval int line(std::string_view name) const {
        for (const ReportLine& entry : lines) {
            if (entry.name == name) {
                return entry.number;
            }
        }
        throw "no statement of that name in this report table";
    }
};

template <std::size_t N>
ReportTable(std::string_view, std::array<ReportLine, N>) -> ReportTable<N>;

// A table seen without its size, for code that walks every table.
struct ReportTableView {
    std::string_view location;
    const ReportLine* begin;
    const ReportLine* end;

    template <std::size_t N>
    constexpr ReportTableView(const ReportTable<N>& table)  // NOLINT: a view of any table
        : location(table.location),
          begin(table.lines.data()),
          end(table.lines.data() + table.lines.size()) {}
};

}  // namespace fs
