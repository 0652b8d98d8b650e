#include "lib/commands/open.hpp"

#include "lib/commands/text_arg.hpp"
#include "lib/page_links.hpp"
#include "lib/rules_access.hpp"
#include "platform/opener/url_opener.hpp"

namespace vc {

CommandOutcome cmd_open(CommandContext& ctx) {
  open_page(text_arg(ctx.args, "page"), text_arg(ctx.args, "lang"), current_rules(ctx.app),
            [](const std::string& url) { (void)open_url(url); });
  return Json(nullptr);
}

}  // namespace vc
