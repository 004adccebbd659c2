#include "convert/fields_found_list.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace {

QListWidget* listBoxSource(const QDropEvent* event) {
    return qobject_cast<QListWidget*>(event->source());
}

// A copy: a move would make the list the drag came from delete the entry itself.
void acceptAsCopy(QDropEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace

FieldsFoundList::FieldsFoundList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

void FieldsFoundList::dragEnterEvent(QDragEnterEvent* event) {
    if (listBoxSource(event) != nullptr) {
        acceptAsCopy(event);
    } else {
        event->ignore();
    }
}

void FieldsFoundList::dragMoveEvent(QDragMoveEvent* event) {
    if (listBoxSource(event) != nullptr) {
        acceptAsCopy(event);
    } else {
        event->ignore();
    }
}

void FieldsFoundList::dropEvent(QDropEvent* event) {
    QListWidget* source = listBoxSource(event);
    if (source == nullptr) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
    emit dragDropped(source, event->position().toPoint());
}
