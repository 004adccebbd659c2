#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "platform/tables/dbase_table.h"

class QLineEdit;
class QTableView;
class QToolButton;
class TfmRecordDelete;

namespace vexa::convert {
class WorkAreaModel;
}

// The conversion program's main window: the tool bar of commands, the defaults panel, the
// navigator and the grid over the work area.
class TfmMain : public QWidget {
    Q_OBJECT

public:
    // Opens the work area of the program folder; a table that cannot be opened is an error
    // naming it.
    explicit TfmMain(const std::string& programFolder, QWidget* parent = nullptr);
    ~TfmMain() override;

    void ToolbarButton973Click();
    void ybImportDeleteClick();
    void ToolbarButton971Click();
    void ToolbarButton976Click();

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

    std::unique_ptr<vexa::tables::DbaseTable> tbImport_;
    vexa::convert::WorkAreaModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    TfmRecordDelete* fmRecordDelete_ = nullptr;
    bool duplicateFilterOn_ = false;
};
