/*
 * Serves the simulated agent's HTTP routes: handle() looks each request up in a table of paths and
 * methods, then calls a helper that builds a SimHttpResponse and passes it to the responder. File
 * writes from /write_file and both /upload forms go through store(), which maps a device path into
 * the host folder held by DeviceHome. Script routes share m_lua_path and the ScriptHost:
 * /setLuaPath must come before /runLua, and /recycle stops the host and clears the path. Only
 * /stopLua may answer after the call returns, once the script ends or a timer fires.
 */
#include "agent_endpoints.h"

#include "core/lua/lua_state.h"
#include "multipart_form.h"
#include "script_host.h"
#include "sim_cipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

namespace {

// Values of the `code` field in agent answers; bad_request uses -1 instead, beside HTTP 400.
enum AgentCode
{
    OK = 0,
    REFUSED = 1,
    BUSY = 2,
    SCRIPT_ERROR = 3,
};

// Unreadable request bodies and missing fields get HTTP 400 with code -1, a value outside
// AgentCode.
SimHttpResponse bad_request(const QString &message)
{
    return SimHttpResponse::agent(-1, message, {}, 400);
}

// Parses the whole body; a well-formed JSON array is refused like malformed text, since every
// route here reads named fields.
std::optional<QJsonObject> json_body(const HttpRequestReader &request, QString *error)
{
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("the body is not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

// Accepts a single path component: empty names, any name with '/', '.' and '..' are refused, so
// 'a.lua' passes and 'x/a.lua' does not.
bool plain_file_name(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

} // namespace

AgentEndpoints::AgentEndpoints(SimIdentity identity, DeviceHome home, ScreenshotSource *screenshots,
                               ScriptHost *scripts, QObject *parent)
    : QObject(parent), m_identity(std::move(identity)), m_home(std::move(home)),
      m_screenshots(screenshots), m_scripts(scripts)
{
}

void AgentEndpoints::handle(const HttpRequestReader &request, const SimResponder &respond)
{
    const QByteArray path = request.path();
    const bool get = request.method() == "GET";
    const bool post = request.method() == "POST";
    struct Route
    {
        const char *path;
        bool post;
    };
    // Each path with the one method it accepts; a known path with the other method gets 405 rather
    // than 404, e.g. GET /spawn.
    static const Route routes[] = {
        {"/deviceid", false},   {"/snapshot", false},  {"/write_file", true},   {"/spawn", true},
        {"/is_running", false}, {"/setLuaPath", true}, {"/runLua", false},      {"/stopLua", false},
        {"/upload", true},      {"/encript", true},    {"/check_syntax", true}, {"/recycle", true},
        {"/deviceinfo", false},
    };
    const Route *route = nullptr;
    // The table is scanned whole; the paths are distinct, so at most one entry matches.
    for (const Route &r : routes) {
        if (path == r.path)
            route = &r;
    }
    if (!route) {
        respond(SimHttpResponse::text(404, "not found\n"));
        return;
    }
    if ((route->post && !post) || (!route->post && !get)) {
        respond(SimHttpResponse::text(405, "method not allowed\n"));
        return;
    }

    // The route is known and its method checked, so exactly one branch below runs.
    if (path == "/deviceid")
        respond(SimHttpResponse::text(200, m_identity.device_id.toUtf8()));
    else if (path == "/snapshot")
        respond(snapshot());
    else if (path == "/write_file")
        respond(write_file(request));
    else if (path == "/spawn")
        respond(spawn(request.body(), "=spawn"));
    else if (path == "/is_running")
        respond(SimHttpResponse::agent(
            OK, QStringLiteral("ok"),
            {{QStringLiteral("data"),
              QJsonObject{{QStringLiteral("running"), m_scripts->is_running()}}}}));
    else if (path == "/setLuaPath")
        respond(set_lua_path(request));
    else if (path == "/runLua")
        respond(run_lua());
    else if (path == "/stopLua")
        stop_lua(respond);
    else if (path == "/upload")
        respond(request.header("content-type").toLower().startsWith("multipart/")
                    ? upload(request)
                    : upload_content(request));
    else if (path == "/encript") {
        // The body is passed through sim_cipher::encode and returned with status 200, then
        // relabelled as raw bytes.
        SimHttpResponse r = SimHttpResponse::text(200, sim_cipher::encode(request.body()));
        r.content_type = QByteArrayLiteral("application/octet-stream");
        respond(r);
    } else if (path == "/check_syntax")
        respond(check_syntax(request.body()));
    else if (path == "/recycle") {
        // Stops without waiting, unlike /stopLua; the answer goes out at once, and the script path
        // must be set again before /runLua.
        m_scripts->stop();
        m_lua_path.clear();
        respond(SimHttpResponse::agent(OK, QStringLiteral("ok")));
    } else if (path == "/deviceinfo")
        respond(device_info());
}

SimHttpResponse AgentEndpoints::snapshot()
{
    QByteArray type;
    QString error;
    // An empty result counts as failure, with `error` filled in by the source; on success `type`
    // becomes the content type.
    const QByteArray bytes = m_screenshots->next(&type, &error);
    if (bytes.isEmpty())
        return SimHttpResponse::text(500, error.toUtf8() + '\n');
    SimHttpResponse r = SimHttpResponse::text(200, bytes);
    r.content_type = type;
    return r;
}

SimHttpResponse AgentEndpoints::store(const QString &device_path, const QByteArray &bytes)
{
    QString error;
    // A path the home refuses to map is answered with REFUSED and the home's own message.
    const auto host = m_home.map(device_path, &error);
    if (!host)
        return SimHttpResponse::agent(REFUSED, error);
    if (QFileInfo(*host).isDir())
        return SimHttpResponse::agent(REFUSED, QStringLiteral("%1 is a folder").arg(device_path));
    // Missing parent folders are created first; QSaveFile writes to a temporary file and replaces
    // the target only on commit, so a failed write leaves any earlier file in place.
    QDir().mkpath(QFileInfo(*host).absolutePath());
    QSaveFile file(*host);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return SimHttpResponse::agent(
            REFUSED, QStringLiteral("cannot write %1: %2").arg(device_path, file.errorString()));
    // The answer's path is derived back from the host path, so the client sees the device path the
    // file actually landed at.
    return SimHttpResponse::agent(OK, QStringLiteral("ok"),
                                  {{QStringLiteral("path"), m_home.device_path_of(*host)}});
}

SimHttpResponse AgentEndpoints::write_file(const HttpRequestReader &request)
{
    QString error;
    const auto object = json_body(request, &error);
    if (!object)
        return bad_request(error);
    const QString filename = object->value(QStringLiteral("filename")).toString();
    const QJsonValue data = object->value(QStringLiteral("data"));
    if (filename.isEmpty() || !data.isString())
        return bad_request(QStringLiteral("filename and data (Base64) are required"));
    // Decoding aborts on any character outside Base64, giving an empty optional rather than partly
    // decoded bytes.
    const auto bytes = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return bad_request(QStringLiteral("data is not Base64"));
    return store(filename, *bytes);
}

// Used for /spawn bodies with the chunk name '=spawn' and for /runLua files with '@' plus the
// path; the chunk name goes to the host unchanged.
SimHttpResponse AgentEndpoints::spawn(const QByteArray &code, const QByteArray &chunk_name)
{
    QString error;
    switch (m_scripts->start(code, chunk_name, &error)) {
    case ScriptHost::Start::STARTED:
        return SimHttpResponse::agent(OK, QStringLiteral("ok"));
    case ScriptHost::Start::BUSY:
        return SimHttpResponse::agent(BUSY, QStringLiteral("a script is already running"));
    case ScriptHost::Start::FAILED:
        // A failed start falls through so the host's error text is returned under SCRIPT_ERROR.
        break;
    }
    return SimHttpResponse::agent(SCRIPT_ERROR, error);
}

SimHttpResponse AgentEndpoints::set_lua_path(const HttpRequestReader &request)
{
    QString error;
    const auto object = json_body(request, &error);
    if (!object)
        return bad_request(error);
    const QString path = object->value(QStringLiteral("path")).toString();
    if (path.isEmpty())
        return bad_request(QStringLiteral("path is required"));
    // The path is only checked for mapping here and stored as given; run_lua maps it again, so the
    // file may appear or vanish in between.
    if (!m_home.map(path, &error))
        return SimHttpResponse::agent(REFUSED, error);
    m_lua_path = path;
    return SimHttpResponse::agent(OK, QStringLiteral("ok"));
}

SimHttpResponse AgentEndpoints::run_lua()
{
    if (m_lua_path.isEmpty())
        return SimHttpResponse::agent(REFUSED, QStringLiteral("no script path set (/setLuaPath)"));
    QString error;
    const auto host = m_home.map(m_lua_path, &error);
    if (!host)
        return SimHttpResponse::agent(REFUSED, error);
    QFile file(*host);
    // The isFile check refuses folders and other entries that are not plain files, even where
    // opening succeeded.
    if (!file.open(QIODevice::ReadOnly) || !QFileInfo(*host).isFile())
        return SimHttpResponse::agent(REFUSED, QStringLiteral("cannot open %1").arg(m_lua_path));
    // Files over MAX_SCRIPT_BYTES (16 MiB) are refused before any of their content is read.
    if (file.size() > MAX_SCRIPT_BYTES)
        return SimHttpResponse::agent(REFUSED, QStringLiteral("%1 is too large").arg(m_lua_path));
    // The '@' chunk name marks the chunk as read from that file, e.g. '@/scripts/main.lua'.
    return spawn(file.readAll(), "@" + m_lua_path.toUtf8());
}

void AgentEndpoints::stop_lua(const SimResponder &respond)
{
    if (!m_scripts->is_running()) {
        respond(SimHttpResponse::agent(OK, QStringLiteral("no script running")));
        return;
    }
    // Answer once the script has really ended, so /is_running right after tells the truth.
    auto answered = std::make_shared<bool>(false);
    // Both the finished handler and the timer call this; the shared flag lets the first caller
    // respond and makes the later one do nothing.
    auto answer = [respond, answered](const QString &message) {
        if (*answered)
            return;
        *answered = true;
        respond(SimHttpResponse::agent(OK, message));
    };
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_scripts, &ScriptHost::finished, this, [answer, connection] {
        QObject::disconnect(*connection);
        answer(QStringLiteral("stopped"));
    });
    // After STOP_WAIT_MS (3 s) without finished, the client is told the stop was only requested;
    // if finished came first this lambda still runs but answers nothing.
    QTimer::singleShot(STOP_WAIT_MS, this, [answer, connection] {
        QObject::disconnect(*connection);
        answer(QStringLiteral("stop requested"));
    });
    m_scripts->stop();
}

SimHttpResponse AgentEndpoints::upload(const HttpRequestReader &request)
{
    QString error;
    const auto form = MultipartForm::parse(request.header("content-type"), request.body(), &error);
    if (!form)
        return bad_request(error);
    const MultipartForm::Part *file = form->part("file");
    const MultipartForm::Part *path = form->part("path");
    // Both parts are required and the path must not be empty; the file part's content may be
    // empty.
    if (!file || !path || path->content.isEmpty())
        return bad_request(QStringLiteral("a part 'file' and a field 'path' are required"));
    QString target = QString::fromUtf8(path->content).trimmed();
    // A folder as the target takes the file under its own name.
    const auto host = m_home.map(target);
    // A trailing '/' or a path naming an existing folder puts the file inside it: path 'scripts/'
    // with part file name 'dir/main.lua' becomes 'scripts/main.lua'.
    if (target.endsWith(QLatin1Char('/')) || (host && QFileInfo(*host).isDir())) {
        // Only the last component of the client's file name is kept; plain_file_name then refuses
        // an empty result.
        const QString name = QFileInfo(QString::fromUtf8(file->filename)).fileName();
        if (!plain_file_name(name))
            return bad_request(QStringLiteral("the path is a folder and the file has no name"));
        if (!target.endsWith(QLatin1Char('/')))
            target += QLatin1Char('/');
        target += name;
    }
    return store(target, file->content);
}

SimHttpResponse AgentEndpoints::upload_content(const HttpRequestReader &request)
{
    // Here the name must already be plain; unlike upload(), no folder part is stripped from it.
    const QString name = QString::fromUtf8(request.header("filename"));
    if (!plain_file_name(name))
        return bad_request(QStringLiteral("a plain file name is required in the filename header"));
    // root: a folder below the home folder; path: a folder below root.
    QString folder = QLatin1String(DeviceHome::VYK_HOME_PATH);
    const QString root = QString::fromUtf8(request.header("root"));
    const QString path = QString::fromUtf8(request.header("path"));
    if (!root.isEmpty())
        folder += QLatin1Char('/') + root;
    if (!path.isEmpty())
        folder += QLatin1Char('/') + path;
    // Root 'res', path 'img' and filename 'a.png' give the home path plus '/res/img/a.png'; empty
    // headers are skipped, and store() still decides whether the result maps.
    return store(folder + QLatin1Char('/') + name, request.body());
}

SimHttpResponse AgentEndpoints::check_syntax(const QByteArray &code)
{
    // A fresh state per call, given 64 MiB as its first argument; the chunk is only loaded, and
    // the state is discarded on return.
    LuaState state(64 * 1024 * 1024, 0);
    if (auto message = LuaState::load(state.get(), code, "=script"))
        return SimHttpResponse::agent(SCRIPT_ERROR, QStringLiteral("syntax error"),
                                      {{QStringLiteral("detail"), *message}});
    return SimHttpResponse::agent(OK, QStringLiteral("ok"));
}

// Identity fields come from the SimIdentity given at construction; model and home are fixed
// values.
SimHttpResponse AgentEndpoints::device_info() const
{
    const QJsonObject data{{QStringLiteral("name"), m_identity.name},
                           {QStringLiteral("version"), m_identity.version},
                           {QStringLiteral("deviceid"), m_identity.device_id},
                           {QStringLiteral("model"), QStringLiteral("qrv-agent-sim")},
                           {QStringLiteral("home"), QLatin1String(DeviceHome::VYK_HOME_PATH)},
                           {QStringLiteral("port"), m_identity.http_port}};
    return SimHttpResponse::agent(OK, QStringLiteral("ok"), {{QStringLiteral("data"), data}});
}
