/*
 * Tests FindCommands in a shown window whose current editor the test picks through the fixture's
 * `current` pointer, so setting it to null stands for having no editor. The find/replace dialog is
 * checked to be made lazily, made only once, reused by both show_find and show_replace, and seeded
 * from the editor's selection. Its find and replace signals must act on whichever editor is
 * current at that moment and be dropped when none is. Go-to-line must show the caret's line
 * counted from one and move the caret to the chosen line.
 */
#include "common/test_support.h"
#include "ui/modules/dialogs/find_replace_dialog.h"
#include "ui/modules/dialogs/goto_line_dialog.h"
#include "ui/window/find_commands.h"

#include <Qsci/qsciscintilla.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// A window whose current editor the test chooses, with the commands bound to it.
struct Fixture
{
    QWidget window;
    QsciScintilla *editor = new QsciScintilla(&window);
    QsciScintilla *current = editor;
    // The lambda reads `current` on every call, so a test switches or removes the editor just by
    // assigning the field. It is declared after `editor` and `current` so both are set before the
    // commands exist.
    FindCommands commands{&window, [this] { return current; }};

    Fixture()
    {
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("value %1 = value %1").arg(i);
        editor->setText(lines.join(QLatin1Char('\n')));
        editor->resize(400, 200);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    int caret_line() const
    {
        int line = 0;
        int index = 0;
        // getCursorPosition gives a zero-based line, so caret_line returns 24 for the 25th line.
        editor->getCursorPosition(&line, &index);
        return line;
    }
};

} // namespace

class TestFindCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void dialog_is_made_once_and_takes_the_selection()
    {
        Fixture f;
        // Without a current editor the commands do nothing.
        f.current = nullptr;
        f.commands.show_find();
        f.commands.goto_line();
        QVERIFY(!f.commands.dialog());
        f.current = f.editor;
        f.editor->setSelection(2, 0, 2, 5);
        f.commands.show_replace();
        FindReplaceDialog *dialog = f.commands.dialog();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->is_replace_mode());
        QCOMPARE(dialog->get_find_text(), QStringLiteral("value"));

        dialog->hide();
        f.editor->setCursorPosition(0, 0);
        f.commands.show_find();
        QCOMPARE(f.commands.dialog(), dialog);
        QVERIFY(!dialog->is_replace_mode());
        // Nothing selected: the field keeps what it had.
        QCOMPARE(dialog->get_find_text(), QStringLiteral("value"));
    }

    void dialog_requests_run_on_the_current_editor()
    {
        Fixture f;
        f.commands.show_replace();
        FindReplaceDialog *dialog = f.commands.dialog();
        Q_EMIT dialog->find_next(QStringLiteral("value 12 "), false, false, false);
        QCOMPARE(f.editor->selectedText(), QStringLiteral("value 12 "));
        QCOMPARE(dialog->status_text(), QStringLiteral("找到: 行 12"));

        Q_EMIT dialog->find_next(QStringLiteral("absent"), false, false, false);
        QCOMPARE(dialog->status_text(), QStringLiteral("未找到匹配"));

        Q_EMIT dialog->replace_all(QStringLiteral("value"), QStringLiteral("v"), true, true, false);
        // Each of the 30 lines holds "value" twice, so 30 × 2 gives 60 replacements.
        QCOMPARE(dialog->status_text(), QStringLiteral("已替换 60 处"));
        QVERIFY(f.editor->text().startsWith(QStringLiteral("v 1 = v 1\n")));

        // Without a current editor the request is dropped.
        f.current = nullptr;
        Q_EMIT dialog->find_next(QStringLiteral("v"), false, false, false);
        // The status still shows the earlier replace count, which proves the dropped request never
        // reached the dialog.
        QCOMPARE(dialog->status_text(), QStringLiteral("已替换 60 处"));
    }

    void goto_line_jumps_to_the_chosen_line()
    {
        Fixture f;
        f.editor->setCursorPosition(4, 3);
        QString label;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<GotoLineDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            label = dialog->findChild<QLineEdit *>()->text();
            dialog->set_current_line(25);
            dialog->findChild<QPushButton *>(QStringLiteral("primaryButton"))->click();
        });
        f.commands.goto_line();
        QCOMPARE(label, QStringLiteral("5"));
        QCOMPARE(f.caret_line(), 24);
    }
};

QTEST_MAIN(TestFindCommands)
#include "test_find_commands.moc"
