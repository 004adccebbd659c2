#include "platform/ui/activation_watch.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vexa::ui {
namespace {

constexpr int unactivatedStartMilliseconds = 200;

}  // namespace

ActivationWatch::ActivationWatch(QWidget* window, std::function<void()> onActivation)
    : QObject(window), window_(window), onActivation_(std::move(onActivation)) {
    window->installEventFilter(this);
}

bool ActivationWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::ActivationChange && window_->isActiveWindow()) {
            activate();
        } else if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            window_->activateWindow();
            QTimer::singleShot(unactivatedStartMilliseconds, this, [this] {
                if (!activated_) {
                    activate();
                }
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void ActivationWatch::activate() {
    activated_ = true;
    onActivation_();
}

}  // namespace vexa::ui
