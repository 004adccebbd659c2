#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>

namespace vexa::test {

inline QList<QMessageBox*> visibleMessageBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            boxes.append(box);
        }
    }
    return boxes;
}

inline void closeMessageBoxes() {
    for (QMessageBox* box : visibleMessageBoxes()) {
        box->close();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vexa::test
