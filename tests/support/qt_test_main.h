#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include "platform/ui/error_report.h"

namespace vexa::test {

// Runs the event loop until a condition holds or 20 seconds have passed; returns whether it holds.
template <typename Condition>
bool processEventsUntil(Condition condition) {
    const QDeadlineTimer deadline(20000);
    while (!condition() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// Runs the GoogleTest cases of a test program inside the application object the programs use.
inline int runWithApplication(int argc, char** argv, ui::ReportStyle style) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir runtimeFolder;  // Qt wants a private runtime folder when run as root
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtimeFolder.path(), QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeFolder.path().toUtf8());
    }
    ui::GuardedApplication app(argc, argv, style);
    app.setApplicationName("VexaTest");
    return RUN_ALL_TESTS();
}

}  // namespace vexa::test
