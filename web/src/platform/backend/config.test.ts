import { describe, expect, it, vi } from "vitest";
import { readBackendConfig } from "./config";

const KEY = "sb_publishable_0123456789abcdefghijklmnopqrstu";

describe("readBackendConfig", () => {
  it("reads the address without trailing slashes and the key", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(
      readBackendConfig({
        VITE_PLINTHWICK_BACKEND_URL: "http://127.0.0.1:54321/",
        VITE_PLINTHWICK_PUBLISHABLE_KEY: KEY,
      }),
    ).toEqual({ url: "http://127.0.0.1:54321", publishableKey: KEY });
    expect(warn).not.toHaveBeenCalled();
  });

  it("warns about a legacy key and goes on", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const config = readBackendConfig({
      VITE_PLINTHWICK_BACKEND_URL: "http://h",
      VITE_PLINTHWICK_PUBLISHABLE_KEY: "eyJ.a.b",
    });
    expect(config.publishableKey).toBe("eyJ.a.b");
    expect(warn.mock.calls[0][0]).toMatch(/legacy anonymous JWT keys are deprecated/);
  });

  it.each([
    ["no address", { VITE_PLINTHWICK_PUBLISHABLE_KEY: KEY }, "VITE_PLINTHWICK_BACKEND_URL"],
    [
      "a blank key",
      { VITE_PLINTHWICK_BACKEND_URL: "http://h", VITE_PLINTHWICK_PUBLISHABLE_KEY: " " },
      "VITE_PLINTHWICK_PUBLISHABLE_KEY",
    ],
  ])("refuses %s", (_, env, name) => {
    expect(() => readBackendConfig(env)).toThrow(name);
  });
});
