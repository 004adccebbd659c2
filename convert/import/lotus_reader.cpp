#include "convert/import/lotus_reader.h"

#include <librevenge-stream/librevenge-stream.h>
#include <libwps/libwps.h>

#include <vector>

#include "convert/import/import_error.h"
#include "convert/import/quiet_spreadsheet_interface.h"

namespace vexa::importing {

namespace {

constexpr long long maximumCells = 50'000'000;

struct Sheet {
    QString name;
    CellGrid grid;
};

class SheetCollector final : public QuietSpreadsheetInterface {
public:
    explicit SheetCollector(QString path) : path_(std::move(path)) {}

    std::vector<Sheet>& sheets() { return sheets_; }

    void openSheet(const librevenge::RVNGPropertyList& properties) override {
        const librevenge::RVNGProperty* name = properties["librevenge:name"];
        sheets_.push_back({name != nullptr ? QString::fromUtf8(name->getStr().cstr())
                                           : QStringLiteral("Sheet%1").arg(sheets_.size() + 1),
                           {}});
    }

    void openSheetCell(const librevenge::RVNGPropertyList& properties) override {
        inCell_ = true;
        text_.clear();
        properties_ = properties;
    }

    void insertText(const librevenge::RVNGString& text) override {
        if (inCell_) {
            text_ += QString::fromUtf8(text.cstr());
        }
    }
    void insertSpace() override { insertText(" "); }
    void insertTab() override { insertText("\t"); }
    void insertLineBreak() override { insertText("\n"); }

    void closeSheetCell() override {
        inCell_ = false;
        if (sheets_.empty()) {
            return;
        }
        const librevenge::RVNGProperty* column = properties_["librevenge:column"];
        const librevenge::RVNGProperty* row = properties_["librevenge:row"];
        if (column == nullptr || row == nullptr || column->getInt() < 0 || row->getInt() < 0) {
            return;
        }
        const Cell cell = cellValue();
        if (cell.kind == CellKind::empty) {
            return;
        }
        place(static_cast<std::size_t>(row->getInt()), static_cast<std::size_t>(column->getInt()),
              cell);
    }

private:
    Cell cellValue() const {
        const librevenge::RVNGProperty* type = properties_["librevenge:value-type"];
        const QString kind = type != nullptr ? QString::fromUtf8(type->getStr().cstr()) : QString();
        const librevenge::RVNGProperty* number = properties_["librevenge:value"];
        if ((kind == QLatin1String("float") || kind == QLatin1String("double") ||
             kind == QLatin1String("percent") || kind == QLatin1String("percentage") ||
             kind == QLatin1String("currency") || kind == QLatin1String("scientific") ||
             kind == QLatin1String("number")) &&
            number != nullptr) {
            return Cell::fromNumber(number->getDouble());
        }
        if (kind == QLatin1String("bool") || kind == QLatin1String("boolean")) {
            return Cell::fromBoolean(number != nullptr && number->getDouble() != 0);
        }
        if (kind == QLatin1String("date") || kind == QLatin1String("time")) {
            return dateCell(kind == QLatin1String("date"));
        }
        return Cell::fromText(text_);
    }

    int part(const char* name, int fallback) const {
        const librevenge::RVNGProperty* value = properties_[name];
        return value != nullptr ? value->getInt() : fallback;
    }

    Cell dateCell(bool isDate) const {
        const QTime time(part("librevenge:hours", 0), part("librevenge:minutes", 0),
                         part("librevenge:seconds", 0));
        const bool hasTime = properties_["librevenge:hours"] != nullptr;
        if (!isDate) {
            return Cell::fromDateTime(QDate(1899, 12, 30), time, false, true);
        }
        const QDate date(part("librevenge:year", 0), part("librevenge:month", 0),
                         part("librevenge:day", 0));
        if (!date.isValid()) {
            return Cell::fromText(text_);
        }
        return Cell::fromDateTime(date, time.isValid() ? time : QTime(0, 0), true, hasTime);
    }

    void place(std::size_t row, std::size_t column, const Cell& cell) {
        CellGrid& grid = sheets_.back().grid;
        if (row >= grid.size()) {
            cells_ += static_cast<long long>(row + 1 - grid.size());
            grid.resize(row + 1);
        }
        if (column >= grid[row].size()) {
            cells_ += static_cast<long long>(column + 1 - grid[row].size());
            grid[row].resize(column + 1);
        }
        if (cells_ > maximumCells) {
            failAt({path_, sheets_.back().name, static_cast<long long>(row) + 1},
                   QStringLiteral("the sheet is too large to import"));
        }
        grid[row][column] = cell;
    }

    QString path_;
    std::vector<Sheet> sheets_;
    librevenge::RVNGPropertyList properties_;
    QString text_;
    bool inCell_ = false;
    long long cells_ = 0;
};

std::vector<Sheet> readSheets(const QString& path, const QString& codePage) {
    librevenge::RVNGFileStream input(path.toLocal8Bit().constData());
    libwps::WPSKind kind = libwps::WPS_TEXT;
    libwps::WPSCreator creator = libwps::WPS_MSWORKS;
    bool needsEncoding = false;
    const libwps::WPSConfidence confidence =
        libwps::WPSDocument::isFileFormatSupported(&input, kind, creator, needsEncoding);
    if (confidence == libwps::WPS_CONFIDENCE_NONE || kind != libwps::WPS_SPREADSHEET) {
        failAt({path}, QStringLiteral("is not a Lotus 1-2-3 or Quattro Pro spreadsheet"));
    }
    SheetCollector collector(path);
    const QByteArray encoding = codePage.toLatin1();
    const libwps::WPSResult result =
        libwps::WPSDocument::parse(&input, &collector, "", encoding.constData());
    if (result == libwps::WPS_ENCRYPTION_ERROR) {
        failAt({path}, QStringLiteral("the spreadsheet is protected by a password"));
    }
    if (result != libwps::WPS_OK) {
        failAt({path}, QStringLiteral("the spreadsheet is damaged (libwps error %1)").arg(result));
    }
    return std::move(collector.sheets());
}

}  // namespace

QStringList spreadsheetSheetNames(const QString& path, const QString& codePage) {
    QStringList names;
    for (const Sheet& sheet : readSheets(path, codePage)) {
        names.append(sheet.name);
    }
    return names;
}

CellGrid readSpreadsheetSheet(const QString& path, const QString& sheet, const QString& codePage) {
    for (Sheet& candidate : readSheets(path, codePage)) {
        if (candidate.name == sheet) {
            return std::move(candidate.grid);
        }
    }
    failAt({path}, QStringLiteral("there is no sheet \"%1\"").arg(sheet));
}

}  // namespace vexa::importing
