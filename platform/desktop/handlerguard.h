#pragma once

#include <functional>

// Runs an event handler so that an error raised inside it ends the handler,
// shows the error box and lets the program go on: no exception may unwind
// through Qt's event loop.
void RunHandler(const std::function<void()>& handler);

// A slot for connect() that runs a member handler through RunHandler.
template <typename Object, typename... Args>
auto Guarded(Object* object, void (Object::*handler)(Args...))
{
    return [object, handler](Args... args) { RunHandler([&] { (object->*handler)(args...); }); };
}
