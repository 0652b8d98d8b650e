import { useApp } from "../app/context";
import { isPresent, listedAsConnected } from "../app/state";
import { Button } from "../components/Button";
import { Icon } from "../components/Icon";
import { UpdateBanner } from "../components/UpdateBanner";
import type { TextKey } from "../i18n/dictionaries/en";
import { toolName } from "../lib/catalogue";
import type { ToolState } from "../lib/types";
import { AccountBanner } from "./AccountBanner";
import { toolIcon, ToolRow } from "./ToolRow";

export interface ToolGroups {
  on: ToolState[];
  ready: ToolState[];
  other: ToolState[];
  missing: ToolState[];
}

// The home screen's groups; each keeps the order of the tools reply.
export function groupTools(tools: readonly ToolState[]): ToolGroups {
  return {
    on: tools.filter(listedAsConnected),
    ready: tools.filter((x) => x.kind === "write" && isPresent(x) && !listedAsConnected(x)),
    other: tools.filter((x) => x.kind !== "write" && isPresent(x)),
    missing: tools.filter((x) => !isPresent(x)),
  };
}

export function HomeView() {
  const app = useApp();
  const { t } = app;
  const groups = groupTools(app.toolList);
  // The subtitle counts what the "Connected" group lists.
  const connected = groups.on.length;
  const showUpdate = (app.updateInfo?.available === true && !app.updateDismissed) || app.installing;
  const rescan = () => {
    void app.refreshAll();
    app.setToast(`${t("rescan")} ✓`);
  };
  const group = (heading: TextKey, tools: ToolState[]) =>
    tools.length === 0 ? null : (
      <section>
        <h2 className="lab">{t(heading)}</h2>
        <ul className="grp tool-list">
          {tools.map((tool) => (
            <ToolRow key={tool.id} tool={tool} />
          ))}
        </ul>
      </section>
    );
  return (
    <main className="page">
      {showUpdate ? <UpdateBanner dismissible /> : null}
      <AccountBanner />
      <div className="home-title">
        <div className="row-copy">
          <h1>{t("tools")}</h1>
          <p>{t("summary", { n: connected })}</p>
        </div>
        <Button kind="text" onClick={rescan}>
          <Icon name="refresh" />
          {t("rescan")}
        </Button>
      </div>
      {group("gOn", groups.on)}
      {group("gReady", groups.ready)}
      {group("gOther", groups.other)}
      {groups.missing.length === 0 ? null : (
        <section>
          <h2 className="lab">{t("gMissing")}</h2>
          <ul className="tool-list chips">
            {groups.missing.map((tool) => (
              <li key={tool.id} className="chip">
                <button type="button" className="chip-name" onClick={() => app.openTool(tool)}>
                  <img src={toolIcon(tool.id)} alt="" />
                  {toolName(tool.id)}
                </button>
                <Button kind="text" onClick={() => app.openPage(`install-${tool.id}`)}>
                  {t("install")} <span aria-hidden="true">↗</span>
                </Button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </main>
  );
}
