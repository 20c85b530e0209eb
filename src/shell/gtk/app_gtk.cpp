// The shell on Linux: GTK 3 windows with a WebKitGTK 4.1 web view each. The page is served from
// the embedded assets under the custom scheme velmo://localhost, talks to the shell through one
// script message handler with replies, and is kept on that origin.
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "common/json_writer.hpp"
#include "os/running_executable.hpp"
#include "shell/decoded_assets.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/gtk_page_script.hpp"
#include "shell/gtk/process_linux.hpp"
#include "shell/ipc.hpp"
#include "shell/navigation.hpp"
#include "shell/page_events.hpp"
#include "shell/shell.hpp"

namespace velmo::shell {
namespace {

constexpr const char* kScheme = "velmo";
const Origin kAppOrigin{"velmo", "localhost", std::nullopt};
constexpr const char* kAutomationFlag = "--automation";

// A page call waiting for its answer. Released on the main thread only, as WebKit requires.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    auto* reply = reply_;
    auto* js = js_;
    gtk::post_to_main([reply, js] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  }
  // Main thread only. The text reaches the page as a JavaScript string, never as source.
  void answer(const std::string& text) {
    JSCValue* value = jsc_value_new_string(js_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

// Answers from this size on (a file's text) are fetched by the page instead of carried by the
// reply: a reply's text is copied into a JavaScript string here, serialised to the web process and
// made a string there again, which for tens of megabytes takes seconds. A fetch carries the bytes.
constexpr size_t kFetchedAnswerSize = 1 << 20;
constexpr std::string_view kAnswerPath = "/.velmo-answer/";

// The answers waiting for the page to fetch them, each fetched once. Main thread only.
class FetchedAnswers {
 public:
  // Keeps the JSON and gives the number the page fetches it by. One answered to a document already
  // gone is never fetched: the oldest go once a few are waiting, so memory stays bounded.
  uint64_t keep(std::string json) {
    while (answers_.size() >= kMostKept) answers_.erase(answers_.begin());
    answers_.emplace(++last_, std::move(json));
    return last_;
  }
  // The answer the path names, taken out, or nothing.
  std::optional<std::string> take(std::string_view path) {
    if (!path.starts_with(kAnswerPath)) return std::nullopt;
    path.remove_prefix(kAnswerPath.size());
    uint64_t number = 0;
    const auto [end, ec] = std::from_chars(path.data(), path.data() + path.size(), number);
    if (ec != std::errc() || end != path.data() + path.size()) return std::nullopt;
    auto found = answers_.find(number);
    if (found == answers_.end()) return std::nullopt;
    std::string json = std::move(found->second);
    answers_.erase(found);
    return json;
  }
  bool names_an_answer(std::string_view path) const { return path.starts_with(kAnswerPath); }
  // A new document fetches none of those its predecessor was sent.
  void forget_all() { answers_.clear(); }

 private:
  static constexpr size_t kMostKept = 8;
  std::map<uint64_t, std::string> answers_;
  uint64_t last_ = 0;
};

std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

class App::Impl final : public Host, public AppHandle {
 public:
  struct Window {
    Impl* owner = nullptr;
    const WindowConfig* config = nullptr;
    GtkWidget* widget = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
  };

  Impl(AppDescription description, AppContext context, std::shared_ptr<DecodedAssets> assets, bool automation)
      : description_(std::move(description)),
        context_(std::move(context)),
        assets_(std::move(assets)),
        router_(context_, description_.services_, description_.dispatcher_, kAppOrigin),
        automation_(automation) {}

  std::expected<void, std::string> prepare() {
    const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + context_.identifier;
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + context_.identifier;
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    if (!web_context_) return std::unexpected("the web view could not be started");

    webkit_web_context_register_uri_scheme(web_context_, kScheme, &Impl::on_asset_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    if (automation_) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(&Impl::on_automation_started), this);
    }
    return {};
  }

  [[noreturn]] void run() {
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer self) -> gboolean {
          static_cast<Impl*>(self)->start_windows();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    // A request to end the process ends the loop, so it leaves the way a closed window does.
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
      g_unix_signal_add(
          signal_number,
          [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_CONTINUE;
          },
          nullptr);
    gtk_main();
    exit_now(0);
  }

  // Host
  const AppContext& context() const override { return context_; }

  void show_file_dialog(DialogRequest request, std::function<void(std::vector<std::string>)> done) override {
    const bool save = request.kind == DialogRequest::Kind::save;
    GtkFileChooserAction action =
        save ? GTK_FILE_CHOOSER_ACTION_SAVE
             : (request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
    const char* title = request.title ? request.title->c_str() : (save ? "Guardar" : "Abrir");
    GtkWindow* parent = windows_.empty() ? nullptr : GTK_WINDOW(windows_.front()->widget);
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title, parent, action, save ? "_Guardar" : "_Abrir", "_Cancelar");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple && !save);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request.default_path) {
      std::filesystem::path path(*request.default_path);
      if (save) {
        if (path.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
      } else if (std::filesystem::is_directory(path)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
      } else {
        gtk_file_chooser_set_filename(chooser, path.c_str());
      }
    }
    auto* callback = new std::function<void(std::vector<std::string>)>(std::move(done));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                       std::unique_ptr<std::function<void(std::vector<std::string>)>> cb(
                           static_cast<std::function<void(std::vector<std::string>)>*>(data));
                       std::vector<std::string> chosen;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                         for (GSList* n = names; n; n = n->next) {
                           chosen.emplace_back(static_cast<char*>(n->data));
                           g_free(n->data);
                         }
                         g_slist_free(names);
                       }
                       (*cb)(std::move(chosen));
                       g_object_unref(d);
                     }),
                     callback);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  std::expected<void, std::string> open_with_system(const std::string& url) override {
    GtkWindow* parent = windows_.empty() ? nullptr : GTK_WINDOW(windows_.front()->widget);
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(parent, url.c_str(), GDK_CURRENT_TIME, &error))
      return std::unexpected(take_error(error));
    return {};
  }

  std::expected<void, std::string> restart() override {
    if (auto spawned = gtk::spawn_self_again(); !spawned) return spawned;
    exit_now(0);
  }

  std::optional<ProgressChannel> channel(const nlohmann::json& arg) override {
    auto callback = parse_channel_ref(arg);
    if (!callback) return std::nullopt;
    // Made while its call is handled: the document shown now is the one that asked.
    return ProgressChannel(*callback, [this, document = events_.document()](uint32_t id, std::string json) {
      gtk::post_to_main([this, document, id, json = std::move(json)]() mutable {
        events_.queue(document, id, std::move(json));
        flush_events();
      });
    });
  }

  std::expected<std::string, std::string> resource_folder() const override {
    auto exe = os::running_executable();
    if (!exe) return std::unexpected(exe.error());
    return exe->parent_path().string();
  }

 private:
  [[noreturn]] void exit_now(int code) {
    if (description_.on_exit_) description_.on_exit_();
    std::fflush(nullptr);
    _exit(code);
  }

  // Runs once when the loop is ready (or earlier, when an automation session asks for the view
  // first): the configured windows, then the setup hook, before any call of the page is read.
  void start_windows() {
    if (started_) return;
    started_ = true;
    for (const auto& config : context_.windows)
      if (config.create) windows_.push_back(create_window(config));
    if (description_.setup_) {
      if (auto ok = description_.setup_(*this); !ok) {
        std::fprintf(stderr, "velmo: setting up the application failed: %s\n", ok.error().c_str());
        std::fflush(stderr);
        _exit(101);
      }
    }
    for (auto& w : windows_) webkit_web_view_load_uri(w->view, page_uri(*w->config).c_str());
  }

  static std::string page_uri(const WindowConfig& config) {
    std::string path = config.url;
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    return std::string(kScheme) + "://localhost" + path;
  }

  std::unique_ptr<Window> create_window(const WindowConfig& config) {
    auto w = std::make_unique<Window>();
    w->owner = this;
    w->config = &config;
    w->content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(gtk::kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(w->content, script);
    webkit_user_script_unref(script);
    g_signal_connect(w->content, "script-message-with-reply-received::ipc", G_CALLBACK(&Impl::on_page_message),
                     w.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(w->content, "ipc", nullptr);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, config.javascript);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                           w->content, "settings", settings, "is-controlled-by-automation",
                                           automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), w.get());
    g_signal_connect(w->view, "load-changed", G_CALLBACK(&Impl::on_load_changed), w.get());

    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    w->widget = GTK_WIDGET(window);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    GdkGeometry geometry{};
    int hints = 0;
    if (config.min_width || config.min_height) {
      geometry.min_width = config.min_width.value_or(0);
      geometry.min_height = config.min_height.value_or(0);
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (config.max_width || config.max_height) {
      geometry.max_width = config.max_width.value_or(G_MAXINT);
      geometry.max_height = config.max_height.value_or(G_MAXINT);
      hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_keep_below(window, config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    gtk_window_set_accept_focus(window, config.focusable);
    gtk_window_set_focus_on_map(window, config.focus);
    if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (config.visible_on_all_workspaces) gtk_window_stick(window);
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
    set_icon(window);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w->view));
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
    if (config.visible) {
      gtk_widget_show_all(GTK_WIDGET(window));
      if (config.focus) gtk_widget_grab_focus(GTK_WIDGET(w->view));
    }
    return w;
  }

  void set_icon(GtkWindow* window) {
    const auto& icon = context_.icon;
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4)
      return;
    GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
  }

  // The asset protocol: only the app's own origin is served, always from the embedded table. The
  // answer is looked up (and decoded, the first time) on a thread of its own and handed back on
  // the main thread, so the window never waits for a decoding.
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!same_origin(uri ? uri : "", kAppOrigin)) return finish_asset_request(request, std::nullopt);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string request_path = path ? path : "";
    if (self->fetched_answers_.names_an_answer(request_path))
      return finish_answer_request(request, self->fetched_answers_.take(request_path));
    g_object_ref(request);
    try {
      std::thread([assets = self->assets_, request, request_path] {
        auto served = assets->serve(request_path);
        gtk::post_to_main([request, served = std::move(served)] {
          finish_asset_request(request, served);
          g_object_unref(request);
        });
      }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: answer here.
      finish_asset_request(request, self->assets_->serve(request_path));
      g_object_unref(request);
    }
  }

  // Main thread only. The response holds a reference to the shared bytes: nothing is copied.
  static void finish_asset_request(WebKitURISchemeRequest* request, const std::optional<SharedAsset>& served) {
    if (!served) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto* holder = new std::shared_ptr<const std::string>(served->bytes);
    GBytes* bytes = g_bytes_new_with_free_func(
        (*holder)->data(), (*holder)->size(),
        [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, holder);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, served->mime.c_str());
    // The same type as a header, so the page's own fetches see it too. No policy header is added.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", served->mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // Main thread only. The answer's bytes are handed over as they are: the stream owns them.
  static void finish_answer_request(WebKitURISchemeRequest* request, std::optional<std::string> json) {
    if (!json) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto* held = new std::string(std::move(*json));
    GBytes* bytes = g_bytes_new_with_free_func(
        held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, "application/json; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // Main thread only. A large answer waits to be fetched; the reply names it.
  void answer_by_size(PendingReply& pending, bool ok, std::string json) {
    if (json.size() < kFetchedAnswerSize) return pending.answer(answer_text(ok, json));
    const uint64_t number = fetched_answers_.keep(std::move(json));
    pending.answer(std::string(ok ? "[true,null," : "[false,null,") + std::to_string(number) + "]");
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* w = static_cast<Window*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri ? uri : "";
    const Navigation navigation{
        url, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
        (webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0,
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED};
    const auto decided = decide_navigation(navigation, kAppOrigin, w->owner->context_.opener_scope);
    if (decided.follow) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
      if (decided.open_externally) (void)w->owner->open_with_system(*decided.open_externally);
    }
    return TRUE;
  }

  static gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
    auto* w = static_cast<Window*>(data);
    Impl* self = w->owner;
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    std::string text;
    if (jsc_value_is_string(value)) {
      char* raw = jsc_value_to_string(value);
      text = raw;
      g_free(raw);
    }
    const char* uri = webkit_web_view_get_uri(w->view);
    const std::string page_url = uri ? uri : "";
    auto message = parse_page_message(text);
    if (!message) {
      pending->answer(answer_text(false, common::json_string(message.error())));
      return TRUE;
    }
    if (auto* call = std::get_if<InvokeMessage>(&*message)) {
      auto answer = std::make_shared<AnswerChannel>([self, pending](bool ok, std::string json) {
        gtk::post_to_main([self, pending, ok, json = std::move(json)]() mutable {
          self->answer_by_size(*pending, ok, std::move(json));
        });
      });
      self->router_.route(std::move(*call), std::move(answer), w->config->label, page_url, *self);
      return TRUE;
    }
    if (!self->router_.caller_allowed(w->config->label, page_url)) {
      pending->answer(answer_text(false, common::json_string("not allowed from this page")));
      return TRUE;
    }
    if (std::holds_alternative<EventsMessage>(*message)) {
      // One request waits at a time; a newer one (after a reload) takes its place.
      if (self->events_waiting_) self->events_waiting_->answer("[]");
      self->events_waiting_ = std::move(pending);
      self->flush_events();
    } else {
      self->events_.forget(std::get<UnregisterMessage>(*message).callback);
      pending->answer("null");
    }
    return TRUE;
  }

  void flush_events() {
    if (!events_waiting_ || events_.empty()) return;
    events_waiting_->answer(events_text(events_.take()));
    events_waiting_.reset();
  }

  // A committed load is a new document (same-document navigations commit nothing), which numbers
  // its callbacks from 1 again; its script runs only after this. Answers need no such care: each
  // goes to the promise of the document that asked, and one of a document gone goes nowhere.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    Impl* self = static_cast<Window*>(data)->owner;
    self->events_.new_document();
    self->fetched_answers_.forget_all();
    if (self->events_waiting_) self->events_waiting_->answer("[]");
    self->events_waiting_.reset();
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->start_windows();
    return self->windows_.empty() ? nullptr : self->windows_.front()->view;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->context_.product_name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(self->context_.version.major),
                                        static_cast<guint64>(self->context_.version.minor),
                                        static_cast<guint64>(self->context_.version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&Impl::on_create_web_view), self);
  }

  AppDescription description_;
  AppContext context_;
  std::shared_ptr<DecodedAssets> assets_;  // shared with the threads that serve requests
  CallRouter router_;
  bool automation_;
  bool started_ = false;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  std::shared_ptr<PendingReply> events_waiting_;
  PageEvents events_;
  FetchedAnswers fetched_answers_;
};

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
App::App(App&&) noexcept = default;
App::~App() = default;

void App::run() && { impl_->run(); }

std::expected<App, std::string> build(AppDescription description, AppContext context) {
  // The page's first files decode while the toolkit and the web process start.
  auto assets = std::make_shared<DecodedAssets>(context.assets);
  assets->warm_up();
  if (auto configured = configure_services(description, context); !configured)
    return std::unexpected(configured.error());
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected("no display to open the window on (set DISPLAY or WAYLAND_DISPLAY)");
  bool automation = false;
  for (const auto& arg : gtk::own_command_line())
    if (arg == kAutomationFlag) automation = true;
  auto impl = std::make_unique<App::Impl>(std::move(description), std::move(context), std::move(assets), automation);
  if (auto ok = impl->prepare(); !ok) return std::unexpected(ok.error());
  return App(std::move(impl));
}

}  // namespace velmo::shell
