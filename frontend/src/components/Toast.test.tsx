import { cleanup, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { Toast } from "./Toast";
import { renderView } from "./testView";

afterEach(cleanup);

describe("Toast", () => {
  it("is present but not shown without a notice", () => {
    renderView(<Toast />);
    const toast = document.getElementById("toast")!;
    expect(toast.className).toBe("toast");
    expect(toast.textContent).toBe("");
  });

  it("shows a text in a status line", () => {
    renderView(<Toast />, { toast: "Scan again ✓" });
    expect(document.getElementById("toast")!.className).toBe("toast show");
    expect(screen.getByRole("status").textContent).toBe("Scan again ✓");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("shows a problem as an alert that stays until Got it", async () => {
    const { ops } = renderView(<Toast />, { toast: { type: "keychain" } });
    expect(screen.getByRole("alert").textContent).toBe(
      "Can’t access the system’s password storage. Allow Vellumcrest to access it, then retry.",
    );
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Upload diagnostic logs", "Got it"]);
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Got it" }));
    expect(ops.setToast).toHaveBeenCalledWith("");
  });

  it("tells what to do when an import's link opened nothing", () => {
    renderView(<Toast />, { toast: { importOf: "ch", problem: { type: "refused" } } });
    expect(screen.getByRole("alert").textContent).toBe(
      "Couldn’t open Cherry Studio. Install or open Cherry Studio, then retry.",
    );
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Upload diagnostic logs", "Got it"]);
  });
});
