#include "backup/main_window.h"
#include "platform/ui/error_report.h"

int main(int argc, char** argv) {
    vexa::ui::GuardedApplication app(argc, argv, vexa::ui::ReportStyle::Interactive);
    app.setApplicationName("VexaBackup");
    TfmMain window;
    window.show();
    return app.exec();
}
