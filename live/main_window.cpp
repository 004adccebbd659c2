#include "live/main_window.h"

TfmMain::TfmMain(QWidget* parent) : QWidget(parent) {
    setObjectName("fmMain");
    setWindowTitle("VexaLive");
    setWindowFlag(Qt::FramelessWindowHint);
    resize(116, 25);
}
