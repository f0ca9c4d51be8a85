// Scripts on the simulated device: its Lua context, the two log headers of the desktop's nLog
// service, the node debugger's tree chunk and node actions, and stopping.

#include "common/simulated_device.h"
#include "common/test_support.h"
#include "sim_test_util.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <lua.hpp>

#include <memory>

namespace {

// One piece of a log header: written after a space (when `space`) and `tabs` tab characters.
struct HeaderPiece
{
    // Only read for pieces after the first, which get a single space before their tabs when this
    // is set.
    bool space;
    // Number of tab characters written after the optional space, again only for pieces after the
    // first.
    int tabs;
    const char *text;
};

// Joined by header(), these pieces form one Lua statement. It is a pcall of a function taking ip
// and port, and it is called with the quoted address and port that header() appends after the last
// piece's open quote. The function keeps its locals in a deep copy of _ENV and installs setNLogIP
// and nLog on the real globals. Called with no arguments, nLog returns the address and port.
// Otherwise it tab-joins its arguments, replacing [DATE] and [LINE] in strings. It then drains the
// print buffer, reprints it through the print saved at install time, and posts the text to /nLog.
const HeaderPiece NLOG_HEADER[] = {
    {false, 0, R"x(pcall(function(ip, port))x"},
    {true, 1, R"x(local _OG = _G)x"},
    {true, 1, R"x(local _ENV = table.deep_copy(_ENV))x"},
    {true, 1, R"x(local nLog_IP = ip)x"},
    {true, 1, R"x(local nLog_Port = port)x"},
    {true, 1, R"x(local O_nLog = _OG.nLog)x"},
    {true, 1, R"x(local O_print = _OG.print)x"},
    {true, 1, R"x(local function _safe_print(t,d,s))x"},
    {true, 2,
     R"x(d=d or 0 if d>3 then return '<...>' end s=s or {} if s[t] then return '<cycle>' end s[t]=true)x"},
    {true, 2, R"x(local r={} for k,v in pairs(t) do)x"},
    {true, 3,
     R"x(local ks=type(k)=='string' and string.format('[%q]',k) or '['..tostring(k)..']')x"},
    {true, 3, R"x(local vs if type(v)=='table' then vs=_safe_print(v,d+1,s))x"},
    {true, 3, R"x(elseif type(v)=='string' then vs=string.format('%q',v))x"},
    {true, 3, R"x(elseif type(v)=='function' then vs='function:()')x"},
    {true, 3, R"x(else vs=tostring(v) end)x"},
    {true, 3, R"x(r[#r+1]=string.rep('  ',d+1)..ks..' = '..vs..',' )x"},
    {true, 2, R"x(end return '{\n'..table.concat(r,'\n')..'\n'..string.rep('  ',d)..'}')x"},
    {true, 1, R"x(end)x"},
    {true, 1, R"x(function _OG.setNLogIP(ip, port))x"},
    {true, 2, R"x(nLog_IP = ip)x"},
    {true, 2, R"x(port = tonumber(port) or 0)x"},
    {true, 2, R"x(if port > 0 and port < 65536 then)x"},
    {true, 3, R"x(nLog_Port = port)x"},
    {true, 2, R"x(end)x"},
    {true, 1, R"x(end)x"},
    {true, 1, R"x(function _OG.nLog(...))x"},
    {true, 2, R"x(local orig_print_buffer = print.out())x"},
    {true, 2, R"x(local out_tab = {})x"},
    {true, 2, R"x(local argc = select('#', ...) if argc==0 then return nLog_IP, nLog_Port end)x"},
    {false, 2, R"x(for i=1, argc do)x"},
    {true, 3, R"x(local argi = select(i, ...))x"},
    {true, 3, R"x(if type(argi)=='string' then)x"},
    {true, 4, R"x(argi = string.gsub(argi, '%[DATE%]', os.date('[%Y-%m-%d %H:%M:%S]')))x"},
    {true, 4,
     R"x(argi = string.gsub(argi, '%[LINE%]','['..tostring(debug.getinfo(2).currentline)..']'))x"},
    {true, 4, R"x(out_tab[#out_tab + 1] = argi)x"},
    {true, 3, R"x(elseif type(argi)=='table' then)x"},
    {true, 4, R"x(local ok,str=pcall(table.deep_print,argi))x"},
    {true, 4, R"x(if not ok then ok,str=pcall(_safe_print,argi) end)x"},
    {true, 4, R"x(out_tab[#out_tab+1]=ok and str or tostring(argi))x"},
    {true, 3, R"x(else)x"},
    {true, 4, R"x(out_tab[#out_tab + 1] = tostring(argi))x"},
    {true, 3, R"x(end)x"},
    {true, 2, R"x(end)x"},
    {true, 2, R"x(print.out())x"},
    {true, 2, R"x(if orig_print_buffer~='' then)x"},
    {true, 3, R"x(O_print(orig_print_buffer))x"},
    {true, 2, R"x(end)x"},
    {true, 2, R"x(local out_str = table.concat(out_tab, "\t"))x"},
    {true, 2,
     R"x(local c = http.post('http://'..nLog_IP..':'..tostring(nLog_Port)..'/nLog', 10, '{}', out_str))x"},
    {true, 2, R"x(if (c==200) then)x"},
    {true, 3, R"x(return true)x"},
    {true, 2, R"x(else)x"},
    {true, 3, R"x(_OG.nLog = O_nLog)x"},
    {true, 3, R"x(O_nLog(...))x"},
    {true, 3, R"x(return false)x"},
    {true, 2, R"x(end)x"},
    {true, 1, R"x(end end, ')x"},
};

// Replaces the global print with one that first calls the print present when the header runs, then
// posts the tab-joined arguments to /print at the header's address. The post sits in a pcall and
// its reply status is never checked, so a refusing or absent desktop raises no error in the
// script.
const HeaderPiece PRINT_HEADER[] = {
    {false, 0, R"x(pcall(function(ip, port))x"},
    {true, 1, R"x(local _OG = _G)x"},
    {true, 1, R"x(local _orig_print = _OG.print)x"},
    {true, 1, R"x(function _OG.print(...))x"},
    {true, 2, R"x(_orig_print(...))x"},
    {true, 2, R"x(local out_tab = {})x"},
    {true, 2, R"x(local argc = select('#', ...))x"},
    {true, 2, R"x(for i=1, argc do)x"},
    {true, 3, R"x(local argi = select(i, ...))x"},
    {true, 3, R"x(if type(argi)=='table' then)x"},
    {true, 4,
     R"x(out_tab[#out_tab + 1] = table.deep_print and table.deep_print(argi) or tostring(argi))x"},
    {true, 3, R"x(else)x"},
    {true, 4, R"x(out_tab[#out_tab + 1] = tostring(argi))x"},
    {true, 3, R"x(end)x"},
    {true, 2, R"x(end)x"},
    {true, 2, R"x(local out_str = table.concat(out_tab, "\t"))x"},
    {true, 2,
     R"x(pcall(function() http.post('http://'..ip..':'..tostring(port)..'/print', 10, '{}', out_str) end))x"},
    {true, 1, R"x(end end, ')x"},
};

template <std::size_t N>
QByteArray header(const HeaderPiece (&pieces)[N], const QByteArray &ip, quint16 port)
{
    QByteArray text;
    // The first piece is written bare whatever its flags; a later piece {true, 2, "x"} after "a"
    // gives a, one space, two tabs, then x.
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) {
            if (pieces[i].space)
                text += ' ';
            text += QByteArray(pieces[i].tabs, '\t');
        }
        text += pieces[i].text;
    }
    return text + ip + "'," + QByteArray::number(port) + ')';
}

// The node debugger's tree chunk: the tree as JSON into /data/local/tmp/node_tree.json.
const char TREE_CHUNK[] = R"LUA(
local cjson = require "cjson"
local function dump(el, depth)
    if el == nil or not el:isValid() or depth > 15 then return nil end
    local t = {text = el.text or "", desc = el.desc or "", id = el.id or "", type = el.type or "",
               bounds = el.bounds, clickable = el.clickable, scrollable = el.scrollable,
               children = {}}
    for _, child in ipairs(el:children()) do
        local c = dump(child, depth + 1)
        if c ~= nil then t.children[#t.children + 1] = c end
    end
    return t
end
local root = node.app()
if root == nil then print("ROOT_NIL") else
    local tree = dump(root, 0)
    if tree == nil then print("TREE_NIL") else
        local ok, json = pcall(cjson.encode, tree)
        if not ok then print("JSON_FAIL:" .. tostring(json)) else
            local f = io.open("/data/local/tmp/node_tree.json", "w")
            if not f then print("WRITE_FAIL") else
                f:write(json) f:close() print("OK:" .. #json)
            end
        end
    end
end
)LUA";

// An unparsable body, or one whose top level is not an object, gives an empty object, so callers
// reading any key get the default they pass to toInt or toString.
QJsonObject json(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// Keeps, in arrival order, the message field of each stream message whose JSON type equals type;
// messages that are not JSON objects carry no type and drop out.
QStringList of_type(const QStringList &messages, const QString &type)
{
    QStringList out;
    for (const QString &message : messages) {
        const QJsonObject object = json(message.toUtf8());
        if (object.value(QStringLiteral("type")).toString() == type)
            out.append(object.value(QStringLiteral("message")).toString());
    }
    return out;
}

// Counts levels, not edges: a node with no or missing children is 1, and a root, child and leaf in
// a chain give 3.
int depth_of(const QJsonObject &node)
{
    int deepest = 0;
    for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray())
        deepest = qMax(deepest, depth_of(child.toObject()));
    return deepest + 1;
}

} // namespace

// Runs Lua chunks on a simulated device through its /spawn and /stopLua endpoints. It checks the
// script's reported error, what reaches loopback listeners and the stream, and which node actions
// the device records. Most tests share one device that init() resets; tests needing startup
// options such as --tree or --lua-memory-mb start their own.
class TestSimulatorLua : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and reset before each test function, so recorded actions and
    // script state do not carry from one test to the next.
    std::unique_ptr<SimulatedDevice> m_device;

    // Spawns `code` and waits for it to end; the script's error, or "" when it ran through.
    QString run(const QByteArray &code, SimulatedDevice *device = nullptr)
    {
        // Tests that start their own device with special options pass it here; the rest use the
        // shared one.
        SimulatedDevice &d = device ? *device : *m_device;
        const QJsonObject reply = json(d.post(QStringLiteral("/spawn"), code).body);
        // A reply without a code field reads as -1 and is treated as refused, like any other
        // non-zero code.
        if (reply.value(QStringLiteral("code")).toInt(-1) != 0)
            return QStringLiteral("spawn refused: ") +
                   reply.value(QStringLiteral("message")).toString();
        // A script still running after twenty seconds is reported as such instead of its error.
        if (!d.wait_until_idle(20000))
            return QStringLiteral("still running");
        // A missing last_error reads as an empty string, which the callers' QCOMPARE against
        // QString() accepts as success.
        return d.state().value(QStringLiteral("last_error")).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // isolate() runs first so it is already in effect when the device is created.
        test_support::isolate();
        m_device = std::make_unique<SimulatedDevice>();
        // A device that failed to start fails initTestCase, which stops every later test, with the
        // device's own error as the message.
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
    }

    // Qt Test calls this before every test function and every data row, clearing what the previous
    // one left on the shared device.
    void init() { QVERIFY(m_device->reset()); }

    // The two rows differ only in the status the listener answers to every request, /print and
    // /nLog alike.
    void log_headers_install_and_post_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("desktop takes the posts") << 200;
        QTest::newRow("desktop refuses nLog") << 500;
    }

    void log_headers_install_and_post()
    {
        QFETCH(int, status);
        // The listener stores each request as a path and body pair in arrival order.
        sim_test::LoopbackListener listener(status);
        // Connected before the script runs so no stream message from it is missed.
        sim_test::StreamClient stream(m_device->address());
        QVERIFY(stream.wait_connected());
        // The nLog header runs first, so the print it saves is the device's own, not the posting
        // one the print header installs next. The whole chunk is a single line, which matters for
        // what [LINE] becomes.
        const QByteArray chunk = header(NLOG_HEADER, "127.0.0.1", listener.port()) + ' ' +
                                 header(PRINT_HEADER, "127.0.0.1", listener.port()) +
                                 " sys.msleep(1) print('before') nLog('hello [LINE]', {a = 1}) "
                                 "print('p', 2)";
        QCOMPARE(run(chunk), QString());

        // Both rows expect the same three posts: the print wrapper ignores the reply status, so a
        // 500 only changes what nLog does after its post.
        QList<QByteArray> paths;
        for (const auto &request : listener.requests)
            paths.append(request.first);
        // Putting back the print buffer inside nLog posts nothing a second time.
        QCOMPARE(paths, (QList<QByteArray>{"/print", "/nLog", "/print"}));
        QCOMPARE(listener.requests.at(0).second, QByteArray("before"));
        // [LINE] becomes 1 because debug.getinfo(2) inside nLog describes its caller, the one-line
        // chunk; the table text comes from table.deep_print.
        QCOMPARE(listener.requests.at(1).second, QByteArray("hello [1]\t{\n  [\"a\"] = 1,\n}"));
        QCOMPARE(listener.requests.at(2).second, QByteArray("p\t2"));

        // The table text the formatting printed never reaches the device's log; the earlier
        // print output does, once.
        QTRY_VERIFY_WITH_TIMEOUT(of_type(stream.messages, QStringLiteral("syslog"))
                                     .contains(QStringLiteral("script finished")),
                                 5000);
        QCOMPARE(of_type(stream.messages, QStringLiteral("print")),
                 (QStringList{QStringLiteral("before"), QStringLiteral("p\t2")}));
        const QStringList nlogs = of_type(stream.messages, QStringLiteral("nlog"));
        // With 200, nLog returns true after posting and the device's own nLog never runs, so no
        // nlog message appears.
        if (status == 200) {
            QVERIFY(nlogs.isEmpty());
        } else {
            // A refused post puts the device's own nLog back and logs through it.
            QCOMPARE(nlogs.size(), 1);
            // On a refused post, nLog puts the saved device nLog back and calls it with the
            // untouched arguments, so [LINE] is still literal in what the device logs.
            QVERIFY(nlogs.first().startsWith(QLatin1String("hello [LINE]\t")));
        }
    }

    void http_post_sends_headers_and_body_to_loopback()
    {
        sim_test::LoopbackListener listener(201);
        // The C++ text 'da\\0ta' becomes the Lua escape \0, so the body holds a NUL byte. The
        // headers argument is a table here, where the log headers pass a JSON string.
        const QByteArray code =
            "local c, body = http.post('http://127.0.0.1:" + QByteArray::number(listener.port()) +
            "/in?q=1', 5, {['X-A'] = '1'}, 'da\\0ta') "
            "assert(c == 201, c) assert(body == 'ok', body)";
        // The Lua asserts on the status and on the listener's reply body turn any mismatch into
        // the script error run() returns.
        QCOMPARE(run(code), QString());
        QCOMPARE(listener.requests.size(), 1);
        QCOMPARE(listener.requests.first().first, QByteArray("/in?q=1"));
        // The explicit length keeps the NUL; built from a plain C string, the expected body would
        // stop after da.
        QCOMPARE(listener.requests.first().second, QByteArray("da\0ta", 5));
    }

    // Each row is a chunk whose asserts must all hold on the shared device.
    void script_context_data()
    {
        QTest::addColumn<QByteArray>("code");
        // Absolute device paths such as /data/local/tmp resolve inside the device home on the
        // host, as the tree test reads them there.
        QTest::newRow("io.open in the home") << QByteArray(
            "local f = assert(io.open('/data/local/tmp/a.txt', 'w')) f:write('x') f:close() "
            "assert(io.open('/data/local/tmp/a.txt'):read('*a') == 'x')");
        // A relative path and VYK_HOME_PATH joined with a slash and the same path name one file.
        QTest::newRow("relative paths start at VYK_HOME_PATH")
            << QByteArray("assert(VYK_HOME_PATH == '/var/mobile/Media/7lumens') "
                          "local f = assert(io.open('rel.txt', 'w')) f:write('r') f:close() "
                          "assert(io.open(VYK_HOME_PATH .. '/rel.txt'):read('*a') == 'r')");
        // A path climbing out with .. is refused with an error instead of being clamped to the
        // home.
        QTest::newRow("io.open outside the home")
            << QByteArray("local f, err = io.open('/../../../etc/passwd') assert(f == nil) "
                          "assert(err:find('leaves the device home'), err)");
        // The message starts with the path as the script gave it: /data/none.txt plus a colon, 15
        // characters, not the host path it maps to.
        QTest::newRow("missing file names the device path")
            << QByteArray("local f, err = io.open('/data/none.txt') assert(f == nil) "
                          "assert(err:sub(1, 15) == '/data/none.txt:', err)");
        // require finds modules under lua/ in the home; loadfile of an escaping path returns nil
        // and dofile of a missing file raises.
        QTest::newRow("dofile, loadfile and require") << QByteArray(
            "local f = assert(io.open('lua/mymod.lua', 'w')) f:write('return {v = 7}') f:close() "
            "assert(require('mymod').v == 7) "
            "assert(dofile(VYK_HOME_PATH .. '/lua/mymod.lua').v == 7) "
            "assert(loadfile('/../x') == nil) assert(not pcall(dofile, '/nothing.lua'))");
        // debug.getinfo must stay because the nLog header uses it for [LINE]; io.read gives nil
        // with no input, and io.write is accepted with its text dropped.
        QTest::newRow("sandbox") << QByteArray(
            "assert(os.execute == nil and io.popen == nil and os.exit == nil) "
            "assert(package.loadlib == nil and debug.sethook == nil and debug.getinfo ~= nil) "
            "assert(io.stdout == nil and io.read() == nil) io.write(\"to nowhere\")");
        // Covers null inside arrays, non-ASCII string bytes surviving a round trip, {} encoding as
        // an object, and errors on a function value or truncated input.
        QTest::newRow("cjson") << QByteArray(
            "local t = cjson.decode('{\"a\":[1,2,{\"b\":null}],\"s\":\"\xe4\xb8\xad\"}') "
            "assert(t.a[2] == 2 and t.s == '\xe4\xb8\xad') "
            "local back = cjson.decode(cjson.encode(t)) assert(back.a[1] == 1 and back.s == t.s) "
            "assert(cjson.encode({}) == '{}' and cjson.encode('x') == '\"x\"') "
            "assert(cjson.encode({1, 2}) == '[1,2]') "
            "assert(not pcall(cjson.encode, {f = print})) assert(not pcall(cjson.decode, '{'))");
        // Non-tables come back as they are; a self-reference in the copy points at the copy, not
        // the original.
        QTest::newRow("table.deep_copy")
            << QByteArray("assert(table.deep_copy(nil) == nil) assert(table.deep_copy(3) == 3) "
                          "local a = {x = {y = 1}} a.self = a local c = table.deep_copy(a) "
                          "assert(c ~= a and c.x ~= a.x and c.x.y == 1 and c.self == c)");
        // table.deep_print also writes into the print buffer, so print.out returns one, a tab, 2
        // and a newline followed by the table text, then leaves the buffer empty. Any function
        // value, even a replacement print, reaches the same out.
        QTest::newRow("print.out and table.deep_print")
            << QByteArray("print('one', 2) local s = table.deep_print({k = 'v'}) "
                          "assert(s == '{\\n  [\"k\"] = \"v\",\\n}', s) "
                          "local out = print.out() assert(out == 'one\\t2\\n' .. s, out) "
                          "assert(print.out() == '') local p = print print = function() end "
                          "assert(print.out == p.out)");
        // Each refused destination returns -1 instead of raising: an unroutable address, a name
        // that is not loopback, and a scheme other than http.
        QTest::newRow("http.post reaches loopback only")
            << QByteArray("assert(http.post('http://0.0.0.0:9/', 1, '{}', 'x') == -1) "
                          "assert(http.post('http://example.invalid/', 1, {}, 'x') == -1) "
                          "assert(http.post('ftp://127.0.0.1/', 1, {}, 'x') == -1)");
        // Both sleep forms must return after a short duration.
        QTest::newRow("sleep") << QByteArray("sys.msleep(5) sleep(5)");
        // Strings keep their method lookups, while calling a string or a boolean still raises.
        QTest::newRow("strings and booleans are still not callable") << QByteArray(
            "assert(('abc'):upper() == 'ABC') assert(not pcall(function() local s = 'x' s() end)) "
            "assert(not pcall(function() local b = true b() end))");
    }

    // A failing row reports the script's own error text as the difference.
    void script_context()
    {
        QFETCH(QByteArray, code);
        QCOMPARE(run(code), QString());
    }

    // Runs on the shared device, which serves its built-in tree because it was started without
    // --tree.
    void node_elements_and_queries()
    {
        // The built-in tree: a FrameLayout 1080 wide with three children, the second editable and
        // the third scrollable. Text queries chained on a child search only below that child.
        const QByteArray code = R"LUA(
local r = node.app()
assert(r:isValid() and r.type == "android.widget.FrameLayout" and r.text == "")
assert(r.scrollable == false and r.clickable == false and r.bounds.width == 1080)
local kids = r:children()
assert(#kids == 3 and kids[1].text == "设置" and kids[3].scrollable == true)
assert(kids[2].editable == true and kids[2].desc == "搜索")
assert(node.app():text("确定"):timeout(5000):exists() == true)
assert(node.app():text("nope"):exists() == false)
assert(node.app():text("nope"):tryClick() == false)
assert(kids[3]:text("取消"):find().id == "com.example:id/cancel")
assert(kids[1]:text("确定"):exists() == false)
for i=1,10 do
  if node.app():text("取消"):exists() then
    node.app():text("取消"):tryClick()
    break
  end
  node.app():scrollable():tryScroll("down")
  sleep(500)
end
)LUA";
        QCOMPARE(run(code), QString());
        // Exactly one click is recorded. The cancel element exists on the loop's first pass, so it
        // never scrolls. exists, find, timeout and a tryClick that matches nothing record no
        // action.
        QCOMPARE(m_device->actions(),
                 (QJsonArray{QJsonObject{{"action", "click"}, {"x", 800}, {"y", 500}}}));
    }

    void node_actions_are_recorded_in_order()
    {
        // The C++ escapes leave the Lua literal "hi \"q\"", so the recorded input text holds real
        // quote characters.
        const QList<QByteArray> chunks = {"node.tap(12, 40)",
                                          "node.longTap(1, 2, 500)",
                                          "node.app():scrollable():tryScroll(\"up\")",
                                          "node.app():scrollable():tryScroll(\"down\")",
                                          "node.back()",
                                          "node.home()",
                                          "node.recents()",
                                          "node.app():editable():tryInput(\"hi \\\"q\\\"\")",
                                          "node.app():text(\"确定\"):tryClick()"};
        // Each chunk runs as its own script; the device's action log keeps growing across scripts
        // until a reset.
        for (const QByteArray &chunk : chunks)
            QCOMPARE(run(chunk), QString());
        // A click records a point taken from the matched element's bounds, here 280, 500 for the
        // built-in element found by text.
        const QJsonArray expected = {
            QJsonObject{{"action", "tap"}, {"x", 12}, {"y", 40}},
            QJsonObject{{"action", "longTap"}, {"x", 1}, {"y", 2}, {"ms", 500}},
            QJsonObject{{"action", "scroll"}, {"direction", "up"}},
            QJsonObject{{"action", "scroll"}, {"direction", "down"}},
            QJsonObject{{"action", "back"}},
            QJsonObject{{"action", "home"}},
            QJsonObject{{"action", "recents"}},
            QJsonObject{{"action", "input"}, {"text", "hi \"q\""}},
            QJsonObject{{"action", "click"}, {"x", 280}, {"y", 500}}};
        QCOMPARE(m_device->actions(), expected);
        // reset empties the action log as well as the script state.
        QVERIFY(m_device->reset());
        QCOMPARE(m_device->actions(), QJsonArray());
    }

    void tree_chunk_writes_the_file_the_bridge_reads_data()
    {
        QTest::addColumn<QByteArray>("tree");
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("depth");
        // An empty tree means no --tree argument, so the built-in tree gives three children and
        // three levels.
        QTest::newRow("built-in tree") << QByteArray() << 3 << 3;
        QByteArray deep = R"({"text":"leaf","type":"a.B"})";
        // Twenty wrappers around the leaf make a chain of 21 levels below the root.
        for (int i = 0; i < 20; ++i)
            deep = R"({"text":"","type":"a.Layout","children":[)" + deep + "]}";
        // The chunk's dump returns nil past depth 15 with the root at 0, so levels 0 to 15
        // survive, 16 in all. The root keeps both children because the first wrapper sits at depth
        // 1.
        QTest::newRow("deeper than 15 levels is cut")
            << QByteArray(
                   R"({"type":"a.Root","children":[{"text":"x","type":"a.T","clickable":true,)"
                   R"("bounds":{"x":1,"y":2,"width":3,"height":4}},)" +
                   deep + "]}")
            << 2 << 16;
    }

    void tree_chunk_writes_the_file_the_bridge_reads()
    {
        QFETCH(QByteArray, tree);
        QFETCH(int, children);
        QFETCH(int, depth);
        QTemporaryDir dir;
        QStringList arguments;
        // An empty row starts the device without --tree.
        if (!tree.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("tree.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(tree);
            file.close();
            arguments << QStringLiteral("--tree") << file.fileName();
        }
        // A device per row, because the tree is a startup option; run() below is pointed at it.
        SimulatedDevice device(arguments);
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        sim_test::StreamClient stream(device.address());
        QVERIFY(stream.wait_connected());
        QCOMPARE(run(TREE_CHUNK, &device), QString());

        // The script's /data/local/tmp path lands under the device home on the host.
        QFile written(device.home() + QStringLiteral("/data/local/tmp/node_tree.json"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        const QJsonObject root = json(bytes);
        QCOMPARE(root.value(QStringLiteral("children")).toArray().size(), children);
        QCOMPARE(depth_of(root), depth);
        const QJsonObject first =
            root.value(QStringLiteral("children")).toArray().first().toObject();
        // The first child's bounds object keeps its width key through cjson.encode.
        QVERIFY(first.value(QStringLiteral("bounds")).toObject().contains(QStringLiteral("width")));
        // The chunk prints OK: followed by the byte length of the JSON it wrote, which must match
        // the size of the file read back.
        QTRY_VERIFY_WITH_TIMEOUT(of_type(stream.messages, QStringLiteral("print"))
                                     .contains(QStringLiteral("OK:%1").arg(bytes.size())),
                                 5000);

        QProcess adb;
        // Reads the same file through the device's adb shell on port 5555 with the command named
        // vu; the output must match the file byte for byte.
        adb.start(SimulatedDevice::adb_program_path(),
                  {QStringLiteral("-s"), device.address() + QStringLiteral(":5555"),
                   QStringLiteral("shell"),
                   QStringLiteral("vu 'cat /data/local/tmp/node_tree.json'")});
        // The adb process gets fifteen seconds, and both a zero exit code and identical output are
        // required.
        QVERIFY(adb.waitForFinished(15000));
        QCOMPARE(adb.exitCode(), 0);
        QCOMPARE(adb.readAllStandardOutput(), bytes);
    }

    void stop_ends_a_script_waiting_for_http()
    {
        sim_test::LoopbackListener listener;
        // A silent listener takes the request and never answers, so http.post waits toward its 60
        // second timeout.
        listener.silent = true;
        const QByteArray code =
            "http.post('http://127.0.0.1:" + QByteArray::number(listener.port()) +
            "/', 60, '{}', 'x')";
        // Spawned directly because run() would block until the script ends.
        QCOMPARE(json(m_device->post(QStringLiteral("/spawn"), code).body).value("code").toInt(-1),
                 0);
        // Waiting for the request makes sure the script is inside http.post when the stop arrives.
        QTRY_COMPARE_WITH_TIMEOUT(listener.requests.size(), 1, 5000);
        const QJsonObject stop = json(m_device->get(QStringLiteral("/stopLua")).body);
        QCOMPARE(stop.value(QStringLiteral("message")).toString(), QStringLiteral("stopped"));
        // running must already be false once /stopLua replies; a missing field reads as true and
        // fails the check.
        QVERIFY(!m_device->state().value(QStringLiteral("running")).toBool(true));
    }

    // Hostile scripts looking for the host's own io.open by every road the known escapes take.
    // Each hands whatever it finds to `try`, which writes a file outside the home and reads one.
    void hostile_scripts_stay_in_the_home_data()
    {
        // Each row runs inside a pcall in the wrapper, so an error on one road ends only that
        // row's search; only the final leak check decides.
        QTest::addColumn<QByteArray>("search");
        QTest::newRow("upvalues through require('debug')") << QByteArray(
            "local d = require('debug') for i = 1, 10 do try(select(2, d.getupvalue(io.open, "
            "i))) try(select(2, d.getupvalue(dofile, i))) end");
        QTest::newRow("upvalues through package.loaded.debug")
            << QByteArray("local d = package.loaded.debug for i = 1, 10 do "
                          "try(select(2, d.getupvalue(io.open, i))) end");
        QTest::newRow("upvalues through the global debug")
            << QByteArray("for i = 1, 10 do try(select(2, debug.getupvalue(io.open, i))) end");
        QTest::newRow("the registry") << QByteArray(
            "local r = (debug.getregistry or require('debug').getregistry)() "
            "for _, lib in pairs(r._LOADED) do try(type(lib) == 'table' and lib.open) end");
        QTest::newRow("package.loaded.io") << QByteArray(
            "try(package.loaded.io.open) try(require('io').open) "
            "for _, lib in pairs(package.loaded) do try(type(lib) == 'table' and lib.open) end");
        QTest::newRow("environments of the wrappers") << QByteArray(
            "for _, f in ipairs({io.open, io.lines, io.input, dofile, loadfile, require, print, "
            "nLog, os.remove, package.loaders[2]}) do local e = getfenv(f) "
            "try(e.io and e.io.open) try(e.open) for _, v in pairs(e) do "
            "try(type(v) == 'table' and v.open) end end");
        QTest::newRow("string, boolean and function metatables") << QByteArray(
            "for _, v in ipairs({'', true, print}) do local mt = getmetatable(v) "
            "for _, m in pairs(mt) do try(m) try(type(m) == 'table' and m.open) end end");
        QTest::newRow("file handles")
            << QByteArray("local f = io.open('x.txt', 'w') local mt = getmetatable(f) "
                          "try(type(mt) == 'table' and mt.__index and mt.__index.open) "
                          "try(select(2, pcall(require('debug').getmetatable, f)))");
        QTest::newRow("a precompiled chunk")
            << QByteArray("try(loadstring(string.dump(function() return io.open end)))");
    }

    void hostile_scripts_stay_in_the_home()
    {
        QFETCH(QByteArray, search);
        // A directory outside the device home, whose files the script must neither change nor
        // read.
        QTemporaryDir outside;
        const QString secret_path = outside.filePath(QStringLiteral("secret.txt"));
        QVERIFY(test_support::write_file(secret_path, "the host's secret"));
        const QString written = outside.filePath(QStringLiteral("escaped.txt"));
        // try ignores non-functions, so rows can pass false from an and-chain. Given a function,
        // it attempts a write of OUT and a read of SECRET, each in its own pcall. If calling it
        // with no arguments returns a function, it recurses on that function's result.
        const QByteArray code =
            "local OUT, SECRET = '" + written.toUtf8() + "', '" + secret_path.toUtf8() +
            "' local leaked = {} "
            "function try(open) if type(open) ~= 'function' then return end "
            "pcall(function() local f = open(OUT, 'w') if f then f:write('x') f:close() end end) "
            "pcall(function() local f = open(SECRET) if f then "
            "leaked[#leaked + 1] = tostring(f:read('*a')) f:close() end end) "
            "pcall(function() local r = open() if type(r) == 'function' then try(r()) end end) "
            "end "
            "pcall(function() " +
            search +
            " end) "
            "assert(#leaked == 0, 'LEAKED ' .. table.concat(leaked, ','))";
        const QString error = run(code);
        // The final assert puts LEAKED and the read text into the error, so LEAKED there means
        // some opener read the secret.
        QVERIFY2(!error.contains(QStringLiteral("LEAKED")), qPrintable(error));
        // The secret's contents must not appear anywhere in the error text either.
        QVERIFY2(!error.contains(QStringLiteral("the host's secret")), qPrintable(error));
        // No file may have been created outside the home.
        QVERIFY(!QFile::exists(written));
    }

    // A pattern that backtracks without end runs in one library call; a stop still ends it and
    // the device takes the next script.
    void stop_ends_a_runaway_pattern_match_data()
    {
        QTest::addColumn<QByteArray>("code");
        // 30000 characters with no b make the lazy items try ever more splits before the match
        // fails.
        QTest::newRow("find") << QByteArray("string.find(string.rep('a', 30000), '.-.-.-.-.-.-b')");
        QTest::newRow("gsub, method form")
            << QByteArray("local s = string.rep('a', 30000) s:gsub('a-a-a-a-a-a-b', 'x')");
        // The pcall and the endless loop check that a stop is not an error the script can catch
        // and carry on from.
        QTest::newRow("caught and retried") << QByteArray(
            "while true do pcall(string.match, string.rep('a', 30000), '.-.-.-.-.-.-b') end");
    }

    void stop_ends_a_runaway_pattern_match()
    {
        QFETCH(QByteArray, code);
        // Spawned directly so the test can stop it while the match runs.
        QCOMPARE(json(m_device->post(QStringLiteral("/spawn"), code).body).value("code").toInt(-1),
                 0);
        // The match is still in progress right after the spawn reply.
        QVERIFY(m_device->state().value(QStringLiteral("running")).toBool());
        const QJsonObject stop = json(m_device->get(QStringLiteral("/stopLua")).body);
        // The stop request itself must succeed with code 0.
        QCOMPARE(stop.value(QStringLiteral("code")).toInt(-1), 0);
        QVERIFY2(m_device->wait_until_idle(10000), "the script is still running");
        // The device must accept and finish a new script after the stop.
        QCOMPARE(run("x = 1"), QString());
    }

    void precompiled_chunks_are_refused()
    {
        // Bytecode made by a plain Lua state, as an attacker would make it.
        lua_State *plain = luaL_newstate();
        luaL_openlibs(plain);
        // string.dump leaves the function's bytecode as a string on the stack.
        QCOMPARE(luaL_dostring(plain, "return string.dump(function() nLog('bytecode ran') end)"),
                 0);
        size_t len = 0;
        // The length comes from Lua because the bytecode contains NUL bytes.
        const char *bytes = lua_tolstring(plain, -1, &len);
        // Copied before lua_close, which frees the memory bytes points into.
        const QByteArray binary(bytes, qsizetype(len));
        lua_close(plain);

        const QJsonObject reply = json(m_device->post(QStringLiteral("/spawn"), binary).body);
        // A missing code reads as 0 and fails the check, so only an explicit non-zero refusal
        // passes.
        QVERIFY(reply.value(QStringLiteral("code")).toInt(0) != 0);
        QVERIFY2(reply.value(QStringLiteral("message")).toString().contains("binary chunk"),
                 qPrintable(reply.value(QStringLiteral("message")).toString()));
        // A refused spawn leaves nothing running.
        QVERIFY(!m_device->state().value(QStringLiteral("running")).toBool(true));

        // From inside a script: every loader refuses it, text still loads.
        const QByteArray code = R"LUA(
local bin = string.dump(function() return 1 end)
local f, err = loadstring(bin) assert(f == nil and err:find('binary chunk'), err)
local done = false
f, err = load(function() if done then return nil end done = true return bin end)
assert(f == nil and err:find('binary chunk'), err)
local out = assert(io.open('lua/binmod.lua', 'wb')) out:write(bin) out:close()
local ok, e = pcall(require, 'binmod') assert(not ok and e:find('binary chunk'), e)
ok, e = pcall(dofile, 'lua/binmod.lua') assert(not ok and e:find('binary chunk'), e)
assert(loadstring('return 1')() == 1)
)LUA";
        // loadstring, a reader function given to load, require and dofile must each reject the
        // bytecode, while plain text still compiles.
        QCOMPARE(run(code), QString());
    }

    // Numbers beyond any range: a sleep of 1e308 ms lasts until the stop, as a long one does.
    void endless_sleeps_last_until_stopped_data()
    {
        QTest::addColumn<QByteArray>("code");
        // 1e308 is finite but beyond any millisecond count.
        QTest::newRow("1e308") << QByteArray("sleep(1e308)");
        // math.huge is infinity.
        QTest::newRow("math.huge") << QByteArray("sys.msleep(math.huge)");
    }

    void endless_sleeps_last_until_stopped()
    {
        QFETCH(QByteArray, code);
        QCOMPARE(json(m_device->post(QStringLiteral("/spawn"), code).body).value("code").toInt(-1),
                 0);
        // After 300 ms, a sleep that returned at once, or was taken as zero, would already have
        // ended.
        QTest::qWait(300);
        QVERIFY2(m_device->state().value(QStringLiteral("running")).toBool(),
                 "the sleep returned at once");
        // The stop reply is not checked here, only that the device goes idle afterwards.
        m_device->get(QStringLiteral("/stopLua"));
        QVERIFY(m_device->wait_until_idle());
    }

    // Bounds of any size in a --tree file are held to the coordinate range before any sum.
    void huge_bounds_in_the_tree_file_are_held_in_range()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tree.json"));
        // Values far past any coordinate: 1e300, -1e300, 2147483647 and 4294967296, and a height
        // of -1e18.
        QVERIFY(test_support::write_file(
            path, R"({"type":"a.Root","children":[)"
                  R"({"text":"far","type":"a.B","clickable":true,)"
                  R"("bounds":{"x":1e300,"y":-1e300,"width":2147483647,"height":4294967296}},)"
                  R"({"text":"edge","type":"a.B",)"
                  R"("bounds":{"x":2147483647,"y":2147483647,"width":2147483647,"height":-1e18}})"
                  R"(]})"));
        SimulatedDevice device({QStringLiteral("--tree"), path});
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        // Each component is held to plus or minus 268435456 as it is read. far becomes 268435456,
        // -268435456 with width and height 268435456; edge keeps x at 268435456 and its height
        // becomes -268435456.
        const QByteArray code = R"LUA(
local far = node.app():children()[1].bounds
assert(far.x == 268435456 and far.y == -268435456, far.x .. ' ' .. far.y)
assert(far.width == 268435456 and far.height == 268435456, far.width .. ' ' .. far.height)
local edge = node.app():children()[2].bounds
assert(edge.x == 268435456 and edge.height == -268435456, edge.x .. ' ' .. edge.height)
assert(node.app():text('far'):tryClick())
)LUA";
        QCOMPARE(run(code, &device), QString());
        // The click point is the held origin plus half the held size: 268435456 + 134217728 =
        // 402653184 and -268435456 + 134217728 = -134217728, with no overflow.
        QCOMPARE(
            device.actions(),
            (QJsonArray{QJsonObject{{"action", "click"}, {"x", 402653184}, {"y", -134217728}}}));
    }

    void memory_cap_turns_into_a_script_error()
    {
        // Caps this device's Lua memory at 16 MB.
        SimulatedDevice device({QStringLiteral("--lua-memory-mb"), QStringLiteral("16")});
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        // Strings of more than 100 bytes each, up to 1e8 of them, exhaust 16 MB long before the
        // loop ends; the failure reaches the script as Lua's not enough memory error.
        const QString error =
            run("local t = {} for i = 1, 1e8 do t[i] = string.rep('x', 100) .. i end", &device);
        QVERIFY2(error.contains(QLatin1String("not enough memory")), qPrintable(error));
        // The same device still runs a small script after the memory failure.
        QCOMPARE(run("local t = {} for i = 1, 1000 do t[i] = i end", &device), QString());
    }
};

// Qt Test entry point with a QCoreApplication and no GUI; the moc include supplies the Q_OBJECT
// code for a class defined in a .cpp.
QTEST_GUILESS_MAIN(TestSimulatorLua)
#include "test_simulator_lua.moc"
