// A tiny program on the desktop shell alone, with a command handler of its own, so the
// shell's event road can be driven from a test. It is not the application.
#include <brotli/encode.h>

#include <cstdio>
#include <string>

#include "platform/shell/shell.hpp"

namespace {

std::string compress(const std::string& in) {
  size_t size = BrotliEncoderMaxCompressedSize(in.size());
  std::string out(size, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                        reinterpret_cast<const uint8_t*>(in.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

}  // namespace

int main() {
  static const std::string page = compress("<!doctype html><html><body><div id=\"probe\"></div></body></html>");
  vc::shell::Context context;
  context.product_name = "Probe";
  context.version = "1.0.0";
  context.windows.push_back({"main", "index.html", "Probe", 400, 300, 0, 0, false});
  context.csp = {"default-src 'self'"};
  context.granted_plugin_commands = {"plugin:event|listen", "plugin:event|unlisten"};
  context.assets.files.push_back(
      {"/index.html", reinterpret_cast<const unsigned char*>(page.data()), page.size()});

  const char* id = std::getenv("VC_TEST_INSTANCE_ID");
  vc::shell::Builder builder({id ? id : "ai.vellumcrest.probe", true});
  builder.invoke_handler([](vc::shell::Handle& shell, vc::shell::Invocation& call) {
    if (call.command == "emit") {
      shell.emit(call.args.value("event", ""), call.args.value("payload", vc::shell::Json()));
      call.resolver->resolve(nullptr);
      return true;
    }
    return false;
  });
  auto status = builder.run(std::move(context));
  if (!status) {
    std::fprintf(stderr, "probe failed to start: %s\n", status.error().c_str());
    return 1;
  }
  return *status;
}
