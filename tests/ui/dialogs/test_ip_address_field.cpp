/*
 * Checks IPAddressField, four octet boxes that read and write a dotted address, and IPOctetEdit, a
 * single box that emits next_field or prev_field at its edges. text() always yields four parts:
 * missing parts read 0 and extra parts are dropped. The typing tests send real key clicks to
 * whichever widget holds focus, so each key lands in the box that focus has moved to. The focused
 * helper reports which box that is.
 */
#include "common/test_support.h"
#include "ui/widgets/ip_address_field.h"
#include "ui/widgets/ip_octet_edit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

class TestIPAddressField : public QObject
{
    Q_OBJECT

    // The box that has the focus, -1 for none.
    static int focused(const IPAddressField &field)
    {
        // The field has four boxes, indexes 0 to 3.
        for (int i = 0; i < 4; ++i) {
            if (field.octet(i)->hasFocus())
                return i;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void text_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("text");
        // A null `set` means setText is never called, and empty boxes still read as 0.0.0.0.
        QTest::newRow("empty boxes") << QString() << "0.0.0.0";
        QTest::newRow("whole address") << "127.0.0.2" << "127.0.0.2";
        QTest::newRow("missing parts") << "10.1" << "10.1.0.0";
        QTest::newRow("extra parts dropped") << "1.2.3.4.5" << "1.2.3.4";
    }
    void text()
    {
        QFETCH(QString, set);
        IPAddressField field;
        QSignalSpy changed(&field, &IPAddressField::textChanged);
        if (!set.isNull())
            field.setText(set);
        QTEST(field.text(), "text");
        if (!set.isNull())
            QCOMPARE(changed.last().first().toString(), field.text());
    }

    void placeholder_goes_box_by_box()
    {
        IPAddressField field;
        // The placeholder is split at its dots, one part per box.
        field.setPlaceholderText(QStringLiteral("192.168.1.100"));
        QCOMPARE(field.octet(0)->placeholderText(), QStringLiteral("192"));
        QCOMPARE(field.octet(3)->placeholderText(), QStringLiteral("100"));
        QCOMPARE(field.size(), QSize(180, 28));
    }

    void typing_moves_between_boxes_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("three digits move on") << "192" << 1 << "192.0.0.0";
        // "25" may still grow to 250–255, so focus stays. Any digit after "26" would exceed 255,
        // so focus moves on. "300" moves after "30", and "256" refuses the "6". A dot typed into
        // an empty box that was just reached does not skip ahead, but a second dot does.
        QTest::newRow("25 may still grow") << "25" << 0 << "25.0.0.0";
        QTest::newRow("26 cannot") << "26" << 1 << "26.0.0.0";
        QTest::newRow("dot moves on, not typed") << "7.8" << 1 << "7.8.0.0";
        QTest::newRow("dot after a full octet does not skip a box") << "192.1" << 1
                                                                     << "192.1.0.0";
        QTest::newRow("a second dot does") << "192..1" << 2 << "192.0.1.0";
        QTest::newRow("a whole address") << "127.0.0.3" << 3 << "127.0.0.3";
        QTest::newRow("no box after the last") << "1.2.3.255" << 3 << "1.2.3.255";
        QTest::newRow("30 moves on at once") << "300" << 1 << "30.0.0.0";
        QTest::newRow("256 is refused") << "256" << 0 << "25.0.0.0";
        QTest::newRow("no leading zero") << "01" << 0 << "0.0.0.0";
        QTest::newRow("letters refused") << "ab1" << 0 << "1.0.0.0";
    }
    void typing_moves_between_boxes()
    {
        QFETCH(QString, keys);
        IPAddressField field;
        field.show();
        QApplication::setActiveWindow(&field);
        // Focus only follows keys once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&field));
        field.octet(0)->setFocus();
        // Asks for the focus widget before every key, so a move to the next box takes effect from
        // the following key.
        for (const QChar c : keys) {
            QWidget *target = QApplication::focusWidget();
            QVERIFY(target);
            QTest::keyClick(target, c.toLatin1());
        }
        QTEST(focused(field), "box");
        QTEST(field.text(), "text");
    }

    void edge_keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("prev");
        QTest::addColumn<QString>("after");
        // Left at cursor 0 and Backspace in an empty box emit prev_field. Right at the end and "."
        // emit next_field. The dot is never inserted.
        QTest::newRow("left at the start") << "12" << 0 << int(Qt::Key_Left) << 0 << 1 << "12";
        QTest::newRow("left inside") << "12" << 1 << int(Qt::Key_Left) << 0 << 0 << "12";
        QTest::newRow("right at the end") << "12" << 2 << int(Qt::Key_Right) << 1 << 0 << "12";
        QTest::newRow("right inside") << "12" << 1 << int(Qt::Key_Right) << 0 << 0 << "12";
        QTest::newRow("backspace in an empty box")
            << "" << 0 << int(Qt::Key_Backspace) << 0 << 1 << "";
        QTest::newRow("backspace deletes") << "12" << 2 << int(Qt::Key_Backspace) << 0 << 0
                                           << "1";
        QTest::newRow("dot") << "1" << 1 << int(Qt::Key_Period) << 1 << 0 << "1";
    }
    void edge_keys()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, key);
        IPOctetEdit box;
        box.setText(text);
        box.setCursorPosition(cursor);
        QSignalSpy next(&box, &IPOctetEdit::next_field);
        QSignalSpy prev(&box, &IPOctetEdit::prev_field);
        QTest::keyClick(&box, Qt::Key(key), Qt::NoModifier);
        QTEST(int(next.size()), "next");
        QTEST(int(prev.size()), "prev");
        QTEST(box.text(), "after");
    }

    void backspace_walks_back_and_focus_selects_all()
    {
        IPAddressField field;
        // "10.20" fills the first two boxes and leaves boxes 2 and 3 empty.
        field.setText(QStringLiteral("10.20"));
        field.show();
        QApplication::setActiveWindow(&field);
        QVERIFY(QTest::qWaitForWindowActive(&field));
        field.octet(2)->setFocus();
        // Backspace in empty box 2 moves focus to box 1, which selects its contents. QTRY retries
        // until the selection shows.
        QTest::keyClick(field.octet(2), Qt::Key_Backspace);
        QCOMPARE(focused(field), 1);
        QTRY_COMPARE(field.octet(1)->selectedText(), QStringLiteral("20"));
        // Typing over the selection replaces the octet.
        QTest::keyClicks(field.octet(1), QStringLiteral("3"));
        QCOMPARE(field.text(), QStringLiteral("10.3.0.0"));
    }
};

QTEST_MAIN(TestIPAddressField)
#include "test_ip_address_field.moc"
