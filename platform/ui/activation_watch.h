#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace vexa::ui {

// Runs a window's activation handler each time the window becomes the active window, and once
// shortly after it is first shown when the window system never activates it (no window manager,
// a virtual display, the offscreen platform), so that the program's start-up work runs anyway.
class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget* window, std::function<void()> onActivation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate();

    QWidget* window_;
    std::function<void()> onActivation_;
    bool activated_ = false;
    bool shown_ = false;
};

}  // namespace vexa::ui
