#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

class QMessageBox;

namespace vexa::ui {

enum class ReportStyle {
    // A desktop program: each error gets its own dialog, modal to the program, shown without a
    // nested event loop.
    Interactive,
    // The unattended agent: one dialog that never takes the input and shows the latest error,
    // so a failure at every timer tick neither blocks the timer nor piles up windows.
    Unattended,
};

// The general error report: writes the message to standard error and shows it in a dialog whose
// text can be selected and copied.
class ErrorReporter {
public:
    explicit ErrorReporter(ReportStyle style) : style_(style) {}

    void report(const QString& message) noexcept;

private:
    ReportStyle style_;
    QPointer<QMessageBox> unattendedDialog_;
};

// The application object of every program: an exception that escapes an event handler ends the
// operation that handler was running and goes to the error report; the event loop goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv, ReportStyle style);

    bool notify(QObject* receiver, QEvent* event) override;

    ErrorReporter& errorReporter() { return reporter_; }

private:
    ErrorReporter reporter_;
};

}  // namespace vexa::ui
