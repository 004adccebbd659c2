#pragma once

#include <QScreen>
#include <QWidget>

namespace vexa::backup {

// Every window of the program opens in the middle of the screen.
inline void centreOnScreen(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

}  // namespace vexa::backup
