#include "convert/main_window.h"

TfmMain::TfmMain(QWidget* parent) : QWidget(parent) {
    setObjectName("fmMain");
    setWindowTitle("Vexa Logger Import Utility - Version 3.00");
    setGeometry(216, 188, 870, 640);
}
