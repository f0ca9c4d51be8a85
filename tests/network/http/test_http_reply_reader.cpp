/*
 * Tests HttpReplyReader. feed() takes reply bytes in any split, and close() marks the end of the
 * connection. The reader ends in COMPLETE with a status and body, or in FAILED with a Failure
 * reason and non-empty error_text. Table rows feed a whole reply and then close. Other tests feed
 * a chunked reply one byte at a time without closing, and check that an endless head fails at
 * MAX_HEAD_BYTES.
 */
#include "common/test_support.h"
#include "network/http_reply_reader.h"

#include <QtTest>

using State = HttpReplyReader::State;
using Failure = HttpReplyReader::Failure;
// These declarations let State and Failure serve as QTest column types.
Q_DECLARE_METATYPE(HttpReplyReader::State)
Q_DECLARE_METATYPE(HttpReplyReader::Failure)

namespace {

// Body cap given to every reader. A body of 1024 bytes is the largest accepted, so each row with
// 1025 bytes fails.
constexpr qint64 MAX_BODY = 1024;

} // namespace

class TestHttpReplyReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // Fed whole, then closed by the peer: what the reader makes of it.
    void reply_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<State>("state");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        // Content-Length 3 bounds the body, so the trailing "XYZ" is dropped.
        QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcXYZ")
                                << State::COMPLETE << Failure::NONE << 200 << QByteArray("abc");
        QTest::newRow("no reason, bare line feeds")
            << QByteArray("HTTP/1.0 404\nContent-Length: 2\n\nno") << State::COMPLETE
            << Failure::NONE << 404 << QByteArray("no");
        // With neither a length nor chunking, the body runs until close().
        QTest::newRow("to the end of the connection")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\nall of it") << State::COMPLETE << Failure::NONE
            << 200 << QByteArray("all of it");
        // The ";x=y" extension after a chunk size is ignored, and the trailer line after the zero
        // chunk is not part of the body.
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nX-T: 1\r\n\r\n")
            << State::COMPLETE << Failure::NONE << 200 << QByteArray("abcde");
        // The 100 interim reply is skipped, so status and body come from the final reply.
        QTest::newRow("interim replies are skipped")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz")
            << State::COMPLETE << Failure::NONE << 200 << QByteArray("z");
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n")
                                    << State::COMPLETE << Failure::NONE << 204 << QByteArray();

        const QByteArray none;
        QTest::newRow("not HTTP") << QByteArray("\x01\x02 this is not HTTP\r\n\r\n")
                                  << State::FAILED << Failure::MALFORMED << 0 << none;
        // A gzip-encoded body fails as ENCODED instead of being returned compressed.
        QTest::newRow("gzip body is never unpacked")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n"
                          "\x1f\x8b\x08\x00")
            << State::FAILED << Failure::ENCODED << 0 << none;
        QTest::newRow("declared body above the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1025\r\n\r\n") << State::FAILED
            << Failure::BODY_TOO_LARGE << 0 << none;
        QTest::newRow("undeclared body above the cap")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\n") + QByteArray(1025, 'x') << State::FAILED
            << Failure::BODY_TOO_LARGE << 0 << none;
        // Chunk size 0x401 is 1025, so the size line alone fails against the cap before any data
        // arrives.
        QTest::newRow("chunks above the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n401\r\n")
            << State::FAILED << Failure::BODY_TOO_LARGE << 0 << none;
        QTest::newRow("chunk size that is not hex")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
            << State::FAILED << Failure::MALFORMED << 0 << none;
        // Two Content-Length values that differ make the reply MALFORMED.
        QTest::newRow("two lengths that differ")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
            << State::FAILED << Failure::MALFORMED << 0 << none;
        QTest::newRow("cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nab") << State::FAILED
            << Failure::CUT_SHORT << 0 << none;
        QTest::newRow("head cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-")
                                        << State::FAILED << Failure::CUT_SHORT << 0 << none;
        // 101 header lines reach the head limit even though the head is only about 600 bytes.
        QTest::newRow("too many header lines")
            << QByteArray("HTTP/1.1 200 OK\r\n") + QByteArray("A: b\r\n").repeated(101) + "\r\n"
            << State::FAILED << Failure::HEAD_TOO_LARGE << 0 << none;
    }
    // The reader is closed after the whole input. Status and body are compared only for complete
    // replies.
    void reply()
    {
        QFETCH(QByteArray, input);
        HttpReplyReader reader(MAX_BODY);
        reader.feed(input);
        reader.close();
        QTEST(reader.state(), "state");
        QTEST(reader.failure(), "failure");
        QFETCH(State, state);
        if (state == State::COMPLETE) {
            QTEST(reader.status(), "status");
            QTEST(reader.body(), "body");
        } else {
            QVERIFY(!reader.error_text().isEmpty());
        }
    }

    // Byte by byte, the same reply comes out.
    void trickled()
    {
        const QByteArray input("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                               "5\r\nhello\r\n0\r\n\r\n");
        HttpReplyReader reader(MAX_BODY);
        // There is no close() here: the zero-size chunk and its blank line end the reply on their
        // own.
        for (char c : input)
            reader.feed(QByteArray(1, c));
        QCOMPARE(reader.state(), State::COMPLETE);
        QCOMPARE(reader.body(), QByteArray("hello"));
    }

    // A peer that sends header lines without end is stopped at the cap, not read forever.
    void endless_head_fails_at_the_cap()
    {
        HttpReplyReader reader(MAX_BODY);
        reader.feed("HTTP/1.1 200 OK\r\n");
        const QByteArray line("X-Pad: " + QByteArray(60, 'p') + "\r\n");
        qsizetype fed = 0;
        // Bounding the feed at ten times MAX_HEAD_BYTES keeps the loop finite if the reader never
        // failed.
        while (reader.state() == State::READING && fed < 10 * HttpReplyReader::MAX_HEAD_BYTES) {
            reader.feed(line);
            fed += line.size();
        }
        QCOMPARE(reader.state(), State::FAILED);
        QCOMPARE(reader.failure(), Failure::HEAD_TOO_LARGE);
        // Each line is 69 bytes, so the reader must fail within one line past MAX_HEAD_BYTES.
        QVERIFY(fed <= HttpReplyReader::MAX_HEAD_BYTES + line.size());
    }
};

QTEST_GUILESS_MAIN(TestHttpReplyReader)
#include "test_http_reply_reader.moc"
