#pragma once

#include <QListWidget>

// The fields-found list of the ADIF import window: takes drops of entries dragged from another
// list box and reports them with the drop point; its own entries dropped on it change nothing.
class FieldsFoundList : public QListWidget {
    Q_OBJECT

public:
    explicit FieldsFoundList(QWidget* parent = nullptr);

signals:
    void dragDropped(QListWidget* source, QPoint point);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
