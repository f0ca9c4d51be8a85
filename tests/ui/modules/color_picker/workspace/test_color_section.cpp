/*
 * Qt Test suite for the ColorSection colour-picker widget and its child rows, the ASXC corner
 * panel, the results table and the format chooser. Most checks are data-driven: each `_data` slot
 * declares columns and rows, and the slot of the same name fetches one row per run. Several tests
 * connect lambdas that inspect the section at the moment a signal fires, which pins down the order
 * in which state changes and signals are emitted. The system clipboard and the theme are
 * process-wide, so tests overwrite or restore them explicitly rather than relying on earlier
 * tests.
 */
#include "common/test_support.h"
#include "ui/modules/color_picker/asxc_panel.h"
#include "ui/modules/color_picker/clickable_line_edit.h"
#include "ui/modules/color_picker/color_register_row.h"
#include "ui/modules/color_picker/color_section.h"
#include "ui/modules/color_picker/extra_register_row.h"
#include "ui/skin/skin_manager.h"
#include "ui/statusbar/main_status_bar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

// QObject holding the test slots; QTest runs every private slot in declaration order, pairing each
// `name_data` slot with `name`.
class TestColorSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so whatever test_support::isolate sets up is in place
    // before any ColorSection below is built.
    void initTestCase() { test_support::isolate(); }

    void rows_are_numbered_like_the_keys_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("clear_text");
        QTest::addColumn<QString>("mark_text");

        // Rows follow the keyboard number row: indexes 0 to 8 are labelled 1 to 9 and index 9 is
        // labelled 0, in both the clear and the mark button.
        QTest::newRow("first") << 0 << "清 1"
                               << "一";
        QTest::newRow("fifth") << 4 << "清 5"
                               << "五";
        QTest::newRow("ninth") << 8 << "清 9"
                               << "九";
        QTest::newRow("tenth") << 9 << "清 0"
                               << "〇";
    }
    void rows_are_numbered_like_the_keys()
    {
        QFETCH(int, index);
        QFETCH(QString, clear_text);
        QFETCH(QString, mark_text);

        ColorSection section;
        ColorRegisterRow *row = section.register_row(index);
        QVERIFY(row);
        QCOMPARE(row->clear_button()->text(), clear_text);
        QCOMPARE(row->mark_button()->text(), mark_text);
        QVERIFY(row->mark_button()->isCheckable());
        // Only indexes 0 to 9 exist; anything outside gives nullptr, so callers must check the
        // pointer before use.
        QCOMPARE(section.register_row(10), nullptr);
        QCOMPARE(section.register_row(-1), nullptr);
    }

    void template_lines_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("rgb");
        QTest::addColumn<QString>("line");

        // The xy format right-aligns x and y in a minimum width of four (5 becomes "   5") and
        // writes the colour as six lower-case hex digits. The bin-dict format drops x and y and
        // follows the colour with the fixed word 0x101010.
        QTest::newRow("xy color") << "X, Y, Color" << 5 << 7 << 0x00FF80
                                  << "\t{   5,    7, 0x00ff80 },";
        QTest::newRow("bin dict") << "VYK-Bin-Dict" << 5 << 7 << 0x00FF80
                                  << "\t{0x00ff80, 0x101010},";
        // Any format name not recognised falls back to the xy layout.
        QTest::newRow("unknown format uses xy color")
            << "Other" << 1234 << 0 << 0xABCDEF << "\t{1234,    0, 0xabcdef },";
        // The width is a minimum, not a limit: 123456 is printed whole and only pushes the column
        // wider.
        QTest::newRow("wide numbers are not cut")
            << "X, Y, Color" << 123456 << 99999 << 0 << "\t{123456, 99999, 0x000000 },";
    }
    void template_lines()
    {
        QFETCH(QString, format);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, rgb);
        QFETCH(QString, line);

        QCOMPARE(ColorSection::template_line(format, x, y, rgb), line);
    }

    void generation_uses_the_rows_holding_a_colour_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("text");

        QTest::newRow("none") << "X, Y, Color" << QList<int>{} << "";
        // Row i is filled with x = (i + 1) * 10, y = (i + 1) * 20 and rgb = i + 1, so row 0 gives
        // 10, 20, 0x000001 and row 9 gives 100, 200, 0x00000a. Lines are joined by newline in row
        // order, and empty rows are skipped.
        QTest::newRow("rows 0 and 9") << "X, Y, Color" << QList<int>{0, 9}
                                      << "\t{  10,   20, 0x000001 },\n\t{ 100,  200, 0x00000a },";
        QTest::newRow("bin dict") << "VYK-Bin-Dict" << QList<int>{3} << "\t{0x000004, 0x101010},";
    }
    void generation_uses_the_rows_holding_a_colour()
    {
        QFETCH(QString, format);
        QFETCH(QList<int>, rows);
        QFETCH(QString, text);

        ColorSection section;
        section.set_current_format(format);
        // Seeds a stale entry so the test proves generation replaces the results table rather than
        // appending to it.
        section.set_results_table({QStringLiteral("old")});
        for (int i : rows)
            section.set_register_color(i, (i + 1) * 10, (i + 1) * 20, i + 1);
        QStringList order;
        QString generated;
        // Checks inside the handler that result_text already equals the emitted code, i.e. the
        // section updates itself before announcing.
        connect(&section, &ColorSection::code_generated, &section, [&](const QString &t) {
            order << QStringLiteral("code");
            generated = t;
            // The section's own text is in place before the main window is told.
            QCOMPARE(section.result_text(), t);
        });
        connect(&section, &ColorSection::generate_code_clicked, &section,
                [&]() { order << QStringLiteral("generate"); });

        // One click must emit code_generated first and generate_code_clicked second.
        section.generate_button()->click();

        QCOMPARE(order, (QStringList{QStringLiteral("code"), QStringLiteral("generate")}));
        QCOMPARE(generated, text);
        // QString::split on an empty string yields one empty entry, so the empty case is compared
        // against an empty list instead.
        QCOMPARE(section.results(), text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
        // The copy button puts exactly the generated text, newlines included, on the clipboard.
        section.copy_button()->click();
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    void register_text_parse_takes_any_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("rgb");

        // Blanks around the commas and around the whole text are accepted; parsing stops after the
        // hex digits, so anything trailing them is ignored.
        QTest::newRow("blanks round commas") << "12 , 34 ,0xff00ff" << true << 12 << 34 << 0xFF00FF;
        QTest::newRow("row text") << "5, 7, 0x00ff80" << true << 5 << 7 << 0x00FF80;
        QTest::newRow("surrounding white space") << "\n\t 1,2,0xAb \n" << true << 1 << 2 << 0xAB;
        QTest::newRow("trailing text ignored") << "3,4,0x10zz and more" << true << 3 << 4 << 0x10;
        // The colour is reduced to its low 24 bits: 0xff123456 becomes 0x123456. Hex values wider
        // than 32 bits are refused instead.
        QTest::newRow("bits above 23 dropped") << "1,2,0xff123456" << true << 1 << 2 << 0x123456;
        // The colour must use a lower-case 0x prefix; a hash or 0X is refused, as are negative
        // numbers and an x that overflows int.
        QTest::newRow("hash colour") << "12,34,#ff00ff" << false << 0 << 0 << 0;
        QTest::newRow("upper-case X") << "12,34,0XFF00FF" << false << 0 << 0 << 0;
        QTest::newRow("negative") << "-1,2,0x1" << false << 0 << 0 << 0;
        QTest::newRow("x beyond int") << "99999999999,1,0x1" << false << 0 << 0 << 0;
        QTest::newRow("colour beyond 32 bits") << "1,2,0x123456789" << false << 0 << 0 << 0;
        QTest::newRow("no digits after 0x") << "1,2,0x" << false << 0 << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0 << 0;
        QTest::newRow("semicolons") << "1;2;0x1" << false << 0 << 0 << 0;
        // Only ASCII digits count; full-width digits make the whole text invalid.
        QTest::newRow("full-width digits") << "１２,3,0x1" << false << 0 << 0 << 0;
        // The length is passed explicitly so the embedded NUL is part of the string instead of
        // ending it.
        QTest::newRow("nul characters")
            << QString::fromUtf16(u"1\u0000,2,0x1", 8) << false << 0 << 0 << 0;
        // Long inputs check that size alone causes no failure: a 100000-digit x is refused as
        // overflow, a long tail after valid hex is still ignored, and 5000 hex digits are refused
        // as too wide.
        QTest::newRow("very long digits")
            << QString(100000, QLatin1Char('9')) + ",1,0x1" << false << 0 << 0 << 0;
        QTest::newRow("very long tail")
            << "1,2,0x3" + QString(100000, QLatin1Char('g')) << true << 1 << 2 << 3;
        QTest::newRow("long hex run")
            << "1,2,0x" + QString(5000, QLatin1Char('f')) << false << 0 << 0 << 0;
    }
    void register_text_parse_takes_any_text()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, rgb);

        const auto parsed = ColorSection::parse_register_text(text);
        QCOMPARE(parsed.has_value(), ok);
        if (ok) {
            QCOMPARE(parsed->x, x);
            QCOMPARE(parsed->y, y);
            QCOMPARE(parsed->rgb, rgb);
        }
    }

    void setting_a_register_announces_only_changes()
    {
        ColorSection section;
        QSignalSpy changed(&section, &ColorSection::register_text_changed);
        section.set_register_color(2, 5, 7, 0x00FF80);
        // Setting the same value again emits nothing, so the spy holds exactly one emission
        // carrying the index and the formatted row text.
        section.set_register_color(2, 5, 7, 0x00FF80);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 2);
        QCOMPARE(changed.at(0).at(1).toString(), QStringLiteral("5, 7, 0x00ff80"));

        // A null pointer empties the row and counts as a change, taking the count to two.
        section.set_register_pos_color(2, PosColorPtr());
        QCOMPARE(section.register_row(2)->text(), QString());
        QCOMPARE(changed.count(), 2);
        section.set_register_pos_color(4,
                                       std::make_shared<PosColor>(PosColor::from_xy_rgb(1, 2, 3)));
        QCOMPARE(section.register_row(4)->text(), QStringLiteral("1, 2, 0x000003"));
        // A default-constructed PosColor leaves the row without a colour, the fourth change after
        // setting row 4.
        section.set_register_pos_color(4, std::make_shared<PosColor>());
        QVERIFY(!section.register_row(4)->has_color());
        // Indexes 12 and -3 are out of range, so neither call changes a row or emits, and the
        // count stays at four.
        section.set_register_pos_color(12,
                                       std::make_shared<PosColor>(PosColor::from_xy_rgb(1, 2, 3)));
        section.set_register_color(-3, 1, 1, 1);
        QCOMPARE(changed.count(), 4);
    }

    void clear_button_clears_then_reports()
    {
        ColorSection section;
        section.set_register_color(6, 9, 9, 0x123456);
        bool empty_when_told = false;
        QSignalSpy cleared(&section, &ColorSection::register_clear_clicked);
        // Records whether row 6 is already empty when the signal arrives, proving the row is
        // cleared before it reports.
        connect(&section, &ColorSection::register_clear_clicked, &section,
                [&]() { empty_when_told = !section.register_row(6)->has_color(); });
        section.register_row(6)->clear_button()->click();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(cleared.at(0).at(0).toInt(), 6);
        QVERIFY(empty_when_told);
        // Clearing also resets the stored x coordinate to 0.
        QCOMPARE(section.register_row(6)->x(), 0);
    }

    void row_menu_copies_the_point()
    {
        ColorSection section;
        ColorRegisterRow *row = section.register_row(1);
        // A row with no colour offers no context menu at all.
        QCOMPARE(row->create_context_menu(nullptr), nullptr);
        row->set_color(12, 34, 0xA0B0C0);
        // The caller owns the returned menu; QScopedPointer deletes it when the test ends.
        QScopedPointer<QMenu> menu(row->create_context_menu(nullptr));
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        // Five entries: copy point, copy colour, copy all, a separator, and a clear action.
        QCOMPARE(actions.size(), 5);
        const QStringList texts = {QStringLiteral("复制坐标: (12, 34)"),
                                   QStringLiteral("复制颜色: 0xa0b0c0"),
                                   QStringLiteral("复制全部: 12, 34, 0xa0b0c0")};
        const QStringList clips = {QStringLiteral("12, 34"), QStringLiteral("0xa0b0c0"),
                                   QStringLiteral("12, 34, 0xa0b0c0")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(actions[i]->text(), texts[i]);
            actions[i]->trigger();
            QCOMPARE(QApplication::clipboard()->text(), clips[i]);
        }
        QVERIFY(actions[3]->isSeparator());
        QSignalSpy cleared(&section, &ColorSection::register_clear_clicked);
        // The clear entry behaves like the clear button: it emits register_clear_clicked once and
        // empties the row.
        actions[4]->trigger();
        QCOMPARE(cleared.count(), 1);
        QVERIFY(!row->has_color());
    }

    void colour_square_clicks_data()
    {
        QTest::addColumn<int>("gap_ms");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QStringList>("messages");

        // A gap of -1 means a single click. A single click copies the colour only after the
        // double-click window expires; two clicks 50 ms apart count as one double click that
        // copies the coordinates and reports nothing about the colour.
        QTest::newRow("single") << -1 << true
                                << QStringList{QStringLiteral("颜色已复制: 0x00ff80")};
        QTest::newRow("double") << 50 << true << QStringList{QStringLiteral("坐标已复制: 5, 7")};
        // Clicks 300 ms apart are taken as two single clicks, so the test relies on
        // DOUBLE_CLICK_MS being shorter than 300.
        QTest::newRow("two singles 300 ms apart")
            << 300 << true
            << QStringList{QStringLiteral("颜色已复制: 0x00ff80"),
                           QStringLiteral("颜色已复制: 0x00ff80")};
        // An empty row reacts to neither single nor double clicks with any message.
        QTest::newRow("empty row, single") << -1 << false << QStringList{};
        QTest::newRow("empty row, double") << 50 << false << QStringList{};
    }
    void colour_square_clicks()
    {
        QFETCH(int, gap_ms);
        QFETCH(bool, filled);
        QFETCH(QStringList, messages);

        ColorSection section;
        // Shown so the square is a visible widget that receives the simulated mouse events.
        section.show();
        ColorRegisterRow *row = section.register_row(0);
        if (filled)
            row->set_color(5, 7, 0x00FF80);
        QStringList seen;
        connect(&section, &ColorSection::status_message, &section,
                [&](const QString &m) { seen << m; });
        QTest::mouseClick(row->square(), Qt::LeftButton);
        if (gap_ms >= 0) {
            QTest::qWait(gap_ms);
            QTest::mouseClick(row->square(), Qt::LeftButton);
        }
        // Waits past the double-click window plus a margin so any pending single click has
        // resolved before messages are compared.
        QTest::qWait(ColorRegisterRow::DOUBLE_CLICK_MS + 150);
        QCOMPARE(seen, messages);
    }

    void extra_rows_report_store_indexes()
    {
        ColorSection section;
        // Extra rows are addressed by their 0-based position in the get/set calls but labelled
        // from 11 upward, so position k shows 11 + k.
        section.set_extra_registers(QList<PosColor>{PosColor::from_xy_rgb(1, 1, 0x010101),
                                                    PosColor::from_xy_rgb(2, 2, 0x020202),
                                                    PosColor::from_xy_rgb(3, 3, 0x030303)});
        QCOMPARE(section.extra_register_count(), 3);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(section.extra_row(k)->number_label()->text(), QString::number(11 + k));
        QCOMPARE(section.get_extra_register_text(1), QStringLiteral("2, 2, 0x020202"));
        // Positions outside the list read as an empty string, and writes to them, like position 7
        // below, are ignored.
        QCOMPARE(section.get_extra_register_text(3), QString());
        QCOMPARE(section.get_extra_register_text(-1), QString());
        section.set_extra_register_text(2, QStringLiteral("note"));
        section.set_extra_register_text(7, QStringLiteral("ignored"));
        QCOMPARE(section.get_extra_register_text(2), QStringLiteral("note"));

        QSignalSpy deleted(&section, &ColorSection::extra_delete_clicked);
        // The delete signal carries the label number, 11 for position 1, not the position itself.
        section.extra_row(1)->delete_button()->click();
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toInt(), 11);

        // Rebuilding from a shorter list drops the rows beyond it.
        section.set_extra_registers(
            QList<PosColorPtr>{std::make_shared<PosColor>(PosColor::from_xy_rgb(9, 9, 9))});
        QCOMPARE(section.extra_register_count(), 1);
        QCOMPARE(section.get_extra_register_text(0), QStringLiteral("9, 9, 0x000009"));
        // Unlike the clear-all button, clear_all_registers also removes the extra rows.
        section.clear_all_registers();
        QCOMPARE(section.extra_register_count(), 0);
    }

    void extra_row_double_click_copies()
    {
        ColorSection section;
        section.set_extra_registers(QList<PosColor>{PosColor::from_xy_rgb(40, 50, 0xFFEEDD)});
        section.show();
        QSignalSpy status(&section, &ColorSection::status_message);
        ClickableLineEdit *line = section.extra_row(0)->line();
        // With no selection a double click copies the whole line and reports it; with a selection
        // it copies only the selected text, "40" for characters 0 and 1.
        line->deselect();
        // Emits the line's signal directly instead of simulating a mouse double click.
        Q_EMIT line->double_clicked();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("40, 50, 0xffeedd"));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("数值已复制: 40, 50, 0xffeedd"));
        line->setSelection(0, 2);
        Q_EMIT line->double_clicked();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("40"));
    }

    void corner_values_data()
    {
        QTest::addColumn<QString>("corner");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QPoint>("shown");

        // set_value clamps each coordinate to 0 through 99999: negatives show 0 and INT_MAX shows
        // 99999.
        QTest::newRow("plain") << "A" << 10 << 20 << QPoint(10, 20);
        QTest::newRow("negative shows 0") << "S" << -1 << -5 << QPoint(0, 0);
        QTest::newRow("huge is capped") << "X" << 5000000 << INT_MAX << QPoint(99999, 99999);
        // Corner names are case-sensitive; an unknown name stores nothing and reads back as (0,
        // 0).
        QTest::newRow("unknown corner") << "Q" << 10 << 20 << QPoint(0, 0);
        QTest::newRow("lower-case is unknown") << "c" << 10 << 20 << QPoint(0, 0);
    }
    void corner_values()
    {
        QFETCH(QString, corner);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QPoint, shown);

        ColorSection section;
        QSignalSpy changed(&section, &ColorSection::asxc_value_changed);
        section.asxc_panel()->set_value(corner, x, y);
        QCOMPARE(section.asxc_panel()->get_value(corner), shown);
        // Setting values in code and clear_all are silent; only user edits emit
        // asxc_value_changed.
        QCOMPARE(changed.count(), 0);
        section.asxc_panel()->clear_all();
        QCOMPARE(section.asxc_panel()->get_value(corner), QPoint(0, 0));
        QCOMPARE(changed.count(), 0);
    }

    void typing_into_a_corner_emits_valid_values_only_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");

        // The spin box keeps only digits: letters and the minus sign are dropped and input stops
        // at five digits, so 12345678 becomes 12345.
        QTest::newRow("number") << "123" << 123;
        QTest::newRow("letters are refused") << "abc" << 0;
        QTest::newRow("minus is refused") << "-45" << 45;
        QTest::newRow("too many digits") << "12345678" << 12345;
        QTest::newRow("mixed junk") << "7x8?9" << 789;
    }
    void typing_into_a_corner_emits_valid_values_only()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);

        ColorSection section;
        // Presets y to 77 so the test can check that typing into the x box never disturbs y.
        section.asxc_panel()->set_value(QStringLiteral("C"), 0, 77);
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        QSpinBox *spin = section.asxc_panel()->x_spin(QStringLiteral("C"));
        spin->setFocus();
        spin->selectAll();
        // Selecting all and deleting empties the field, so the typed text starts from a blank box.
        QTest::keyClick(spin, Qt::Key_Delete);
        // The spy is created after the field is emptied so it records only emissions caused by the
        // typed keys.
        QSignalSpy changed(&section, &ColorSection::asxc_value_changed);
        QTest::keyClicks(spin, typed);
        QCOMPARE(spin->value(), value);
        // Every emission, including intermediate ones per keystroke, must carry corner C, an
        // in-range x and the unchanged y.
        for (const QList<QVariant> &args : changed) {
            QCOMPARE(args.at(0).toString(), QStringLiteral("C"));
            QVERIFY(args.at(1).toInt() >= 0 && args.at(1).toInt() <= ASXCPanel::MAX_COORD);
            QCOMPARE(args.at(2).toInt(), 77);
        }
        // When nothing valid was typed the value stays 0 and no emission is required, so only
        // non-zero cases demand a final matching signal.
        if (value != 0) {
            QVERIFY(!changed.isEmpty());
            QCOMPARE(changed.last().at(1).toInt(), value);
        }
        QSignalSpy clicked(&section, &ColorSection::asxc_button_clicked);
        // The corner's button reports its own corner name.
        section.asxc_panel()->button(QStringLiteral("C"))->click();
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("C"));
    }

    void clear_all_empties_rows_and_results_but_not_extras()
    {
        ColorSection section;
        section.set_register_color(0, 1, 2, 3);
        section.set_register_color(9, 1, 2, 3);
        section.set_extra_registers(QList<PosColor>{PosColor::from_xy_rgb(1, 1, 1)});
        // Generates first so there is result text for clear-all to remove.
        section.generate_button()->click();
        QVERIFY(!section.result_text().isEmpty());
        bool rows_empty_when_told = false;
        // Checks at signal time that both filled rows and the results are already empty, so
        // clear-all clears before it reports.
        connect(&section, &ColorSection::clear_all_clicked, &section, [&]() {
            rows_empty_when_told = !section.register_row(0)->has_color() &&
                                   !section.register_row(9)->has_color() &&
                                   section.results().isEmpty();
        });
        section.clear_all_button()->click();
        QVERIFY(rows_empty_when_told);
        QCOMPARE(section.result_text(), QString());
        // The extra registers survive clear-all.
        QCOMPARE(section.extra_register_count(), 1);
    }

    void letter_keys_press_the_buttons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("signal");

        // Signal names are normalised signatures because they are looked up with indexOfSignal.
        QTest::newRow("Z clears") << int(Qt::Key_Z) << "clear_all_clicked()";
        QTest::newRow("F generates") << int(Qt::Key_F) << "generate_code_clicked()";
    }
    void letter_keys_press_the_buttons()
    {
        QFETCH(int, key);
        QFETCH(QString, signal);

        ColorSection section;
        section.show();
        // The window must be active for the letter-key shortcuts to reach the section.
        QApplication::setActiveWindow(&section);
        QVERIFY(QTest::qWaitForWindowActive(&section));
        // A misspelt signature yields index -1, which would leave the spy invalid.
        const int index = section.metaObject()->indexOfSignal(signal.toLatin1().constData());
        QSignalSpy spy(&section, section.metaObject()->method(index));
        QTest::keyClick(&section, Qt::Key(key));
        QCOMPARE(spy.count(), 1);
    }

    void c_key_copies_the_own_generation()
    {
        ColorSection section;
        section.set_register_color(1, 2, 3, 0x040506);
        section.generate_button()->click();
        // Overwrites the clipboard so the C key must put the section's own generated code back on
        // it.
        QApplication::clipboard()->setText(QStringLiteral("something else"));
        section.show();
        QApplication::setActiveWindow(&section);
        QVERIFY(QTest::qWaitForWindowActive(&section));
        QTest::keyClick(&section, Qt::Key_C);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\t{   2,    3, 0x040506 },"));
    }

    void copy_confirmations_reach_the_window_status_bar()
    {
        // The section emits status messages; placed in a QMainWindow with a MainStatusBar, its
        // copy confirmations end up shown in that bar.
        QMainWindow window;
        auto *bar = new MainStatusBar(&window);
        window.setStatusBar(bar);
        auto *section = new ColorSection(&window);
        window.setCentralWidget(section);
        section->set_results_table({QStringLiteral("code()")});
        // Emits the table's signal directly instead of simulating a double click on the cell.
        Q_EMIT section->results_table()->cellDoubleClicked(0, 0);
        QCOMPARE(bar->currentMessage(), QStringLiteral("已复制到剪贴板"));
    }

    void results_table_rows_and_copy()
    {
        ColorSection section;
        section.set_results_table({QStringLiteral("a()"), QStringLiteral("b()")});
        QCOMPARE(section.results_table()->rowCount(), 2);
        // Each result row is given a fixed height of 26 pixels.
        QCOMPARE(section.results_table()->rowHeight(1), 26);
        QSignalSpy status(&section, &ColorSection::status_message);
        // Double-clicking a row copies that row's text and reports the copy through
        // status_message.
        Q_EMIT section.results_table()->cellDoubleClicked(1, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("b()"));
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("已复制到剪贴板"));
        section.clear_results_table();
        QCOMPARE(section.results_table()->rowCount(), 0);
    }

    void format_chooser()
    {
        ColorSection section;
        // The chooser starts with the two built-in formats, xy first.
        QCOMPARE(section.format_combo()->count(), 2);
        QCOMPARE(section.format_combo()->itemText(0), QStringLiteral("X, Y, Color"));
        QCOMPARE(section.format_combo()->itemText(1), QStringLiteral("VYK-Bin-Dict"));
        QSignalSpy changed(&section, &ColorSection::format_changed);
        // An unknown name is ignored and emits nothing; choosing an offered one emits
        // format_changed once.
        section.set_current_format(QStringLiteral("nope"));
        QCOMPARE(changed.count(), 0);
        section.set_current_format(QStringLiteral("VYK-Bin-Dict"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(section.get_current_format(), QStringLiteral("VYK-Bin-Dict"));
        // Replacing the entries keeps the selection when it is still offered, silently.
        section.set_formats({QStringLiteral("A"), QStringLiteral("VYK-Bin-Dict")});
        QCOMPARE(section.get_current_format(), QStringLiteral("VYK-Bin-Dict"));
        QCOMPARE(changed.count(), 1);
        // When the current format is no longer offered, the selection falls to the first new entry
        // and format_changed reports it.
        section.set_formats({QStringLiteral("B")});
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("B"));
    }

    void cursor_line_and_theme_keep_filled_squares()
    {
        // The theme is global, so the test starts from dark and switches back to dark at the end.
        set_theme(QStringLiteral("dark"));
        ColorSection section;
        // The cursor line reads as "(x, y): hex: (r, g, b)" with decimal components, so 0x0A0B0C
        // shows as (10, 11, 12).
        QCOMPARE(section.cursor_label()->text(), QStringLiteral("(0, 0): 0x000000: (0, 0, 0)"));
        section.update_cursor_info(12, 34, 0x0A0B0C);
        QCOMPARE(section.cursor_label()->text(),
                 QStringLiteral("(12, 34): 0x0a0b0c: (10, 11, 12)"));
        section.set_register_color(3, 1, 1, 0xFF8000);
        // A label colour fills the square even though row 5 holds no register colour.
        section.set_register_label_color(5, QColor(0x12, 0x34, 0x56));
        // After the theme switch, both the register colour and the label colour must still be in
        // the squares' style sheets.
        set_theme(QStringLiteral("light"));
        QVERIFY(
            section.register_row(3)->square()->styleSheet().contains(QStringLiteral("#ff8000")));
        QVERIFY(
            section.register_row(5)->square()->styleSheet().contains(QStringLiteral("#123456")));
        // Clearing the label colour returns the empty square to the theme's bg_secondary colour.
        section.clear_register_label_color(5);
        QVERIFY(section.register_row(5)->square()->styleSheet().contains(
            get_color(QStringLiteral("bg_secondary"))));
        set_theme(QStringLiteral("dark"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the test slots; the moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestColorSection)
#include "test_color_section.moc"
