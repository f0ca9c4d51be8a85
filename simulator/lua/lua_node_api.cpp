/*
 * Implements the `node` Lua API over the context's read-only node tree. NodeElement wraps one node
 * index and exposes its fields. NodeQuery holds a root index and a Query, and every refining call
 * returns a new NodeQuery with one more condition, so a partial query can be reused. Terminal
 * calls search the root's subtree in the order tree.subtree yields, then either answer or record
 * an action in the context's ActionLog; nothing here changes the tree. Reading text, id, desc,
 * type, scrollable or editable leaves a pending name on the element, and dual_call consumes that
 * name when the script calls the value it read.
 */
#include "lua/lua_node_api.h"

#include "core/lua/lua_value.h"
#include "lua/script_context.h"

#include <QJsonObject>

namespace {

// matches() ANDs all conditions together; a default Query sets none of them, so it matches every
// node.
struct Query
{
    // The text condition has its own flag, while id, desc and type each use an optional.
    bool has_text = false;
    QString text;
    std::optional<QString> id;
    std::optional<QString> desc;
    std::optional<QString> type;
    // From 1: the index-th match in pre-order; 0 for the first.
    qint64 index = 0;
    // When set, only nodes with the flag true match; false leaves the flag unchecked, so no query
    // can ask for a false flag.
    bool scrollable = false;
    bool editable = false;
    // Zero means no waiting; NodeQuery::lua_call limits it to at most ten minutes.
    qint64 timeout_ms = 0;
};

class NodeElement;

// A query never changes after construction: refine and timeout build new objects from a copy of
// m_query, so `q = el:text('a')` can be refined twice without the branches affecting each other.
class NodeQuery : public LuaHostObject
{
public:
    NodeQuery(std::shared_ptr<ScriptContext> ctx, int root, Query query)
        : m_ctx(std::move(ctx)), m_root(root), m_query(std::move(query))
    {
    }

    QByteArray lua_type_name() const override { return QByteArrayLiteral("node query"); }
    // Only these names are query methods: text through editable refine the query, timeout sets the
    // wait, and the rest end the query.
    bool lua_has_method(const QByteArray &name) const override
    {
        static const QList<QByteArray> methods = {
            "text",   "id",     "desc", "type",     "index",     "scrollable", "editable",
            "timeout", "exists", "find", "tryClick", "tryScroll", "tryInput"};
        return methods.contains(name);
    }
    QVariantList lua_call(const QByteArray &name, LuaArgs &args) override;

    static QVariantList refine(const std::shared_ptr<ScriptContext> &ctx, int root, Query query,
                               const QByteArray &name, LuaArgs &args, int first);

private:
    int first_match() const;
    // The first match, waiting out the time-out when there is none (the tree never changes).
    int wait_match() const;
    QVariantList act(const QJsonObject &action);

    std::shared_ptr<ScriptContext> m_ctx;
    // Index of the element the query started from; the search covers only this node's subtree.
    int m_root;
    Query m_query;
};

// One node, by its index into the context's node tree; the shared context keeps that tree alive.
class NodeElement : public LuaHostObject
{
public:
    NodeElement(std::shared_ptr<ScriptContext> ctx, int index)
        : m_ctx(std::move(ctx)), m_index(index)
    {
    }

    QByteArray lua_type_name() const override { return QByteArrayLiteral("node element"); }
    bool lua_has_method(const QByteArray &name) const override
    {
        return name == "isValid" || name == "children" || name == "index";
    }
    QVariantList lua_call(const QByteArray &name, LuaArgs &args) override;
    QVariantList element_call(const QByteArray &name, LuaArgs &)
    {
        if (name == "isValid")
            return {m_index >= 0 && m_index < m_ctx->tree().nodes().size()};
        // The remaining method here is children: each child index gets a fresh NodeElement that
        // shares this element's context.
        QVariantList children;
        for (int child : node().children)
            children.append(
                QVariant::fromValue(LuaObjectPtr(std::make_shared<NodeElement>(m_ctx, child))));
        return {children};
    }
    std::optional<QVariant> lua_field(const QByteArray &name) const override
    {
        const NodeTree::Node &n = node();
        // Records which field was read last, so that if the script then calls the value it got,
        // dual_call knows which query to build; reading bounds, clickable or an unknown name
        // leaves the earlier pending name in place.
        if (name == "text" || name == "scrollable" || name == "editable" || name == "id" ||
            name == "desc" || name == "type")
            m_pending = name;
        if (name == "text")
            return n.text;
        if (name == "desc")
            return n.desc;
        if (name == "id")
            return n.id;
        if (name == "type")
            return n.type;
        if (name == "clickable")
            return n.clickable;
        if (name == "scrollable")
            return n.scrollable;
        if (name == "editable")
            return n.editable;
        // A node without bounds gives nil rather than a zero rectangle.
        if (name == "bounds") {
            if (!n.has_bounds)
                return QVariant();
            return QVariantMap{{QStringLiteral("x"), n.bounds.x()},
                               {QStringLiteral("y"), n.bounds.y()},
                               {QStringLiteral("width"), n.bounds.width()},
                               {QStringLiteral("height"), n.bounds.height()}};
        }
        // nullopt, unlike a nil QVariant, tells the caller the name is not a field at all.
        return std::nullopt;
    }

    int index() const { return m_index; }
    const std::shared_ptr<ScriptContext> &context() const { return m_ctx; }
    // Taking the name clears it, so each field read backs at most one call.
    QByteArray take_pending() const
    {
        QByteArray name = m_pending;
        m_pending.clear();
        return name;
    }

private:
    const NodeTree::Node &node() const { return m_ctx->tree().nodes().at(m_index); }

    std::shared_ptr<ScriptContext> m_ctx;
    int m_index;
    // The last dual field read (text, scrollable, editable): a call on its value that follows
    // at once is that query method.
    mutable QByteArray m_pending;
};

// Each unset condition passes, and strings must be exactly equal; for example, type "Button" plus
// scrollable matches only scrollable nodes whose type is exactly Button.
bool matches(const NodeTree::Node &n, const Query &q)
{
    return (!q.has_text || n.text == q.text) && (!q.id || n.id == *q.id) &&
           (!q.desc || n.desc == *q.desc) && (!q.type || n.type == *q.type) &&
           (!q.scrollable || n.scrollable) && (!q.editable || n.editable);
}

// el:index(n) starts a fresh query with no conditions, rooted at this element, so it picks the
// n-th node of this element's subtree.
QVariantList NodeElement::lua_call(const QByteArray &name, LuaArgs &args)
{
    // node.app():index(n): the n-th node of the screen, with no other condition.
    if (name == "index")
        return NodeQuery::refine(m_ctx, m_index, Query(), name, args, 0);
    return element_call(name, args);
}

// Integer halving truncates: bounds with x=10 and width=101 give a centre x of 10+50=60.
QPoint centre(const NodeTree::Node &n)
{
    return {n.bounds.x() + n.bounds.width() / 2, n.bounds.y() + n.bounds.height() / 2};
}

// Applies one refining call to a copy of the query. `first` is the Lua argument index of the
// call's own argument: 0 from a query or element method, and 2 through dual_call, where the called
// value and the element come first.
QVariantList NodeQuery::refine(const std::shared_ptr<ScriptContext> &ctx, int root, Query query,
                               const QByteArray &name, LuaArgs &args, int first)
{
    if (name == "text") {
        query.has_text = true;
        query.text = args.to_string(first);
    } else if (name == "id") {
        query.id = args.to_string(first);
    } else if (name == "desc") {
        query.desc = args.to_string(first);
    } else if (name == "type") {
        query.type = args.to_string(first);
    } else if (name == "index") {
        // The index counts matches from 1 and replaces any earlier index rather than narrowing the
        // query further.
        query.index = args.to_int(first);
        if (query.index < 1)
            throw LuaError(QStringLiteral("index must be 1 or more"));
    } else if (name == "scrollable") {
        query.scrollable = true;
    } else if (name == "editable") {
        query.editable = true;
    } else {
        throw LuaError(QStringLiteral("'%1' is not a node query").arg(QString::fromUtf8(name)));
    }
    return {QVariant::fromValue(LuaObjectPtr(std::make_shared<NodeQuery>(ctx, root, query)))};
}

// Returns the first node whose match count reaches m_query.index, or -1. With index 3 and matches
// at subtree positions 2, 5 and 9, seen becomes 1, 2 and then 3, so the node at 9 is returned;
// index 0 and index 1 both return the first match.
int NodeQuery::first_match() const
{
    const NodeTree &tree = m_ctx->tree();
    qint64 seen = 0;
    for (int index : tree.subtree(m_root)) {
        if (matches(tree.nodes().at(index), m_query) && ++seen >= m_query.index)
            return index;
    }
    return -1;
}

int NodeQuery::wait_match() const
{
    const int found = first_match();
    // Only a miss with a positive timeout sleeps. sleep_ms returns false when the context is
    // stopped, and that ends the script with a Lua error instead of an answer.
    if (found < 0 && m_query.timeout_ms > 0 && !m_ctx->sleep_ms(m_query.timeout_ms))
        throw LuaError(QStringLiteral("script stopped"));
    return found;
}

QVariantList NodeQuery::act(const QJsonObject &action)
{
    // Logs the action and reports success; the node tree itself stays as it was.
    m_ctx->actions()->record(action);
    return {true};
}

QVariantList NodeQuery::lua_call(const QByteArray &name, LuaArgs &args)
{
    if (name == "text" || name == "id" || name == "desc" || name == "type" || name == "index" ||
        name == "scrollable" || name == "editable")
        return refine(m_ctx, m_root, m_query, name, args, 0);
    if (name == "timeout") {
        Query query = m_query;
        // A missing argument means 0, and values are clamped to 0..600000 ms, so timeout(900000)
        // waits ten minutes.
        query.timeout_ms = qBound(qint64(0), qint64(args.to_int(0, 0)), qint64(10 * 60 * 1000));
        return {
            QVariant::fromValue(LuaObjectPtr(std::make_shared<NodeQuery>(m_ctx, m_root, query)))};
    }
    // Every remaining name ends the query, so the search and any wait happen here, once per call.
    const int found = wait_match();
    if (name == "exists")
        return {found >= 0};
    if (name == "find") {
        if (found < 0)
            return {QVariant()};
        return {QVariant::fromValue(LuaObjectPtr(std::make_shared<NodeElement>(m_ctx, found)))};
    }
    // On a miss the try* calls answer false and record nothing.
    if (found < 0)
        return {false};
    const NodeTree::Node &n = m_ctx->tree().nodes().at(found);
    if (name == "tryClick") {
        // Clicks at the centre of the matched node's bounds.
        const QPoint c = centre(n);
        return act({{QStringLiteral("action"), QStringLiteral("click")},
                    {QStringLiteral("x"), c.x()},
                    {QStringLiteral("y"), c.y()}});
    }
    if (name == "tryScroll") {
        // Defaults to down. Any word other than the four directions raises a Lua error before
        // anything is recorded.
        const QString direction = args.to_string(0, QStringLiteral("down"));
        static const QStringList directions = {QStringLiteral("up"), QStringLiteral("down"),
                                               QStringLiteral("left"), QStringLiteral("right")};
        if (!directions.contains(direction))
            throw LuaError(
                QStringLiteral("bad direction '%1' (up, down, left or right)").arg(direction));
        // Only the direction is logged, not the node or its position.
        return act({{QStringLiteral("action"), QStringLiteral("scroll")},
                    {QStringLiteral("direction"), direction}});
    }
    // tryInput
    return act({{QStringLiteral("action"), QStringLiteral("input")},
                {QStringLiteral("text"), args.to_string(0)}});
}

// Builds a host function that ignores its arguments, records a bare action with no coordinates and
// returns true.
LuaHostFunction record(const std::shared_ptr<ScriptContext> &ctx, const QString &action)
{
    return [ctx, action](LuaArgs &) -> QVariantList {
        ctx->actions()->record({{QStringLiteral("action"), action}});
        return {true};
    };
}

} // namespace

namespace lua_node_api {

LuaHostFunction dual_call(const std::shared_ptr<ScriptContext> &ctx)
{
    return [ctx](LuaArgs &args) -> QVariantList {
        // Argument 0 is the string or boolean being called and argument 1 the receiver of the
        // colon call. object_as gives null when that argument is not a NodeElement, for example
        // when a plain string is called with nothing after it.
        auto element = args.object_as<NodeElement>(1);
        const QByteArray name = element ? element->take_pending() : QByteArray();
        // In both cases the error text uses Lua's own wording for calling a non-function, so
        // ordinary scripts see the usual message.
        if (!element || name.isEmpty())
            throw LuaError(QStringLiteral("attempt to call a %1 value")
                               .arg(args.type(0) == LUA_TSTRING ? QStringLiteral("string")
                                                                : QStringLiteral("boolean")));
        // The query is rooted at the element whose field was read, and the call's own argument
        // starts at index 2.
        return NodeQuery::refine(element->context(), element->index(), Query(), name, args, 2);
    };
}

void install(lua_State *L, const std::shared_ptr<ScriptContext> &ctx)
{
    // Expects the node table directly below the function just pushed.
    auto set = [L](const char *name, LuaHostFunction fn) {
        lua_convert::push_function(L, std::move(fn));
        lua_setfield(L, -2, name);
    };
    lua_newtable(L);
    set("app", [ctx](LuaArgs &) -> QVariantList {
        // An empty tree gives nil instead of an element, so a script can test node.app() before
        // using it.
        if (ctx->tree().is_empty())
            return {QVariant()};
        return {QVariant::fromValue(LuaObjectPtr(std::make_shared<NodeElement>(ctx, 0)))};
    });
    set("tap", [ctx](LuaArgs &args) -> QVariantList {
        ctx->actions()->record({{QStringLiteral("action"), QStringLiteral("tap")},
                                {QStringLiteral("x"), args.to_int(0)},
                                {QStringLiteral("y"), args.to_int(1)}});
        return {true};
    });
    set("longTap", [ctx](LuaArgs &args) -> QVariantList {
        // longTap's third argument is the hold time in ms, 500 when it is omitted.
        ctx->actions()->record({{QStringLiteral("action"), QStringLiteral("longTap")},
                                {QStringLiteral("x"), args.to_int(0)},
                                {QStringLiteral("y"), args.to_int(1)},
                                {QStringLiteral("ms"), args.to_int(2, 500)}});
        return {true};
    });
    set("back", record(ctx, QStringLiteral("back")));
    set("home", record(ctx, QStringLiteral("home")));
    set("recents", record(ctx, QStringLiteral("recents")));
    lua_setglobal(L, "node");
}

} // namespace lua_node_api
