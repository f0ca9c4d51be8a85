/*
 * Checks the completion-data readers, the text helpers around them and the ordered-key scanner,
 * with each test writing its JSON into a private temporary folder. FIXTURE holds an entry of every
 * section and kind. Both readers run over it, and their results are compared name by name, so the
 * expected lists fix how each word is spelled and the order of sections and library keys as
 * written. The data-driven pairs (a _data slot, then the test) feed rows of input and expected
 * text. The broken-file rows check that the sound entries are kept, an error is reported and the
 * fallback words remain. initTestCase must run first.
 */
#include "common/test_support.h"
#include "core/editor/completion_data.h"
#include "core/editor/json_key_order.h"
#include "core/editor/template_expansion.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every section of the format, with library keys written out of alphabetical order.
const char *FIXTURE = R"({
  "keywords": [{"name": "local"}, {"name": "end"}],
  "builtins": [
    {"name": "print", "args": "...", "description": "输出"},
    {"name": "collectgarbage", "returns": "number"},
    {"name": "bare"},
    {"name": "_VERSION", "type": "value", "description": "版本"}
  ],
  "libs": {
    "zeta": {"childs": [{"name": "run", "args": "n", "returns": "x", "description": "d"},
                        {"name": "now", "type": "function"},
                        {"name": "size"},
                        {"name": "pi", "type": "value"}]},
    "alpha": {"childs": [{"name": "go"}]}
  },
  "quorvia": {
    "_comment": {"type": "lib", "childs": [{"name": "hidden"}]},
    "touch": {"type": "lib", "childs": [{"name": "tap", "args": "x, y"}]},
    "globals": {"childs": [{"name": "nLog", "args": "..."}, {"name": "home"},
                           {"name": "HOME_PATH", "type": "value"},
                           {"name": ":exists", "type": "method"}]},
    "notalib": {"type": "table", "childs": [{"name": "nope"}]}
  },
  "snippets": [{"name": "fori", "template": "for ${1:i} = 1, 10 do\n\t$0\nend", "description": "循环"}]
})";

// JSON written with single quotes, so the tests need no escaping (moc also trips over raw
// strings in class bodies).
QByteArray J(const char *single_quoted)
{
    // Swaps every single quote for a double quote, so a value written this way cannot contain a
    // literal single quote.
    return QByteArray(single_quoted).replace('\'', '"');
}

// Flattens items to "name/type" strings so a whole list compares in one QCOMPARE, e.g. the first
// fixture keyword gives "local/keyword".
QStringList names(const QList<CompletionItem> &items)
{
    QStringList out;
    for (const CompletionItem &i : items)
        out << i.name + QLatin1Char('/') + i.type;
    return out;
}

} // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase first and each
// _data slot feeding the test of the same name.
class TestCompletionData : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes json to a new file in m_dir and returns its path, or an empty path when the file
    // cannot be opened.
    QString write(const QByteArray &json)
    {
        // Shared by every call in the run, so the rows of one data-driven test get c1.json,
        // c2.json, ... and never overwrite each other.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("c%1.json").arg(++n));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(json);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // m_dir was made when the test object was built; if it is invalid, every write() would
        // return an empty path.
        QVERIFY(m_dir.isValid());
    }

    void api_words_follow_the_rules()
    {
        const auto data = completion_data::read_api_words(write(FIXTURE));
        QVERIFY2(data.error.isEmpty(), qPrintable(data.error));
        // Builtins typed function or given args get parentheses (collectgarbage() has only
        // returns), while untyped builtins, globals and values stay bare, yet untyped library
        // members such as zeta.size get them. zeta precedes alpha because key order follows the
        // text, the section whose key starts with an underscore and the one typed table are left
        // out, and globals carry no library prefix.
        QCOMPARE(data.words, (QStringList{"local",
                                          "end",
                                          "print(...)",
                                          "collectgarbage()",
                                          "bare",
                                          "_VERSION",
                                          "zeta",
                                          "zeta.run(n)",
                                          "zeta.now()",
                                          "zeta.size()",
                                          "zeta.pi",
                                          "alpha",
                                          "alpha.go()",
                                          "touch",
                                          "touch.tap(x, y)",
                                          "nLog(...)",
                                          "home",
                                          "HOME_PATH",
                                          ":exists",
                                          "fori"}));
    }

    void items_follow_the_rules()
    {
        const auto data = completion_data::read_items(write(FIXTURE));
        QVERIFY2(data.error.isEmpty(), qPrintable(data.error));
        // The same entries as items: untyped builtins and globals count as functions, untyped
        // library members (zeta.size, alpha.go) as values, libraries as modules and the template
        // as snippet; the hidden and table-typed sections are again absent.
        QCOMPARE(names(data.items), (QStringList{"local/keyword",      "end/keyword",
                                                 "print/function",     "collectgarbage/function",
                                                 "bare/function",      "_VERSION/value",
                                                 "zeta/module",        "zeta.run/function",
                                                 "zeta.now/function",  "zeta.size/value",
                                                 "zeta.pi/value",      "alpha/module",
                                                 "alpha.go/value",     "touch/module",
                                                 "touch.tap/function", "nLog/function",
                                                 "home/function",      "HOME_PATH/value",
                                                 ":exists/method",     "fori/snippet"}));
        // Index 7 is zeta.run: two keywords, four builtins and the module zeta come before it.
        const CompletionItem &run = data.items.at(7);
        QCOMPARE(run.args, QStringLiteral("n"));
        QCOMPARE(run.returns, QStringLiteral("x"));
        QCOMPARE(run.description, QStringLiteral("d"));
        // The fori snippet is last, and its description stays with it.
        QVERIFY(data.items.last().is_template());
        QCOMPARE(data.items.last().description, QStringLiteral("循环"));
    }

    // Each row gives the type and args of an item named n, then its expected list text (a per-type
    // symbol, a space, the name) and its inserted text; only function and method add parentheses,
    // and they add empty ones when args is empty.
    void display_and_insert_texts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("insert");
        QTest::newRow("keyword") << "keyword"
                                 << ""
                                 << "⬤ n"
                                 << "n";
        QTest::newRow("function") << "function"
                                  << "x, y"
                                  << "ƒ n(x, y)"
                                  << "n(x, y)";
        QTest::newRow("function no args") << "function"
                                          << ""
                                          << "ƒ n()"
                                          << "n()";
        QTest::newRow("method") << "method"
                                << "t"
                                << "○ n(t)"
                                << "n(t)";
        QTest::newRow("module") << "module"
                                << ""
                                << "▣ n"
                                << "n";
        QTest::newRow("value") << "value"
                               << ""
                               << "● n"
                               << "n";
        QTest::newRow("snippet") << "snippet"
                                 << ""
                                 << "⚡ n"
                                 << "n";
    }
    void display_and_insert_texts()
    {
        QFETCH(QString, type);
        QFETCH(QString, args);
        CompletionItem item;
        item.name = QStringLiteral("n");
        item.type = type;
        item.args = args;
        QTEST(item.display_text(), "display");
        QTEST(item.insert_text(), "insert");
    }

    // Editors created after a change of the file see the change.
    void a_changed_file_is_read_anew()
    {
        const QString path = m_dir.filePath(QStringLiteral("changing.json"));
        // Truncate makes each write fully replace the file before it, so every read must see the
        // latest content.
        const auto put = [&](const QByteArray &json) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(json);
        };
        put(J("{'keywords': [{'name': 'one'}]}"));
        QCOMPARE(completion_data::read_items(path).items.size(), 1);
        QCOMPARE(completion_data::read_api_words(path).words, QStringList{"one"});
        put(J("{'keywords': [{'name': 'one'}, {'name': 'two'}]}"));
        QCOMPARE(completion_data::read_items(path).items.size(), 2);
        QCOMPARE(completion_data::read_api_words(path).words, (QStringList{"one", "two"}));
        put(J("{'keywords': [{'name': 'one'}, {'name': 'six'}]}")); // same size, new content
        // The file has the same byte size as the one before, so this check catches a reader that
        // notices only size changes.
        QCOMPARE(completion_data::read_items(path).items.at(1).name, QStringLiteral("six"));
        // Once the file is removed, found turns false instead of the last content staying in use.
        QFile::remove(path);
        QVERIFY(!completion_data::read_items(path).found);
    }

    void missing_file_gives_fallback_words_and_no_items()
    {
        const QString path = m_dir.filePath(QStringLiteral("nothing-here.json"));
        const auto words = completion_data::read_api_words(path);
        QVERIFY(!words.found);
        // Without the file the words still get the fallback list, while items stay empty; both
        // report found as false.
        QCOMPARE(words.words, completion_data::fallback_words());
        const auto items = completion_data::read_items(path);
        QVERIFY(!items.found);
        QVERIFY(items.items.isEmpty());
    }

    // Whatever is broken, the well-formed parts stay and one problem is named.
    void broken_files_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("kept"); // item names that must survive
        const QByteArray good = J("{'name': 'good', 'args': 'a'}");
        // Rows with no kept names are files that fail as a whole; they only need an error and the
        // fallback words.
        QTest::newRow("not json") << QByteArray("{\"keywords\": [") << QStringList{};
        QTest::newRow("root array") << QByteArray("[1, 2]") << QStringList{};
        // A section of the wrong type is skipped on its own, and the builtins after it are still
        // read.
        QTest::newRow("keywords not array")
            << QByteArray(J("{'keywords': 'and', 'builtins': [") + good + "]}")
            << QStringList{"good"};
        // The number, null and string entries are dropped one by one, and the good entry after
        // them stays.
        QTest::newRow("entry not object")
            << QByteArray(J("{'builtins': [5, null, 'x', ") + good + "]}") << QStringList{"good"};
        QTest::newRow("name is a number")
            << QByteArray(J("{'builtins': [{'name': 3}, ") + good + "]}") << QStringList{"good"};
        QTest::newRow("args is an object")
            << QByteArray(J("{'builtins': [{'name': 'bad', 'args': {}}, ") + good + "]}")
            << QStringList{"good"};
        QTest::newRow("libs is an array")
            << QByteArray(J("{'libs': [], 'builtins': [") + good + "]}") << QStringList{"good"};
        // The library given as a string is skipped, while its sibling t and t's member u still
        // load.
        QTest::newRow("library is a string")
            << QByteArray(J("{'libs': {'s': 'x', 't': {'childs': [{'name': 'u'}]}}}"))
            << QStringList{"t", "t.u"};
        // When childs is a number, library s still appears as a module, only without members.
        QTest::newRow("childs is a number")
            << QByteArray(J("{'libs': {'s': {'childs': 1}}, 'builtins': [") + good + "]}")
            << QStringList{"s", "good"};
        QTest::newRow("globals childs wrong")
            << QByteArray(J("{'quorvia': {'globals': {'childs': {'a': 1}}}, 'builtins': [") + good +
                          "]}")
            << QStringList{"good"};
        // The template given as a list drops snippet s but not snippet t.
        QTest::newRow("snippet template is a list")
            << QByteArray(J("{'snippets': [{'name': 's', 'template': ['x']}, {'name': 't', "
                            "'template': 'y'}]}"))
            << QStringList{"t"};
        // 5000 nested arrays as a library's childs; nothing has to survive, and the reader only
        // has to report an error.
        QByteArray deep = J("{'builtins': [") + good + J("], 'libs': {'d': {'childs': ");
        deep += QByteArray(5000, '[') + QByteArray(5000, ']') + "}}}";
        QTest::newRow("deep nesting") << deep << QStringList{};
        // 1 << 20 = 1,048,576 letters; the item may be dropped or cut, but any name kept must fit
        // MAX_NAME_LENGTH, as broken_files checks.
        QByteArray huge =
            J("{'builtins': [{'name': '") + QByteArray(1 << 20, 'x') + J("'}, ") + good + "]}";
        QTest::newRow("huge name") << huge << QStringList{"good"};
        QByteArray long_description = J("{'builtins': [{'name': 'long', 'description': '") +
                                      QByteArray(100000, 'y') + J("'}, ") + good + "]}";
        QTest::newRow("huge description") << long_description << QStringList{"good"};
        // The padding alone is MAX_FILE_BYTES long, so with the rest the file exceeds the limit
        // and nothing, not even good, is expected.
        QByteArray too_big = J("{'builtins': [") + good + J("], 'pad': '") +
                             QByteArray(completion_data::MAX_FILE_BYTES, 'z') + "\"}";
        QTest::newRow("file too large") << too_big << QStringList{};
    }
    void broken_files()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, kept);
        const QString path = write(json);

        const auto items = completion_data::read_items(path);
        // found is true in every row: the file exists, however broken it is.
        QVERIFY(items.found);
        QVERIFY(!items.error.isEmpty());
        QStringList got;
        for (const CompletionItem &i : items.items)
            got << i.name;
        for (const QString &name : kept)
            QVERIFY2(got.contains(name), qPrintable(name + " missing from " + got.join(',')));
        // This must hold in every row, including the one with the 1 MiB name.
        for (const CompletionItem &i : items.items)
            QVERIFY(i.name.size() <= completion_data::MAX_NAME_LENGTH);

        const auto words = completion_data::read_api_words(path);
        QVERIFY(!words.error.isEmpty());
        // Whatever breaks, the words still hold every fallback word.
        for (const QString &w : completion_data::fallback_words())
            QVERIFY(words.words.contains(w));
    }

    void key_order_follows_the_text()
    {
        const QByteArray json = "{\"a\": {\"x\\\"y\": [1, {\"b\": \"}\"}], \"z\": 1},"
                                " \"libs\": {\"m\": {}, \"b\\u00e9\": {\"q\": \"]\"}, \"a\": [],"
                                " \"\xe4\xb8\xad\": 3, \"c\": 2, \"m\": 1}}";
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        const JsonKeyOrder order(json);
        // QJsonObject sorts its keys, so the text order comes from JsonKeyOrder; the repeated m is
        // listed once, at its first place.
        QCOMPARE(order.keys_of(QStringLiteral("libs"), root.value("libs").toObject()),
                 (QStringList{"m", "bé", "a", "中", "c"}));
        // Only the keys of the top-level a are listed: b sits deeper, inside its array, and the
        // member of libs also named a is a different value.
        QCOMPARE(order.keys_of(QStringLiteral("a"), root.value("a").toObject()),
                 (QStringList{"x\"y", "z"}));
    }

    void template_expansion_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("indent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret_line");
        // Later lines get indent in front, and their caret column counts from the line start. In
        // the for-loop row the mark is on the second line (3 + 1 = 4), after one tab and four
        // spaces, so the column is 5.
        QTest::addColumn<int>("caret_column");
        // Inserted at line 3, column 5 in every row.
        QTest::newRow("for loop, tab indent") << "for ${1:i} = 1, 10 do\n    $0\nend"
                                              << "\t"
                                              << "for i = 1, 10 do\n\t    \n\tend" << 4 << 5;
        // There is no $0, so the caret goes after the text: 5 + 8 characters = 13, on the same
        // line.
        QTest::newRow("no mark: caret at the end") << "print(${1:x})"
                                                   << ""
                                                   << "print(x)" << 3 << 13;
        // The mark is on the first line: 5 + 2 characters before it = 7, and indent is not added
        // to that line.
        QTest::newRow("mark on the first line") << "f($0)"
                                                << "  "
                                                << "f()" << 3 << 7;
        // Every $0 is removed, but the caret takes the first one: 5 + 1 = 6.
        QTest::newRow("only the first mark counts") << "a$0b$0c"
                                                    << ""
                                                    << "abc" << 3 << 6;
        // ${value} leaves its name, while $1 and $22 leave nothing; with no mark, the caret ends
        // the 11-character text at 5 + 11 = 16.
        QTest::newRow("named placeholder and tab stop") << "x = ${value} $1 $22"
                                                        << ""
                                                        << "x = value  " << 3 << 16;
        QTest::newRow("mark after placeholders on a later line")
            << "if ${1:cond} then\n\t${2:a}$0\nend"
            << "    "
            << "if cond then\n    \ta\n    end" << 4 << 6;
        // Four characters from column 5 end at 9, and the tabs are not used.
        QTest::newRow("single line ignores indent") << "go()"
                                                    << "\t\t"
                                                    << "go()" << 3 << 9;
    }
    void template_expansion()
    {
        QFETCH(QString, tmpl);
        QFETCH(QString, indent);
        const TemplateExpansion e = TemplateExpansion::expand(tmpl, indent);
        QTEST(e.text, "text");
        int line, column;
        e.caret(3, 5, &line, &column);
        QTEST(line, "caret_line");
        QTEST(column, "caret_column");
    }

    void prefix_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("word") << "  loc" << 5 << "loc";
        QTest::newRow("library member") << "x = string.fo" << 13 << "string.fo";
        // The closing parenthesis ends the prefix, so only the colon part is taken.
        QTest::newRow("method chain") << "node.app():te" << 13 << ":te";
        // Only text before the column counts, so the c after it is left out.
        QTest::newRow("mid line") << "abc def" << 2 << "ab";
        QTest::newRow("after a space") << "abc " << 4 << "";
        // Han letters count as word letters: "-- " is 3 characters, and the two letters bring the
        // column to 5.
        QTest::newRow("chinese letters") << "-- 中文" << 5 << "中文";
        // A column past the end is read as the end of the line.
        QTest::newRow("column past the end") << "ab" << 9 << "ab";
    }
    void prefix()
    {
        QFETCH(QString, line);
        QFETCH(int, column);
        QTEST(completion_prefix(line, column), "prefix");
    }

    void matching_ignores_case_and_keeps_order()
    {
        QList<CompletionItem> items;
        for (const char *n : {"pairs", "Print", "pcall", "string.find", "ipairs"}) {
            CompletionItem i;
            i.name = QString::fromLatin1(n);
            items << i;
        }
        // A prefix match that ignores case: ipairs holds a p but does not start with one. The
        // result is indices into items, in their order.
        QCOMPARE(matching_completions(items, QStringLiteral("P")), (QList<int>{0, 1, 2}));
        QCOMPARE(matching_completions(items, QStringLiteral("string.")), QList<int>{3});
        // An empty prefix matches every item.
        QCOMPARE(matching_completions(items, QString()).size(), items.size());
        QVERIFY(matching_completions(items, QStringLiteral("zz")).isEmpty());
    }
};

// Runs the tests without a GUI application; the moc include supplies the meta-object of the
// Q_OBJECT class.
QTEST_GUILESS_MAIN(TestCompletionData)
#include "test_completion_data.moc"
