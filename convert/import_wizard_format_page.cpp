#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "convert/import_wizard.h"
#include "convert/import_wizard_pages.h"

using namespace vexa::importing;

namespace {

QSpinBox* rowBox(const char* name, const char* whenZero, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, 99'999'999);
    box->setSpecialValueText(whenZero);
    return box;
}

QLineEdit* characterEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(1);
    edit->setMaximumWidth(40);
    return edit;
}

QLineEdit* textEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QChar characterOf(const QLineEdit* edit) {
    return edit->text().isEmpty() ? QChar() : edit->text()[0];
}

}  // namespace

RowsAndFormatsPage::RowsAndFormatsPage(TSMIWizardDlg& wizard) : wizard_(wizard) {
    setTitle("Rows and formats");
    setSubTitle(
        "Which rows hold the log, and how are its dates, times, numbers and "
        "truth values written?");
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QGroupBox("Rows (numbered from 1)", this);
    auto* rowsLayout = new QFormLayout(rows);
    headerRow_ = rowBox("spHeaderRow", "none", rows);
    firstRow_ = rowBox("spFirstRow", "the row after the column names", rows);
    lastRow_ = rowBox("spLastRow", "the last row", rows);
    rowsLayout->addRow("Column names in row:", headerRow_);
    rowsLayout->addRow("First row to import:", firstRow_);
    rowsLayout->addRow("Last row to import:", lastRow_);
    layout->addWidget(rows);

    auto* formats = new QGroupBox("Data formats", this);
    auto* formatsLayout = new QFormLayout(formats);
    dateOrder_ = new QComboBox(formats);
    dateOrder_->setObjectName("cbDateOrder");
    dateOrder_->addItems({"Month, day, year", "Day, month, year", "Year, month, day"});
    dateSeparator_ = characterEdit("edDateSeparator", formats);
    fourDigitYear_ = new QCheckBox("Four-digit years", formats);
    fourDigitYear_->setObjectName("cbFourDigitYear");
    leadingZeros_ = new QCheckBox("Leading zeros in day and month", formats);
    leadingZeros_->setObjectName("cbLeadingZeros");
    timeSeparator_ = characterEdit("edTimeSeparator", formats);
    decimalSeparator_ = characterEdit("edDecimalSeparator", formats);
    thousandSeparator_ = characterEdit("edThousandSeparator", formats);
    currency_ = textEdit("edCurrency", formats);
    booleanTrue_ = textEdit("edBooleanTrue", formats);
    booleanFalse_ = textEdit("edBooleanFalse", formats);
    formatsLayout->addRow("Date order:", dateOrder_);
    formatsLayout->addRow("Date separator:", dateSeparator_);
    formatsLayout->addRow(fourDigitYear_);
    formatsLayout->addRow(leadingZeros_);
    formatsLayout->addRow("Time separator:", timeSeparator_);
    formatsLayout->addRow("Decimal separator:", decimalSeparator_);
    formatsLayout->addRow("Thousands separator:", thousandSeparator_);
    formatsLayout->addRow("Currency:", currency_);
    formatsLayout->addRow("True:", booleanTrue_);
    formatsLayout->addRow("False:", booleanFalse_);
    layout->addWidget(formats);
}

void RowsAndFormatsPage::initializePage() {
    const ImportDefinition& definition = wizard_.session().definition;
    const SourceKind kind = definition.kind;
    // Database tables and XML files name their own columns.
    headerRow_->setEnabled(kind != SourceKind::paradox && kind != SourceKind::dbase &&
                           kind != SourceKind::xml && kind != SourceKind::access);
    headerRow_->setValue(definition.options.rows.headerRow);
    firstRow_->setValue(definition.options.rows.firstRow);
    lastRow_->setValue(definition.options.rows.lastRow);
    const DataFormats& formats = definition.formats;
    dateOrder_->setCurrentIndex(static_cast<int>(formats.dateOrder));
    dateSeparator_->setText(formats.dateSeparator);
    fourDigitYear_->setChecked(formats.fourDigitYear);
    leadingZeros_->setChecked(formats.leadingZerosInDate);
    timeSeparator_->setText(formats.timeSeparator);
    decimalSeparator_->setText(formats.decimalSeparator);
    thousandSeparator_->setText(formats.thousandSeparator);
    currency_->setText(formats.currencyString);
    booleanTrue_->setText(formats.booleanTrue);
    booleanFalse_->setText(formats.booleanFalse);
}

bool RowsAndFormatsPage::validatePage() {
    ImportDefinition& definition = wizard_.session().definition;
    definition.options.rows = {headerRow_->value(), firstRow_->value(), lastRow_->value()};
    DataFormats& formats = definition.formats;
    formats.dateOrder = static_cast<DateOrder>(dateOrder_->currentIndex());
    formats.dateSeparator = characterOf(dateSeparator_);
    formats.fourDigitYear = fourDigitYear_->isChecked();
    formats.leadingZerosInDate = leadingZeros_->isChecked();
    formats.timeSeparator = characterOf(timeSeparator_);
    formats.decimalSeparator = characterOf(decimalSeparator_);
    formats.thousandSeparator = characterOf(thousandSeparator_);
    formats.currencyString = currency_->text();
    formats.booleanTrue = booleanTrue_->text();
    formats.booleanFalse = booleanFalse_->text();
    if (formats.dateSeparator.isNull() || formats.timeSeparator.isNull() ||
        formats.decimalSeparator.isNull()) {
        wizard_.showProblem("The date, time and decimal separators cannot be empty.");
        return false;
    }
    if (formats.booleanTrue.trimmed().isEmpty() || formats.booleanFalse.trimmed().isEmpty() ||
        formats.booleanTrue.compare(formats.booleanFalse, Qt::CaseInsensitive) == 0) {
        wizard_.showProblem("The true and false texts must be two different texts.");
        return false;
    }
    try {
        wizard_.session().readTable();
    } catch (const std::exception& error) {
        wizard_.showProblem(QString::fromStdString(error.what()));
        return false;
    }
    return true;
}
