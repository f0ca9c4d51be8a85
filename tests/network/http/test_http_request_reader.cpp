/*
 * Tests HttpRequestReader. feed() returns READING, COMPLETE or FAILED. A failure carries an HTTP
 * status from error_status: 400 for bad syntax or lengths, 413 for a body over the limit, 431 for
 * a head over 16 KiB and 501 for chunked bodies. Every table row is run twice, once fed whole and
 * once a byte at a time, and both must agree. Other tests cover pipelined requests through next(),
 * keep-alive by version, the target kept with its query, the per-reader body limit and header
 * lookup by name in any case.
 */
#include "common/test_support.h"
#include "network/http_request_reader.h"

#include <QtTest>

using State = HttpRequestReader::State;
Q_DECLARE_METATYPE(HttpRequestReader::State)

class TestHttpRequestReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");

        // In complete rows, path() is the target without its query, and body() holds only the
        // declared Content-Length bytes.
        QTest::newRow("plain get")
            << QByteArray("GET /ping HTTP/1.0\r\nHost: a\r\n\r\n") << State::COMPLETE << 0
            << QByteArray("GET") << QByteArray("/ping") << QByteArray();
        QTest::newRow("query removed")
            << QByteArray("GET /ping?x=1&y=2 HTTP/1.1\r\n\r\n") << State::COMPLETE << 0
            << QByteArray("GET") << QByteArray("/ping") << QByteArray();
        QTest::newRow("bare line feeds")
            << QByteArray("GET /active HTTP/1.0\nHost: a\n\n") << State::COMPLETE << 0
            << QByteArray("GET") << QByteArray("/active") << QByteArray();
        // The header name is matched in any case. The 11-byte body includes its newline.
        QTest::newRow("post with body")
            << QByteArray("POST /openFiles HTTP/1.0\r\ncontent-LENGTH: 11\r\n\r\na.png\nb.lua")
            << State::COMPLETE << 0 << QByteArray("POST") << QByteArray("/openFiles")
            << QByteArray("a.png\nb.lua");
        // Without Content-Length, a POST completes at the end of its head, and "a.png" is not read
        // as body.
        QTest::newRow("post without length has no body")
            << QByteArray("POST /openFiles HTTP/1.0\r\n\r\na.png") << State::COMPLETE << 0
            << QByteArray("POST") << QByteArray("/openFiles") << QByteArray();
        QTest::newRow("bytes after the body are not part of it")
            << QByteArray("POST /openFiles HTTP/1.0\r\nContent-Length: 3\r\n\r\nabcGET /")
            << State::COMPLETE << 0 << QByteArray("POST") << QByteArray("/openFiles")
            << QByteArray("abc");
        QTest::newRow("repeated equal length")
            << QByteArray("POST /x HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nz")
            << State::COMPLETE << 0 << QByteArray("POST") << QByteArray("/x") << QByteArray("z");

        // With fewer body bytes than declared, the reader keeps waiting. parse() compares no
        // fields for READING rows.
        QTest::newRow("lying length waits")
            << QByteArray("POST /x HTTP/1.0\r\nContent-Length: 100\r\n\r\nabc") << State::READING
            << 0 << QByteArray("POST") << QByteArray("/x") << QByteArray();
        QTest::newRow("half a head waits")
            << QByteArray("GET /ping HTTP/1.0\r\nHost: a\r\n") << State::READING << 0
            << QByteArray() << QByteArray() << QByteArray();

        const QByteArray empty;
        // The explicit length of 8 keeps the two high bytes, which are not valid request syntax.
        QTest::newRow("garbage") << QByteArray("\x01\x02\xff\xfe\r\n\r\n", 8) << State::FAILED
                                 << 400 << empty << empty << empty;
        QTest::newRow("no version")
            << QByteArray("GET /ping\r\n\r\n") << State::FAILED << 400 << empty << empty << empty;
        // A target not starting with '/' is rejected.
        QTest::newRow("relative target") << QByteArray("GET ping HTTP/1.0\r\n\r\n") << State::FAILED
                                         << 400 << empty << empty << empty;
        QTest::newRow("header without colon") << QByteArray("GET /ping HTTP/1.0\r\nBroken\r\n\r\n")
                                              << State::FAILED << 400 << empty << empty << empty;
        QTest::newRow("control byte in header")
            << QByteArray("GET /ping HTTP/1.0\r\nX: a\x01z\r\n\r\n") << State::FAILED << 400
            << empty << empty << empty;
        QTest::newRow("negative length")
            << QByteArray("POST /x HTTP/1.0\r\nContent-Length: -5\r\n\r\n") << State::FAILED << 400
            << empty << empty << empty;
        QTest::newRow("text length")
            << QByteArray("POST /x HTTP/1.0\r\nContent-Length: ten\r\n\r\n") << State::FAILED << 400
            << empty << empty << empty;
        QTest::newRow("conflicting lengths")
            << QByteArray("POST /x HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
            << State::FAILED << 400 << empty << empty << empty;
        // 1048577 is one byte above 1 MiB, the default body limit, so this gives 413 rather than
        // 400.
        QTest::newRow("length over 1 MiB")
            << QByteArray("POST /x HTTP/1.0\r\nContent-Length: 1048577\r\n\r\n") << State::FAILED
            << 413 << empty << empty << empty;
        // A length that overflows any integer also counts as too large, giving 413.
        QTest::newRow("length beyond any integer")
            << QByteArray("POST /x HTTP/1.0\r\nContent-Length: 99999999999999999999999\r\n\r\n")
            << State::FAILED << 413 << empty << empty << empty;
        QTest::newRow("chunked") << QByteArray(
                                        "POST /x HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n")
                                 << State::FAILED << 501 << empty << empty << empty;
        // A single 17 KiB header line pushes the head past 16 KiB.
        QTest::newRow("head over 16 KiB")
            << QByteArray("GET /ping HTTP/1.0\r\nX: ") + QByteArray(17 * 1024, 'a') + "\r\n\r\n"
            << State::FAILED << 431 << empty << empty << empty;
        // Even without any line end, the reader fails at the head cap instead of waiting for more
        // bytes.
        QTest::newRow("endless head")
            << QByteArray(17 * 1024, 'G') << State::FAILED << 431 << empty << empty << empty;
    }
    void parse()
    {
        QFETCH(QByteArray, input);
        QFETCH(State, state);
        QFETCH(int, error);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);

        // Whole, and one byte at a time: the result must not depend on how the bytes arrive.
        for (int chunked = 0; chunked < 2; ++chunked) {
            HttpRequestReader request;
            State got = State::READING;
            if (chunked) {
                // Byte feeding stops as soon as the state leaves READING. Trailing bytes such as
                // "GET /" after a complete body are then never fed, yet must give the same result
                // as the whole-feed run.
                for (qsizetype i = 0; i < input.size() && got == State::READING; ++i)
                    got = request.feed(input.mid(i, 1));
            } else {
                got = request.feed(input);
            }
            QCOMPARE(got, state);
            QCOMPARE(request.state(), state);
            // For failed rows only the status is compared.
            if (state == State::FAILED) {
                QCOMPARE(request.error_status(), error);
                continue;
            }
            if (state == State::COMPLETE) {
                QCOMPARE(request.method(), method);
                QCOMPARE(request.path(), path);
                QCOMPARE(request.body(), body);
            }
        }
    }

    // A completed reader stays on its first request even when more bytes arrive; only next() moves
    // on.
    void finished_request_ignores_more_bytes()
    {
        HttpRequestReader request;
        QCOMPARE(request.feed("GET /ping HTTP/1.0\r\n\r\n"), State::COMPLETE);
        QCOMPARE(request.feed("GET /active HTTP/1.0\r\n\r\n"), State::COMPLETE);
        QCOMPARE(request.path(), QByteArray("/ping"));
    }

    void keep_alive_reads_the_requests_in_order()
    {
        HttpRequestReader request;
        // Two pipelined requests, a blank line between them, the second split across reads.
        QCOMPARE(request.feed("POST /a?x=1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc\r\nGET /b H"),
                 State::COMPLETE);
        QCOMPARE(request.body(), QByteArray("abc"));
        // query() holds what follows '?', while path() stops before it.
        QCOMPARE(request.query(), QByteArray("x=1"));
        QVERIFY(request.keep_alive());
        // next() drops the finished request. The blank line before "GET" is skipped, and the
        // partial "GET /b H" is kept, so the state is READING but the reader is not empty.
        QCOMPARE(request.next(), State::READING);
        QVERIFY(!request.is_empty());
        QCOMPARE(request.feed("TTP/1.1\r\nConnection: close\r\n\r\n"), State::COMPLETE);
        QCOMPARE(request.path(), QByteArray("/b"));
        QVERIFY(request.body().isEmpty());
        QVERIFY(!request.keep_alive());
        // Nothing is left after the second request, so is_empty() turns true.
        QCOMPARE(request.next(), State::READING);
        QVERIFY(request.is_empty());
    }

    // HTTP/1.1 keeps the connection by default, and "Connection: close" turns that off in the
    // pipelined test. HTTP/1.0 keeps it only when asked.
    void keep_alive_follows_the_version_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("keep");
        QTest::newRow("1.1 default") << QByteArray("GET / HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("1.0 default") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
        QTest::newRow("1.0 asks") << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n")
                                  << true;
    }
    void keep_alive_follows_the_version()
    {
        QFETCH(QByteArray, head);
        HttpRequestReader request;
        QCOMPARE(request.feed(head), State::COMPLETE);
        QTEST(request.keep_alive(), "keep");
    }

    // target() keeps the query as sent, including a bare "?".
    void target_is_kept_as_sent_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("query") << QByteArray("GET /a?b=1 HTTP/1.0\r\n\r\n") << QByteArray("/a?b=1");
        QTest::newRow("empty query") << QByteArray("GET /a? HTTP/1.0\r\n\r\n") << QByteArray("/a?");
        QTest::newRow("with headers") << QByteArray("POST /nLog HTTP/1.1\r\nX: y\r\n\r\n")
                                      << QByteArray("/nLog");
    }
    void target_is_kept_as_sent()
    {
        QFETCH(QByteArray, input);
        HttpRequestReader request;
        QCOMPARE(request.feed(input), State::COMPLETE);
        QTEST(request.target(), "target");
    }

    // A limit of 10 refuses an 11-byte body with 413. A 4 MiB limit accepts a 2,000,000-byte
    // declaration, above the 1 MiB default, and waits for the body.
    void body_limit_is_the_readers_own()
    {
        HttpRequestReader small(10);
        QCOMPARE(small.feed("POST /x HTTP/1.0\r\nContent-Length: 11\r\n\r\n"), State::FAILED);
        QCOMPARE(small.error_status(), 413);
        HttpRequestReader large(4 * 1024 * 1024);
        QCOMPARE(large.feed("POST /x HTTP/1.0\r\nContent-Length: 2000000\r\n\r\n"),
                 State::READING);
    }

    // has_header and header look names up in any case; an absent header gives false.
    void headers_are_found_by_any_case()
    {
        HttpRequestReader request;
        QCOMPARE(request.feed("GET /ping HTTP/1.0\r\nORIGIN: http://x\r\n\r\n"), State::COMPLETE);
        QVERIFY(request.has_header("Origin"));
        QVERIFY(!request.has_header("Host"));
        QCOMPARE(request.header("origin"), QByteArray("http://x"));
    }
};

QTEST_GUILESS_MAIN(TestHttpRequestReader)
#include "test_http_request_reader.moc"
