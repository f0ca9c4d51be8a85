#pragma once

#include <QLineEdit>

// A read-only, borderless line that reports double clicks (after selecting the word as usual).
class ClickableLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ClickableLineEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    void double_clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
