/*
 * Builds the name-to-callable table of globals that scripts call by name. The constructor adds six
 * dialog wrappers first, then one entry per BOUND pair, each fetched from the bridge by method
 * name. The wrappers rearrange the script's arguments and hand them to call_with_texts, which
 * pushes them as Lua strings and calls the bridge method on that fresh argument view. names() and
 * function() read the finished table in registration order.
 */
#include "core/lua_api/lua_global_functions.h"

#include "core/lua_api/bridge_support.h"

#include <QStringList>

using namespace bridge_support;

namespace {

// Global name -> bridge method, for every global bound straight to a method.
const std::pair<const char *, const char *> BOUND[] = {
    {"alertErr", "alertErr"},
    {"alertShowImageData", "alertShowImageData"},
    {"getCurrentXY", "getCurrentXY"},
    {"getCurrentPos", "getCurrentPos"},
    {"getColor", "getColor"},
    {"getColorRGB", "getColorRGB"},
    {"getPixel", "getPixel"},
    {"getImageSize", "getImageSize"},
    {"getRectPNGData", "getRectPNGData"},
    {"moveMouseToXY", "moveMouseToXY"},
    {"moveMouseByXY", "moveMouseByXY"},
    {"viewRotateLeft", "viewRotateLeft"},
    {"imageTurnLeft", "imageTurnLeft"},
    {"viewRotateRight", "viewRotateRight"},
    {"imageTurnRight", "imageTurnRight"},
    {"closeCurrentImageTab", "closeCurrentImageTab"},
    {"loadImageData", "loadImageData"},
    {"reloadPasteboard", "reloadPasteboard"},
    {"pickToColorRegister", "pickToColorRegister"},
    {"pickToNextColorRegister", "pickToNextColorRegister"},
    {"pickToExtraColorRegister", "pickToExtraColorRegister"},
    {"clearColorRegisterByIndex", "clearColorRegisterByIndex"},
    {"clearAllColorRegisters", "clearAllColorRegisters"},
    {"clearLastPick", "clearLastPick"},
    {"writeColorRegister", "writeColorRegister"},
    {"getPosList", "getPosList"},
    {"getRawPosList", "getRawPosList"},
    {"reloadPosColors", "reloadPosColors"},
    {"repickColor", "repickColor"},
    {"movePosList", "movePosList"},
    {"setTextToRegister", "setTextToRegister"},
    {"getTextWithRegister", "getTextWithRegister"},
    {"setColorToRegister", "setColorToRegister"},
    {"clearColorLabel", "clearColorLabel"},
    {"getExtraColorList", "getExtraColorList"},
    {"clearExtraColorList", "clearExtraColorList"},
    {"getExtraColorRegistersCount", "getExtraColorRegistersCount"},
    {"setRegA", "setRegA"},
    {"setRegS", "setRegS"},
    {"setRegX", "setRegX"},
    {"setRegC", "setRegC"},
    {"getRegA", "getRegA"},
    {"getRegS", "getRegS"},
    {"getRegX", "getRegX"},
    {"getRegC", "getRegC"},
    {"getPosA", "getPosA"},
    {"getPosS", "getPosS"},
    {"getPosX", "getPosX"},
    {"getPosC", "getPosC"},
    {"getPosASXC", "getPosASXC"},
    {"isASRectShow", "isASRectShow"},
    {"copyText", "writePasteboard"},
    {"writePasteboard", "writePasteboard"},
    {"clipText", "readPasteboard"},
    {"readPasteboard", "readPasteboard"},
    {"makeScripts", "makeScripts"},
    {"closeCurrentEditorTab", "closeCurrentEditorTab"},
    {"openFolder", "openFolder"},
    {"print", "printLog"},
    {"printLog", "printLog"},
    {"printError", "printError"},
    {"printWarn", "printWarn"},
    {"configSetString", "configSetString"},
    {"configSetBoolean", "configSetBoolean"},
    {"configSetInteger", "configSetInteger"},
    {"configOptString", "configOptString"},
    {"configOptBoolean", "configOptBoolean"},
    {"configOptInteger", "configOptInteger"},
    {"dialogConfig", "dialogConfig"},
};

// Calls a bridge method with the first `count` arguments as texts (missing ones empty).
QVariantList call_with_texts(const LuaHostFunction &method, LuaArgs &args, const QStringList &texts)
{
    Q_UNUSED(args);
    // Only the caller's Lua state is used; the caller's own arguments stay on the stack below the
    // texts pushed here.
    lua_State *L = args.state();
    // The stack height is saved so the pushed texts can be removed afterwards and the caller's
    // stack is left as it was found.
    const int top = lua_gettop(L);
    for (const QString &text : texts) {
        const QByteArray bytes = text.toUtf8();
        // Pushed with an explicit byte length, so a text containing zero characters is kept whole.
        lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
    }
    // The forwarded view begins just above the saved top and covers only the pushed texts, e.g.
    // with top 2 and two texts it spans stack slots 3 and 4.
    LuaArgs forwarded(L, top + 1, int(texts.size()));
    QVariantList results;
    try {
        results = method(forwarded);
    } catch (...) {
        // The stack is restored before rethrowing, so a failing bridge method leaves no pushed
        // texts behind.
        lua_settop(L, top);
        throw;
    }
    // The results are already held as QVariants, so popping the texts here leaves them untouched.
    lua_settop(L, top);
    return results;
}

} // namespace

LuaGlobalFunctions::LuaGlobalFunctions(LuaBridge *bridge) : m_bridge(bridge)
{
    // Wrappers are added before the bound methods, so they come first in registration order and
    // are the first match function() finds.
    add_wrappers();
    for (const auto &[global_name, method_name] : BOUND)
        add_bound(global_name, method_name);
}

void LuaGlobalFunctions::add_bound(const char *global_name, const char *method_name)
{
    // In debug builds the assert stops on a BOUND entry whose method name the bridge does not
    // know; otherwise the empty function is stored as it is.
    LuaHostFunction fn = m_bridge->lua_method(method_name);
    Q_ASSERT(fn);
    m_functions.append({QByteArray(global_name), std::move(fn)});
}

void LuaGlobalFunctions::add_wrappers()
{
    // Each dialog method is looked up once and captured by value in its wrapper.
    const LuaHostFunction show_message = m_bridge->lua_method("showMessageDialog");
    const LuaHostFunction show_confirm = m_bridge->lua_method("showConfirmDialog");
    const LuaHostFunction show_input = m_bridge->lua_method("showInputDialog");

    m_functions.append(
        {"alert", [show_message](LuaArgs &a) {
             // With no arguments alert shows nothing and returns no values.
             if (a.size() == 0)
                 return QVariantList{};
             // A single argument is the message, and a fixed default title is placed in front of
             // it, e.g. alert("done") calls showMessageDialog(<default title>, "done").
             if (a.size() == 1)
                 return call_with_texts(show_message, a, {QStringLiteral("提示"), text_arg(a, 0)});
             // With two or more arguments the first two pass through as title and message; any
             // further ones are dropped.
             return call_with_texts(show_message, a, {text_arg(a, 0), text_arg(a, 1)});
         }});
    m_functions.append(
        {"confirm", [show_confirm](LuaArgs &a) {
             // With no arguments confirm shows no dialog and answers false.
             if (a.size() == 0)
                 return QVariantList{false};
             if (a.size() == 1)
                 return call_with_texts(show_confirm, a, {QStringLiteral("确认"), text_arg(a, 0)});
             return call_with_texts(show_confirm, a, {text_arg(a, 0), text_arg(a, 1)});
         }});
    m_functions.append(
        {"input", [show_input](LuaArgs &a) {
             // With no arguments input shows no dialog and returns one empty QVariant.
             if (a.size() == 0)
                 return QVariantList{QVariant()};
             // A single argument is the prompt, given the default title in front and an empty
             // default answer behind.
             if (a.size() == 1)
                 return call_with_texts(show_input, a,
                                        {QStringLiteral("输入"), text_arg(a, 0), QString()});
             return call_with_texts(show_input, a,
                                    {text_arg(a, 0), text_arg(a, 1), text_arg(a, 2)});
         }});
    // The three alert levels share one wrapper shape, each bound to the bridge method of the same
    // name.
    for (const char *name : {"alertInfo", "alertWarn", "alertError"}) {
        const LuaHostFunction method = m_bridge->lua_method(name);
        m_functions.append({QByteArray(name), [method](LuaArgs &a) {
                                if (a.size() == 0)
                                    return QVariantList{};
                                // Passing only the message lets the method apply its own title.
                                if (a.size() == 1)
                                    return call_with_texts(method, a, {text_arg(a, 0)});
                                // With two or more arguments the first two are forwarded in the
                                // script's order, and the rest are dropped.
                                return call_with_texts(method, a, {text_arg(a, 0), text_arg(a, 1)});
                            }});
    }
}

QList<QByteArray> LuaGlobalFunctions::names() const
{
    // Names come out in registration order, so the wrapper names come first.
    QList<QByteArray> list;
    for (const auto &[name, fn] : m_functions)
        list.append(name);
    return list;
}

LuaHostFunction LuaGlobalFunctions::function(const QByteArray &name) const
{
    // Linear search in which the first entry with the name wins; an unknown name gives an empty
    // function that callers must test before calling.
    for (const auto &[fn_name, fn] : m_functions) {
        if (fn_name == name)
            return fn;
    }
    return {};
}
