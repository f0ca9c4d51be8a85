/*
 * Tests LuaParser, a one-pass scanner that lists module, function, local function and table
 * declarations with the line of their first word. Each example is run through both the parser and
 * reference_parse, five independent regular-expression scans that state the outline rules
 * literally, and a seeded random test feeds thousands of generated texts to both and requires
 * identical output. Results are compared as describe's type:name@line strings first so failures
 * read well, then as whole lists so every field counts.
 */
#include "common/test_support.h"
#include "core/outline/lua_parser.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

namespace {

using Symbols = QList<CodeSymbol>;

// Builds an expected symbol whose last two fields are 0 and empty, as for every symbol these tests
// expect.
CodeSymbol sym(const char *name, SymbolType type, int line)
{
    return CodeSymbol{QString::fromUtf8(name), type, line, 0, {}};
}

// Formats symbols as type:name@line joined by commas, giving readable differences in QCOMPARE and
// QFAIL output.
QString describe(const Symbols &symbols)
{
    QStringList parts;
    for (const CodeSymbol &s : symbols)
        parts << QStringLiteral("%1:%2@%3").arg(symbol_type_value(s.type), s.name).arg(s.line);
    return parts.join(QStringLiteral(", "));
}

// The rules as five separate multi-line pattern scans, each with its own filter, merged and
// sorted: the literal reading of the outline rules, to hold the one-pass parser against.
Symbols reference_parse(const QString &text)
{
    // Plain names are ASCII identifiers; function names also allow dots and colons, as in M.start
    // or obj:run.
    const QString name = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");
    const QString fname = QStringLiteral("[A-Za-z_][A-Za-z0-9_.:]*");
    const auto options =
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    struct Rule
    {
        QString pattern;
        SymbolType type;
        // drop_after_local drops a match with "local" in the ten characters before it;
        // skip_same_line_name drops a table already found under the same name on the same line.
        bool drop_after_local;
        bool skip_same_line_name;
    };
    const QList<Rule> rules = {
        {QStringLiteral("^\\s*(local)\\s+(%1)\\s*=\\s*require\\s*[(\"']").arg(name),
         SymbolType::MODULE, false, false},
        {QStringLiteral("^\\s*(function)\\s+(%1)\\s*\\(").arg(fname), SymbolType::FUNCTION, true,
         false},
        {QStringLiteral("^\\s*(local)\\s+function\\s+(%1)\\s*\\(").arg(name),
         SymbolType::LOCAL_FUNCTION, false, false},
        {QStringLiteral("^\\s*(local)\\s+(%1)\\s*=\\s*\\{").arg(name), SymbolType::TABLE, false,
         true},
        {QStringLiteral("^\\s*((%1))\\s*=\\s*\\{").arg(name), SymbolType::TABLE, true, true},
    };
    // Lines count from 1 by the newlines before pos, so a CR LF ends a line once.
    auto line_of = [&](qsizetype pos) { return int(QStringView(text).left(pos).count(u'\n')) + 1; };

    Symbols found;
    for (const Rule &rule : rules) {
        QRegularExpressionMatchIterator it =
            QRegularExpression(rule.pattern, options).globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (rule.drop_after_local) {
                const qsizetype from = qMax<qsizetype>(0, m.capturedStart() - 10);
                if (text.mid(from, m.capturedStart() - from).contains(QStringLiteral("local")))
                    continue;
            }
            // The line comes from group 1, the first word, so blank lines swallowed by the leading
            // \s* do not count.
            const CodeSymbol s{m.captured(2), rule.type, line_of(m.capturedStart(1)), 0, {}};
            const bool duplicate =
                std::any_of(found.begin(), found.end(), [&](const CodeSymbol &o) {
                    return o.name == s.name && o.line == s.line;
                });
            if (rule.skip_same_line_name && duplicate)
                continue;
            found.append(s);
        }
    }
    // A stable sort by line keeps rule order among symbols on the same line.
    std::stable_sort(found.begin(), found.end(),
                     [](const CodeSymbol &a, const CodeSymbol &b) { return a.line < b.line; });
    return found;
}

// Lua-ish text built from the pieces the rules care about, glued by every kind of whitespace.
QString random_text(QRandomGenerator &rng)
{
    // Pieces include near misses such as localx, functions, x.local and 9a, and a non-ASCII name.
    static const QStringList pieces = {
        QStringLiteral("local"),   QStringLiteral("function"), QStringLiteral("require"),
        QStringLiteral("x"),       QStringLiteral("M.start"),  QStringLiteral("obj:run"),
        QStringLiteral("_t1"),     QStringLiteral("9a"),       QStringLiteral("="),
        QStringLiteral("=="),      QStringLiteral("{"),        QStringLiteral("("),
        QStringLiteral("\""),      QStringLiteral("'"),        QStringLiteral("--"),
        QStringLiteral("x.local"), QStringLiteral("名"),       QStringLiteral("end"),
        QStringLiteral("localx"),  QStringLiteral("functions")};
    // The empty gap glues pieces together, and U+3000 is whitespace only under Unicode matching.
    static const QStringList gaps = {QStringLiteral(" "),    QStringLiteral("\n"),
                                     QStringLiteral(""),     QStringLiteral("\t"),
                                     QStringLiteral("\r\n"), QStringLiteral("\n\n  "),
                                     QString(QChar(0x3000))};
    QString text;
    // One to 39 pieces, each preceded by a gap.
    const int count = int(rng.bounded(1, 40));
    for (int i = 0; i < count; ++i) {
        text += gaps[int(rng.bounded(gaps.size()))];
        text += pieces[int(rng.bounded(pieces.size()))];
    }
    return text;
}

} // namespace

class TestLuaParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void parses_declarations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Symbols>("expected");

        using T = SymbolType;
        QTest::newRow("module on line 3")
            << QStringLiteral("-- a\n\nlocal json = require(\"json\")\n")
            << Symbols{sym("json", T::MODULE, 3)};
        // requirex and a long bracket string after require are no modules: require must be
        // followed by optional whitespace and a quote or an opening parenthesis.
        QTest::newRow("module forms")
            << QStringLiteral(
                   "local a = require 'a'\nlocal b=require\"b\"\nlocal c = require (\"c\")\n"
                   "local d = requirex('d')\nlocal e = require[[e]]\n")
            << Symbols{sym("a", T::MODULE, 1), sym("b", T::MODULE, 2), sym("c", T::MODULE, 3)};
        QTest::newRow("global and local functions")
            << QStringLiteral("function M.start()\nend\nlocal function tick()\nend\n"
                              "function obj:run(x)\nend\n")
            << Symbols{sym("M.start", T::FUNCTION, 1), sym("tick", T::LOCAL_FUNCTION, 3),
                       sym("obj:run", T::FUNCTION, 5)};
        QTest::newRow("line of the first word, not of the blank lines before it")
            << QStringLiteral("x = 1\n\n\nfunction f()\nend\n")
            << Symbols{sym("f", T::FUNCTION, 4)};
        QTest::newRow("declaration split over lines")
            << QStringLiteral("local\n  function\n  g\n(a)\nfunction\nh ()\n")
            << Symbols{sym("g", T::LOCAL_FUNCTION, 1), sym("h", T::FUNCTION, 5)};
        QTest::newRow("tables") << QStringLiteral("config = {\n}\nlocal t = {}\n  nested={a=1}\n")
                                << Symbols{sym("config", T::TABLE, 1), sym("t", T::TABLE, 3),
                                           sym("nested", T::TABLE, 4)};
        QTest::newRow("local within ten characters hides the next declaration")
            << QStringLiteral("x.local = 1\nfunction f()\nend\nlocal\nt = {}\n")
            << Symbols{sym("t", T::TABLE, 4)};
        QTest::newRow("local further back hides nothing")
            << QStringLiteral("x.local = 1 --pad\nfunction f()\n")
            << Symbols{sym("f", T::FUNCTION, 2)};
        QTest::newRow("comments and strings are not understood")
            << QStringLiteral("--[[\nfunction inside()\n]]\ns = [[\n  t = {\n]]\n")
            << Symbols{sym("inside", T::FUNCTION, 2), sym("t", T::TABLE, 5)};
        QTest::newRow("not at the start of a line")
            << QStringLiteral("x = function() end\nreturn function y() end\nif a then b = {} end\n")
            << Symbols{};
        // Only _9 qualifies: non-ASCII names are ignored and 9a starts with a digit.
        QTest::newRow("names are ASCII")
            << QStringLiteral("函数 = {}\nfunction 名()\nlocal 表 = {}\n_9 = {}\n9a = {}\n")
            << Symbols{sym("_9", T::TABLE, 4)};
        // function needs whitespace after it, so functional( and function( are skipped, and
        // localize is a global table name, not local.
        QTest::newRow("keywords need whitespace after them")
            << QStringLiteral("functional(x)\nlocalize = {}\nfunction(x)\n")
            << Symbols{sym("localize", T::TABLE, 2)};
        QTest::newRow("CR LF line ends")
            << QStringLiteral("a = {}\r\n\r\nfunction b()\r\n")
            << Symbols{sym("a", T::TABLE, 1), sym("b", T::FUNCTION, 3)};
        QTest::newRow("empty") << QString() << Symbols{};
        QTest::newRow("no declaration") << QStringLiteral("print('hi')\nreturn 1\n") << Symbols{};
    }

    void parses_declarations()
    {
        QFETCH(QString, text);
        QFETCH(Symbols, expected);
        const Symbols got = LuaParser::parse(text);
        QCOMPARE(describe(got), describe(expected));
        QCOMPARE(got, expected);
        QCOMPARE(describe(reference_parse(text)), describe(expected));
    }

    // The one-pass parser gives what the five rule scans give, on text made to trip it up.
    void agrees_with_the_rule_scans()
    {
        // A fixed seed makes a failing text come back on every run.
        QRandomGenerator rng(20240611);
        for (int i = 0; i < 4000; ++i) {
            const QString text = random_text(rng);
            const QString got = describe(LuaParser::parse(text));
            const QString want = describe(reference_parse(text));
            if (got != want)
                QFAIL(qPrintable(
                    QStringLiteral("text %1\n got: %2\nwant: %3")
                        .arg(QString::fromLatin1(text.toUtf8().toPercentEncoding(" _.:=(){}'\"")),
                             got, want)));
        }
    }

    void long_lines_and_many_lines()
    {
        QString long_line(100000, QLatin1Char('x'));
        long_line += QStringLiteral("\nfunction after()\n");
        QCOMPARE(LuaParser::parse(long_line), Symbols{sym("after", SymbolType::FUNCTION, 2)});

        QString many;
        for (int i = 0; i < 100000; ++i)
            many +=
                i % 1000 == 0 ? QStringLiteral("function f%1()\n").arg(i) : QStringLiteral("\n");
        const Symbols symbols = LuaParser::parse(many);
        QCOMPARE(symbols.size(), 100);
        QCOMPARE(symbols.last(), sym("f99000", SymbolType::FUNCTION, 99001));
    }
};

QTEST_GUILESS_MAIN(TestLuaParser)
#include "test_lua_parser.moc"
