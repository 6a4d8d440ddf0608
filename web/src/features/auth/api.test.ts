import { beforeEach, describe, expect, it, vi } from "vitest";

// A real client whose REST traffic goes to a scripted fetch.
const wire = vi.hoisted(() => ({
  fetch: vi.fn<(input: RequestInfo | URL, init?: RequestInit) => Promise<Response>>(),
}));
vi.mock("@/platform/backend/client", async () => {
  const { createClient } = await import("@supabase/supabase-js");
  return {
    backendClient: createClient("http://127.0.0.1:9", "sb_publishable_test", {
      global: { fetch: (input: RequestInfo | URL, init?: RequestInit) => wire.fetch(input, init) },
    }),
  };
});

const { listMyAccounts, loadProfileCard } = await import("./api");

function json(status: number, body: unknown) {
  return new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
}

beforeEach(() => wire.fetch.mockReset());

describe("listMyAccounts", () => {
  it("calls list_my_accounts and answers its rows, or an empty list for none", async () => {
    const alfa = { id: "a", name: "Alfa", role: "owner", games_leaderboard_visible: false, created_at: "2026-01-01" };
    wire.fetch.mockResolvedValueOnce(json(200, [alfa])).mockResolvedValueOnce(json(200, null));
    await expect(listMyAccounts()).resolves.toEqual([alfa]);
    expect(String(wire.fetch.mock.calls[0][0])).toBe("http://127.0.0.1:9/rest/v1/rpc/list_my_accounts");
    await expect(listMyAccounts()).resolves.toEqual([]);
  });

  it("throws the backend's message", async () => {
    wire.fetch.mockResolvedValue(json(403, { code: "42501", message: "Il tuo account non è attivo." }));
    await expect(listMyAccounts()).rejects.toThrow("Il tuo account non è attivo.");
  });
});

describe("loadProfileCard", () => {
  it("reads the card columns of one profile", async () => {
    const card = { id: "u1", email: "a@b.c", full_name: "Ada", avatar: "fox" };
    wire.fetch.mockResolvedValue(json(200, [card]));
    await expect(loadProfileCard("u1")).resolves.toEqual(card);
    const url = new URL(String(wire.fetch.mock.calls[0][0]));
    expect(url.pathname).toBe("/rest/v1/profiles");
    expect(url.searchParams.get("select")).toBe("id,email,full_name,avatar");
    expect(url.searchParams.get("id")).toBe("eq.u1");
  });

  it("answers null for a profile the caller cannot see", async () => {
    wire.fetch.mockResolvedValue(json(200, []));
    await expect(loadProfileCard("u2")).resolves.toBeNull();
  });
});
