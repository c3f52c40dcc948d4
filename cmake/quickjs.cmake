# The QuickJS engine, compiled from Debian's source package into a static,
# position-independent library that the runtime links. scripts/fetch_sources.sh
# downloads the orig tarball; it is unpacked into the build tree here. Point
# NORV_QUICKJS_SOURCE_DIR at an already unpacked tree to skip both.
set(NORV_QUICKJS_VERSION "2025-04-26")
set(NORV_QUICKJS_SOURCE_DIR "" CACHE PATH "Unpacked QuickJS ${NORV_QUICKJS_VERSION} source tree (optional)")
set(NORV_DEPS_DIR "${PROJECT_SOURCE_DIR}/.deps" CACHE PATH "Folder holding downloaded source tarballs")

if(NORV_QUICKJS_SOURCE_DIR)
  set(quickjs_dir "${NORV_QUICKJS_SOURCE_DIR}")
else()
  file(GLOB quickjs_tarball "${NORV_DEPS_DIR}/quickjs_2025.04.26.orig.tar.*")
  if(NOT quickjs_tarball)
    message(FATAL_ERROR "QuickJS source not found in ${NORV_DEPS_DIR}: run scripts/fetch_sources.sh "
                        "or set NORV_QUICKJS_SOURCE_DIR")
  endif()
  set(quickjs_dir "${CMAKE_BINARY_DIR}/_deps/quickjs-2025.04.26")
  if(NOT EXISTS "${quickjs_dir}/quickjs.c")
    file(ARCHIVE_EXTRACT INPUT "${quickjs_tarball}" DESTINATION "${CMAKE_BINARY_DIR}/_deps")
  endif()
endif()
if(NOT EXISTS "${quickjs_dir}/quickjs.c")
  message(FATAL_ERROR "${quickjs_dir} holds no quickjs.c")
endif()
set(NORV_QUICKJS_DIR "${quickjs_dir}" CACHE INTERNAL "")

# Changes to the engine are made on a copy in the build tree. Each replaces
# an anchor in the engine's text; a missing anchor (another engine version)
# stops the build rather than leave a change out.
file(READ "${quickjs_dir}/quickjs.c" quickjs_c)
function(quickjs_patch anchor replacement what)
  string(FIND "${quickjs_c}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "quickjs.c: the place for ${what} was not found")
  endif()
  string(REPLACE "${anchor}" "${replacement}" patched "${quickjs_c}")
  set(quickjs_c "${patched}" PARENT_SCOPE)
endfunction()
# The first: an error's stack text goes to a hook of the runtime, which shows
# Node's "Name: message" line above the frames and applies
# Error.stackTraceLimit/prepareStackTrace.
quickjs_patch("    dbuf_free(&dbuf);
    JS_DefinePropertyValue(ctx, error_obj, JS_ATOM_stack, str," "    dbuf_free(&dbuf);
    if (js_stack_hook && !JS_IsNull(str)) {
        js_stack_hook(ctx, error_obj, str);
        return;
    }
    JS_DefinePropertyValue(ctx, error_obj, JS_ATOM_stack, str," "the stack hook")
quickjs_patch("static void build_backtrace(JSContext *ctx, JSValueConst error_obj,"
  "void (*js_stack_hook)(JSContext *ctx, JSValueConst error_obj, JSValue frames);
static void build_backtrace(JSContext *ctx, JSValueConst error_obj," "the stack hook")
# A second change: accessors of function lists (JS_CGETSET_DEF) are made on
# first use, as their functions already are, instead of two function objects
# each when the list is installed: most are never touched, and making them was
# a good part of starting a context (the engine's own prototypes included).
quickjs_patch("    case JS_DEF_CGETSET: /* XXX: use autoinit again ? */
    case JS_DEF_CGETSET_MAGIC:
        {" "    case JS_DEF_CGETSET:
    case JS_DEF_CGETSET_MAGIC:
        JS_DefineAutoInitProperty(ctx, obj, atom, JS_AUTOINIT_ID_PROP,
                                  (void *)e, prop_flags & ~JS_PROP_WRITABLE);
        return 0;
        {" "lazy accessors")
quickjs_patch("    realm = js_autoinit_get_realm(pr);
    id = js_autoinit_get_id(pr);
    func = js_autoinit_func_table[id];" "    realm = js_autoinit_get_realm(pr);
    id = js_autoinit_get_id(pr);
    func = js_autoinit_func_table[id];
    if (id == JS_AUTOINIT_ID_PROP) {
        const JSCFunctionListEntry *e = pr->u.init.opaque;
        if (e->def_type == JS_DEF_CGETSET || e->def_type == JS_DEF_CGETSET_MAGIC) {
            /* an accessor: its getter and setter, as the eager form made them */
            JSValue getter = JS_UNDEFINED, setter = JS_UNDEFINED;
            int magic = e->def_type == JS_DEF_CGETSET_MAGIC;
            char buf[64];
            if (e->u.getset.get.generic) {
                snprintf(buf, sizeof(buf), \"get %s\", e->name);
                getter = JS_NewCFunction2(realm, e->u.getset.get.generic, buf, 0,
                                          magic ? JS_CFUNC_getter_magic : JS_CFUNC_getter, e->magic);
                if (JS_IsException(getter))
                    return -1;
            }
            if (e->u.getset.set.generic) {
                snprintf(buf, sizeof(buf), \"set %s\", e->name);
                setter = JS_NewCFunction2(realm, e->u.getset.set.generic, buf, 1,
                                          magic ? JS_CFUNC_setter_magic : JS_CFUNC_setter, e->magic);
                if (JS_IsException(setter)) {
                    JS_FreeValue(ctx, getter);
                    return -1;
                }
            }
            js_autoinit_free(ctx->rt, pr);
            prs->flags = (prs->flags & ~(JS_PROP_TMASK | JS_PROP_WRITABLE)) | JS_PROP_GETSET;
            pr->u.getset.getter = JS_IsUndefined(getter) ? NULL : JS_VALUE_GET_OBJ(getter);
            pr->u.getset.setter = JS_IsUndefined(setter) ? NULL : JS_VALUE_GET_OBJ(setter);
            return 0;
        }
    }" "lazy accessors")
# Another: the engine finds a loaded module by walking the list of all of
# them, once for every import, which is quadratic over an app of many modules.
# An index of the list by name atom, kept in step with it, makes that a hash
# probe. The list stays the record: the index is rebuilt from it when it grows,
# and without an index (its memory refused) the walk is done as before. Chains
# keep the list's order, so the first module of a name is still the one found.
quickjs_patch("struct JSModuleDef {
    JSRefCountHeader header; /* must come first, 32-bit */
    JSAtom module_name;
    struct list_head link;
" "struct JSModuleDef {
    JSRefCountHeader header; /* must come first, 32-bit */
    JSAtom module_name;
    struct list_head link;
    struct JSModuleDef *hash_next; /* next of the same bucket of ctx->module_hash */
" "the module index")
quickjs_patch("    struct list_head loaded_modules; /* list of JSModuleDef.link */
" "    struct list_head loaded_modules; /* list of JSModuleDef.link */
    /* loaded_modules by name atom; NULL: not made, walk the list */
    struct JSModuleDef **module_hash;
    uint32_t module_hash_bits, module_hash_count;
" "the module index")
quickjs_patch("/* 'name' is freed */
static JSModuleDef *js_new_module_def(JSContext *ctx, JSAtom name)
{" "static inline uint32_t js_module_hash_of(JSAtom name, uint32_t bits)
{
    return (uint32_t)(name * 0x9E3779B1u) >> (32 - bits);
}

/* appended, so that a bucket lists its modules in the list's order */
static void js_module_hash_add(JSContext *ctx, JSModuleDef *m)
{
    JSModuleDef **pm = &ctx->module_hash[js_module_hash_of(m->module_name, ctx->module_hash_bits)];
    while (*pm)
        pm = &(*pm)->hash_next;
    m->hash_next = NULL;
    *pm = m;
}

/* 'm' is already on ctx->loaded_modules */
static void js_module_hash_insert(JSContext *ctx, JSModuleDef *m)
{
    ctx->module_hash_count++;
    if (!ctx->module_hash || ctx->module_hash_count > (1u << ctx->module_hash_bits)) {
        uint32_t bits = ctx->module_hash ? ctx->module_hash_bits + 1 : 6;
        JSModuleDef **table = js_mallocz_rt(ctx->rt, sizeof(table[0]) << bits);
        if (table) {
            struct list_head *el;
            if (ctx->module_hash)
                js_free_rt(ctx->rt, ctx->module_hash);
            ctx->module_hash = table;
            ctx->module_hash_bits = bits;
            list_for_each(el, &ctx->loaded_modules)
                js_module_hash_add(ctx, list_entry(el, JSModuleDef, link));
            return;
        }
        if (!ctx->module_hash)
            return;
        /* no bigger table: longer chains */
    }
    js_module_hash_add(ctx, m);
}

static void js_module_hash_remove(JSContext *ctx, JSModuleDef *m)
{
    JSModuleDef **pm;
    ctx->module_hash_count--;
    if (!ctx->module_hash)
        return;
    pm = &ctx->module_hash[js_module_hash_of(m->module_name, ctx->module_hash_bits)];
    while (*pm && *pm != m)
        pm = &(*pm)->hash_next;
    if (*pm)
        *pm = m->hash_next;
}

/* 'name' is freed */
static JSModuleDef *js_new_module_def(JSContext *ctx, JSAtom name)
{" "the module index")
quickjs_patch("    list_add_tail(&m->link, &ctx->loaded_modules);
    return m;
}" "    list_add_tail(&m->link, &ctx->loaded_modules);
    js_module_hash_insert(ctx, m);
    return m;
}" "the module index")
quickjs_patch("    list_del(&m->link);
    js_free(ctx, m);
}" "    js_module_hash_remove(ctx, m);
    list_del(&m->link);
    js_free(ctx, m);
}" "the module index")
quickjs_patch("    js_free_modules(ctx, JS_FREE_MODULE_ALL);
" "    js_free_modules(ctx, JS_FREE_MODULE_ALL);
    if (ctx->module_hash)
        js_free_rt(ctx->rt, ctx->module_hash);
    ctx->module_hash = NULL;
" "the module index")
quickjs_patch("    /* first look at the loaded modules */
    list_for_each(el, &ctx->loaded_modules) {
        m = list_entry(el, JSModuleDef, link);
        if (m->module_name == name)
            return m;
    }
    return NULL;" "    if (ctx->module_hash) {
        for (m = ctx->module_hash[js_module_hash_of(name, ctx->module_hash_bits)]; m; m = m->hash_next) {
            if (m->module_name == name)
                return m;
        }
        return NULL;
    }
    /* first look at the loaded modules */
    list_for_each(el, &ctx->loaded_modules) {
        m = list_entry(el, JSModuleDef, link);
        if (m->module_name == name)
            return m;
    }
    return NULL;" "the module index")
# Another, for size: the engine's internal functions that the benchmarks and
# behaviour tests never run, or run for next to nothing, callees included
# (quickjs_cold_functions.txt, made by bench/engine/cold_functions.sh), are
# declared cold, so the compiler optimises them for size and moves them out of
# the way, as profile feedback would: 51 KB of the i686 engine. The code that
# runs is compiled as before.
set(quickjs_cold_list "${CMAKE_CURRENT_LIST_DIR}/quickjs_cold_functions.txt")
set(quickjs_hot_list "${CMAKE_CURRENT_LIST_DIR}/quickjs_hot_functions.txt")
# Hot functions are marked only where the rest of quickjs.c is compiled for size.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(quickjs_mark_hot 1)
else()
  set(quickjs_mark_hot 0)
endif()
find_program(NORV_AWK NAMES awk mawk gawk REQUIRED)
set(quickjs_sources "")
foreach(name IN ITEMS quickjs dtoa libregexp libunicode cutils)
  set(patched "${CMAKE_BINARY_DIR}/_deps/${name}_norv.c")
  if(name STREQUAL "quickjs")
    file(WRITE "${patched}.plain" "${quickjs_c}")
  else()
    file(COPY_FILE "${quickjs_dir}/${name}.c" "${patched}.plain")
  endif()
  execute_process(
    COMMAND ${NORV_AWK} -v mark_hot=${quickjs_mark_hot} -f "${CMAKE_CURRENT_LIST_DIR}/quickjs_mark.awk"
      "${quickjs_cold_list}" "${quickjs_hot_list}" "${patched}.plain"
    OUTPUT_FILE "${patched}.new"
    RESULT_VARIABLE awk_result)
  if(NOT awk_result EQUAL 0)
    message(FATAL_ERROR "${name}.c: marking the cold functions failed")
  endif()
  file(COPY_FILE "${patched}.new" "${patched}" ONLY_IF_DIFFERENT)
  list(APPEND quickjs_sources "${patched}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quickjs_dir}/${name}.c")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quickjs_cold_list}" "${quickjs_hot_list}"
  "${CMAKE_CURRENT_LIST_DIR}/quickjs_mark.awk")

add_library(quickjs STATIC ${quickjs_sources})
set_target_properties(quickjs PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_compile_definitions(quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="${NORV_QUICKJS_VERSION}")
target_compile_options(quickjs PRIVATE -fwrapv -w)
if(WIN32)
  target_compile_definitions(quickjs PRIVATE __USE_MINGW_ANSI_STDIO)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  # SSE math gives the engine correctly rounded doubles on 32-bit x86.
  target_compile_options(quickjs PRIVATE -msse2 -mfpmath=sse)
  if(WIN32)
    # The PE linker keeps every function that has unwind tables, so unused
    # engine functions would survive --gc-sections. C code needs no tables:
    # no C++ exception may pass through the engine.
    target_compile_options(quickjs PRIVATE -fno-asynchronous-unwind-tables)
  endif()
endif()
# Third-party code: none of our warning flags, but an optimisation level of its
# own: -O1 even in debug builds, or sanitizer builds of the tests crawl; -O2 in
# release builds, as the engine's own build has it: -O3 makes it a fifth larger
# (140 KB of the i686 DLL) for a few percent of speed.
target_compile_options(quickjs PRIVATE $<$<CONFIG:Debug>:-O1> $<$<CONFIG:Release>:-O2>)
# No padding of functions, loops and jump targets to 16 bytes: 31 KB of the
# i686 engine, and no measurable change in instructions or time.
target_compile_options(quickjs PRIVATE $<$<CONFIG:Release>:-falign-functions=1 -falign-jumps=1
  -falign-loops=1 -falign-labels=1>)
# A fourth, for size: quickjs.c compiled for size (-Os) but for the functions
# the benchmark apps spend their time in (quickjs_hot_functions.txt, made by
# bench/engine/hot_functions.sh), which keep -O2, and for the functions declared
# inline, which are forced inline as -O2 would mostly inline them: the compiler
# does not inline across the two levels, and -Os alone keeps small hot helpers
# such as JS_FreeValue out of line. 73 KB of the i686 engine; ES modules from
# sources run 3% more instructions, the cpu script 2% fewer (bench/README.md).
set(quickjs_force_inline "${CMAKE_BINARY_DIR}/_deps/quickjs_force_inline.h")
file(CONFIGURE OUTPUT "${quickjs_force_inline}"
  CONTENT "#define inline inline __attribute__((always_inline))\n")
set_source_files_properties("${CMAKE_BINARY_DIR}/_deps/quickjs_norv.c" PROPERTIES COMPILE_OPTIONS
  "$<$<CONFIG:Release>:-Os>;$<$<CONFIG:Release>:-include>;$<$<CONFIG:Release>:${quickjs_force_inline}>")
target_include_directories(quickjs SYSTEM PUBLIC ${quickjs_dir})
find_package(Threads REQUIRED)
target_link_libraries(quickjs PUBLIC m Threads::Threads)
