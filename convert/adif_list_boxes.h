#pragma once

#include <QListWidget>

// A list box of the ADIF import window whose entries can be dragged; the drag names the list it
// came from, so that a drop reaches the window's handler with its source list also where the
// platform does not report the source of a drag (the offscreen platform of the tests).
class DraggableListBox : public QListWidget {
    Q_OBJECT

public:
    static constexpr const char* sourceFormat = "application/x-vexa-list-box";

    explicit DraggableListBox(QWidget* parent = nullptr);

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

// The fields-found list: takes drops of entries dragged from a list box of the same window and
// reports them with the drop point.
class FieldsFoundList : public DraggableListBox {
    Q_OBJECT

public:
    explicit FieldsFoundList(QWidget* parent = nullptr);

signals:
    void dragDropped(QListWidget* source, QPoint point);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QListWidget* listBoxSource(const QDropEvent* event) const;
};
