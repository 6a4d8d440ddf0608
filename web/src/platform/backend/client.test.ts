import { afterEach, describe, expect, it, vi } from "vitest";

async function loadClient() {
  vi.resetModules();
  vi.stubEnv("VITE_PLINTHWICK_BACKEND_URL", "http://localhost.example:54321");
  vi.stubEnv("VITE_PLINTHWICK_PUBLISHABLE_KEY", "sb_publishable_0123456789abcdefghijklmnopqrstu");
  return import("./client");
}

afterEach(() => vi.unstubAllEnvs());

describe("backendClient", () => {
  it("is made from the build settings", async () => {
    const { backendConfig } = await loadClient();
    expect(backendConfig.url).toBe("http://localhost.example:54321");
  });

  it("finds the session the library keeps under the host's storage key", async () => {
    const { currentAccessToken } = await loadClient();
    await expect(currentAccessToken()).resolves.toBeNull();
    const expiresAt = Math.floor(Date.now() / 1000) + 3600;
    window.localStorage.setItem(
      "sb-localhost-auth-token",
      JSON.stringify({
        access_token: "header.payload.signature",
        refresh_token: "refresh",
        token_type: "bearer",
        expires_in: 3600,
        expires_at: expiresAt,
        user: { id: "00000000-0000-0000-0000-000000000001", aud: "authenticated" },
      }),
    );
    const { currentAccessToken: afterReload } = await loadClient();
    await expect(afterReload()).resolves.toBe("header.payload.signature");
  });
});
