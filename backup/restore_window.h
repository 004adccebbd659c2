#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Where the user picks an archive and ticks the tables to bring back. The restore itself is
// the main window's, which owns the archive work and its progress.
class TfmRestore : public QWidget {
    Q_OBJECT

public:
    explicit TfmRestore(QWidget* parent = nullptr);

    // Shows the window with no box ticked; the chosen archive stays from an earlier use.
    void showCleared();
    // No second restore can be started while a backup or restore runs.
    void setRunning(bool running);

signals:
    // The archive path as typed and the masks of the ticked tables, in the table's order.
    void restoreRequested(const QString& archivePath, const QStringList& masks);

private:
    void BitBtn4Click();
    void btnSelectAllClick();
    void btnRestoreClick();
    void btnCloseClick() { hide(); }

    QToolButton* BitBtn4;
    QLineEdit* edFilename;
    QLabel* Label1;
    std::vector<QCheckBox*> restoreBoxes_;
    QPushButton* btnSelectAll;
    QPushButton* btnRestore;
    QPushButton* btnClose;
    QFileDialog* OpenDialog;
    bool running_ = false;
};
