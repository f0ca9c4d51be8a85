#pragma once

#include <QWidget>

#include <functional>

// A page of a stack whose content is built the first time the page is shown or asked for, so a
// module the user may never open costs nothing at start-up.
class LazyPage : public QWidget
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *(QWidget *parent)>;

    explicit LazyPage(Factory factory, QWidget *parent = nullptr);

    // The content, built now when it was not yet.
    QWidget *content();
    bool is_built() const { return m_content != nullptr; }

Q_SIGNALS:
    void content_built(QWidget *content);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Factory m_factory;
    QWidget *m_content = nullptr;
};
