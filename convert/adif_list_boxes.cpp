#include "convert/adif_list_boxes.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// A copy: a move would make the list the drag came from delete the entry itself.
void acceptAsCopy(QDropEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace

DraggableListBox::DraggableListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

QMimeData* DraggableListBox::mimeData(const QList<QListWidgetItem*>& items) const {
    QMimeData* data = QListWidget::mimeData(items);
    if (data != nullptr) {
        data->setData(sourceFormat, objectName().toUtf8());
    }
    return data;
}

FieldsFoundList::FieldsFoundList(QWidget* parent) : DraggableListBox(parent) {
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

QListWidget* FieldsFoundList::listBoxSource(const QDropEvent* event) const {
    if (auto* source = qobject_cast<QListWidget*>(event->source())) {
        return source;
    }
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasFormat(sourceFormat) || parentWidget() == nullptr) {
        return nullptr;
    }
    return parentWidget()->findChild<QListWidget*>(QString::fromUtf8(data->data(sourceFormat)),
                                                   Qt::FindDirectChildrenOnly);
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
