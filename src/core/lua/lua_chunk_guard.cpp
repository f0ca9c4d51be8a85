#include "core/lua/lua_chunk_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Every function here runs inside Lua and may raise Lua errors, so none holds a C++ object.
namespace {

int load_aux(lua_State *L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2); // nil, then the message
    return 2;
}

int load_text(lua_State *L, const char *code, std::size_t size, const char *chunk_name)
{
    if (lua_chunk_guard::is_binary(code, size)) {
        lua_pushstring(L, lua_chunk_guard::BINARY_REFUSED);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, code, size, chunk_name);
}

struct ReaderState
{
    bool first;
    bool binary;
};

// load()'s reader: the function's pieces, the first of which decides text or binary.
const char *text_reader(lua_State *L, void *ud, std::size_t *size)
{
    auto *state = static_cast<ReaderState *>(ud);
    // A refused chunk reads as ended, however often the parser asks.
    if (state->binary) {
        *size = 0;
        return nullptr;
    }
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "reader function must return a string");
        return nullptr;
    }
    lua_replace(L, 3); // kept in a reserved slot while the parser reads it
    const char *piece = lua_tolstring(L, 3, size);
    if (state->first) {
        state->first = false;
        if (lua_chunk_guard::is_binary(piece, *size)) {
            state->binary = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

int guarded_load(lua_State *L)
{
    const char *chunk_name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3); // the function, the name and a reserved slot
    ReaderState state{true, false};
    int status = lua_load(L, text_reader, &state, chunk_name);
    if (status == 0 && state.binary) {
        lua_pop(L, 1);
        lua_pushstring(L, lua_chunk_guard::BINARY_REFUSED);
        status = LUA_ERRSYNTAX;
    }
    return load_aux(L, status);
}

int guarded_loadstring(lua_State *L)
{
    std::size_t size = 0;
    const char *code = luaL_checklstring(L, 1, &size);
    const char *chunk_name = luaL_optstring(L, 2, code);
    return load_aux(L, load_text(L, code, size, chunk_name));
}

struct FileReader
{
    bool extra_line;
    FILE *f;
    char buffer[LUAL_BUFFERSIZE];
};

const char *file_reader(lua_State *, void *ud, std::size_t *size)
{
    auto *reader = static_cast<FileReader *>(ud);
    if (reader->extra_line) {
        reader->extra_line = false;
        *size = 1;
        return "\n";
    }
    if (std::feof(reader->f))
        return nullptr;
    *size = std::fread(reader->buffer, 1, sizeof(reader->buffer), reader->f);
    return *size > 0 ? reader->buffer : nullptr;
}

int file_error(lua_State *L, const char *what, int name_index)
{
    const char *reason = std::strerror(errno);
    const char *file_name = lua_tostring(L, name_index) + 1;
    lua_pushfstring(L, "cannot %s %s: %s", what, file_name, reason);
    lua_remove(L, name_index);
    return LUA_ERRFILE;
}

// luaL_loadfile for source files only (a first line starting with '#' is skipped, as there).
int load_text_file(lua_State *L, const char *file_name)
{
    FileReader reader;
    const int name_index = lua_gettop(L) + 1;
    reader.extra_line = false;
    if (!file_name) {
        lua_pushliteral(L, "=stdin");
        reader.f = stdin;
    } else {
        lua_pushfstring(L, "@%s", file_name);
        reader.f = std::fopen(file_name, "r");
        if (!reader.f)
            return file_error(L, "open", name_index);
    }
    int c = std::getc(reader.f);
    if (c == '#') {
        reader.extra_line = true;
        while ((c = std::getc(reader.f)) != EOF && c != '\n') {
        }
        if (c == '\n')
            c = std::getc(reader.f);
    }
    if (c == LUA_SIGNATURE[0]) {
        if (file_name)
            std::fclose(reader.f);
        lua_pushfstring(L, "%s: %s", lua_tostring(L, name_index) + 1,
                        lua_chunk_guard::BINARY_REFUSED);
        lua_remove(L, name_index);
        return LUA_ERRSYNTAX;
    }
    std::ungetc(c, reader.f);
    const int status = lua_load(L, file_reader, &reader, lua_tostring(L, -1));
    const int read_status = std::ferror(reader.f);
    if (file_name)
        std::fclose(reader.f);
    if (read_status) {
        lua_settop(L, name_index);
        return file_error(L, "read", name_index);
    }
    lua_remove(L, name_index);
    return status;
}

int guarded_loadfile(lua_State *L)
{
    const char *file_name = luaL_optstring(L, 1, nullptr);
    return load_aux(L, load_text_file(L, file_name));
}

int guarded_dofile(lua_State *L)
{
    const char *file_name = luaL_optstring(L, 1, nullptr);
    const int n = lua_gettop(L);
    if (load_text_file(L, file_name) != 0)
        lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - n;
}

bool readable(const char *file_name)
{
    FILE *f = std::fopen(file_name, "r");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

const char *push_next_template(lua_State *L, const char *path)
{
    while (*path == ';')
        path++;
    if (*path == '\0')
        return nullptr;
    const char *end = std::strchr(path, ';');
    if (!end)
        end = path + std::strlen(path);
    lua_pushlstring(L, path, std::size_t(end - path));
    return end;
}

// require's searcher of Lua files along package.path, as Lua's own; the package table is its
// upvalue (Lua's reads it from its environment, which is the same table).
int text_module_loader(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    name = luaL_gsub(L, name, ".", "/");
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char *path = lua_tostring(L, -1);
    if (!path)
        luaL_error(L, "'package.path' must be a string");
    lua_pushliteral(L, ""); // what was tried, for the error message
    while ((path = push_next_template(L, path)) != nullptr) {
        const char *file_name = luaL_gsub(L, lua_tostring(L, -1), "?", name);
        lua_remove(L, -2);
        if (readable(file_name)) {
            if (load_text_file(L, file_name) != 0)
                luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1),
                           file_name, lua_tostring(L, -1));
            return 1;
        }
        lua_pushfstring(L, "\n\tno file '%s'", file_name);
        lua_remove(L, -2);
        lua_concat(L, 2);
    }
    return 1; // not found: the list of files tried
}

} // namespace

namespace lua_chunk_guard {

void install(lua_State *L)
{
    const int top = lua_gettop(L);
    const luaL_Reg loaders[] = {{"load", guarded_load},
                                {"loadstring", guarded_loadstring},
                                {"loadfile", guarded_loadfile},
                                {"dofile", guarded_dofile},
                                {nullptr, nullptr}};
    for (const luaL_Reg *f = loaders; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setglobal(L, f->name);
    }
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        const int package = lua_gettop(L);
        lua_getfield(L, package, "loaders");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, package);
            lua_pushcclosure(L, text_module_loader, 1);
            lua_rawseti(L, -2, 2);
        }
    }
    lua_settop(L, top);
}

} // namespace lua_chunk_guard
