// The small modal boxes show what they are given as it is: names of files and what scripts pass
// never turn into markup.
#include "common/modal_answer.h"
#include "common/shown_text.h"
#include "common/test_support.h"
#include "ui/modules/dialogs/message_dialogs.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Records what the box's labels read, then answers it: types `typed` into its field and presses
// Return where it has one, presses "确定" otherwise.
modal_answer::Action read_and_answer(QStringList *read, const QString &typed = {})
{
    // The lambda keeps the `read` pointer, so the caller's list must outlive the answer. It
    // gathers the shown text of every non-empty label.
    return [read, typed](QWidget *box) {
        for (const QLabel *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                *read << shown_text::label(label);
        // An input box has a line edit: the typed text is set, and Return accepts it.
        if (auto *field = box->findChild<QLineEdit *>()) {
            field->setText(typed);
            QTest::keyClick(field, Qt::Key_Return);
            return;
        }
        modal_answer::press(QStringLiteral("确定"))(box);
    };
}

} // namespace

class TestMessageDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void outside_text_is_shown_as_written_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("tag") << QStringLiteral("删除失败: <b>x.lua");
        QTest::newRow("closed tags") << QStringLiteral("<i>script</i> 说: <a href=\"x\">y</a>");
        QTest::newRow("entity") << QStringLiteral("a &amp; b &lt;c&gt;");
        QTest::newRow("image") << QStringLiteral("<img src=\"/etc/passwd\">");
    }

    void outside_text_is_shown_as_written()
    {
        QFETCH(QString, text);
        QStringList warned;
        // Queues the answer for the next modal box. The returned list should hold one entry, one
        // box answered.
        const auto seen = modal_answer::answer({read_and_answer(&warned)});
        show_warning(nullptr, QStringLiteral("错误"), text);
        QCOMPARE(seen->size(), 1);
        QVERIFY2(warned.contains(text), qPrintable(warned.join(QLatin1Char('|'))));

        QStringList asked;
        const auto seen_input =
            modal_answer::answer({read_and_answer(&asked, QStringLiteral("新名字"))});
        // Accepting the input box returns the text typed by the answer.
        const std::optional<QString> answer = ask_text(nullptr, QStringLiteral("重命名"), text, {});
        QCOMPARE(seen_input->size(), 1);
        QVERIFY2(asked.contains(text), qPrintable(asked.join(QLatin1Char('|'))));
        QCOMPARE(answer, std::optional<QString>(QStringLiteral("新名字")));
    }

    void cancelling_the_question_answers_nothing()
    {
        // Closing the box answers nothing, so ask_text returns nullopt even when a default name is
        // given.
        const auto seen = modal_answer::answer({modal_answer::close_box()});
        QCOMPARE(ask_text(nullptr, QStringLiteral("新建文件"), QStringLiteral("文件名:"),
                          QStringLiteral("main.lua")),
                 std::nullopt);
        QCOMPARE(seen->size(), 1);
    }
};

QTEST_MAIN(TestMessageDialogs)
#include "test_message_dialogs.moc"
