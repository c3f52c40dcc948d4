/*
 * Implements process's event methods over a C++ map from event atom to a vector of listeners, each
 * with an id, its function and a once flag. Every script-facing method goes through js_events.
 * js_events dispatches on its magic value to events_method and afterwards tells the signal code
 * when listeners of a string event, or of all events, changed. Runtime code raises events through
 * emit_process_event and emit_process_exit. free_process_events must run before the context goes,
 * since the map holds function references and atoms.
 */
#include "process/process_events.h"

#include <algorithm>

#include "core/runtime.h"
#include "engine/js_value.h"
#include "engine/node_errors.h"
#include "loop/event_loop.h"
#include "loop/signal_events.h"
#include "process/process_object.h"
#include "process/process_state.h"

namespace norv {
namespace {

// The magic value set in the function list picks the operation inside events_method.
enum Method { kOn, kOnce, kOff, kRemoveAll, kEmit, kListeners, kListenerCount };

// The listeners live in C++ (ProcessState::listeners), not in script
// arrays, so that nothing a script does to Array.prototype changes them.
std::vector<ProcessListener>* listeners_of(Runtime& r, JSAtom event) {
  // Null when the event has no entry. The code that removes listeners also erases an event once
  // its vector empties.
  auto found = r.process->listeners.find(event);
  return found == r.process->listeners.end() ? nullptr : &found->second;
}

void free_listener(JSContext* ctx, ProcessListener& l) {
  JS_FreeValue(ctx, l.fn);
  l.fn = JS_UNDEFINED;
}

// Frees every listener function and the atom reference the map key holds, then erases the entry;
// `it` is invalid afterwards.
void remove_event(Runtime& r, std::map<JSAtom, std::vector<ProcessListener>>::iterator it) {
  for (ProcessListener& l : it->second) free_listener(r.context, l);
  JS_FreeAtom(r.context, it->first);
  r.process->listeners.erase(it);
}

// Removes the listener `id` of `event`; true when it was there.
bool remove_listener(Runtime& r, JSAtom event, uint64_t id) {
  auto found = r.process->listeners.find(event);
  if (found == r.process->listeners.end()) return false;
  auto& list = found->second;
  auto at = std::find_if(list.begin(), list.end(), [&](const ProcessListener& l) { return l.id == id; });
  if (at == list.end()) return false;
  // The function is copied out before erase, because erase moves the later elements onto `at`.
  JSValue fn = at->fn;
  list.erase(at);
  JS_FreeValue(r.context, fn);
  if (list.empty()) remove_event(r, found);
  return true;
}

JSValue emit(Runtime& r, JSValueConst this_value, JSAtom event, int argc, JSValueConst* argv) {
  JSContext* ctx = r.context;
  std::vector<ProcessListener>* live = listeners_of(r, event);
  if (!live || live->empty()) return JS_FALSE;
  // Listeners added or removed while emitting count from the next emit.
  std::vector<Value> fns;
  std::vector<std::pair<uint64_t, bool>> entries;
  for (const ProcessListener& l : *live) {
    fns.emplace_back(ctx, JS_DupValue(ctx, l.fn));
    entries.emplace_back(l.id, l.once);
  }
  for (size_t i = 0; i < fns.size(); ++i) {
    // A once listener is removed before it is called, so an emit of the same event from inside it
    // does not call it a second time.
    if (entries[i].second) remove_listener(r, event, entries[i].first);
    take(ctx, JS_Call(ctx, fns[i].v, this_value, argc, argv));
  }
  return JS_TRUE;
}

JSValue events_method(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  Runtime& r = runtime_of(ctx);
  // With no argument at all, removeAllListeners clears every event.
  if (magic == kRemoveAll && argc == 0) {
    while (!r.process->listeners.empty()) remove_event(r, r.process->listeners.begin());
    return JS_DupValue(ctx, this_value);
  }
  // Any value becomes an atom, so strings and symbols both name events. With no argument, the key
  // is undefined's atom.
  Atom event(ctx, JS_ValueToAtom(ctx, argc >= 1 ? argv[0] : JS_UNDEFINED));
  // The arguments after the event name are passed on to each listener.
  if (magic == kEmit) return emit(r, this_value, event.atom, argc > 1 ? argc - 1 : 0, argv + 1);
  std::vector<ProcessListener>* list = listeners_of(r, event.atom);
  switch (magic) {
    case kOn:
    case kOnce: {
      if (argc < 2 || !JS_IsFunction(ctx, argv[1]))
        return throw_invalid_arg_type(ctx, "listener", "function", argc < 2 ? JS_UNDEFINED : argv[1]);
      if (!list) {
        // The map keeps its own atom reference, since `event` frees its atom when the holder goes
        // out of scope.
        auto [it, inserted] = r.process->listeners.emplace(JS_DupAtom(ctx, event.atom), std::vector<ProcessListener>{});
        list = &it->second;
      }
      // Ids only grow, so removing by id finds exactly this entry even when the same function was
      // added twice.
      list->push_back(ProcessListener{r.process->next_listener_id++, JS_DupValue(ctx, argv[1]), magic == kOnce});
      return JS_DupValue(ctx, this_value);
    }
    case kOff:
      // Like Node, the most recently added instance goes.
      if (list && argc >= 2) {
        for (size_t i = list->size(); i-- > 0;) {
          // Matching is by object identity, so a non-object argument removes nothing.
          if (JS_IsObject(argv[1]) && JS_VALUE_GET_PTR((*list)[i].fn) == JS_VALUE_GET_PTR(argv[1])) {
            // The loop must stop here: removing the last listener erases the event's vector, which
            // leaves `list` dangling.
            remove_listener(r, event.atom, (*list)[i].id);
            break;
          }
        }
      }
      return JS_DupValue(ctx, this_value);
    case kRemoveAll:
      if (list) remove_event(r, r.process->listeners.find(event.atom));
      return JS_DupValue(ctx, this_value);
    case kListeners: {
      Value result = take(ctx, JS_NewArray(ctx));
      // An event with no listeners gives an empty array.
      for (uint32_t i = 0; list && i < list->size(); ++i)
        check(JS_DefinePropertyValueUint32(ctx, result.v, i, JS_DupValue(ctx, (*list)[i].fn), JS_PROP_C_W_E));
      return result.release();
    }
    case kListenerCount:
      return JS_NewUint32(ctx, list ? static_cast<uint32_t>(list->size()) : 0);
    default:
      return JS_UNDEFINED;
  }
}

// Listeners of signal events decide which signals the run watches.
JSValue js_events(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  JSValue result = events_method(ctx, this_value, argc, argv, magic);
  bool changes = magic == kOn || magic == kOnce || magic == kOff || magic == kRemoveAll;
  if (changes && !JS_IsException(result)) {
    JSValueConst event = argc >= 1 ? argv[0] : JS_UNDEFINED;
    // Symbol events never reach the signal code; undefined, used when removeAllListeners clears
    // everything, does.
    if (JS_IsUndefined(event) || JS_IsString(event)) signal_listeners_changed(runtime_of(ctx), event);
  }
  return result;
}

}  // namespace

void install_process_events(Runtime& r, JSValueConst process) {
  // Enumerable, as they were when set one by one.
  static const JSCFunctionListEntry kMethods[] = {
      function_entry("on", 2, guarded_magic<js_events>, kOn, JS_PROP_C_W_E),
      function_entry("addListener", 2, guarded_magic<js_events>, kOn, JS_PROP_C_W_E),
      function_entry("once", 2, guarded_magic<js_events>, kOnce, JS_PROP_C_W_E),
      function_entry("off", 2, guarded_magic<js_events>, kOff, JS_PROP_C_W_E),
      function_entry("removeListener", 2, guarded_magic<js_events>, kOff, JS_PROP_C_W_E),
      function_entry("removeAllListeners", 1, guarded_magic<js_events>, kRemoveAll, JS_PROP_C_W_E),
      function_entry("emit", 1, guarded_magic<js_events>, kEmit, JS_PROP_C_W_E),
      function_entry("listeners", 1, guarded_magic<js_events>, kListeners, JS_PROP_C_W_E),
      function_entry("listenerCount", 1, guarded_magic<js_events>, kListenerCount, JS_PROP_C_W_E),
  };
  set_function_list(r.context, process, kMethods);
}

bool has_process_listeners(Runtime& r, const char* event) {
  JSAtom atom = JS_NewAtom(r.context, event);
  // When the atom cannot be made, the pending exception is dropped and the event counts as having
  // no listeners.
  if (atom == JS_ATOM_NULL) {
    JS_FreeValue(r.context, JS_GetException(r.context));
    return false;
  }
  std::vector<ProcessListener>* list = listeners_of(r, atom);
  JS_FreeAtom(r.context, atom);
  return list && !list->empty();
}

JSValue emit_process_event(Runtime& r, const char* event, int argc, JSValueConst* argv) {
  return guard(r.context, [&] {
    Atom atom(r.context, event);
    // The emit runs with process as `this`. Its true or false result is released and not passed
    // on.
    JS_FreeValue(r.context, take(r.context, emit(r, r.process->object, atom.atom, argc, argv)).release());
    return JS_UNDEFINED;
  });
}

void emit_process_exit(Runtime& r, bool failed) {
  JSContext* ctx = r.context;
  // A failed run tells its listeners 1, as Node does; the failure stands whatever they do.
  if (failed || r.exiting) {
    JSValue code = JS_NewInt32(ctx, failed ? 1 : r.exit_code);
    JS_FreeValue(ctx, set_exit_code(ctx, code));
    r.exiting = false;
  }
  // Node hands listeners process.exitCode as it is, or 0.
  JSValue code = JS_DupValue(ctx, r.process->exit_code_value);
  // JS_ToBool gives -1 on failure, so `<= 0` turns undefined, null, 0 and a failed conversion all
  // into 0.
  if (JS_ToBool(ctx, code) <= 0) {
    JS_FreeValue(ctx, code);
    code = JS_NewInt32(ctx, 0);
  }
  check_result(r, emit_process_event(r, "exit", 1, &code));
  JS_FreeValue(ctx, code);
}

// Removes the events one at a time from the front, since remove_event erases each entry as it
// goes.
void free_process_events(Runtime& r) {
  while (!r.process->listeners.empty()) remove_event(r, r.process->listeners.begin());
}

}  // namespace norv
