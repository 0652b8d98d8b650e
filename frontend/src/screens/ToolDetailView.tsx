import { useApp } from "../app/context";
import { isPresent } from "../app/state";
import { Button } from "../components/Button";
import { Icon } from "../components/Icon";
import { ModelSelect } from "../components/ModelSelect";
import { TestResultRow } from "../components/TestResultRow";
import { ToggleSwitch } from "../components/ToggleSwitch";
import { ToolStatusBanner } from "../components/ToolStatusBanner";
import { toolName } from "../lib/catalogue";
import { flagTitle } from "../lib/problems";
import type { ToolState } from "../lib/types";
import { AccountBanner } from "./AccountBanner";
import { KeyFailuresBanner } from "./KeyFailuresBanner";
import { toolIcon } from "./ToolRow";

// One tool: its state, its model and connection test, the files it changes, restore.
export function ToolDetailView({ tool }: { tool: ToolState }) {
  const app = useApp();
  const { t, testState, working } = app;
  const name = toolName(tool.id);
  const missing = !isPresent(tool);
  const controls = app.isOn(tool) && !tool.flag;
  const flagged = !missing && tool.flag !== null;

  let status = t(tool.connected ? "on" : "off");
  if (missing) status = t("missing");
  else if (tool.flag) status = flagTitle(t, tool.flag, app.updateOffered);
  let dot = "dot";
  if (!missing && tool.flag) dot = "dot error";
  else if (!missing && tool.connected) dot = "dot on";

  const model = tool.model ?? "";
  let testLabel = t("runTest");
  if (testState === "run") testLabel = t("testing");
  else if (testState === "ok") testLabel = t("again");

  return (
    <main className="page detail">
      <KeyFailuresBanner />
      <div className="detail-title">
        <img className="tool-icon" src={toolIcon(tool.id)} alt="" />
        <div className="row-copy">
          <h2>{name}</h2>
          <p className={flagged ? "sub status-line status-error" : "sub status-line"}>
            <span className={dot} />
            <span>{status}</span>
          </p>
        </div>
        {missing ? (
          <div className="acts">
            <Button kind="tonal" onClick={() => app.openPage(`install-${tool.id}`)}>
              {t("official")}
            </Button>
            <Button onClick={() => void app.refreshTools()}>{t("rescan")}</Button>
          </div>
        ) : (
          <div className="detail-switch">
            <span aria-hidden="true">{t("useBrand")}</span>
            <ToggleSwitch on={app.isOn(tool)} label={t("useBrand")} disabled={app.switchDisabled(tool)} onClick={() => app.toggleTool(tool)} />
          </div>
        )}
      </div>
      {missing ? null : <ToolStatusBanner tool={tool} />}
      {/* Why the switch cannot connect the tool, where the switch is. */}
      {missing || app.isOn(tool) ? null : <AccountBanner switchReasons />}
      {controls ? (
        <div className="grp">
          <ModelSelect
            t={t}
            models={app.usableModels}
            value={model}
            note={t("applyNote", { t: name })}
            disabled={working || app.modelsError !== null}
            onChange={(m) => void app.connectTool(tool.id, m, "changed")}
          />
          <div className="row">
            <div className="row-copy">
              <div className="nm">{t("test")}</div>
              <div className="sub">{t("fee")}</div>
            </div>
            <Button disabled={testState === "run" || working} onClick={() => void app.testConnection(tool.id, model)}>
              {testLabel}
            </Button>
          </div>
          <TestResultRow tool={tool} />
        </div>
      ) : null}
      {!missing && tool.files.length > 0 && !(tool.flag === "blocked" && !tool.connected) ? (
        <section>
          {/* Restore data that cannot be read still belongs to a connect: its files were
              changed. A tool blocked for this version changes nothing. */}
          <h3 className="lab">{t(tool.connected || tool.flag === "record" ? "filesOn" : "files")}</h3>
          <div className="grp files">
            {tool.files.map((f) => (
              <code key={f}>{f}</code>
            ))}
          </div>
        </section>
      ) : null}
      <div className="acts">
        {tool.connected && tool.flag !== "record" ? (
          <Button className="danger" disabled={working} onClick={() => app.setDialog("restore")}>
            <Icon name="restore" />
            {t("restore")}
          </Button>
        ) : null}
        <Button kind="text" onClick={() => app.openPage(`docs-${tool.id}`)}>
          {t("docs")} <span aria-hidden="true">↗</span>
        </Button>
      </div>
    </main>
  );
}
