#pragma once

#include <QWidget>
#include <filesystem>

#include "convert/adif/adif_import.h"
#include "platform/tables/table_cursor.h"

class DraggableListBox;
class FieldsFoundList;
class QFileDialog;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "ADIF Import": loads an ADIF file, lets the user pair its fields with work-area fields by
// dragging names onto keys, and processes its records into the work area. Created once and
// hidden; "&Close" only hides it, so the lists and the loaded file stay for the next showing.
class TfmADIFImport : public QWidget {
    Q_OBJECT

public:
    TfmADIFImport(vexa::tables::TableCursor& workArea, std::filesystem::path programFolder,
                  QWidget* parent = nullptr);

    const vexa::adif::AdifImport& adifImport() const { return import_; }

    QFrame* Panel1;
    QPushButton* LoadBtn;
    QPushButton* ProcessBtn;
    QPushButton* BitBtn1;
    QLabel* Label1;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QLabel* Label3;
    DraggableListBox* Source;
    QPushButton* Button2;
    QLabel* Label4;
    FieldsFoundList* Destination;
    QPlainTextEdit* RichEdit1;
    QFileDialog* OpenDialog1;

public slots:
    void LoadBtnClick();
    void ProcessBtnClick();
    void BitBtn1Click();
    void Button2Click();
    void DestinationDragDrop(QListWidget* source, QPoint point);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class RunGuard;

    void showLists(std::optional<std::size_t> selectedEntry);
    void setRunning(bool running);
    void letWindowRepaint();

    vexa::tables::TableCursor& workArea_;
    const std::filesystem::path programFolder_;
    vexa::adif::AdifImport import_;
    bool running_ = false;
};
