#include "backup/main_window.h"

TfmMain::TfmMain(QWidget* parent) : QWidget(parent) {
    setObjectName("fmMain");
    setWindowTitle("Vexa Logger Backup Utility 5.00");
    setFixedSize(355, 171);
}
