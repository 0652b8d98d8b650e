import { useLayoutEffect, useRef } from "react";
import { useApp } from "../app/context";
import { errorMessage, importErrorMessage } from "../lib/problems";
import { Button } from "./Button";
import { useDiagnosticsButton } from "./DiagnosticsUpload";

const POPOVER = typeof HTMLElement !== "undefined" && typeof HTMLElement.prototype.showPopover === "function";

// The notice at the foot of the window: always present, shown while it has something to
// say. Where popovers exist it is one, so it also shows above an open dialog.
export function Toast() {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, toast } = app;
  const show = toast !== "";
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || !POPOVER) return;
    const open = el.matches(":popover-open");
    if (show && !open) el.showPopover();
    if (!show && open) el.hidePopover();
  }, [show, toast]);
  return (
    <div id="toast" ref={ref} className={show ? "toast show" : "toast"} popover={POPOVER ? "manual" : undefined}>
      <p role="status">{typeof toast === "string" ? toast : ""}</p>
      {typeof toast === "string" ? null : (
        <>
          <p role="alert">
            {"importOf" in toast ? importErrorMessage(t, toast.importOf, toast.problem) : errorMessage(t, toast)}
          </p>
          <div className="acts">
            {diagnostics}
            <Button onClick={() => app.setToast("")}>{t("gotit")}</Button>
          </div>
        </>
      )}
    </div>
  );
}
