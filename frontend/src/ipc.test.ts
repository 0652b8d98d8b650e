import { afterEach, describe, expect, it } from "vitest";
import { CommandError, invoke } from "./ipc";

type Win = { __VC_IPC__?: unknown };

afterEach(() => {
  delete (window as unknown as Win).__VC_IPC__;
});

function withBridge(reply: (cmd: string, args: unknown) => Promise<unknown>) {
  (window as unknown as Win).__VC_IPC__ = { invoke: reply, listen: async () => () => {} };
}

describe("invoke", () => {
  it("resolves with the reply", async () => {
    withBridge(async (cmd) => ({ cmd }));
    await expect(invoke("boot")).resolves.toEqual({ cmd: "boot" });
  });

  it.each([
    ["a command error object", { type: "api", fail: "net" }, { type: "api", fail: "net" }, null],
    ["a bare text", "tooMany", null, "tooMany"],
  ])("tells %s apart", async (_name, value, problem, text) => {
    withBridge(() => Promise.reject(value));
    const err = (await invoke("x").catch((e: unknown) => e)) as CommandError;
    expect(err).toBeInstanceOf(CommandError);
    expect(err.problem).toEqual(problem);
    expect(err.text).toEqual(text);
  });
});
