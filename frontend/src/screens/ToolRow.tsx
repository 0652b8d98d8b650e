import { useApp } from "../app/context";
import { Button } from "../components/Button";
import { Icon } from "../components/Icon";
import { ToggleSwitch } from "../components/ToggleSwitch";
import { TOOL_CATALOGUE, isToolCode, toolName } from "../lib/catalogue";
import { flagTitle } from "../lib/problems";
import type { ToolState } from "../lib/types";

export const toolIcon = (id: string) => (isToolCode(id) ? TOOL_CATALOGUE[id].icon : "");

// A write tool's status under its name: its flag, its model, or that it is ready.
export function StatusLine({ tool }: { tool: ToolState }) {
  const { t, updateOffered } = useApp();
  if (tool.flag) {
    return (
      <span className="sub status-line status-error">
        <span className="dot error" />
        <span>{flagTitle(t, tool.flag, updateOffered)}</span>
      </span>
    );
  }
  if (tool.connected) {
    return (
      <span className="sub status-line">
        <span className="dot on" />
        <span>
          <span className="mono status-model">{tool.model || "—"}</span>
          {tool.outdated ? ` · ${t("newModels")}` : null}
        </span>
      </span>
    );
  }
  return (
    <span className="sub status-line">
      <span className="dot" />
      <span>{t("readySub")}</span>
    </span>
  );
}

export function ToolRow({ tool }: { tool: ToolState }) {
  const app = useApp();
  const { t } = app;
  const name = toolName(tool.id);
  const write = tool.kind === "write";
  return (
    <li className={write ? "row tool-row write-row" : "row tool-row"}>
      <button type="button" className="tool-name" onClick={() => app.openTool(tool)}>
        <img className="tool-icon" src={toolIcon(tool.id)} alt="" />
        <span className="row-copy">
          <span className="nm">{name}</span>
          {write ? <StatusLine tool={tool} /> : <span className="sub">{t(tool.kind === "import" ? "importSub" : "guideSub")}</span>}
        </span>
      </button>
      {write ? (
        <>
          <ToggleSwitch on={app.isOn(tool)} label={name} disabled={app.switchDisabled(tool)} onClick={() => app.toggleTool(tool)} />
          <Button kind="text" className="icon-button chevron" aria-label={name} onClick={() => app.openTool(tool)}>
            <Icon name="right" />
          </Button>
        </>
      ) : (
        <Button
          disabled={tool.kind === "import" && (app.working || app.keyUnusable)}
          onClick={() => app.toggleTool(tool)}
        >
          {t(tool.kind === "import" ? "importBtn" : "guideBtn")}
        </Button>
      )}
    </li>
  );
}
