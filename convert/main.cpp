#include <QMessageBox>

#include "convert/main_window.h"
#include "platform/host/program_folder.h"
#include "platform/ui/error_report.h"

int main(int argc, char** argv) {
    vexa::ui::GuardedApplication app(argc, argv, vexa::ui::ReportStyle::Interactive);
    app.setApplicationName("Log Conversion");
    std::unique_ptr<TfmMain> window;
    try {
        window = std::make_unique<TfmMain>(vexa::host::programFolder());
    } catch (const std::exception& error) {
        // Without its tables the program has nothing to work on: say which and why, then end.
        QMessageBox::critical(nullptr, "Log Conversion", error.what());
        return 1;
    }
    window->show();
    return app.exec();
}
