/*
 * Asks the desktop portal over D-Bus for a file and hands the answer back through the window's own
 * loop. ask() starts a thread that calls the portal, waits for its Response signal in a main
 * context of its own, stores the answer under the mutex and writes a byte to a pipe. prepare()
 * puts that pipe among the polled descriptors, dispatch() drains it, and poll() joins the thread
 * and calls the caller's callback. One request is out at a time. GIO is loaded at run time; where
 * it or the portal is absent, the answer is NoPortal.
 */
#include "platform/sdl/sdl_file_chooser.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#if VANTOR_HAVE_GIO
#include <gio/gio.h>

#include "platform/sdl/sdl_late_library.hpp"
#endif

namespace vantor::sdl {

std::filesystem::path pathOfFileUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (!uri.starts_with(kScheme)) return {};
    std::string_view rest = uri.substr(kScheme.size());
    // "file:///path" or "file://localhost/path"; another host is no local file.
    if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
    if (!rest.starts_with('/')) return {};
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // A bare '?' or '#' starts the query or fragment, which is no part of the path. In a file
        // name they come escaped, as %3F and %23, and are decoded below.
        if (c == '?' || c == '#') break;
        if (c != '%') {
            path += c;
            continue;
        }
        const auto hex = [](char h) {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
        };
        // Both digits must lie inside the text: in a URI ending in "%4", i + 2 equals the size and
        // the URI is refused. For %41 the digits give 4 * 16 + 1 = 65, which is 'A'.
        if (i + 2 >= rest.size() || hex(rest[i + 1]) < 0 || hex(rest[i + 2]) < 0) return {};
        const char decoded = static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
        // A file name cannot hold a NUL; a system call would stop reading there and take a shorter
        // path than the one named.
        if (decoded == '\0') return {};
        path += decoded;
        i += 2;
    }
    return path;
}

#if VANTOR_HAVE_GIO

namespace {

// The GIO calls the chooser makes, found in the library loaded at the first request.
struct Gio {
    // decltype only takes the type of the declared function and does not refer to the function
    // itself, so these pointers need GIO's headers but no linking against it.
    decltype(&g_bus_get_sync) busGet = nullptr;
    decltype(&g_dbus_connection_get_unique_name) uniqueName = nullptr;
    decltype(&g_dbus_connection_signal_subscribe) subscribe = nullptr;
    decltype(&g_dbus_connection_signal_unsubscribe) unsubscribe = nullptr;
    decltype(&g_dbus_connection_call_sync) callSync = nullptr;
    decltype(&g_dbus_error_get_remote_error) remoteError = nullptr;
    decltype(&g_variant_new_parsed) newParsed = nullptr;
    decltype(&g_variant_get) get = nullptr;
    decltype(&g_variant_lookup) lookup = nullptr;
    decltype(&g_variant_unref) variantUnref = nullptr;
    decltype(&g_free) free = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_main_context_new) contextNew = nullptr;
    decltype(&g_main_context_push_thread_default) pushDefault = nullptr;
    decltype(&g_main_context_pop_thread_default) popDefault = nullptr;
    decltype(&g_main_context_iteration) iteration = nullptr;
    decltype(&g_main_context_unref) contextUnref = nullptr;
    decltype(&g_timeout_source_new) timeoutSource = nullptr;
    decltype(&g_source_set_callback) setCallback = nullptr;
    decltype(&g_source_attach) attach = nullptr;
    decltype(&g_source_destroy) destroy = nullptr;
    decltype(&g_source_unref) sourceUnref = nullptr;
    bool ready = false;
};

const Gio& gio() {
    // Initialised once, even if two threads arrive together. A failure is kept too, so a library
    // that was not found is not tried again.
    static const Gio lib = [] {
        Gio g;
        void* h = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) return g;
        // The chain stops at the first call not found, which leaves ready false and the later
        // pointers null. So ready must be checked before any pointer is used.
        g.ready = findCall(h, "g_bus_get_sync", g.busGet) &&
                  findCall(h, "g_dbus_connection_get_unique_name", g.uniqueName) &&
                  findCall(h, "g_dbus_connection_signal_subscribe", g.subscribe) &&
                  findCall(h, "g_dbus_connection_signal_unsubscribe", g.unsubscribe) &&
                  findCall(h, "g_dbus_connection_call_sync", g.callSync) &&
                  findCall(h, "g_dbus_error_get_remote_error", g.remoteError) &&
                  findCall(h, "g_variant_new_parsed", g.newParsed) &&
                  findCall(h, "g_variant_get", g.get) &&
                  findCall(h, "g_variant_lookup", g.lookup) &&
                  findCall(h, "g_variant_unref", g.variantUnref) && findCall(h, "g_free", g.free) &&
                  findCall(h, "g_error_free", g.errorFree) &&
                  findCall(h, "g_object_unref", g.objectUnref) &&
                  findCall(h, "g_main_context_new", g.contextNew) &&
                  findCall(h, "g_main_context_push_thread_default", g.pushDefault) &&
                  findCall(h, "g_main_context_pop_thread_default", g.popDefault) &&
                  findCall(h, "g_main_context_iteration", g.iteration) &&
                  findCall(h, "g_main_context_unref", g.contextUnref) &&
                  findCall(h, "g_timeout_source_new", g.timeoutSource) &&
                  findCall(h, "g_source_set_callback", g.setCallback) &&
                  findCall(h, "g_source_attach", g.attach) &&
                  findCall(h, "g_source_destroy", g.destroy) &&
                  findCall(h, "g_source_unref", g.sourceUnref);
        return g;  // the library stays loaded for the process
    }();
    return lib;
}

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// What a request's thread and its signal handler share.
struct Waiting {
    const Gio* g = nullptr;
    // A plain bool is enough: onResponse runs inside g.iteration() on the same thread that reads
    // it.
    bool answered = false;
    FileChooser::Answer answer;
    const std::atomic<bool>* cancelled = nullptr;
};

// Turns the portal's Response signal into the answer and sets answered, which ends the loop in
// askPortal(). Code 0 carries results, 1 means the person cancelled, and any other code counts as
// a failure.
void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
    auto* w = static_cast<Waiting*>(data);
    const Gio& g = *w->g;
    guint32 code = 2;
    GVariant* results = nullptr;
    g.get(parameters, "(u@a{sv})", &code, &results);
    w->answered = true;
    using Outcome = FileChooser::Answer::Outcome;
    if (code == 1) {
        w->answer.outcome = Outcome::Cancelled;
    } else if (code != 0) {
        w->answer.outcome = Outcome::Failed;
        w->answer.why = "the file dialog ended without an answer";
    } else {
        // The "^a&s" lookup allocates only the array; its strings stay inside results. So the path
        // is built before results is released, and only the array is freed, which does nothing if
        // it is still null.
        const gchar** uris = nullptr;
        if (results != nullptr && g.lookup(results, "uris", "^a&s", &uris) && uris != nullptr &&
            uris[0] != nullptr) {
            // Only the first URI is used. One that pathOfFileUri() refuses becomes a failure, so
            // Chosen always comes with a path that is not empty.
            w->answer.path = pathOfFileUri(uris[0]);
            w->answer.outcome = w->answer.path.empty() ? Outcome::Failed : Outcome::Chosen;
            if (w->answer.path.empty()) w->answer.why = "the file chosen is not a local file";
        } else {
            w->answer.outcome = Outcome::Failed;
            w->answer.why = "the file dialog named no file";
        }
        g.free(static_cast<gpointer>(uris));
    }
    if (results != nullptr) g.variantUnref(results);
}

gboolean onTick(gpointer) {
    return G_SOURCE_CONTINUE;  // only wakes the context, so the loop looks at its flags
}

// Names a failed call for the log; a service or method that is not there means no portal.
FileChooser::Answer failedCall(const Gio& g, GError* error) {
    FileChooser::Answer a;
    // The remote name is null for an error raised on this side, such as a timeout; the name is
    // then empty and the outcome is Failed.
    gchar* remote = g.remoteError(error);
    const std::string name = remote != nullptr ? remote : "";
    g.free(remote);
    const bool absent = name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
                        name == "org.freedesktop.DBus.Error.UnknownMethod" ||
                        name == "org.freedesktop.DBus.Error.UnknownInterface" ||
                        name == "org.freedesktop.DBus.Error.UnknownObject" ||
                        name == "org.freedesktop.DBus.Error.NameHasNoOwner";
    a.outcome =
        absent ? FileChooser::Answer::Outcome::NoPortal : FileChooser::Answer::Outcome::Failed;
    // The message is copied before the error is freed. The error belongs to this function, so the
    // caller must not use it afterwards.
    a.why = error->message != nullptr ? error->message : "the portal did not answer";
    g.errorFree(error);
    return a;
}

// Runs one request from start to end on the calling thread, blocking until the person answers, a
// call fails or cancelled is set.
FileChooser::Answer askPortal(const FileChooser::Request& request,
                              const std::atomic<bool>& cancelled) {
    using Outcome = FileChooser::Answer::Outcome;
    FileChooser::Answer none{Outcome::NoPortal, {}, ""};
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') {
        none.why = "no session bus";
        return none;
    }
    const Gio& g = gio();
    if (!g.ready) {
        none.why = "GIO could not be loaded";
        return none;
    }
    GMainContext* context = g.contextNew();
    // A subscription delivers its signals to the context that is the thread's default when it is
    // made. Pushed later, this context would never receive the Response.
    g.pushDefault(context);
    FileChooser::Answer answer;
    GError* error = nullptr;
    GDBusConnection* connection = g.busGet(G_BUS_TYPE_SESSION, nullptr, &error);
    if (connection == nullptr) {
        answer = failedCall(g, error);
        // With no bus connection there is no portal to reach, whatever name the error has, so the
        // outcome from failedCall() is replaced.
        answer.outcome = Outcome::NoPortal;
    } else {
        // The request object's path is known before the call, so its answer cannot be missed:
        // /org/freedesktop/portal/desktop/request/SENDER/TOKEN, the sender's unique name
        // without its ':' and with '_' for '.'.
        static std::atomic<int> serial{0};
        const std::string token = "vantor" + std::to_string(++serial);
        // With the unique name ":1.42" and the token "vantor1", the handle ends in
        // "/request/1_42/vantor1". The same token is sent as handle_token, from which the portal
        // forms the same path.
        std::string sender = g.uniqueName(connection) != nullptr ? g.uniqueName(connection) : "";
        if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
        for (char& c : sender)
            if (c == '.') c = '_';
        const std::string handle = std::string(kPortalPath) + "/request/" + sender + "/" + token;
        Waiting waiting;
        waiting.g = &g;
        waiting.cancelled = &cancelled;
        // The handler writes to waiting, which lives in this block, so the subscription must end
        // and its queued calls must run before the block is left.
        guint subscription = g.subscribe(connection, nullptr, "org.freedesktop.portal.Request",
                                         "Response", handle.c_str(), nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &waiting, nullptr);
        const bool save = request.kind == FileChooser::Kind::Save;
        // The %s arguments go in as finished strings, not as text to parse, so a quote in a title
        // or file name does not upset the format. The new value is floating and callSync() takes
        // it over, so it is not released here.
        GVariant* parameters =
            save ? g.newParsed(
                       "(%s, %s, {'handle_token': <%s>, 'accept_label': <%s>, "
                       "'modal': <true>, 'current_name': <%s>})",
                       request.parentWindow.c_str(), request.title.c_str(), token.c_str(),
                       request.acceptLabel.c_str(), request.currentName.c_str())
                 : g.newParsed(
                       "(%s, %s, {'handle_token': <%s>, 'accept_label': <%s>, "
                       "'modal': <true>})",
                       request.parentWindow.c_str(), request.title.c_str(), token.c_str(),
                       request.acceptLabel.c_str());
        // The reply only names the request object, so the 30000 ms limit this call and not the
        // time the person takes to choose. The reply type is a plain cast because the
        // G_VARIANT_TYPE macro would call a GLib function directly, which would need linking.
        GVariant* reply =
            g.callSync(connection, kPortal, kPortalPath, "org.freedesktop.portal.FileChooser",
                       save ? "SaveFile" : "OpenFile", parameters,
                       reinterpret_cast<const GVariantType*>("(o)"), G_DBUS_CALL_FLAGS_NONE, 30000,
                       nullptr, &error);
        if (reply == nullptr) {
            answer = failedCall(g, error);
        } else {
            const gchar* given = nullptr;
            g.get(reply, "(&o)", &given);
            // An older portal may name another request object: its answer comes there.
            if (given != nullptr && handle != given) {
                g.unsubscribe(connection, subscription);
                subscription = g.subscribe(connection, nullptr, "org.freedesktop.portal.Request",
                                           "Response", given, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                           onResponse, &waiting, nullptr);
            }
            // given points into reply, so it is copied before reply is released.
            const std::string requestPath = given != nullptr ? given : handle;
            g.variantUnref(reply);
            // The loop below sleeps in its context until something happens there, and setting
            // cancelled does not wake it. The tick does, so the flag is seen about 100 ms later at
            // most.
            GSource* tick = g.timeoutSource(100);
            g.setCallback(tick, onTick, nullptr, nullptr);
            g.attach(tick, context);
            bool closed = false;
            while (!waiting.answered) {
                if (cancelled && !closed) {
                    closed = true;
                    // Asks the portal to take its dialog away. The result is ignored, as the
                    // request is given up either way, and no Response is awaited, so the outcome
                    // is set here.
                    GVariant* done = g.callSync(
                        connection, kPortal, requestPath.c_str(), "org.freedesktop.portal.Request",
                        "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
                    if (done != nullptr) g.variantUnref(done);
                    waiting.answer.outcome = Outcome::Cancelled;
                    break;
                }
                g.iteration(context, TRUE);
            }
            g.destroy(tick);
            g.sourceUnref(tick);
            // Copied now, so a Response handled during the draining below changes only waiting and
            // not the answer returned.
            answer = waiting.answer;
        }
        g.unsubscribe(connection, subscription);
        // The signal handler's queued calls run before the context goes.
        while (g.iteration(context, FALSE)) {
        }
        g.objectUnref(connection);
    }
    g.popDefault(context);
    g.contextUnref(context);
    return answer;
}

}  // namespace

#endif  // VANTOR_HAVE_GIO

struct FileChooser::Impl {
    Impl() {
        // Neither end may block: a full pipe must not hold up the writer, and dispatch() reads
        // until nothing is left. With no pipe both ends are -1, which is checked before each use.
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    }
    ~Impl() {
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }
    // The answer is in: the window's wait wakes.
    void rouse() {
        if (wake[1] >= 0) {
            // The byte's value means nothing. A write refused because the pipe is full can be
            // ignored, since the bytes already in it wake the wait.
            const char byte = 1;
            (void)!::write(wake[1], &byte, 1);
        }
    }
    int wake[2] = {-1, -1};
    // Guards answer alone. open and done have no lock, so ask(), busy(), poll() and dispatch()
    // must be called on one thread.
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> cancelled{false};
    bool open = false;             // a request is out (until its answer is handed over)
    std::optional<Answer> answer;  // come, not yet handed over
    Done done;
};

FileChooser::FileChooser() : impl_(std::make_unique<Impl>()) {}

// The thread holds a bare pointer to impl_, so it must end before impl_ goes. A callback still
// waiting for its answer is dropped without being called.
FileChooser::~FileChooser() {
    impl_->cancelled = true;
    if (impl_->thread.joinable()) impl_->thread.join();
}

// A second request while one is out is refused at once, with done called from inside this call.
// Otherwise done is called later, by poll().
void FileChooser::ask(Request request, Done done) {
    if (impl_->open) {
        if (done) done({Answer::Outcome::Failed, {}, "a file dialog is already open"});
        return;
    }
    // Assigning to a std::thread that is still joinable ends the program.
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->open = true;
    // Clears a cancel() that came for an earlier request or while none was out, so that it does
    // not close this one.
    impl_->cancelled = false;
    impl_->done = std::move(done);
    impl_->answer.reset();
#if VANTOR_HAVE_GIO
    // The answer is stored before the byte is written, so whoever the pipe wakes finds the answer
    // there.
    impl_->thread = std::thread([impl = impl_.get(), request = std::move(request)] {
        Answer a = askPortal(request, impl->cancelled);
        const std::lock_guard<std::mutex> lock(impl->mutex);
        impl->answer = std::move(a);
        impl->rouse();
    });
#else
    (void)request;
    const std::lock_guard<std::mutex> lock(impl_->mutex);
    // No thread runs and no byte is written here: prepare() sees the stored answer and asks for no
    // wait. done is still called from poll(), as with GIO.
    impl_->answer = Answer{Answer::Outcome::NoPortal, {}, "built without GIO"};
#endif
}

bool FileChooser::busy() const {
    return impl_->open;
}

// Hands over an answer that has come, and returns false when there is none. The lock is released
// before done runs, because done may call ask(), which can take the same mutex.
bool FileChooser::poll() {
    std::optional<Answer> answer;
    {
        const std::lock_guard<std::mutex> lock(impl_->mutex);
        answer.swap(impl_->answer);
    }
    if (!answer) return false;
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->open = false;
    // open is already false and done is moved out first, so the callback can start the next
    // request without being refused or overwriting itself while it runs.
    Done done = std::move(impl_->done);
    if (done) done(*answer);
    return true;
}

// Only sets the flag, and returns before the dialog has gone. The request's thread sees it in its
// loop, and the Cancelled answer then arrives through poll() like any other.
void FileChooser::cancel() {
    impl_->cancelled = true;
}

// Returns the longest wait in milliseconds, in poll()'s terms: 0 when an answer is ready to hand
// over, -1 for no limit of its own.
int FileChooser::prepare(std::vector<pollfd>& fds) {
    if (impl_->wake[0] >= 0) fds.push_back({impl_->wake[0], POLLIN, 0});
    const std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->answer ? 0 : -1;
}

// Does not look at the descriptors' results, so it can be called after any wake. The pipe is
// emptied first; a byte left in it would wake every later wait at once.
void FileChooser::dispatch(std::span<const pollfd>) {
    char drained[16];
    if (impl_->wake[0] >= 0)
        while (::read(impl_->wake[0], drained, sizeof drained) > 0) {
        }
    poll();
}

}  // namespace vantor::sdl
