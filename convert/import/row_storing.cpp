#include "convert/import/row_storing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "convert/import/import_error.h"
#include "platform/tables/calendar_date.h"
#include "platform/ui/single_byte_text.h"

namespace vexa::importing {

namespace {

constexpr std::size_t reasonsKept = 5;

bool isImportable(char type) {
    return type == 'C' || type == 'D' || type == 'L' || type == 'N' || type == 'F';
}

// Most texts have no space at either end: those are told apart without a call into Qt.
QStringView trimmed(QStringView text) {
    if (!text.isEmpty() && !text.front().isSpace() && !text.back().isSpace()) {
        return text;
    }
    return text.trimmed();
}

std::optional<tables::DayNumber> dayOf(QDate date) {
    tables::CalendarDate calendar;
    date.getDate(&calendar.year, &calendar.month, &calendar.day);
    if (!date.isValid() || !tables::isValidDate(calendar)) {
        return std::nullopt;
    }
    return tables::dayNumberOf(calendar);
}

QString cellAsText(const Cell& cell, const DataFormats& formats) {
    switch (cell.kind) {
        case CellKind::empty:
            return {};
        case CellKind::text:
            return cell.text.trimmed();
        case CellKind::number:
            return decimalText(cell.number, formats);
        case CellKind::boolean:
            return cell.truth ? formats.booleanTrue : formats.booleanFalse;
        case CellKind::dateTime: {
            QString text;
            if (cell.hasDate) {
                text = dateText(cell.dateTime.date(), formats);
            }
            if (cell.hasTime) {
                text += (cell.hasDate ? QStringLiteral(" ") : QString()) +
                        timeText(cell.dateTime.time(), formats);
            }
            return text;
        }
    }
    return {};
}

// Spreadsheets and tables hand over dates as day numbers when a column is not formatted as
// dates: whole days since the same day zero as the tables' own.
std::optional<tables::DayNumber> dayFromNumber(double number) {
    if (!std::isfinite(number) || std::fabs(number) > 3'000'000) {
        return std::nullopt;
    }
    const auto day = static_cast<tables::DayNumber>(std::floor(number));
    const tables::CalendarDate date = tables::calendarDateOf(day);
    if (!tables::isValidDate(date) || date.year < 1) {
        return std::nullopt;
    }
    return day;
}

class ValueReader {
public:
    ValueReader(const RowConverter::Assignment& assignment, const Cell& cell,
                const DataFormats& formats)
        : assignment_(assignment), cell_(cell), formats_(formats) {}

    QString problem(const QString& what) const {
        return QStringLiteral("column \"%1\" holds \"%2\", %3 for field %4")
            .arg(assignment_.column, cell_.text, what,
                 QString::fromStdString(assignment_.field.name));
    }

    std::optional<tables::DayNumber> date(QString& reason) const {
        std::optional<tables::DayNumber> day;
        switch (cell_.kind) {
            case CellKind::dateTime:
                day = cell_.hasDate ? dayOf(cell_.dateTime.date()) : std::nullopt;
                break;
            case CellKind::number:
                day = dayFromNumber(cell_.number);
                break;
            case CellKind::text:
                if (const std::optional<QDate> parsed = parseDate(cell_.text, formats_)) {
                    day = dayOf(*parsed);
                }
                break;
            case CellKind::empty:
            case CellKind::boolean:
                break;
        }
        if (!day) {
            reason = problem(QStringLiteral("which is not a date in the format %1")
                                 .arg(dateText(QDate(2024, 12, 31), formats_)));
        }
        return day;
    }

    std::optional<bool> truth(QString& reason) const {
        std::optional<bool> value;
        switch (cell_.kind) {
            case CellKind::boolean:
                value = cell_.truth;
                break;
            case CellKind::number:
                value = cell_.number != 0;
                break;
            case CellKind::text:
                value = parseTruth(cell_.text, formats_);
                break;
            case CellKind::empty:
            case CellKind::dateTime:
                break;
        }
        if (!value) {
            reason = problem(QStringLiteral("which is neither \"%1\" nor \"%2\"")
                                 .arg(formats_.booleanTrue, formats_.booleanFalse));
        }
        return value;
    }

    std::optional<std::string> number(QString& reason) const {
        std::optional<double> value;
        if (cell_.kind == CellKind::number) {
            value = cell_.number;
        } else if (cell_.kind == CellKind::text) {
            value = parseNumber(cell_.text, formats_);
        }
        if (!value) {
            reason = problem(QStringLiteral("which is not a number"));
            return std::nullopt;
        }
        const tables::DbfField& field = assignment_.field;
        const std::string text = QString::number(*value, 'f', field.decimals).toStdString();
        if (text.size() > field.length) {
            reason = problem(QStringLiteral("which is too wide"));
            return std::nullopt;
        }
        return text;
    }

private:
    const RowConverter::Assignment& assignment_;
    const Cell& cell_;
    const DataFormats& formats_;
};

}  // namespace

RowConverter::RowConverter(const QStringList& columns, const Mapping& mapping,
                           const std::vector<tables::DbfField>& destination,
                           const DataFormats& formats, int codePage)
    : formats_(formats), encoder_(codePage) {
    for (const FieldMapping& row : assignedRows(mapping)) {
        const std::string name = row.field.toStdString();
        const auto field = std::find_if(destination.begin(), destination.end(),
                                        [&](const tables::DbfField& candidate) {
                                            return tables::sameFieldName(candidate.name, name);
                                        });
        if (field == destination.end()) {
            throw ImportError(
                QStringLiteral("The work area has no field \"%1\"").arg(row.field).toStdString());
        }
        if (!isImportable(field->type)) {
            throw ImportError(QStringLiteral("Field %1 (type %2) cannot receive imported values")
                                  .arg(row.field, QChar::fromLatin1(field->type))
                                  .toStdString());
        }
        const qsizetype column = columns.indexOf(row.column);
        if (column < 0) {
            throw ImportError(QStringLiteral("The source has no column \"%1\" (mapped to %2)")
                                  .arg(row.column, row.field)
                                  .toStdString());
        }
        assignments_.push_back({*field, row.column, static_cast<std::size_t>(column)});
    }
}

std::vector<StoredValue> RowConverter::convert(const Row& row,
                                               std::optional<RowProblem>& problem) const {
    static const Cell emptyCell;
    std::vector<StoredValue> values;
    values.reserve(assignments_.size());
    for (const Assignment& assignment : assignments_) {
        const Cell& cell =
            assignment.columnIndex < row.size() ? row[assignment.columnIndex] : emptyCell;
        StoredValue& value = values.emplace_back();
        value.field = &assignment.field;
        if (cell.kind == CellKind::empty) {
            continue;
        }
        if (cell.kind == CellKind::text) {
            // Trimmed where it stands, without a copy: blank text leaves the field blank, and a
            // text field takes the rest as it is.
            const QStringView text = trimmed(cell.text);
            if (text.isEmpty()) {
                continue;
            }
            if (assignment.field.type == 'C') {
                value.text = encoder_.encode(text);
                continue;
            }
        }
        // A number's digits are the same bytes in every code page: written straight, without
        // the text and the encoding between.
        if (cell.kind == CellKind::number && assignment.field.type == 'C' &&
            formats_.decimalSeparator == QLatin1Char('.') && std::isfinite(cell.number)) {
            std::array<char, 64> buffer;
            value.text = std::string(numberCharacters(cell.number, buffer));
            continue;
        }
        const ValueReader reader(assignment, cell, formats_);
        QString reason;
        switch (assignment.field.type) {
            case 'C':
                value.text = encoder_.encode(cellAsText(cell, formats_));
                break;
            case 'D':
                value.day = reader.date(reason);
                break;
            case 'L':
                value.truth = reader.truth(reason);
                break;
            default:
                value.text = reader.number(reason);
                break;
        }
        if (!reason.isEmpty()) {
            problem = RowProblem{reason};
            return {};
        }
    }
    return values;
}

namespace {

void writeValues(const std::vector<StoredValue>& values, tables::TableCursor& destination) {
    for (const StoredValue& value : values) {
        const std::string& name = value.field->name;
        if (value.text) {
            destination.setText(name, *value.text);
        } else if (value.day) {
            destination.setDate(name, *value.day);
        } else if (value.truth) {
            destination.setBoolean(name, *value.truth);
        }
    }
}

}  // namespace

RowStorer::RowStorer(const RowConverter& converter, tables::TableCursor& destination)
    : converter_(converter), destination_(destination) {}

bool RowStorer::store(long long rowNumber, const Row& row) {
    if (outcome_.end == ImportOutcome::End::failed) {
        return false;
    }
    std::optional<RowProblem> problem;
    const std::vector<StoredValue> values = converter_.convert(row, problem);
    if (problem) {
        ++outcome_.skipped;
        if (outcome_.firstSkipped.size() < reasonsKept) {
            outcome_.firstSkipped.push_back({rowNumber, problem->reason});
        }
        return true;
    }
    bool composing = false;
    try {
        destination_.append();
        composing = true;
        writeValues(values, destination_);
        destination_.post();
        ++outcome_.imported;
        return true;
    } catch (const std::exception& error) {
        if (composing) {
            try {
                destination_.cancel();
            } catch (const std::exception&) {
                // The error that stopped the import is the one worth reporting.
            }
        }
        fail(QString::fromStdString(error.what()));
        return false;
    }
}

void RowStorer::fail(const QString& failure) {
    outcome_.end = ImportOutcome::End::failed;
    outcome_.failure = failure;
}

ImportOutcome RowStorer::finish(bool cancelled) {
    if (cancelled && outcome_.end != ImportOutcome::End::failed) {
        outcome_.end = ImportOutcome::End::cancelled;
    }
    try {
        destination_.flush();
    } catch (const std::exception& error) {
        fail(QString::fromStdString(error.what()));
    }
    return outcome_;
}

ImportOutcome storeRows(const SourceTable& table, const RowConverter& converter,
                        tables::TableCursor& destination, const ImportProgress& progress) {
    RowStorer storer(converter, destination);
    const std::size_t total = table.rows.size();
    for (std::size_t index = 0; index < total; ++index) {
        if (progress && !progress(index, total)) {
            return storer.finish(true);
        }
        if (!storer.store(table.firstRowNumber + static_cast<long long>(index),
                          table.rows[index])) {
            break;
        }
    }
    const ImportOutcome outcome = storer.finish(false);
    if (progress && outcome.end == ImportOutcome::End::completed) {
        progress(total, total);
    }
    return outcome;
}

QString closingMessage(const ImportOutcome& outcome) {
    QString message;
    switch (outcome.end) {
        case ImportOutcome::End::completed:
            message = outcome.skipped == 0
                          ? QStringLiteral("The import completed.")
                          : QStringLiteral("The import completed with rows left out.");
            break;
        case ImportOutcome::End::cancelled:
            message = QStringLiteral(
                "The import was cancelled. The rows imported before stay in "
                "the work area.");
            break;
        case ImportOutcome::End::failed:
            message = QStringLiteral(
                          "The import failed: %1\nThe rows imported before stay in the "
                          "work area.")
                          .arg(outcome.failure);
            break;
    }
    message += QStringLiteral("\n\nRows imported: %1\nRows skipped: %2")
                   .arg(outcome.imported)
                   .arg(outcome.skipped);
    for (const SkippedRow& row : outcome.firstSkipped) {
        message += QStringLiteral("\nRow %1: %2").arg(row.rowNumber).arg(row.reason);
    }
    if (outcome.skipped > outcome.firstSkipped.size()) {
        message += QStringLiteral("\n...");
    }
    return message;
}

}  // namespace vexa::importing
