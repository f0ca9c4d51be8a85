#include "common/test_support.h"
#include "ui/modules/lua_editor/lexer_catch_up.h"

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QtTest>

namespace {

using Sci = QsciScintillaBase;

// A script of `lines` lines with every kind of token the Lua lexer colours: keywords, library
// functions, strings of three kinds, numbers, line and block comments, spread so that no two
// places in it line up with the same token.
QString varied_script(int lines)
{
    static const QStringList shapes = {
        QStringLiteral("local function step%1(ctx, timeout)"),
        QStringLiteral("    if ctx.count > %1 then return false end"),
        QStringLiteral("    print(string.format(\"%d: %s\", %1, tostring(ctx)))"),
        QStringLiteral("    local s = 'it''s %1' .. [[long %1]] -- note %1"),
        QStringLiteral("    for i, v in ipairs(ctx.points or {}) do x = v + 0x%1F end"),
        QStringLiteral("--[[ block comment %1"),
        QStringLiteral("   spans lines, function end local ]]"),
        QStringLiteral("    while not done%1 do coroutine.yield(%1.5e3) end"),
        QStringLiteral("end"),
    };
    QString text;
    for (int i = 0; i < lines; ++i) {
        // The shapes' lengths differ, and so does the number, so lines start at every offset.
        text += QString(shapes[i % shapes.size()])
                    .replace(QLatin1String("%1"), QString::number(i * 7 % 1000)) +
                QLatin1Char('\n');
    }
    return text;
}

QByteArray styles_of(QsciScintilla *editor)
{
    const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
    QByteArray styled(int(length) * 2 + 2, '\0');
    editor->SendScintilla(Sci::SCI_GETSTYLEDTEXT, 0UL, length, styled.data());
    QByteArray styles(int(length), '\0');
    for (int i = 0; i < length; ++i)
        styles[i] = styled[2 * i + 1];
    return styles;
}

// The editor never shows, so only what the test asks for is styled.
std::unique_ptr<QsciScintilla> unstyled_editor(const QString &text)
{
    auto editor = std::make_unique<QsciScintilla>();
    editor->setUtf8(true);
    editor->setLexer(new QsciLexerLua(editor.get()));
    editor->setText(text);
    return editor;
}

// The 1-based number of the first line whose styles differ, 0 when none does.
int first_different_line(QsciScintilla *editor, const QByteArray &got, const QByteArray &want)
{
    for (int i = 0; i < qMin(got.size(), want.size()); ++i) {
        if (got[i] != want[i])
            return int(editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, i)) + 1;
    }
    return got.size() == want.size() ? 0 : -1;
}

} // namespace

class TestLexerCatchUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // Styled a few milliseconds at a time, a 17,000-line script ends up with the styles one full
    // lex gives it, line for line: no slice may start inside a word.
    void background_styling_equals_one_full_lex()
    {
        const QString text = varied_script(17000);
        const auto whole = unstyled_editor(text);
        whole->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);

        const auto sliced = unstyled_editor(text);
        LexerCatchUp catch_up;
        catch_up.attach(sliced.get());
        QVERIFY(!catch_up.done());
        int slices = 0;
        while (!catch_up.advance(1))
            ++slices;
        QVERIFY(catch_up.done());
        QVERIFY2(slices > 5, "the text was styled in one go; the test shows nothing");
        const int line = first_different_line(sliced.get(), styles_of(sliced.get()),
                                              styles_of(whole.get()));
        QVERIFY2(line == 0, qPrintable(QStringLiteral("line %1 styled differently").arg(line)));
    }

    // After lines pasted into the middle, the catch-up styles on from there as a full lex would.
    void pasted_lines_are_styled_as_a_full_lex()
    {
        const QString text = varied_script(3000);
        const auto sliced = unstyled_editor(text);
        LexerCatchUp catch_up;
        catch_up.attach(sliced.get());
        while (!catch_up.advance(1)) {
        }
        const QString pasted = varied_script(900);
        const long at = sliced->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1500UL);
        const QByteArray bytes = pasted.toUtf8();
        sliced->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at), bytes.constData());
        catch_up.text_inserted(at, bytes.size(), int(pasted.count(QLatin1Char('\n'))));
        while (!catch_up.advance(1)) {
        }

        const auto whole = unstyled_editor(sliced->text());
        whole->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
        const int line = first_different_line(sliced.get(), styles_of(sliced.get()),
                                              styles_of(whole.get()));
        QVERIFY2(line == 0, qPrintable(QStringLiteral("line %1 styled differently").arg(line)));
    }
};

QTEST_MAIN(TestLexerCatchUp)
#include "test_lexer_catch_up.moc"
