/*
 * Turns the completion data file into either call-tip words or completion items, and both readers
 * take the same path. read() loads the bytes, cached() looks for a result kept for the same path
 * and identical bytes, and parse() builds the JSON root only when there is no such result. A
 * Walker then visits the sections in a fixed order and passes each well-formed entry to a Visitor
 * whose callbacks each reader fills in. The Cache keeps one file's bytes with a slot per reader.
 * Storing a result for other bytes or another path empties both slots.
 */
#include "core/editor/completion_data.h"

#include "core/app_paths.h"
#include "core/editor/json_key_order.h"
#include "core/editor/text_file.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>

#include <functional>
#include <optional>

namespace completion_data {

namespace {

// Fields absent from the object stay empty. has_returns and has_description tell a present but
// empty "returns" or "description" apart from an absent one, and builtin_word depends on that
// difference.
struct Entry
{
    QString name;
    QString args;
    QString returns;
    QString description;
    QString type;
    QString template_text;
    bool has_returns = false;
    bool has_description = false;
};

using EntryFn = std::function<void(const Entry &)>;

// What a reader does with each well-formed part of the file.
struct Visitor
{
    EntryFn keyword;
    EntryFn builtin;
    EntryFn global; // members of "quorvia"."globals"
    std::function<void(const QString &lib)> library;
    // Gets the library name and the entry separately; the entry's name is not yet prefixed with
    // the library name.
    std::function<void(const QString &lib, const Entry &)> member;
    EntryFn snippet;
};

// Walks the file's structure and hands every well-formed entry to the visitor; a malformed part
// is skipped and the first problem remembered.
class Walker
{
public:
    // Keeps references only, so the order and the visitor must outlive the walker; walk() below
    // uses it as a temporary for that reason.
    Walker(const JsonKeyOrder &order, const Visitor &visitor) : m_order(order), m_visit(visitor) {}

    QString walk(const QJsonObject &root)
    {
        // The sections are always visited as keywords, builtins, libs, quorvia, snippets, whatever
        // their order in the file, so results follow this order. A section that is absent is
        // skipped without a problem.
        entries(root.value(QLatin1String("keywords")), QStringLiteral("keywords"), m_visit.keyword);
        entries(root.value(QLatin1String("builtins")), QStringLiteral("builtins"), m_visit.builtin);
        libraries(root, QStringLiteral("libs"), false);
        libraries(root, QStringLiteral("quorvia"), true);
        entries(root.value(QLatin1String("snippets")), QStringLiteral("snippets"), m_visit.snippet);
        return m_error;
    }

private:
    void problem(const QString &where, const QString &what)
    {
        // Only the first problem is kept; later malformed parts are still skipped but leave the
        // message unchanged.
        if (m_error.isEmpty())
            m_error = where + QStringLiteral(": ") + what;
    }

    std::optional<Entry> read_entry(const QJsonValue &value, const QString &where)
    {
        if (!value.isObject()) {
            problem(where, QStringLiteral("entry is not an object"));
            return std::nullopt;
        }
        const QJsonObject object = value.toObject();
        Entry entry;
        bool ok = true;
        // An absent key leaves its field at the default. Once one field has failed, the later
        // fields are not examined, so the message names the first bad field in the order below.
        // Lengths are counted in UTF-16 units.
        const auto field = [&](const char *key, QString *out, int max, bool *present = nullptr) {
            const QJsonValue v = object.value(QLatin1String(key));
            if (v.isUndefined() || !ok)
                return;
            if (!v.isString()) {
                problem(where, QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
                ok = false;
            } else if (v.toString().size() > max) {
                problem(where, QStringLiteral("\"%1\" is too long").arg(QLatin1String(key)));
                ok = false;
            } else {
                *out = v.toString();
                if (present)
                    *present = true;
            }
        };
        field("name", &entry.name, MAX_NAME_LENGTH);
        field("args", &entry.args, MAX_TEXT_LENGTH);
        field("returns", &entry.returns, MAX_TEXT_LENGTH, &entry.has_returns);
        field("description", &entry.description, MAX_TEXT_LENGTH, &entry.has_description);
        field("type", &entry.type, MAX_NAME_LENGTH);
        field("template", &entry.template_text, MAX_TEXT_LENGTH);
        // Runs only when every field was valid, so a missing name, or "name": "", is reported
        // here, while a non-string name was already reported above.
        if (ok && entry.name.isEmpty()) {
            problem(where, QStringLiteral("entry without a name"));
            ok = false;
        }
        if (!ok)
            return std::nullopt;
        return entry;
    }

    void entries(const QJsonValue &list, const QString &where, const EntryFn &take)
    {
        if (list.isUndefined())
            return;
        if (!list.isArray()) {
            problem(where, QStringLiteral("not an array"));
            return;
        }
        const QJsonArray array = list.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // Gives locations such as "keywords[3]" or "libs.string.childs[0]".
            const auto entry = read_entry(array.at(i), QStringLiteral("%1[%2]").arg(where).arg(i));
            if (entry && take)
                take(*entry);
        }
    }

    void libraries(const QJsonObject &root, const QString &key, bool device_section)
    {
        const QJsonValue section = root.value(key);
        if (section.isUndefined())
            return;
        if (!section.isObject()) {
            problem(key, QStringLiteral("not an object"));
            return;
        }
        const QJsonObject libs = section.toObject();
        // Library names come in the order written in the file, not in the sorted order of
        // QJsonObject; any key not found in the raw text comes last.
        for (const QString &name : m_order.keys_of(key, libs)) {
            const QString where = key + QLatin1Char('.') + name;
            // In the device section, keys starting with '_' are passed over silently, before their
            // value is even looked at.
            if (device_section && name.startsWith(QLatin1Char('_')))
                continue;
            const QJsonValue value = libs.value(name);
            if (!value.isObject()) {
                problem(where, QStringLiteral("not an object"));
                continue;
            }
            const QJsonObject lib = value.toObject();
            const QString childs_where = where + QStringLiteral(".childs");
            // "globals" is handled before the type check and before the name check. Its childs go
            // to the global callback, and it is never offered as a library itself.
            if (device_section && name == QLatin1String("globals")) {
                entries(lib.value(QLatin1String("childs")), childs_where, m_visit.global);
                continue;
            }
            // Other members of the device section count only when their "type" is the string
            // "lib"; anything else is skipped without a problem. In "libs" every member is taken
            // as a library.
            if (device_section && lib.value(QLatin1String("type")) != QLatin1String("lib"))
                continue;
            if (name.isEmpty() || name.size() > MAX_NAME_LENGTH) {
                problem(where, QStringLiteral("bad library name"));
                continue;
            }
            if (m_visit.library)
                m_visit.library(name);
            // Members pass through the same entry checks as any list; the lambda adds the library
            // name for the member callback.
            entries(lib.value(QLatin1String("childs")), childs_where, [&](const Entry &e) {
                if (m_visit.member)
                    m_visit.member(name, e);
            });
        }
    }

    const JsonKeyOrder &m_order;
    const Visitor &m_visit;
    QString m_error;
};

struct Loaded
{
    // found starts true and only read() clears it, for a path that does not exist. error holds the
    // read failure, or after parse() the JSON failure.
    bool found = true;
    QString error;
    QByteArray raw;
    QJsonObject root;
};

// Reads the file; parsing is left to parse(), which a reader skips when the cache knows the
// content.
Loaded read(const QString &path)
{
    Loaded loaded;
    // Keeps "no file" (found false, error empty) apart from "file cannot be read" (error set),
    // because the readers treat the two differently.
    if (!QFileInfo::exists(path))
        loaded.found = false;
    else
        text_file::read_bytes(path, MAX_FILE_BYTES, &loaded.raw, &loaded.error);
    return loaded;
}

void parse(Loaded &loaded)
{
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(loaded.raw, &parse_error);
    // Gives messages such as "<parser message> at offset 12".
    if (parse_error.error != QJsonParseError::NoError)
        loaded.error = QStringLiteral("%1 at offset %2")
                           .arg(parse_error.errorString())
                           .arg(parse_error.offset);
    else if (!doc.isObject())
        loaded.error = QStringLiteral("the file is not a JSON object");
    else
        loaded.root = doc.object();
}

// Every editor reads the file when it is created; the results of the last content read are
// kept, so only a changed file is parsed again.
struct Cache
{
    // Every field is read and written only under this mutex, in cached() and remember().
    QMutex mutex;
    QString path;
    QByteArray raw;
    std::optional<ApiWords> words;
    std::optional<Items> items;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

template <typename Result>
std::optional<Result> cached(const Loaded &loaded, const QString &path,
                             std::optional<Result> Cache::*slot)
{
    Cache &c = cache();
    const QMutexLocker lock(&c.mutex);
    // A hit needs both the same path and byte-for-byte identical content. The slot may still be
    // empty when only the other reader has filled the cache.
    if (c.path == path && c.raw == loaded.raw)
        return c.*slot;
    return std::nullopt;
}

template <typename Result>
void remember(const Loaded &loaded, const QString &path, std::optional<Result> Cache::*slot,
              const Result &result)
{
    Cache &c = cache();
    const QMutexLocker lock(&c.mutex);
    // New path or new content: both slots are reset, so a result built from older bytes is never
    // returned for newer ones.
    if (c.path != path || c.raw != loaded.raw) {
        c.path = path;
        c.raw = loaded.raw;
        c.words.reset();
        c.items.reset();
    }
    c.*slot = result;
}

QString walk(const Loaded &loaded, const Visitor &visitor)
{
    // Key order is taken from the raw bytes, so libraries keep the order in which the file writes
    // them.
    const JsonKeyOrder order(loaded.raw);
    return Walker(order, visitor).walk(loaded.root);
}

// Builtins and "globals": the argument list when there is one, else "()" for a called entry
// that documents itself.
QString builtin_word(const Entry &e)
{
    // For example, args "fmt, ..." gives "format(fmt, ...)". With no args, a type other than
    // "value", and "returns" or "description" present, the result is "print()". Otherwise the
    // result is the bare name.
    if (!e.args.isEmpty())
        return e.name + QLatin1Char('(') + e.args + QLatin1Char(')');
    if (e.type != CompletionItem::TYPE_VALUE && (e.has_returns || e.has_description))
        return e.name + QStringLiteral("()");
    return e.name;
}

QString member_word(const QString &lib, const Entry &e)
{
    const QString name = lib + QLatin1Char('.') + e.name;
    if (!e.args.isEmpty())
        return name + QLatin1Char('(') + e.args + QLatin1Char(')');
    // Unlike builtin_word, any member not declared "value" gets "()" even with nothing documented:
    // library "os" and entry "time" without args give "os.time()".
    if (e.type != CompletionItem::TYPE_VALUE)
        return name + QStringLiteral("()");
    return name;
}

// The file may declare an entry "value" (not called), "function" or "method"; without such a
// declaration `fallback` decides.
QString item_type(const Entry &e, const QString &fallback)
{
    // For example, "method" is kept, while a missing type, or any other such as "lib", uses the
    // fallback.
    if (e.type == CompletionItem::TYPE_VALUE || e.type == CompletionItem::TYPE_FUNCTION ||
        e.type == CompletionItem::TYPE_METHOD)
        return e.type;
    return fallback;
}

// Only args, returns and description are copied. Keyword and library items are built from an empty
// Entry, so they carry none of these.
CompletionItem make_item(const QString &name, const QString &type, const Entry &e)
{
    CompletionItem item;
    item.name = name;
    item.type = type;
    item.args = e.args;
    item.returns = e.returns;
    item.description = e.description;
    return item;
}

} // namespace

QString default_path()
{
    return app_paths::editor_data_dir() + QStringLiteral("/completions.json");
}

const QStringList &fallback_words()
{
    // The Lua reserved words plus a few standard functions, built once and shared by every caller.
    static const QStringList words = {
        QStringLiteral("and"),      QStringLiteral("break"),   QStringLiteral("do"),
        QStringLiteral("else"),     QStringLiteral("elseif"),  QStringLiteral("end"),
        QStringLiteral("false"),    QStringLiteral("for"),     QStringLiteral("function"),
        QStringLiteral("goto"),     QStringLiteral("if"),      QStringLiteral("in"),
        QStringLiteral("local"),    QStringLiteral("nil"),     QStringLiteral("not"),
        QStringLiteral("or"),       QStringLiteral("repeat"),  QStringLiteral("return"),
        QStringLiteral("then"),     QStringLiteral("true"),    QStringLiteral("until"),
        QStringLiteral("while"),    QStringLiteral("print"),   QStringLiteral("pairs"),
        QStringLiteral("ipairs"),   QStringLiteral("type"),    QStringLiteral("tostring"),
        QStringLiteral("tonumber"), QStringLiteral("require"),
    };
    return words;
}

ApiWords read_api_words(const QString &path)
{
    Loaded loaded = read(path);
    // A missing file gives only the fallback words and is never cached.
    if (!loaded.found) {
        ApiWords out;
        out.found = false;
        out.words = fallback_words();
        return out;
    }
    // The cache is looked up and written only when the bytes were read. A read failure is worked
    // out again on every call, but a parse failure is cached like any result.
    const bool readable = loaded.error.isEmpty();
    if (readable) {
        if (auto known = cached(loaded, path, &Cache::words))
            return *known;
        parse(loaded);
    }
    ApiWords out;
    out.error = loaded.error;
    if (out.error.isEmpty()) {
        QStringList &words = out.words;
        Visitor v;
        v.keyword = [&](const Entry &e) { words.append(e.name); };
        v.builtin = [&](const Entry &e) { words.append(builtin_word(e)); };
        // Globals share the builtins' callback, so both give the same word forms.
        v.global = v.builtin;
        v.library = [&](const QString &lib) { words.append(lib); };
        v.member = [&](const QString &lib, const Entry &e) { words.append(member_word(lib, e)); };
        v.snippet = [&](const Entry &e) { words.append(e.name); };
        out.error = walk(loaded, v);
    }
    if (!out.error.isEmpty())
        out.words += fallback_words();
    // The stored result already holds the fallback words when there was an error, so an unchanged
    // broken file is neither parsed nor walked again.
    if (readable)
        remember(loaded, path, &Cache::words, out);
    return out;
}

Items read_items(const QString &path)
{
    Loaded loaded = read(path);
    Items out;
    out.found = loaded.found;
    // No file gives no items, and that result is not cached.
    if (!loaded.found)
        return out;
    const bool readable = loaded.error.isEmpty();
    if (readable) {
        if (auto known = cached(loaded, path, &Cache::items))
            return *known;
        parse(loaded);
    }
    out.error = loaded.error;
    // A JSON failure gives no items at all. It is cached when the bytes were read, so the same
    // broken content is not parsed again.
    if (!out.error.isEmpty()) {
        if (readable)
            remember(loaded, path, &Cache::items, out);
        return out;
    }

    QList<CompletionItem> &items = out.items;
    Visitor v;
    v.keyword = [&](const Entry &e) {
        // Keywords keep only their name; any args or description in the file are dropped.
        items.append(make_item(e.name, CompletionItem::TYPE_KEYWORD, Entry{}));
    };
    v.builtin = [&](const Entry &e) {
        items.append(make_item(e.name, item_type(e, CompletionItem::TYPE_FUNCTION), e));
    };
    v.global = v.builtin;
    v.library = [&](const QString &lib) {
        items.append(make_item(lib, CompletionItem::TYPE_MODULE, Entry{}));
    };
    v.member = [&](const QString &lib, const Entry &e) {
        // A member with no declared type is a function when it has args, else a value: "pi"
        // without args becomes the value "math.pi".
        const QString fallback =
            e.args.isEmpty() ? CompletionItem::TYPE_VALUE : CompletionItem::TYPE_FUNCTION;
        items.append(make_item(lib + QLatin1Char('.') + e.name, item_type(e, fallback), e));
    };
    v.snippet = [&](const Entry &e) {
        // Snippets carry only their template and description. Their type is "snippet", so they are
        // never treated as callables.
        CompletionItem item = make_item(e.name, CompletionItem::TYPE_SNIPPET, Entry{});
        item.template_text = e.template_text;
        item.description = e.description;
        items.append(item);
    };
    out.error = walk(loaded, v);
    // Stored even when walk() met problems, so the items of the well-formed entries are reused as
    // they are.
    remember(loaded, path, &Cache::items, out);
    return out;
}

} // namespace completion_data
