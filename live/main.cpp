#include "live/main_window.h"
#include "platform/ui/error_report.h"

int main(int argc, char** argv) {
    vexa::ui::GuardedApplication app(argc, argv, vexa::ui::ReportStyle::Unattended);
    app.setApplicationName("VexaLive");
    TfmMain window;
    window.show();
    return app.exec();
}
