/*
 * Tests LogPanel together with its per-view LogStore, its LogTextView and its LogSearchBar. Each
 * test builds a fresh panel through make_panel on top of one never-connected SyslogClient and one
 * NLogServer, both made once in initTestCase, and init turns time stamps off so the shown text is
 * the bare messages. Messages enter through nlog, syslog, print_log, log and info, or through
 * signals emitted on the stream, and land in the store of their view. They reach the text view's
 * document only in later event-loop turns, so tests read shown_text, call flush or use QTRY before
 * they look at the document. Checks on colour show and repaint the window first.
 */
#include "common/test_support.h"
#include "core/config.h"
#include "core/log_text.h"
#include "network/nlog_server.h"
#include "network/peers/free_port.h"
#include "network/syslog_client.h"
#include "ui/modules/panels/log_levels.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/panels/log_search_bar.h"
#include "ui/modules/panels/log_text_view.h"
#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QtTest>

namespace {

// An empty view splits into one empty string, not an empty list, so the tests of cleared views
// compare shown_text() to an empty QString instead.
QStringList lines_of(LogPanel &panel)
{
    return panel.shown_text().split(QLatin1Char('\n'));
}

// Returns the first action whose text matches exactly, or nullptr; callers that trigger the result
// straight away depend on the entry being present.
QAction *menu_action(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The colour the character at `position` of the view's document is painted in (lines get their
// colours when they come into sight).
QColor colour_at(LogTextView *view, int position)
{
    // Colours are only applied once lines are drawn, so the window must be exposed and repainted
    // first; if it never shows, an invalid colour comes back and the caller's comparison fails
    // instead of hanging.
    view->window()->show();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return {};
    view->viewport()->repaint();
    // colours_at gives ranges relative to the start of the block, so the document position is
    // turned into an offset in its line; position 6 in a block that starts at 5 is offset 1.
    const int offset = position - view->document()->findBlock(position).position();
    // The first range that covers the offset decides; a character no range covers gives an invalid
    // QColor.
    for (const QTextLayout::FormatRange &range : view->colours_at(position)) {
        if (offset >= range.start && offset < range.start + range.length)
            return range.format.foreground().color();
    }
    return {};
}

} // namespace

class TestLogPanel : public QObject
{
    Q_OBJECT

    // A stream that is never connected and a server of the test's own, so nothing here depends
    // on another test's state.
    std::unique_ptr<SyslogClient> m_stream;
    std::unique_ptr<NLogServer> m_server;

    // The panel has no parent and is owned by the test. Its fixed 700 by 300 size is what the find
    // bar's position and the auto-scroll test are measured against.
    std::unique_ptr<LogPanel> make_panel()
    {
        auto panel = std::make_unique<LogPanel>(nullptr, m_stream.get(), m_server.get());
        panel->resize(700, 300);
        return panel;
    }

private Q_SLOTS:
    // isolate() runs before anything else in the suite, so the stream and server are made after
    // it.
    void initTestCase()
    {
        test_support::isolate();
        m_stream = std::make_unique<SyslogClient>();
        m_server = std::make_unique<NLogServer>(free_port_pair());
    }

    // Runs before every test; tests that want stamps turn them on themselves, and the next test
    // starts with them off again.
    void init() { config().set_log_show_timestamp(false); }

    // log_added fires once per message whatever its source, and the nLog view is the one shown at
    // first.
    void device_views_keep_their_own_entries()
    {
        auto panel = make_panel();
        QSignalSpy added(panel.get(), &LogPanel::log_added);
        panel->nlog(QStringLiteral("from nLog"));
        panel->syslog(QStringLiteral("from syslog"), QStringLiteral("warn"));
        panel->print_log(QStringLiteral("from print"), QStringLiteral("error"));
        QCOMPARE(added.size(), 3);
        QCOMPARE(panel->current_mode(), int(LogPanel::MODE_NLOG));
        QCOMPARE(lines_of(*panel), QStringList{QStringLiteral("from nLog")});

        panel->set_mode(LogPanel::MODE_SYSLOG);
        QVERIFY(panel->view_button(LogPanel::MODE_SYSLOG)->isChecked());
        QCOMPARE(lines_of(*panel), QStringList{QStringLiteral("from syslog")});
        // A "warn" level is stored as 1, the same number the missing-device notice gets further
        // down.
        QCOMPARE(panel->store(LogPanel::MODE_SYSLOG).at(0).level, 1);
        panel->view_button(LogPanel::MODE_PRINT)->click();
        QCOMPARE(panel->current_mode(), int(LogPanel::MODE_PRINT));
        QCOMPARE(lines_of(*panel), QStringList{QStringLiteral("from print")});
    }

    // info() writes only to the view on screen and adds nothing to its store, so rebuilding the
    // view by switching away and back drops the tool's line.
    void program_messages_stay_in_the_view_shown_only()
    {
        auto panel = make_panel();
        panel->print_log(QStringLiteral("device line"));
        panel->set_mode(LogPanel::MODE_PRINT);
        panel->info(QStringLiteral("tool line"));
        QCOMPARE(lines_of(*panel),
                 (QStringList{QStringLiteral("device line"), QStringLiteral("tool line")}));
        QCOMPARE(panel->store(LogPanel::MODE_PRINT).size(), 1);
        panel->set_mode(LogPanel::MODE_NLOG);
        panel->set_mode(LogPanel::MODE_PRINT);
        QCOMPARE(lines_of(*panel), QStringList{QStringLiteral("device line")});
    }

    // Each view has its own store, and the clear button empties only the store of the view on
    // screen.
    void clear_empties_only_the_view_shown()
    {
        auto panel = make_panel();
        panel->nlog(QStringLiteral("n"));
        panel->syslog(QStringLiteral("s"));
        panel->print_log(QStringLiteral("p"));
        panel->set_mode(LogPanel::MODE_SYSLOG);
        panel->clear_button()->click();
        QCOMPARE(panel->store(LogPanel::MODE_SYSLOG).size(), 0);
        QCOMPARE(panel->shown_text(), QString());
        QCOMPARE(panel->store(LogPanel::MODE_NLOG).size(), 1);
        QCOMPARE(panel->store(LogPanel::MODE_PRINT).size(), 1);
        // A line after the clear is the first line again, not one after an empty one.
        panel->syslog(QStringLiteral("again"));
        QCOMPARE(panel->shown_text(), QStringLiteral("again"));
    }

    // With ten more messages than the cap, the store keeps "10" through the last one; the first
    // ten are dropped in order.
    void store_and_view_keep_the_newest_lines()
    {
        auto panel = make_panel();
        const int total = LogPanel::MAX_LINES + 10;
        for (int i = 0; i < total; ++i)
            panel->nlog(QString::number(i));
        const LogStore &store = panel->store(LogPanel::MODE_NLOG);
        QCOMPARE(store.size(), qsizetype(LogPanel::MAX_LINES));
        // Nothing is lost below the cap: the newest, in order.
        QCOMPARE(store.at(0).message, QString::number(total - LogPanel::MAX_LINES));
        QCOMPARE(store.at(store.size() - 1).message, QString::number(total - 1));
        // The view's writes are queued, so this waits until none are pending before it reads the
        // document.
        QTRY_COMPARE(panel->text_view()->pending_lines(), qsizetype(0));
        QTextDocument *document = panel->text_view()->document();
        // The view caps blocks with its own MAX_LINES, while the first block is checked against
        // the panel's cap, so this test holds only while the two caps are equal.
        QCOMPARE(document->blockCount(), LogTextView::MAX_LINES);
        QCOMPARE(document->firstBlock().text(), QString::number(total - LogPanel::MAX_LINES));
        QCOMPARE(document->lastBlock().text(), QString::number(total - 1));

        // Lines of one message count one by one against the view's cap.
        panel->nlog(QStringLiteral(R"(first\nsecond)"));
        QVERIFY(panel->shown_text().endsWith(QStringLiteral("first\nsecond")));
        QCOMPARE(document->blockCount(), LogTextView::MAX_LINES);
    }

    // One huge line costs the panel no more than its cap: the rest is said, not kept.
    void a_huge_line_is_cut_to_its_cap()
    {
        auto panel = make_panel();
        const QString huge = QString(4 * 1024 * 1024, QLatin1Char('A'));
        panel->nlog(huge);
        panel->nlog(QStringLiteral("next"));
        const LogStore &store = panel->store(LogPanel::MODE_NLOG);
        // The omitted count in the note is taken from the full message size minus the store's cap.
        const QString note = QStringLiteral(" …(%1 字节已省略)").arg(huge.size() - log_text::MAX_LINE_CHARS);
        QCOMPARE(store.at(0).message.size(), log_text::MAX_LINE_CHARS + note.size());
        QVERIFY(store.at(0).message.endsWith(note));
        // The view shows less of it still, and says how much of the message it leaves out.
        const QStringList shown = lines_of(*panel);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first(),
                 QString(LogTextView::MAX_LINE_CHARS, QLatin1Char('A')) +
                     QStringLiteral(" …(%1 字节已省略)").arg(huge.size() - LogTextView::MAX_LINE_CHARS));
        QCOMPARE(shown.last(), QStringLiteral("next"));
    }

    // A store limited to 100 lines and 1000 characters.
    void stores_and_view_are_capped_in_characters()
    {
        LogStore store(100, 1000);
        // Thirty lines of about 100 characters each leave only the newest 10 under 1000
        // characters; the line cap of 100 is never reached.
        for (int i = 0; i < 30; ++i)
            store.add({QStringLiteral("00:00:00"), QString(92, QLatin1Char('a' + i % 26)), 0});
        QVERIFY(store.chars() <= 1000);
        QCOMPARE(store.size(), qsizetype(10));
        // The last line kept is the 30th, whose letter is 'a' + 29 % 26, which is 'd'.
        QCOMPARE(store.at(store.size() - 1).message.front(), QLatin1Char('a' + 29 % 26));
        // The newest line stays even when it is larger than the cap by itself.
        store.add({QString(), QString(5000, QLatin1Char('z')), 0});
        QCOMPARE(store.size(), qsizetype(1));

        auto panel = make_panel();
        LogTextView *view = panel->text_view();
        // The view gets a character cap of its own, set here small enough that 30 lines of 99
        // characters overflow it.
        view->set_max_chars(1000);
        for (int i = 0; i < 30; ++i)
            panel->nlog(QString::number(i).rightJustified(99, QLatin1Char('.')));
        QTRY_COMPARE(view->pending_lines(), qsizetype(0));
        QVERIFY(view->document()->characterCount() <= 1000);
        QVERIFY(view->document()->lastBlock().text().endsWith(QStringLiteral(".29")));
    }

    // Views that are not shown count the lines they receive on their buttons and flag unseen
    // errors; the nLog view is on screen, so its label stays bare.
    void hidden_views_count_their_lines()
    {
        auto panel = make_panel();
        panel->syslog(QStringLiteral("a"));
        panel->syslog(QStringLiteral("b"), QStringLiteral("error"));
        panel->print_log(QStringLiteral("c"));
        panel->nlog(QStringLiteral("shown"));
        QCOMPARE(panel->view_button(LogPanel::MODE_SYSLOG)->text(), QStringLiteral("syslog (2)"));
        QVERIFY(panel->unseen_error(LogPanel::MODE_SYSLOG));
        QCOMPARE(panel->view_button(LogPanel::MODE_PRINT)->text(), QStringLiteral("print (1)"));
        QVERIFY(!panel->unseen_error(LogPanel::MODE_PRINT));
        QCOMPARE(panel->view_button(LogPanel::MODE_NLOG)->text(), QStringLiteral("nLog"));
        // The count is wider than the button was; it grows rather than cut the text.
        QPushButton *syslog = panel->view_button(LogPanel::MODE_SYSLOG);
        // The button must be allowed to grow to its size hint, so that the added count is not cut
        // off.
        QVERIFY(syslog->sizeHint().width() <= syslog->maximumWidth());

        // Showing a view resets its count, its label and its error flag.
        panel->set_mode(LogPanel::MODE_SYSLOG);
        QCOMPARE(syslog->text(), QStringLiteral("syslog"));
        QCOMPARE(panel->unseen_lines(LogPanel::MODE_SYSLOG), 0);
        QVERIFY(!panel->unseen_error(LogPanel::MODE_SYSLOG));
    }

    // Errors switch views only after begin_run, only for the first error of the run, and begin_run
    // arms the switch again.
    void the_first_error_of_a_run_shows_its_view_once()
    {
        auto panel = make_panel();
        panel->print_log(QStringLiteral("before any run"), QStringLiteral("error"));
        QCOMPARE(panel->current_mode(), int(LogPanel::MODE_NLOG));
        panel->begin_run();
        panel->syslog(QStringLiteral("fine"));
        QCOMPARE(panel->current_mode(), int(LogPanel::MODE_NLOG));
        panel->print_log(QStringLiteral("main.lua:3: boom"), QStringLiteral("error"));
        QCOMPARE(panel->current_mode(), int(LogPanel::MODE_PRINT));
        panel->syslog(QStringLiteral("second"), QStringLiteral("error"));
        QCOMPARE(panel->current_mode(), int(LogPanel::MODE_PRINT));
        panel->begin_run();
        panel->syslog(QStringLiteral("next run"), QStringLiteral("error"));
        QCOMPARE(panel->current_mode(), int(LogPanel::MODE_SYSLOG));
    }

    // The panel is connected to the stream when it is built, so emitting the stream's signals here
    // feeds the syslog store directly.
    void dropped_stream_lines_are_said_where_the_gap_is()
    {
        auto panel = make_panel();
        Q_EMIT m_stream->syslog_received(QStringLiteral("before"), QStringLiteral("info"));
        // The dropped count becomes a Warn-level notice placed between the lines on either side of
        // the gap.
        Q_EMIT m_stream->messages_dropped(132785);
        Q_EMIT m_stream->syslog_received(QStringLiteral("after"), QStringLiteral("info"));
        const LogStore &store = panel->store(LogPanel::MODE_SYSLOG);
        QCOMPARE(store.size(), qsizetype(3));
        QCOMPARE(store.at(1).message, QStringLiteral("已丢弃 132785 行日志"));
        QCOMPARE(store.at(1).level, int(log_levels::Warn));
        QCOMPARE(store.at(2).message, QStringLiteral("after"));
    }

    // The log mode is read when the panel is built: the panel made under "injection" keeps it even
    // after the setting is put back to "websocket".
    void injection_mode_shows_each_raw_message_as_one_line()
    {
        config().set_log_mode(QStringLiteral("injection"));
        auto panel = make_panel();
        config().set_log_mode(QStringLiteral("websocket"));
        // The raw text holds a real newline and an escaped backslash-n inside the message.
        const QString raw = QStringLiteral("{\"type\": \"print\",\n \"level\": \"error\", "
                                           "\"message\": \"a\\nb\"}");
        Q_EMIT m_stream->log_received(raw);
        const LogStore &store = panel->store(LogPanel::MODE_SYSLOG);
        QCOMPARE(store.size(), qsizetype(1));
        // The real newline is replaced by a space, giving two spaces before "level", while the
        // escaped \n stays as it is; the entry takes the JSON's "level" value, error.
        QCOMPARE(store.at(0).message,
                 QStringLiteral("{\"type\": \"print\",  \"level\": \"error\", "
                                "\"message\": \"a\\nb\"}"));
        QCOMPARE(store.at(0).level, int(log_levels::Error));
    }

    // A path ending in ".lua:<line>:" becomes a clickable place that reports the path and the line
    // number.
    void script_places_are_links()
    {
        auto panel = make_panel();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        panel->nlog(QStringLiteral("plain line"));
        panel->nlog(QStringLiteral("/var/lua/scripts/main.lua:12: attempt to call"),
                    QStringLiteral("error"));
        LogTextView *view = panel->text_view();
        // flush writes the queued lines at once, so the blocks and their layout exist for the
        // cursor rectangles that follow.
        view->flush();
        const QTextBlock block = view->document()->lastBlock();
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + int(block.text().indexOf(QStringLiteral("main"))));
        // Two pixels to the right of the centre of the cursor before 'm' lands inside the glyph,
        // on the link.
        const QPoint on_link = view->cursorRect(cursor).center() + QPoint(2, 0);
        // The first block is "plain line", which has no place in it.
        const QPoint off_link = view->cursorRect(QTextCursor(view->document()->firstBlock())).center();
        QVERIFY(view->location_at(on_link));
        QVERIFY(!view->location_at(off_link));
        QSignalSpy activated(panel.get(), &LogPanel::location_activated);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, off_link);
        QCOMPARE(activated.size(), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, on_link);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first(),
                 (QVariantList{QStringLiteral("/var/lua/scripts/main.lua"), 12}));
        // Drawn as a link: underlined.
        view->viewport()->repaint();
        bool underlined = false;
        for (const QTextLayout::FormatRange &range : view->colours_at(block.position()))
            underlined = underlined || range.format.fontUnderline();
        QVERIFY(underlined);
    }

    // Adding lines only queues them; the document fills in later turns of the event loop.
    void lines_reach_the_view_in_the_next_turn()
    {
        auto panel = make_panel();
        QTextDocument *document = panel->text_view()->document();
        for (int i = 0; i < 3; ++i)
            panel->nlog(QStringLiteral("queued"));
        QVERIFY(document->isEmpty());
        QCOMPARE(panel->text_view()->pending_lines(), qsizetype(3));
        QTRY_COMPARE(document->blockCount(), 3);
        QCOMPARE(panel->text_view()->pending_lines(), qsizetype(0));
        // A view switch writes the store again, in the turns that follow.
        panel->set_mode(LogPanel::MODE_SYSLOG);
        panel->set_mode(LogPanel::MODE_NLOG);
        QVERIFY(document->isEmpty());
        QTRY_COMPARE(document->blockCount(), 3);
    }

    // Messages are inserted as text: tags and entities show as typed.
    void messages_are_text_not_markup()
    {
        auto panel = make_panel();
        const QString markup = QStringLiteral("<b>bold</b> &amp; <img src=x>");
        panel->nlog(markup);
        QCOMPARE(panel->shown_text(), markup);
        panel->nlog(QStringLiteral(R"({"a":1})"));
        // A message that parses as JSON is shown pretty-printed with a two-space indent; mid(1)
        // skips the markup line written first.
        QCOMPARE(lines_of(*panel).mid(1),
                 (QStringList{QStringLiteral("{"), QStringLiteral("  \"a\": 1"),
                              QStringLiteral("}")}));
    }

    void time_stamps_follow_the_setting()
    {
        auto panel = make_panel();
        panel->info(QStringLiteral("bare"));
        // Reading the text here settles "bare" in the view before the setting flips, so it is
        // written without a stamp.
        panel->shown_text();
        config().set_log_show_timestamp(true);
        panel->info(QStringLiteral("stamped"));
        const QStringList lines = lines_of(*panel);
        QCOMPARE(lines.first(), QStringLiteral("bare"));
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\[\d\d:\d\d:\d\d\] stamped$)"))
                     .match(lines.last())
                     .hasMatch(),
                 qPrintable(lines.last()));
        // The stamp in its own colour, the message in its level's.
        QCOMPARE(colour_at(panel->text_view(), 5 + 1),
                 get_qcolor(QStringLiteral("timestamp")));
    }

    // Each level is drawn with the skin colour named in the row; an unknown level such as "fatal"
    // falls back to the info colour.
    void levels_are_drawn_in_their_colours_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("token");
        QTest::newRow("info") << QStringLiteral("info") << QStringLiteral("log_info");
        QTest::newRow("warn") << QStringLiteral("warn") << QStringLiteral("log_warn");
        QTest::newRow("error") << QStringLiteral("error") << QStringLiteral("log_error");
        QTest::newRow("debug") << QStringLiteral("debug") << QStringLiteral("log_debug");
        QTest::newRow("success") << QStringLiteral("success") << QStringLiteral("log_success");
        QTest::newRow("unknown") << QStringLiteral("fatal") << QStringLiteral("log_info");
    }

    void levels_are_drawn_in_their_colours()
    {
        QFETCH(QString, level);
        QFETCH(QString, token);
        auto panel = make_panel();
        panel->log(QStringLiteral("message"), level);
        panel->shown_text();
        // With stamps off, position 0 is the first character of the message.
        QCOMPARE(colour_at(panel->text_view(), 0), get_qcolor(token));
    }

    // Every line of a message of several lines takes its level's colour (the stamp only on the
    // first), and the colours follow the theme.
    void colours_cover_each_line_and_follow_the_theme()
    {
        config().set_log_show_timestamp(true);
        auto panel = make_panel();
        // The escaped \n splits the message into two blocks; only the first one gets a stamp.
        panel->log(QStringLiteral("first\\nsecond"), QStringLiteral("error"));
        panel->shown_text();
        LogTextView *view = panel->text_view();
        QCOMPARE(view->document()->blockCount(), 2);
        const int second = view->document()->lastBlock().position();
        QCOMPARE(colour_at(view, 1), get_qcolor(QStringLiteral("timestamp")));
        // A block's length counts its separator, so length minus 2 is the last character of the
        // first line.
        QCOMPARE(colour_at(view, view->document()->firstBlock().length() - 2),
                 get_qcolor(QStringLiteral("log_error")));
        QCOMPARE(colour_at(view, second), get_qcolor(QStringLiteral("log_error")));

        const QColor old = colour_at(view, 1);
        const QString before = skin_manager().theme_name();
        // The theme is switched to whichever of dark and light is not current, which must change
        // the stamp colour and repaint the view with it; the old theme is put back afterwards for
        // the tests that follow.
        set_theme(before == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"));
        QVERIFY(get_qcolor(QStringLiteral("timestamp")) != old);
        QCOMPARE(colour_at(view, 1), get_qcolor(QStringLiteral("timestamp")));
        set_theme(before);
    }

    // Whatever breaks a message into lines, each line keeps its own message's colour.
    void line_breaks_of_every_kind_keep_the_colours_in_step()
    {
        auto panel = make_panel();
        panel->log(QStringLiteral("before"), QStringLiteral("success"));
        // The line separator U+2028, U+FDD0 and a carriage return each start a new block, which
        // gives four lines of error between "before" and "after", six blocks in all.
        panel->log(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0xFDD0) +
                       QStringLiteral("c\rd"),
                   QStringLiteral("error"));
        panel->log(QStringLiteral("after"), QStringLiteral("warn"));
        panel->shown_text();
        QTextDocument *document = panel->text_view()->document();
        QCOMPARE(document->blockCount(), 6);
        QCOMPARE(colour_at(panel->text_view(), 0), get_qcolor(QStringLiteral("log_success")));
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(colour_at(panel->text_view(), document->findBlockByNumber(n).position()),
                     get_qcolor(QStringLiteral("log_error")));
        QCOMPARE(colour_at(panel->text_view(), document->lastBlock().position()),
                 get_qcolor(QStringLiteral("log_warn")));
    }

    // Five hundred lines overflow the 300-pixel view, so the bar must have room to move;
    // auto-scroll keeps it at the bottom.
    void auto_scroll_follows_its_button()
    {
        auto panel = make_panel();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QScrollBar *bar = panel->text_view()->verticalScrollBar();
        for (int i = 0; i < 500; ++i)
            panel->nlog(QString::number(i));
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());

        // Turning scrolling off relabels the button, and lines added afterwards leave the bar
        // where the user put it.
        panel->scroll_button()->click();
        QVERIFY(!panel->auto_scroll());
        QCOMPARE(panel->scroll_button()->text(), QStringLiteral("自动滚动"));
        bar->setValue(0);
        for (int i = 0; i < 100; ++i)
            panel->nlog(QString::number(i));
        QTRY_COMPARE(panel->text_view()->pending_lines(), qsizetype(0));
        QCOMPARE(bar->value(), 0);

        // Turning scrolling back on jumps to the end at once, without waiting for a new line.
        panel->scroll_button()->click();
        QCOMPARE(panel->scroll_button()->text(), QStringLiteral("停止滚动"));
        QCOMPARE(bar->value(), bar->maximum());
    }

    // The menu is filled from the view's state at that moment: Copy is disabled with no selection,
    // and "copy all" puts the lines on the clipboard joined by newlines.
    void context_menu_copies_and_clears()
    {
        auto panel = make_panel();
        panel->nlog(QStringLiteral("one"));
        panel->nlog(QStringLiteral("two"));
        QMenu menu;
        panel->text_view()->fill_context_menu(&menu);
        QAction *copy = menu_action(menu, QStringLiteral("复制"));
        QVERIFY(copy && !copy->isEnabled());
        menu_action(menu, QStringLiteral("复制全部日志"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one\ntwo"));

        // A new menu must be filled to see the selection made by Select All; the first menu's Copy
        // entry does not change.
        menu_action(menu, QStringLiteral("全选"))->trigger();
        QMenu again;
        panel->text_view()->fill_context_menu(&again);
        QVERIFY(menu_action(again, QStringLiteral("复制"))->isEnabled());

        // The clear entry empties both the view and the nLog store.
        menu_action(menu, QStringLiteral("清空日志"))->trigger();
        QCOMPARE(panel->shown_text(), QString());
        QCOMPARE(panel->store(LogPanel::MODE_NLOG).size(), 0);
    }

    // The status label follows the view on screen: the server's state for nLog, the stream's state
    // for syslog, and nothing for print.
    void status_follows_the_view_server_and_stream()
    {
        auto panel = make_panel();
        panel->show();
        QCOMPARE(panel->status_label()->text(), QStringLiteral("未启动"));
        QVERIFY(m_server->start());
        panel->update_status();
        // Once the server runs, the label shows ":" and the port, in the success colour, and nLog
        // needs neither the receive nor the stop button.
        QCOMPARE(panel->status_label()->text(), QStringLiteral(":%1").arg(m_server->port()));
        QVERIFY(panel->status_label()->styleSheet().contains(get_color(QStringLiteral("log_success"))));
        QVERIFY(!panel->receive_button()->isVisible() && !panel->stop_button()->isVisible());
        // The server is stopped again so the tests that follow find it not started.
        m_server->stop();

        panel->set_mode(LogPanel::MODE_SYSLOG);
        QCOMPARE(panel->status_label()->text(), QStringLiteral("未连接"));
        QVERIFY(panel->receive_button()->isVisible());
        QVERIFY(!panel->stop_button()->isVisible());
        // Nothing is connected: the view says so instead of starting a stream.
        panel->receive_button()->click();
        QCOMPARE(panel->store(LogPanel::MODE_SYSLOG).size(), 1);
        QCOMPARE(panel->store(LogPanel::MODE_SYSLOG).at(0).message,
                 QStringLiteral("请先连接设备"));
        QCOMPARE(panel->store(LogPanel::MODE_SYSLOG).at(0).level, 1);

        panel->set_mode(LogPanel::MODE_PRINT);
        QCOMPARE(panel->status_label()->text(), QString());
        QVERIFY(!panel->receive_button()->isVisible());
    }

    // Plain search counts overlapping hits ("aa" in "aaa" at 0 and 1), while a regex steps past
    // each hit ("aaaa" gives 0 and 2).
    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("case_sensitive");
        QTest::addColumn<bool>("whole_word");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QList<int>>("starts");
        QTest::newRow("overlapping pairs") << "aaa" << "aa" << false << false << false
                                           << QList<int>{0, 1};
        QTest::newRow("overlapping pairs, whole word") << "aaa" << "aa" << false << true << false
                                                       << QList<int>{};
        QTest::newRow("case folded") << "Error error ERROR" << "error" << false << false << false
                                     << QList<int>{0, 6, 12};
        QTest::newRow("case kept") << "Error error ERROR" << "error" << true << false << false
                                   << QList<int>{6};
        // For whole words an underscore joins the word, so "err_x" and "errx" do not match; only
        // the standalone "err" does.
        QTest::newRow("whole word, underscore is not a letter")
            << "err_x errx err" << "err" << false << true << false << QList<int>{0, 11};
        QTest::newRow("regex, not overlapping") << "aaaa" << "aa" << false << false << true
                                                << QList<int>{0, 2};
        QTest::newRow("regex alternation within whole words")
            << "cat concat dog" << "cat|dog" << false << true << true << QList<int>{0, 11};
        // A regex that only matches empty strings finds nothing, and an empty search returns an
        // empty list, not a failure.
        QTest::newRow("regex that matches nothing but empty") << "abc" << "x*" << false << false
                                                              << true << QList<int>{};
        QTest::newRow("empty search") << "abc" << "" << false << false << false << QList<int>{};
    }

    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(bool, case_sensitive);
        QFETCH(bool, whole_word);
        QFETCH(bool, regex);
        QFETCH(QList<int>, starts);
        const auto found =
            LogSearchBar::find_matches(text, needle, case_sensitive, whole_word, regex);
        // find_matches yields a value for every row; only an invalid pattern such as "(" under
        // regex gives none.
        QVERIFY(found);
        QList<int> got;
        for (const LogSearchBar::Match &m : *found)
            got << int(m.start);
        QCOMPARE(got, starts);
        QVERIFY(!LogSearchBar::find_matches(text, QStringLiteral("("), false, false, true));
    }

    // The text is "aaa\nbaa", so "aa" matches at 0, 1 and 5 (the second line starts at 4).
    void find_bar_steps_through_the_view()
    {
        auto panel = make_panel();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        panel->nlog(QStringLiteral("aaa"));
        panel->nlog(QStringLiteral("baa"));
        panel->shown_text();
        LogSearchBar *bar = panel->search_bar();
        QSignalSpy closed(bar, &LogSearchBar::closed);

        panel->search_button()->click();
        QVERIFY(bar->isVisible());
        // The bar sits 8 pixels from the panel's right edge, 38 pixels from its top, and focus
        // goes to its input.
        QCOMPARE(bar->pos(), QPoint(panel->width() - bar->width() - 8, 38));
        QCOMPARE(QApplication::focusWidget(), bar->input());
        QTest::keyClicks(bar->input(), QStringLiteral("aa"));
        QCOMPARE(bar->match_label()->text(), QStringLiteral("1/3"));
        const auto highlighted = [&] {
            const QList<QTextEdit::ExtraSelection> shown = panel->text_view()->extraSelections();
            return shown.size() == 1 ? shown.first().cursor.selectionStart() : -1;
        };
        QCOMPARE(highlighted(), 0);
        QCOMPARE(panel->text_view()->extraSelections().first().format.background().color(),
                 QColor(QStringLiteral("#FFEB3B")));
        // Return moves to the next match; the text cursor goes to its end, 1 + 2 = 3.
        QTest::keyClick(bar->input(), Qt::Key_Return);
        QCOMPARE(bar->match_label()->text(), QStringLiteral("2/3"));
        QCOMPARE(highlighted(), 1);
        QCOMPARE(panel->text_view()->textCursor().position(), 3);
        // Two more steps from 2/3 wrap around to 1/3, and stepping back from 1/3 wraps to the
        // third match at 5.
        bar->next_button()->click();
        bar->next_button()->click();
        QCOMPARE(bar->match_label()->text(), QStringLiteral("1/3"));
        bar->previous_button()->click();
        QCOMPARE(bar->match_label()->text(), QStringLiteral("3/3"));
        QCOMPARE(highlighted(), 5);

        // With regex on, an invalid pattern shows an invalid label and clears the highlight.
        bar->regex_button()->click();
        bar->input()->setText(QStringLiteral("a("));
        QCOMPARE(bar->match_label()->text(), QStringLiteral("无效"));
        QCOMPARE(highlighted(), -1);

        bar->input()->setText(QStringLiteral("b"));
        QCOMPARE(bar->match_label()->text(), QStringLiteral("1/1"));
        // Escape hides the bar, emits closed once, clears the highlight and unchecks the search
        // button but keeps the typed text.
        QTest::keyClick(bar->input(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(highlighted(), -1);
        QVERIFY(!panel->search_button()->isChecked());
        QCOMPARE(bar->input()->text(), QStringLiteral("b"));

        // Opened again and toggled off with its button: the input and the count go.
        panel->search_button()->click();
        // Reopening counts the kept text again.
        QCOMPARE(bar->match_label()->text(), QStringLiteral("1/1"));
        panel->search_button()->click();
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->input()->text(), QString());
        QCOMPARE(bar->match_label()->text(), QStringLiteral("0/0"));
    }

    // The bar stays 8 pixels from the right edge after a resize, and a view switch drops its count
    // and its highlights.
    void find_bar_follows_resizes_and_view_switches()
    {
        auto panel = make_panel();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        panel->nlog(QStringLiteral("needle"));
        panel->shown_text();
        panel->toggle_search();
        LogSearchBar *bar = panel->search_bar();
        bar->input()->setText(QStringLiteral("needle"));
        QCOMPARE(bar->match_label()->text(), QStringLiteral("1/1"));
        panel->resize(900, 300);
        // The bar moves after the resize is handled, not within resize, hence the retry.
        QTRY_COMPARE(bar->x(), 900 - bar->width() - 8);

        panel->set_mode(LogPanel::MODE_PRINT);
        QCOMPARE(bar->match_label()->text(), QStringLiteral("0/0"));
        QVERIFY(panel->text_view()->extraSelections().isEmpty());
    }
};

QTEST_MAIN(TestLogPanel)
#include "test_log_panel.moc"
