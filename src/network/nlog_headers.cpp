/*
 * Builds one-line Lua source that, given an address and port, sends a script's nLog or print
 * output over HTTP to the desktop's nLog server, at the paths /nLog and /print. Each template is a
 * list of pieces that assemble joins with spaces and tabs; its first piece opens
 * pcall(function(ip, port) and its last closes the function and opens a quoted argument, so
 * assemble's tail supplies ip and port as the call's arguments. nlog_header and print_header each
 * pick one template.
 */
#include "network/nlog_headers.h"

namespace nlog_headers {

namespace {

// One piece of a header: whether a space precedes it, then how many tabs.
struct Piece
{
    // False for each template's first piece and for one loop line, which then follows the previous
    // piece with its tabs alone.
    bool space;
    // From 0 to 4 in these tables.
    int tabs;
    // A raw literal, so sequences like \n stay two characters and are read by Lua as escapes, not
    // turned into line breaks.
    const char *text;
};

// Installs an nLog that posts its text to the desktop's nLog server, falling back to the
// agent's own nLog when a post fails.
const Piece NLOG_TEMPLATE[] = {
    {false, 0, R"lua(pcall(function(ip, port))lua"},
    {true, 1, R"lua(local _OG = _G)lua"},
    {true, 1, R"lua(local _ENV = table.deep_copy(_ENV))lua"},
    {true, 1, R"lua(local nLog_IP = ip)lua"},
    {true, 1, R"lua(local nLog_Port = port)lua"},
    {true, 1, R"lua(local O_nLog = _OG.nLog)lua"},
    {true, 1, R"lua(local O_print = _OG.print)lua"},
    {true, 1, R"lua(local function _safe_print(t,d,s))lua"},
    {true, 2, R"lua(d=d or 0 if d>3 then return '<...>' end s=s or {} if s[t] then return '<cycle>' end s[t]=true)lua"},
    {true, 2, R"lua(local r={} for k,v in pairs(t) do)lua"},
    {true, 3, R"lua(local ks=type(k)=='string' and string.format('[%q]',k) or '['..tostring(k)..']')lua"},
    {true, 3, R"lua(local vs if type(v)=='table' then vs=_safe_print(v,d+1,s))lua"},
    {true, 3, R"lua(elseif type(v)=='string' then vs=string.format('%q',v))lua"},
    {true, 3, R"lua(elseif type(v)=='function' then vs='function:()')lua"},
    {true, 3, R"lua(else vs=tostring(v) end)lua"},
    {true, 3, R"lua(r[#r+1]=string.rep('  ',d+1)..ks..' = '..vs..',' )lua"},
    {true, 2, R"lua(end return '{\n'..table.concat(r,'\n')..'\n'..string.rep('  ',d)..'}')lua"},
    {true, 1, R"lua(end)lua"},
    {true, 1, R"lua(function _OG.setNLogIP(ip, port))lua"},
    {true, 2, R"lua(nLog_IP = ip)lua"},
    {true, 2, R"lua(port = tonumber(port) or 0)lua"},
    {true, 2, R"lua(if port > 0 and port < 65536 then)lua"},
    {true, 3, R"lua(nLog_Port = port)lua"},
    {true, 2, R"lua(end)lua"},
    {true, 1, R"lua(end)lua"},
    {true, 1, R"lua(function _OG.nLog(...))lua"},
    {true, 2, R"lua(local orig_print_buffer = print.out())lua"},
    {true, 2, R"lua(local out_tab = {})lua"},
    {true, 2, R"lua(local argc = select('#', ...) if argc==0 then return nLog_IP, nLog_Port end)lua"},
    {false, 2, R"lua(for i=1, argc do)lua"},
    {true, 3, R"lua(local argi = select(i, ...))lua"},
    {true, 3, R"lua(if type(argi)=='string' then)lua"},
    {true, 4, R"lua(argi = string.gsub(argi, '%[DATE%]', os.date('[%Y-%m-%d %H:%M:%S]')))lua"},
    {true, 4, R"lua(argi = string.gsub(argi, '%[LINE%]','['..tostring(debug.getinfo(2).currentline)..']'))lua"},
    {true, 4, R"lua(out_tab[#out_tab + 1] = argi)lua"},
    {true, 3, R"lua(elseif type(argi)=='table' then)lua"},
    {true, 4, R"lua(local ok,str=pcall(table.deep_print,argi))lua"},
    {true, 4, R"lua(if not ok then ok,str=pcall(_safe_print,argi) end)lua"},
    {true, 4, R"lua(out_tab[#out_tab+1]=ok and str or tostring(argi))lua"},
    {true, 3, R"lua(else)lua"},
    {true, 4, R"lua(out_tab[#out_tab + 1] = tostring(argi))lua"},
    {true, 3, R"lua(end)lua"},
    {true, 2, R"lua(end)lua"},
    {true, 2, R"lua(print.out())lua"},
    {true, 2, R"lua(if orig_print_buffer~='' then)lua"},
    {true, 3, R"lua(O_print(orig_print_buffer))lua"},
    {true, 2, R"lua(end)lua"},
    {true, 2, R"lua(local out_str = table.concat(out_tab, "\t"))lua"},
    {true, 2, R"lua(local c = http.post('http://'..nLog_IP..':'..tostring(nLog_Port)..'/nLog', 10, '{}', out_str))lua"},
    {true, 2, R"lua(if (c==200) then)lua"},
    {true, 3, R"lua(return true)lua"},
    {true, 2, R"lua(else)lua"},
    {true, 3, R"lua(_OG.nLog = O_nLog)lua"},
    {true, 3, R"lua(O_nLog(...))lua"},
    {true, 3, R"lua(return false)lua"},
    {true, 2, R"lua(end)lua"},
    {true, 1, R"lua(end end, ')lua"},};

// Wraps print so that everything printed is also posted to the desktop's nLog server.
const Piece PRINT_TEMPLATE[] = {
    {false, 0, R"lua(pcall(function(ip, port))lua"},
    {true, 1, R"lua(local _OG = _G)lua"},
    {true, 1, R"lua(local _orig_print = _OG.print)lua"},
    {true, 1, R"lua(function _OG.print(...))lua"},
    {true, 2, R"lua(_orig_print(...))lua"},
    {true, 2, R"lua(local out_tab = {})lua"},
    {true, 2, R"lua(local argc = select('#', ...))lua"},
    {true, 2, R"lua(for i=1, argc do)lua"},
    {true, 3, R"lua(local argi = select(i, ...))lua"},
    {true, 3, R"lua(if type(argi)=='table' then)lua"},
    {true, 4, R"lua(out_tab[#out_tab + 1] = table.deep_print and table.deep_print(argi) or tostring(argi))lua"},
    {true, 3, R"lua(else)lua"},
    {true, 4, R"lua(out_tab[#out_tab + 1] = tostring(argi))lua"},
    {true, 3, R"lua(end)lua"},
    {true, 2, R"lua(end)lua"},
    {true, 2, R"lua(local out_str = table.concat(out_tab, "\t"))lua"},
    {true, 2, R"lua(pcall(function() http.post('http://'..ip..':'..tostring(port)..'/print', 10, '{}', out_str) end))lua"},
    {true, 1, R"lua(end end, ')lua"},};

// N is deduced from the array, so both tables go through one function; pieces are joined in order
// with no newline, so the whole header is a single line.
template <size_t N> QString assemble(const Piece (&pieces)[N], const QString &ip, int port)
{
    QString header;
    for (const Piece &piece : pieces) {
        if (piece.space)
            header += QLatin1Char(' ');
        header += QString(piece.tabs, QLatin1Char('\t'));
        header += QString::fromUtf8(piece.text);
    }
    // The last piece ends with "end end, '", so with ip X and port 8080 the text closes as "end
    // end, 'X',8080)": ip becomes a Lua string and port a number passed to the function pcall
    // runs.
    return header + ip + QStringLiteral("',") + QString::number(port) + QLatin1Char(')');
}

} // namespace

QString nlog_header(const QString &ip, int port)
{
    // This Lua replaces the global nLog with one that posts to the server, restoring and calling
    // the previous nLog when the reply status is not 200.
    return assemble(NLOG_TEMPLATE, ip, port);
}

QString print_header(const QString &ip, int port)
{
    // This Lua replaces print with one that prints as before and also posts the tab-joined
    // arguments, ignoring any error from the post.
    return assemble(PRINT_TEMPLATE, ip, port);
}

} // namespace nlog_headers
