import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "@/test/fakeShell";

const auth = vi.hoisted(() => ({ user: { id: "u1" }, currentAccount: { id: "acc-1" } as { id: string } | null }));
vi.mock("@/features/auth", () => ({ useAuth: () => auth }));
const rpc = vi.hoisted(() => ({ call: vi.fn() }));
vi.mock("@/platform/backend", async (original) => ({
  ...(await original<typeof import("@/platform/backend")>()),
  callOfficeRpc: rpc.call,
}));
const reload = vi.hoisted(() => vi.fn(async () => undefined));
vi.mock("@/features/projects-store", () => ({ reloadProjects: reload }));

const { useProjectReuse } = await import("./useProjectReuse");

/** Starts a duplicate for the first account and switches to another while the backend works. */
async function duplicateAcrossSwitch(answer: { id: string } | Error) {
  const pending = deferred<unknown>();
  rpc.call.mockReturnValueOnce(pending.promise);
  const hook = renderHook(() => useProjectReuse({ loadTemplates: false }));
  let result!: Promise<string>;
  act(() => {
    result = hook.result.current.duplicateProject("p1", "  Sito (copia) ");
  });
  // Settled on its own, so a refusal is read by the test rather than left unhandled.
  const outcome = result.then(
    (id) => ({ id }),
    (failure: unknown) => ({ failure }),
  );
  auth.currentAccount = { id: "acc-2" };
  hook.rerender();
  await act(async () => {
    if (answer instanceof Error) pending.reject(answer);
    else pending.resolve(answer);
  });
  return outcome;
}

describe("project reuse across an account switch", () => {
  beforeEach(() => {
    auth.currentAccount = { id: "acc-1" };
    rpc.call.mockReset();
    reload.mockClear();
  });

  it("reports a copy the backend made as made, for the account it was asked for, and reloads the projects", async () => {
    expect(await duplicateAcrossSwitch({ id: "p2" })).toEqual({ id: "p2" });
    expect(rpc.call).toHaveBeenCalledWith("duplicate_project", {
      source_id: "p1",
      new_name: "Sito (copia)",
      p_expected_account_id: "acc-1",
    });
    expect(reload).toHaveBeenCalledWith({ silent: true });
  });

  it("names the switch when the backend refused the copy", async () => {
    const refused = Object.assign(new Error("account"), { code: "PR005" });
    const outcome = await duplicateAcrossSwitch(refused);
    expect(outcome).toMatchObject({ failure: { message: "L’account è cambiato durante l’operazione" } });
    expect(reload).not.toHaveBeenCalled();
  });
});
