#include "platform/ui/error_report.h"

#include <QMessageBox>
#include <cstdio>
#include <exception>

namespace vexa::ui {
namespace {

QMessageBox* newErrorDialog(const QString& message) {
    auto* dialog = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), message,
                                   QMessageBox::Ok);
    dialog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

}  // namespace

void ErrorReporter::report(const QString& message) noexcept {
    try {
        const QByteArray line = (QApplication::applicationName() + ": " + message + "\n").toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);

        if (style_ == ReportStyle::Unattended && unattendedDialog_) {
            unattendedDialog_->setText(message);
            return;
        }
        QMessageBox* dialog = newErrorDialog(message);
        if (style_ == ReportStyle::Unattended) {
            dialog->setWindowModality(Qt::NonModal);
            dialog->setAttribute(Qt::WA_ShowWithoutActivating);
            unattendedDialog_ = dialog;
        } else {
            dialog->setWindowModality(Qt::ApplicationModal);
        }
        dialog->show();
    } catch (...) {
        // Reporting must not throw from inside the event loop; standard error already has it.
    }
}

GuardedApplication::GuardedApplication(int& argc, char** argv, ReportStyle style)
    : QApplication(argc, argv), reporter_(style) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reporter_.report(QString::fromUtf8(error.what()));
    } catch (...) {
        reporter_.report(QStringLiteral("An unknown error occurred."));
    }
    return false;
}

}  // namespace vexa::ui
