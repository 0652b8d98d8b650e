import { useId, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from "react";

export interface ModalDialogProps {
  title: ReactNode;
  onClose: () => void;
  actions?: ReactNode;
  children?: ReactNode;
}

const FOCUSABLE = "button, input, select, textarea, a[href], [tabindex]:not([tabindex='-1'])";

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => !(el as HTMLButtonElement).disabled && !el.closest("[hidden]"),
  );
}

// A native modal dialog. Escape never closes it by itself: it asks the owner through
// `onClose`, who may refuse (an upload under way). Tab and Shift+Tab wrap inside it.
export function ModalDialog({ title, onClose, actions, children }: ModalDialogProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const onCloseRef = useRef(onClose);
  const escapeHandled = useRef(false);
  useLayoutEffect(() => {
    onCloseRef.current = onClose;
  });

  useLayoutEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!dialog.open) {
      if (typeof dialog.showModal === "function") dialog.showModal();
      else dialog.setAttribute("open", "");
    }
    // The dialog itself takes the focus (a field inside may take it next): its name is
    // announced, and no button shows a focus ring it was not tabbed to.
    dialog.focus();
    // The system's own close request (Escape that reached the dialog unhandled).
    const onCancel = (event: Event) => {
      event.preventDefault();
      if (!escapeHandled.current) onCloseRef.current();
    };
    dialog.addEventListener("cancel", onCancel);
    return () => {
      dialog.removeEventListener("cancel", onCancel);
      if (dialog.open && typeof dialog.close === "function") dialog.close();
      else dialog.removeAttribute("open");
      if (previous?.isConnected) previous.focus();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      escapeHandled.current = true;
      setTimeout(() => (escapeHandled.current = false), 0);
      onCloseRef.current();
      return;
    }
    if (event.key !== "Tab") return;
    const dialog = ref.current;
    if (!dialog) return;
    const items = focusables(dialog);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || !dialog.contains(active) || active === dialog)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !dialog.contains(active))) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <dialog ref={ref} aria-labelledby={titleId} onKeyDown={onKeyDown} tabIndex={-1}>
      <h2 id={titleId}>{title}</h2>
      <div className="dbody">{children}</div>
      {actions ? <footer>{actions}</footer> : null}
    </dialog>
  );
}
