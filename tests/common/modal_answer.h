#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the modal boxes the code under test runs, the way a user would: by clicking one of
// their buttons or closing them, one action per box in the order the boxes come. What each box
// showed is kept for the test to check.
namespace modal_answer {

struct Seen
{
    QString title;
    QStringList texts; // every label's text, the informative text included
    QString default_button;
};

using Action = std::function<void(QWidget *box)>;

namespace detail {

inline QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

struct Run
{
    QList<Action> actions;
    QList<Seen> seen;
    QPointer<QWidget> last;
};

inline void poll(const std::shared_ptr<Run> &run, int tries_left)
{
    if (run->seen.size() >= run->actions.size() || tries_left <= 0)
        return;
    QTimer::singleShot(10, [run, tries_left] {
        QWidget *box = QApplication::activeModalWidget();
        // A box already answered may still be on its way out.
        if (!box || box == run->last) {
            poll(run, tries_left - 1);
            return;
        }
        Seen seen;
        seen.title = box->windowTitle();
        for (const QLabel *label : box->findChildren<QLabel *>())
            seen.texts << label->text();
        if (auto *message = qobject_cast<QMessageBox *>(box); message && message->defaultButton())
            seen.default_button = plain(message->defaultButton()->text());
        run->last = box;
        const Action act = run->actions.at(run->seen.size());
        run->seen << seen;
        poll(run, 300);
        act(box);
    });
}

} // namespace detail

// Clicks the button whose text (without "&") is `label`; a box without one is closed instead.
inline Action press(const QString &label)
{
    return [label](QWidget *box) {
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
            if (detail::plain(button->text()) == label) {
                button->click();
                return;
            }
        }
        box->close();
    };
}

// Clicks a standard button of a QMessageBox (Yes, No, ...).
inline Action press(QMessageBox::StandardButton which)
{
    return [which](QWidget *box) {
        auto *message = qobject_cast<QMessageBox *>(box);
        if (QAbstractButton *button = message ? message->button(which) : nullptr)
            button->click();
        else
            box->close();
    };
}

// Closes the box as its window's close button does.
inline Action close_box()
{
    return [](QWidget *box) { box->close(); };
}

// Takes the next boxes in turn; the list fills as they come.
inline std::shared_ptr<const QList<Seen>> answer(QList<Action> actions)
{
    auto run = std::make_shared<detail::Run>();
    run->actions = std::move(actions);
    detail::poll(run, 300);
    return std::shared_ptr<const QList<Seen>>(run, &run->seen);
}

} // namespace modal_answer
