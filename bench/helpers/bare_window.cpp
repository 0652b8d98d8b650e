// The comparison point for start-up: a bare WebKitGTK window that loads the built page
// from a file, with no back end. It lets WebKitWebDriver drive it, as the test executable
// does, so both are measured the same way.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

static std::string page_url;

static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer app) {
  // A module script from a file is a cross-origin load unless file pages may read files.
  WebKitSettings* settings = webkit_settings_new_with_settings("allow-file-access-from-file-urls", TRUE,
                                                               "allow-universal-access-from-file-urls", TRUE, nullptr);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "is-controlled-by-automation", TRUE, "settings", settings, nullptr));
  g_object_unref(settings);
  GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(app));
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  webkit_web_view_load_uri(view, page_url.c_str());
  gtk_widget_show_all(window);
  g_application_release(G_APPLICATION(app));
  return view;
}

static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer app) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), app);
}

static void on_activate(GApplication* app, gpointer) {
  static bool once = false;
  if (once) return;
  once = true;
  g_application_hold(app);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), app);
}

int main(int argc, char** argv) {
  const char* page = std::getenv("VC_BARE_PAGE");
  if (!page) return 2;
  page_url = std::string("file://") + page;
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
