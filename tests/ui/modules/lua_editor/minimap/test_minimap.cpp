/*
 * Tests a minimap strip shown beside a QScintilla editor whose Lua lexer paints comments, keywords
 * and everything else in three colours. Each test builds a Fixture, which lays out, shows and
 * settles both widgets, then reads the map's per-line blocks, scale, visible range and painted
 * pixels, or drives it by mouse, wheel, edits, a swapped document or a hidden strip. The map
 * updates only after UPDATE_DELAY_MS and can build in slices across event-loop turns. That is why
 * settle() or a QTRY wait has to come between any change and any read of blocks or pixels.
 */
#include "common/test_support.h"
#include "ui/modules/lua_editor/minimap.h"
#include "ui/skin/code_themes.h"

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Sci = QsciScintillaBase;

// Three distinct colours let name() turn a block's colour back into a token kind.
const QColor COMMENT(0x10, 0xA0, 0x10);
const QColor KEYWORD(0x20, 0x20, 0xF0);
const QColor OTHER(0xE0, 0x40, 0x40);

// A Lua lexer with one colour for comments, one for keywords and one for everything else.
QsciLexerLua *make_lexer(QObject *parent)
{
    auto *lexer = new QsciLexerLua(parent);
    // Every one of styles 0-31 gets OTHER first, so the three setColor calls below must come after
    // it to override comment, line comment and keyword.
    for (int style = 0; style < 32; ++style)
        lexer->setColor(OTHER, style);
    lexer->setColor(COMMENT, QsciLexerLua::Comment);
    lexer->setColor(COMMENT, QsciLexerLua::LineComment);
    lexer->setColor(KEYWORD, QsciLexerLua::Keyword);
    return lexer;
}

// An editor with a minimap beside it, shown, with the text styled as far as the editor shows it.
struct Fixture
{
    // Declared first, so it is built before the two widgets. The widgets start without a parent
    // and become children of the window once the layout takes them, so the window deletes them.
    QWidget window;
    QsciScintilla *editor = new QsciScintilla;
    MiniMap *map = new MiniMap;

    // The window height becomes the map's height, and the scale and pointer data rows assume 300.
    // Passing false for lexer leaves the editor unstyled for the plain-block test.
    explicit Fixture(const QString &text, int height = 300, bool lexer = true)
    {
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(editor, 1);
        row->addWidget(map);
        editor->setUtf8(true);
        if (lexer)
            editor->setLexer(make_lexer(editor));
        editor->setText(text);
        map->set_editor(editor);
        window.resize(500, height);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    // Lets the editor paint (and style what it shows) and the minimap take its update.
    void settle()
    {
        // A 20 ms margin past the map's update delay, then a forced repaint that starts any
        // rebuild, then a wait until the build is finished.
        QTest::qWait(MiniMap::UPDATE_DELAY_MS + 20);
        map->repaint();
        QTRY_VERIFY(!map->is_building());
    }

    void type_at(int line, int index, const QString &text)
    {
        editor->setCursorPosition(line, index);
        editor->insert(text);
    }

    // Formats each block as "x+width:kind", joined by spaces. A line with no blocks gives an empty
    // string, which is what the whitespace and empty rows expect.
    QString blocks(int line) const
    {
        QStringList parts;
        for (const MiniMap::Block &b : map->line_blocks(line))
            parts << QStringLiteral("%1+%2:%3").arg(b.x).arg(b.width).arg(name(b.color));
        return parts.join(QLatin1Char(' '));
    }

    // Unknown colours come back as "#rrggbb", which is how the no-lexer test names the plain text
    // colour.
    static QString name(const QColor &c)
    {
        if (c == COMMENT)
            return QStringLiteral("comment");
        if (c == KEYWORD)
            return QStringLiteral("keyword");
        if (c == OTHER)
            return QStringLiteral("other");
        return c.name();
    }
};

// Colours painted through alpha blending may differ by a rounding step.
bool near(const QColor &a, const QColor &b)
{
    // Two steps per channel absorb blending rounding. Alpha is ignored.
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
           qAbs(a.blue() - b.blue()) <= 2;
}

// Every line starts with the keyword "local" and ends in a comment, e.g. "local v3 = 3 -- note".
QString numbered_lines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("local v%1 = %1 -- note").arg(i);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestMiniMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // Worked example for "local xyz": the keyword starts at 0 with length 5, giving floor(0)+2 = 2
    // and floor(4.0) = 4. "xyz" starts at 6 with length 3, giving floor(4.8)+2 = 6 and floor(2.4)
    // = 2.
    void blocks_of_a_line_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("blocks");
        // x = floor(start * 0.8) + 2, width = floor(length * 0.8).
        QTest::newRow("keyword, then the rest in runs")
            << QStringLiteral("local xyz") << QStringLiteral("2+4:keyword 6+2:other");
        // The length counts characters, not UTF-8 bytes: 3 + 6 = 9 characters, floor(7.2) = 7.
        QTest::newRow("Chinese comment in one colour across its length")
            << QStringLiteral("-- 中文注释说明") << QStringLiteral("2+7:comment");
        QTest::newRow("leading whitespace is its own run")
            << QStringLiteral("    -- c") << QStringLiteral("2+3:other 5+3:comment");
        QTest::newRow("trailing whitespace is left out")
            << QStringLiteral("local      ") << QStringLiteral("2+4:keyword");
        QTest::newRow("whitespace only") << QStringLiteral(" \t  ") << QString();
        QTest::newRow("empty") << QString() << QString();
        // A single character is floor(0.8) = 0 pixels wide, so no block is made.
        QTest::newRow("one character is too narrow") << QStringLiteral("x") << QString();
        // Uncut, 303 characters would be 242 pixels wide. Clipped, the block ends at 2+74 = 76.
        QTest::newRow("cut at the usable width")
            << QStringLiteral("-- ") + QString(300, QLatin1Char('y'))
            << QStringLiteral("2+74:comment");
        // The run after the keyword is clipped so it ends at 6+70 = 76, the same right edge as the
        // long comment row.
        QTest::newRow("a 100,000 character line")
            << QStringLiteral("local ") + QString(100000, QLatin1Char('z'))
            << QStringLiteral("2+4:keyword 6+70:other");
        QTest::newRow("long line ending in whitespace")
            << QStringLiteral("local zzz") + QString(2000, QLatin1Char(' '))
            << QStringLiteral("2+4:keyword 6+2:other");
    }

    void blocks_of_a_line()
    {
        QFETCH(QString, line);
        QFETCH(QString, blocks);
        Fixture f(QStringLiteral("x = 1\n") + line + QStringLiteral("\nreturn x"));
        QCOMPARE(f.blocks(1), blocks);
    }

    void without_a_lexer_one_plain_block()
    {
        Fixture f(QStringLiteral("local x = 1\n\nshort  "), 300, false);
        // "local x = 1" has 11 characters, so floor(8.8) = 8. The empty line has no block. "short
        // " drops its two trailing spaces: 5 characters give 4.
        QCOMPARE(f.blocks(0), QStringLiteral("2+8:#abb2bf"));
        QCOMPARE(f.blocks(1), QString());
        QCOMPARE(f.blocks(2), QStringLiteral("2+4:#abb2bf"));
    }

    // Scale 1.0 means two rows a line, so scale = min(1, 300 / (2 × lines)) and never below 0.5.
    // For 200 lines that is 300/400 = 0.75. For 1000 lines it would be 0.15, clamped to 0.5.
    void scale_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("scale");
        QTest::newRow("10 lines") << 10 << 1.0;
        QTest::newRow("150 lines just fit") << 150 << 1.0;
        QTest::newRow("200 lines at 1.5 pixels") << 200 << 0.75;
        // Never less than a pixel a line: longer documents scroll in the strip.
        QTest::newRow("1000 lines") << 1000 << 0.5;
        QTest::newRow("100,000 lines") << 100000 << 0.5;
    }

    void scale()
    {
        QFETCH(int, lines);
        QFETCH(double, scale);
        Fixture f(numbered_lines(lines));
        // Checks that the map really got the 300-pixel height the expected scales are computed
        // from.
        QCOMPARE(f.map->height(), 300);
        QCOMPARE(f.map->total_lines(), lines);
        QCOMPARE(f.map->scale(), scale);
    }

    // At scale 1.0 each of the three lines is two rows tall, and the view's band over them is 20
    // rows deep.
    void paints_rows_and_the_band()
    {
        Fixture f(QStringLiteral("-- one\n\n-- three"));
        const QImage image = f.map->grab().toImage();
        const QColor background(code_theme_manager().background());
        // The band covers the top 20 rows; below it the plain background.
        QCOMPARE(image.pixelColor(40, 150), background);
        QVERIFY(image.pixelColor(40, 25) == background);
        // Line 0 at rows 0-1, line 2 at rows 4-5, under the translucent band.
        auto tinted = [&](const QColor &c) {
            QImage one(1, 1, QImage::Format_RGB32);
            one.fill(c);
            QPainter p(&one);
            p.fillRect(0, 0, 1, 1, QColor(128, 128, 128, 60));
            return one.pixelColor(0, 0);
        };
        QVERIFY(near(image.pixelColor(3, 0), tinted(COMMENT)));
        QVERIFY(near(image.pixelColor(3, 1), tinted(COMMENT)));
        QVERIFY(near(image.pixelColor(3, 2), tinted(background)));
        QVERIFY(near(image.pixelColor(3, 4), tinted(COMMENT)));
        // Row 20 is the first row below the band, so it is untinted.
        QCOMPARE(image.pixelColor(3, 20), background);
        // Column 0 inside the band is covered by the band's edge line, not by tinted background.
        QVERIFY(!near(image.pixelColor(0, 10), tinted(background))); // the band's edge line
    }

    void band_is_at_least_20_pixels()
    {
        // 5000 lines at one row a line, with only as many rows as the editor shows lines.
        Fixture f(numbered_lines(5000));
        QVERIFY(f.map->visible_end() > f.map->first_visible_line());
        const QImage image = f.map->grab().toImage();
        const QColor background(code_theme_manager().background());
        // The visible lines alone would make a band of fewer rows.
        QVERIFY(!near(image.pixelColor(70, 19), background));
        QCOMPARE(image.pixelColor(70, 21), background);
    }

    void pointer_scrolls_to_the_middle_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("line");
        QTest::newRow("bottom of a short document") << 10 << 299 << 9;
        QTest::newRow("bottom of a document that just fits") << 150 << 299 << 149;
        // A pixel a line from the top line (the first, with the view at the top).
        QTest::newRow("bottom of a long document") << 1000 << 299 << 299;
        QTest::newRow("top") << 1000 << 0 << 0;
        QTest::newRow("middle") << 1000 << 150 << 150;
    }

    void pointer_scrolls_to_the_middle()
    {
        QFETCH(int, lines);
        QFETCH(int, y);
        QFETCH(int, line);
        Fixture f(numbered_lines(lines));
        QSignalSpy scroll(f.map, &MiniMap::scroll_requested);
        QSignalSpy clicked(f.map, &MiniMap::line_clicked);
        QTest::mousePress(f.map, Qt::LeftButton, {}, QPoint(40, y));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toInt(), line);
        // Half the visible line count, so the scroll target puts the clicked line mid-view. It is
        // clamped at 0 near the top.
        const int half = (f.map->visible_end() - f.map->first_visible_line()) / 2;
        QCOMPARE(scroll.first().first().toInt(), qMax(0, line - half));

        // Dragging keeps going; after the release moving does nothing.
        QMouseEvent move(QEvent::MouseMove, QPointF(40, 10), f.map->mapToGlobal(QPointF(40, 10)),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(f.map, &move);
        QCOMPARE(clicked.size(), 2);
        QTest::mouseRelease(f.map, Qt::LeftButton, {}, QPoint(40, 10));
        QCoreApplication::sendEvent(f.map, &move);
        QCOMPARE(clicked.size(), 2);
    }

    void follows_scrolling_and_wheel()
    {
        Fixture f(numbered_lines(400));
        QCOMPARE(f.map->first_visible_line(), 0);
        // The map learns of editor scrolling asynchronously, hence the QTRY wait. visible_end is
        // then the first line plus Scintilla's lines-on-screen count.
        f.editor->setFirstVisibleLine(100);
        QTRY_COMPARE(f.map->first_visible_line(), 100);
        QCOMPARE(f.map->visible_end(), 100 + int(f.editor->SendScintilla(Sci::SCI_LINESONSCREEN)));

        // An angle delta of -240 is two wheel notches towards the end of the document. The wheel
        // moves the editor, and the map then follows it.
        QWheelEvent wheel(QPointF(40, 100), f.map->mapToGlobal(QPointF(40, 100)), QPoint(),
                          QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.map, &wheel);
        QVERIFY(f.editor->firstVisibleLine() > 100);
        QTRY_COMPARE(f.map->first_visible_line(), f.editor->firstVisibleLine());
    }

    // After any run of edits the kept blocks equal blocks built from scratch.
    void edits_keep_the_cache_true()
    {
        Fixture f(numbered_lines(60), 400);
        // A fixed seed makes the random edit sequence the same on every run.
        QRandomGenerator rng(7);
        const QStringList pieces = {QStringLiteral("--[[ "), QStringLiteral("]]"),
                                    QStringLiteral("\n"),    QStringLiteral("local "),
                                    QStringLiteral("\n\n"),  QStringLiteral("x = 'q'\n")};
        for (int round = 0; round < 30; ++round) {
            for (int edit = 0; edit < 4; ++edit) {
                const int line = int(rng.bounded(f.editor->lines()));
                const int len = f.editor->lineLength(line);
                const int index = int(rng.bounded(qMax(1, len)));
                // One edit in three deletes up to two whole lines. The rest insert a piece that
                // may open or close block comments or add lines.
                if (rng.bounded(3) == 0) {
                    f.editor->setSelection(line, 0, qMin(line + 2, f.editor->lines() - 1), 0);
                    f.editor->removeSelectedText();
                } else {
                    // The index is kept below the line's last character, so text is never inserted
                    // after the line end.
                    f.type_at(line, qMin(index, qMax(0, len - 1)),
                              pieces[int(rng.bounded(pieces.size()))]);
                }
            }
            // Style everything, as scrolling through the document would.
            f.editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
            f.settle();
            // Four pixels fewer than the map width: the width build_line is given, matching the
            // clipping seen in the data rows.
            const int usable = f.map->width() - 4;
            for (int line = 0; line < f.editor->lines(); ++line) {
                QCOMPARE(f.map->line_blocks(line).size(),
                         MiniMapLineCache::build_line(f.editor, line, usable).size());
                int i = 0;
                for (const MiniMapBlock &b : MiniMapLineCache::build_line(f.editor, line, usable)) {
                    const MiniMap::Block got = f.map->line_blocks(line)[i++];
                    QCOMPARE(got.x, b.x);
                    QCOMPARE(got.width, b.width);
                    // build_line blocks carry a lexer style, while the map's blocks carry the
                    // colour the lexer gives that style.
                    QCOMPARE(got.color, f.editor->lexer()->color(b.style));
                }
            }
        }
    }

    void opening_a_long_comment_recolours_the_lines_below()
    {
        Fixture f(numbered_lines(40), 600);
        QCOMPARE(Fixture::name(f.map->line_blocks(10).first().color), QStringLiteral("keyword"));
        f.type_at(2, 0, QStringLiteral("--[["));
        f.settle();
        QCOMPARE(f.blocks(10), QStringLiteral("2+17:comment"));
    }

    void swapped_document_starts_over()
    {
        Fixture f(numbered_lines(30));
        QsciScintilla other;
        other.setLexer(make_lexer(&other));
        other.setText(QStringLiteral("-- a\n-- b"));
        // Swapping in another editor's document must reset the map: two lines, and "-- b" gives
        // floor(3.2) = 3.
        f.editor->setDocument(other.document());
        f.settle();
        QCOMPARE(f.map->total_lines(), 2);
        QCOMPARE(f.blocks(1), QStringLiteral("2+3:comment"));
    }

    // A document longer than the strip is pictured a pixel a line from a top line that moves
    // with the view: the view's band stays in the strip, over the lines it shows.
    void long_document_scrolls_in_the_strip()
    {
        // 100,000 lines at one row a line cannot fit in 300 rows. The view line must therefore lie
        // within the strip's height below top_line.
        Fixture f(numbered_lines(100000));
        QCOMPARE(f.map->top_line(), 0);
        const QColor background(code_theme_manager().background());
        f.editor->setFirstVisibleLine(60000);
        QTRY_COMPARE(f.map->first_visible_line(), 60000);
        const int top = f.map->top_line();
        QVERIFY2(top > 0 && top <= 60000 && 60000 - top < f.map->height(),
                 qPrintable(QString::number(top)));
        // The strip's top and end follow the document's at its ends.
        f.editor->setFirstVisibleLine(f.editor->lines());
        // Scrolled to the end, the strip's last row holds the last line, so top_line = line count
        // − height.
        QTRY_COMPARE(f.map->top_line(), 100000 - f.map->height());
        f.editor->setFirstVisibleLine(0);
        QTRY_COMPARE(f.map->top_line(), 0);

        // Rows of lines one pixel high: a comment-coloured line stands out at its own row.
        f.editor->setFirstVisibleLine(60000);
        QTRY_VERIFY(!f.map->is_building() && f.map->top_line() > 0);
        f.map->repaint();
        QTRY_VERIFY(!f.map->is_building());
        const QImage image = f.map->grab().toImage();
        // The band starts at the first visible line's row, and the test looks 30 rows below it.
        const int band_y = 60000 - f.map->top_line();
        const int below = band_y + 30; // past the band
        QVERIFY(below < image.height());
        QVERIFY2(!near(image.pixelColor(16, below), background),
                 "a line's blocks are painted at its row");
        // A click in the strip goes to the line under it.
        QSignalSpy clicked(f.map, &MiniMap::line_clicked);
        QTest::mousePress(f.map, Qt::LeftButton, {}, QPoint(40, below));
        // At one row a line, a click at row y goes to line top_line + y.
        QCOMPARE(clicked.first().first().toInt(), f.map->top_line() + below);
    }

    void large_document_is_painted_in_slices()
    {
        // 800 pixels tall, so the 100,000-line rebuild takes several slices.
        Fixture f(numbered_lines(100), 800);
        const QImage before = f.map->grab().toImage();
        f.editor->setText(numbered_lines(100000));
        // Painted at once (here forced by a resize): one slice now, the rest in later turns of the
        // event loop, with the previous picture shown meanwhile.
        f.map->resize(f.map->width(), f.map->height() - 1);
        f.map->repaint();
        QVERIFY(f.map->is_building());
        QTRY_VERIFY_WITH_TIMEOUT(!f.map->is_building(), 20000);
        QVERIFY(!f.map->line_blocks(99999).isEmpty());
        QVERIFY(f.map->grab().toImage() != before);
    }

    void hidden_strip_waits_until_shown()
    {
        Fixture f(numbered_lines(100));
        // While hidden, the map leaves lines below the editor's view unstyled and stays building
        // even after four update delays.
        f.map->hide();
        f.editor->setText(numbered_lines(3000));
        QTest::qWait(MiniMap::UPDATE_DELAY_MS * 4);
        // The lines below the editor's view are not styled for a strip nobody sees.
        QVERIFY(f.map->is_building());
        f.map->show();
        QTRY_VERIFY(!f.map->is_building());
        QCOMPARE(Fixture::name(f.map->line_blocks(2999).first().color), QStringLiteral("keyword"));
    }
};

QTEST_MAIN(TestMiniMap)
#include "test_minimap.moc"
