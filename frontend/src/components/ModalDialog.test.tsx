import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ModalDialog } from "./ModalDialog";

afterEach(cleanup);

function Host({ onClose }: { onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      <button>Outside</button>
      {open && (
        <ModalDialog
          title="Restore settings?"
          onClose={onClose ?? (() => setOpen(false))}
          actions={
            <>
              <button onClick={() => setOpen(false)}>Cancel</button>
              <button>Restore</button>
            </>
          }
        >
          <button disabled>Disabled</button>
          <input aria-label="First field" />
        </ModalDialog>
      )}
    </>
  );
}

describe("ModalDialog", () => {
  it("is named by its heading and takes the focus; Tab leads to its first control", async () => {
    const user = userEvent.setup({ delay: null });
    render(<Host />);
    await user.click(screen.getByText("Open"));
    const dialog = screen.getByRole("dialog", { name: "Restore settings?" });
    expect(dialog.hasAttribute("open")).toBe(true);
    expect(document.activeElement).toBe(dialog);
    await user.tab();
    expect(document.activeElement).toBe(screen.getByLabelText("First field"));
  });

  it("keeps Tab and Shift+Tab inside, skipping disabled controls", async () => {
    const user = userEvent.setup({ delay: null });
    render(<Host />);
    await user.click(screen.getByText("Open"));
    const order: string[] = [];
    await user.tab();
    for (let i = 0; i < 4; i++) {
      await user.tab();
      order.push((document.activeElement as HTMLElement).textContent || (document.activeElement as HTMLElement).getAttribute("aria-label")!);
    }
    expect(order).toEqual(["Cancel", "Restore", "First field", "Cancel"]);
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(screen.getByLabelText("First field"));
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(screen.getByText("Restore"));
  });

  it("asks its owner on Escape and closes only when the owner agrees", async () => {
    const user = userEvent.setup({ delay: null });
    const refuse = vi.fn();
    render(<Host onClose={refuse} />);
    await user.click(screen.getByText("Open"));
    await user.keyboard("{Escape}");
    expect(refuse).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("gives the focus back to the control that opened it", async () => {
    const user = userEvent.setup({ delay: null });
    render(<Host />);
    const opener = screen.getByText("Open");
    await user.click(opener);
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("answers the system's close request through the owner too", async () => {
    const onClose = vi.fn();
    render(
      <ModalDialog title="T" onClose={onClose}>
        x
      </ModalDialog>,
    );
    const dialog = screen.getByRole("dialog");
    const cancel = new Event("cancel", { cancelable: true });
    act(() => {
      dialog.dispatchEvent(cancel);
    });
    expect(cancel.defaultPrevented).toBe(true);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
