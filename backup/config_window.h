#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// The backup folder and interval. OK stores both as typed; closing the window stores nothing.
class TfmConfig : public QWidget {
    Q_OBJECT

public:
    TfmConfig(std::string settingsPath, QWidget* parent = nullptr);

    // The stored values, put back at every activation of the main window.
    void showStoredValues(const QString& backupFolder, const QString& interval);

signals:
    // Both values are in the settings file; the next backup goes to this folder.
    void backupFolderStored(const QString& backupFolder);

private:
    void btnOKClick();

    std::string settingsPath_;
    QLabel* Label1;
    QLineEdit* edBackupLoc;
    QLabel* Label2;
    QLineEdit* edBackupInterval;
    QPushButton* btnOK;
};
