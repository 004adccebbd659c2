#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "platform/tables/dbase_table.h"
#include "platform/tables/paradox_table.h"

class QLineEdit;
class QTableView;
class QToolButton;
class TfmADIFImport;
class TfmRecordDelete;

namespace vexa::convert {
class WorkAreaModel;
struct FieldDefaults;
}  // namespace vexa::convert

// The conversion program's main window: the tool bar of commands, the defaults panel, the
// navigator and the grid over the work area.
class TfmMain : public QWidget {
    Q_OBJECT

public:
    // Opens the three tables of the program folder: the licence-holder table, the work area and
    // the contact log; a table that cannot be opened, or is not the one declared, is an error
    // naming it.
    explicit TfmMain(const std::string& programFolder, QWidget* parent = nullptr);
    ~TfmMain() override;

    void ToolbarButton973Click();
    void ybImportDeleteClick();
    void ToolbarButton975Click();
    void ToolbarButton972Click();
    void ToolbarButton974Click();
    void ToolbarButton971Click();
    void ToolbarButton976Click();
    void ToolbarButton977Click();

    // The work area as every command sees it.
    vexa::tables::TableCursor& workArea() { return *tbImport_; }
    bool duplicateFilterOn() const { return duplicateFilterOn_; }

private:
    QWidget* buildToolBar();
    QWidget* buildDefaultsPanel();
    QWidget* buildNavigator();
    QWidget* buildGrid();
    void navigate(int button);
    void showWorkAreaChanged();

    vexa::convert::FieldDefaults defaults() const;

    std::unique_ptr<vexa::tables::ParadoxTable> tbFCC_;
    std::unique_ptr<vexa::tables::DbaseTable> tbImport_;
    std::unique_ptr<vexa::tables::ParadoxTable> tbContacts_;
    QString programFolder_;
    vexa::convert::WorkAreaModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    TfmRecordDelete* fmRecordDelete_ = nullptr;
    TfmADIFImport* fmADIFImport_ = nullptr;
    bool duplicateFilterOn_ = false;
};
