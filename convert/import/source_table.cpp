#include "convert/import/source_table.h"

#include <algorithm>
#include <utility>

namespace vexa::importing {

QString generatedColumnName(int position) {
    return QStringLiteral("Field %1").arg(position);
}

namespace {

std::size_t widestRow(const CellGrid& grid) {
    std::size_t width = 0;
    for (const Row& row : grid) {
        width = std::max(width, row.size());
    }
    return width;
}

bool nameTaken(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

}  // namespace

SourceTable tableFromGrid(CellGrid grid, const RowChoice& choice) {
    SourceTable table;
    const std::size_t width = widestRow(grid);
    const Row* header = nullptr;
    if (choice.headerRow > 0 && static_cast<std::size_t>(choice.headerRow) <= grid.size()) {
        header = &grid[choice.headerRow - 1];
    }
    for (std::size_t column = 0; column < width; ++column) {
        QString name;
        if (header != nullptr && column < header->size()) {
            name = (*header)[column].text.trimmed();
        }
        if (name.isEmpty() || nameTaken(table.columns, name)) {
            name = generatedColumnName(static_cast<int>(column) + 1);
        }
        table.columns.append(name);
    }
    const int first = choice.firstRow > 0 ? choice.firstRow : std::max(choice.headerRow, 0) + 1;
    const int last = choice.lastRow > 0
                         ? std::min<int>(choice.lastRow, static_cast<int>(grid.size()))
                         : static_cast<int>(grid.size());
    table.firstRowNumber = first;
    table.rows.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)));
    for (int number = first; number <= last; ++number) {
        Row row = std::move(grid[number - 1]);
        row.resize(width);
        table.rows.push_back(std::move(row));
    }
    return table;
}

SourceTable selectRows(SourceTable table, const RowChoice& choice) {
    const auto count = static_cast<long long>(table.rows.size());
    const long long first = std::max(choice.firstRow, 1);
    const long long last = choice.lastRow > 0 ? std::min<long long>(choice.lastRow, count) : count;
    if (first > last) {
        table.rows.clear();
        return table;
    }
    table.rows.erase(table.rows.begin() + last, table.rows.end());
    table.rows.erase(table.rows.begin(), table.rows.begin() + (first - 1));
    table.firstRowNumber = first;
    return table;
}

}  // namespace vexa::importing
