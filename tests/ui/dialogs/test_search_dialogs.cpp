/*
 * Checks the find/replace dialog and the go-to-line dialog through their widgets and signals.
 * FindFixture shows a find dialog and spies on its four signals, and emitted sums them so a test
 * can assert that nothing fired. Find signals carry the query, then the case, whole-word and regex
 * flags. Replace signals put the replacement text second. Theme tests switch skin_manager's theme
 * and compare stylesheets, grabbed pixels and palette colours against get_color and get_qcolor.
 */
#include "common/test_support.h"
#include "ui/modules/dialogs/find_replace_dialog.h"
#include "ui/modules/dialogs/goto_line_dialog.h"
#include "ui/skin/skin_manager.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Aborts the whole run through qFatal when no child has that object name, so a renamed widget
// fails loudly instead of being dereferenced as null.
template <typename T> T *child(const QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// A shown find dialog with every signal spied on.
struct FindFixture
{
    // Declared before the spies, so the dialog exists when they connect to it.
    FindReplaceDialog dialog;
    QSignalSpy next{&dialog, &FindReplaceDialog::find_next};
    QSignalSpy prev{&dialog, &FindReplaceDialog::find_prev};
    QSignalSpy one{&dialog, &FindReplaceDialog::replace_one};
    QSignalSpy all{&dialog, &FindReplaceDialog::replace_all};

    // Replace mode by default. Passing false opens the plain find form.
    explicit FindFixture(bool replace_mode = true) : dialog(nullptr, replace_mode)
    {
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    QLineEdit *find() const { return child<QLineEdit>(dialog, "findEdit"); }
    QLineEdit *replace() const { return child<QLineEdit>(dialog, "replaceEdit"); }
    QCheckBox *check(const char *name) const { return child<QCheckBox>(dialog, name); }
    void click(const char *name) const { child<QPushButton>(dialog, name)->click(); }
    int emitted() const { return int(next.size() + prev.size() + one.size() + all.size()); }
};

} // namespace

class TestSearchDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void empty_find_field_emits_nothing()
    {
        FindFixture f;
        f.replace()->setText(QStringLiteral("x"));
        // Even with replacement text set, no button, Return, F3 or Shift+F3 emits while the find
        // field is empty.
        for (const char *button :
             {"primaryButton", "prevButton", "replaceButton", "replaceAllButton"})
            f.click(button);
        f.find()->setFocus();
        QTest::keyClick(f.find(), Qt::Key_Return);
        QTest::keyClick(f.find(), Qt::Key_F3);
        QTest::keyClick(f.find(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f.emitted(), 0);
    }

    void buttons_and_keys_carry_the_query()
    {
        FindFixture f;
        f.find()->setText(QStringLiteral("needle"));
        f.replace()->setText(QStringLiteral("pin"));
        f.check("caseCheck")->setChecked(true);
        f.check("wordCheck")->setChecked(true);

        f.click("primaryButton");
        QCOMPARE(f.next.size(), 1);
        // Arguments are the text, case true, whole word true and regex false.
        QCOMPARE(f.next.last(), QVariantList({QStringLiteral("needle"), true, true, false}));
        f.click("prevButton");
        QCOMPARE(f.prev.last(), QVariantList({QStringLiteral("needle"), true, true, false}));
        f.click("replaceButton");
        QCOMPARE(f.one.last(), QVariantList({QStringLiteral("needle"), QStringLiteral("pin"), true,
                                             true, false}));
        f.click("replaceAllButton");
        QCOMPARE(f.all.last(), QVariantList({QStringLiteral("needle"), QStringLiteral("pin"), true,
                                             true, false}));

        // Return in the field, F3 and Shift+F3 each act once.
        f.find()->setFocus();
        // Return in the find field and F3 from the replace field each emit find_next. Shift+F3
        // emits find_prev, and the replace counts stay at 1.
        QTest::keyClick(f.find(), Qt::Key_Return);
        QCOMPARE(f.next.size(), 2);
        QTest::keyClick(f.replace(), Qt::Key_F3);
        QCOMPARE(f.next.size(), 3);
        QTest::keyClick(f.find(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f.prev.size(), 2);
        QCOMPARE(f.one.size(), 1);
        QCOMPARE(f.all.size(), 1);
    }

    void regex_turns_whole_word_off()
    {
        FindFixture f;
        QCheckBox *word = f.check("wordCheck");
        QCheckBox *regex = f.check("regexCheck");
        // Checking regex unchecks and disables whole word. Unchecking regex enables it again but
        // leaves it unchecked.
        word->setChecked(true);
        regex->setChecked(true);
        QVERIFY(!word->isChecked());
        QVERIFY(!word->isEnabled());
        QVERIFY(!f.dialog.is_whole_word());
        regex->setChecked(false);
        QVERIFY(word->isEnabled());
        QVERIFY(!word->isChecked());

        f.find()->setText(QStringLiteral("a+"));
        regex->setChecked(true);
        f.click("primaryButton");
        // With regex on, whole word goes out as false even though it was checked earlier.
        QCOMPARE(f.next.last(), QVariantList({QStringLiteral("a+"), false, false, true}));
    }

    // Whole word turned off by the regular expression box looks off, in both themes: its text
    // in the disabled colour, unlike the same box enabled.
    void disabled_whole_word_looks_disabled_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void disabled_whole_word_looks_disabled()
    {
        QFETCH(QString, theme);
        skin_manager().set_theme(theme);
        FindFixture f;
        QCheckBox *word = f.check("wordCheck");
        // Counts the pixels whose rgb value equals the colour exactly.
        const auto pixels_of = [](const QImage &image, const QColor &color) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y).rgb() == color.rgb();
            return count;
        };
        const QColor disabled = get_qcolor(QStringLiteral("fg_disabled"));
        const QImage on = word->grab().toImage();
        f.check("regexCheck")->setChecked(true);
        const QImage off = word->grab().toImage();
        QVERIFY(on != off);
        // The enabled box must contain no pixel of the fg_disabled colour, and the disabled box at
        // least one.
        QCOMPARE(pixels_of(on, disabled), 0);
        QVERIFY(pixels_of(off, disabled) > 0);
        // Sets the dark theme back so later tests start from it.
        skin_manager().set_theme(QStringLiteral("dark"));
    }

    void mode_switch_shows_and_hides_the_replace_parts()
    {
        FindFixture f(true);
        f.replace()->setText(QStringLiteral("kept"));
        QCOMPARE(f.dialog.windowTitle(), QStringLiteral("替换"));
        QVERIFY(f.replace()->isVisible());
        // The replace-mode height is kept to check that hiding the replace row and buttons shrinks
        // the dialog and that switching back restores the exact height.
        const int tall = f.dialog.height();

        f.dialog.set_replace_mode(false);
        QCOMPARE(f.dialog.windowTitle(), QStringLiteral("查找"));
        QVERIFY(!f.replace()->isVisible());
        QVERIFY(!child<QPushButton>(f.dialog, "replaceButton")->isVisible());
        QVERIFY(!child<QPushButton>(f.dialog, "replaceAllButton")->isVisible());
        QVERIFY2(f.dialog.height() < tall,
                 qPrintable(QStringLiteral("%1 -> %2").arg(tall).arg(f.dialog.height())));
        QVERIFY(f.dialog.width() >= 400);

        f.dialog.set_replace_mode(true);
        // The replace text survives while its field is hidden.
        QCOMPARE(f.dialog.get_replace_text(), QStringLiteral("kept"));
        QCOMPARE(f.dialog.height(), tall);
    }

    void closing_hides_and_keeps_the_contents()
    {
        FindFixture f(false);
        // set_find_text selects the text, so typing replaces it.
        f.dialog.set_find_text(QStringLiteral("word"));
        QCOMPARE(f.find()->selectedText(), QStringLiteral("word"));
        f.check("caseCheck")->setChecked(true);
        // Escape and the close button hide the dialog without clearing it. The text and the case
        // flag are still there when it is shown again.
        QTest::keyClick(f.find(), Qt::Key_Escape);
        QVERIFY(!f.dialog.isVisible());
        f.dialog.show();
        QCOMPARE(f.dialog.get_find_text(), QStringLiteral("word"));
        QVERIFY(f.dialog.is_case_sensitive());
        f.click("closeButton");
        QVERIFY(!f.dialog.isVisible());
    }

    void status_colour_follows_the_error_flag()
    {
        FindFixture f(false);
        auto *status = child<QLabel>(f.dialog, "statusLabel");
        QVERIFY(status->text().isEmpty());
        // With the error flag set, the status colour is log_error. Without it, the colour is
        // fg_secondary. ensurePolished applies the stylesheet before the palette is read.
        f.dialog.set_status(QStringLiteral("未找到匹配"), true);
        status->ensurePolished();
        QCOMPARE(status->palette().color(QPalette::WindowText),
                 get_qcolor(QStringLiteral("log_error")));
        f.dialog.set_status(QStringLiteral("找到: 行 3"));
        QCOMPARE(f.dialog.status_text(), QStringLiteral("找到: 行 3"));
        status->ensurePolished();
        QCOMPARE(status->palette().color(QPalette::WindowText),
                 get_qcolor(QStringLiteral("fg_secondary")));
    }

    void goto_line_accepts_only_lines_in_range_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("line"); // 0: nothing happens
        QTest::newRow("zero") << QStringLiteral("0") << 0;
        QTest::newRow("past the end") << QStringLiteral("11") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("not a number") << QStringLiteral("3a") << 0;
        QTest::newRow("last line") << QStringLiteral("10") << 10;
        QTest::newRow("spaces around") << QStringLiteral(" 4 ") << 4;
    }

    void goto_line_accepts_only_lines_in_range()
    {
        QFETCH(QString, typed);
        QFETCH(int, line);
        GotoLineDialog dialog(3, 10);
        QSignalSpy spy(&dialog, &GotoLineDialog::goto_line);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *field = child<QLineEdit>(dialog, "lineEdit");
        QCOMPARE(field->text(), QStringLiteral("3"));
        QCOMPARE(field->selectedText(), QStringLiteral("3"));
        // Bypass the validator: go must check by itself.
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        if (line == 0) {
            QCOMPARE(spy.size(), 0);
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.result(), 0);
        } else {
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy.first().first().toInt(), line);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
    }

    void goto_line_range_and_refill()
    {
        GotoLineDialog dialog(1, 10);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("跳转到行"));
        QCOMPARE(dialog.size(), QSize(300, 120));
        auto *label = dialog.findChild<QLabel *>();
        QCOMPARE(label->text(), QStringLiteral("输入行号 (1 - 10):"));
        // Changing the maximum rewrites the range label.
        dialog.set_max_line(20);
        QCOMPARE(label->text(), QStringLiteral("输入行号 (1 - 20):"));
        dialog.set_current_line(15);
        auto *field = child<QLineEdit>(dialog, "lineEdit");
        QCOMPARE(field->selectedText(), QStringLiteral("15"));
        // Typing keeps to digits.
        field->clear();
        // The validator drops the "x", leaving "12".
        QTest::keyClicks(field, QStringLiteral("1x2"));
        QCOMPARE(field->text(), QStringLiteral("12"));

        QSignalSpy spy(&dialog, &GotoLineDialog::goto_line);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Cancel rejects without emitting goto_line.
        child<QPushButton>(dialog, "cancelButton")->click();
        QCOMPARE(spy.size(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void both_dialogs_restyle_on_theme_switch()
    {
        FindReplaceDialog find;
        GotoLineDialog go(1, 5);
        const QString before_find = find.styleSheet();
        const QString before_go = go.styleSheet();
        // Switches to whichever theme is not current. Both stylesheets must change and contain the
        // new theme's colours.
        const QString other =
            skin_manager().is_dark() ? QStringLiteral("light") : QStringLiteral("dark");
        skin_manager().set_theme(other);
        QVERIFY(find.styleSheet() != before_find);
        QVERIFY(go.styleSheet() != before_go);
        QVERIFY(find.styleSheet().contains(get_color(QStringLiteral("bg_secondary"))));
        QVERIFY(go.styleSheet().contains(get_color(QStringLiteral("btn_primary_bg"))));
    }
};

QTEST_MAIN(TestSearchDialogs)
#include "test_search_dialogs.moc"
