#pragma once

#include <QWidget>
#include <functional>

#include "platform/tables/table_cursor.h"

class QProgressBar;
class QPushButton;

// "Erase Contact Data": empties the work area after a warning. Created once at start, shown
// without being modal; Cancel only hides it.
class TfmRecordDelete : public QWidget {
    Q_OBJECT

public:
    // The window works on the main window's work-area cursor; duplicateFilterOn tells whether
    // the main window's duplicate filter is on, erased tells the main window to show the result.
    TfmRecordDelete(vexa::tables::TableCursor& workArea, std::function<bool()> duplicateFilterOn,
                    std::function<void()> erased, QWidget* parent = nullptr);

    void btnOKClick();
    void btnCancelClick();

private:
    vexa::tables::TableCursor& workArea_;
    std::function<bool()> duplicateFilterOn_;
    std::function<void()> erased_;
    QProgressBar* ProgressBar;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
