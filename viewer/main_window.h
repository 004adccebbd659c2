#pragma once

#include <QWidget>

class TfmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfmMain(QWidget* parent = nullptr);
};
