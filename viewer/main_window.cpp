#include "viewer/main_window.h"

TfmMain::TfmMain(QWidget* parent) : QWidget(parent) {
    setObjectName("fmMain");
    setWindowTitle("Vexa Logger - Realtime Log Viewer - Version 5");
    resize(789, 562);
}
