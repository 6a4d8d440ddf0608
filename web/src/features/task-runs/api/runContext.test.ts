import { describe, expect, it, vi } from "vitest";
import type { TaskRunContext } from "../model/taskRun";

const profiles: Record<string, { id: string; full_name: string; email: string; avatar: null }> = vi.hoisted(() => ({
  u1: { id: "u1", full_name: "Ada", email: "ada@example.test", avatar: null },
  u2: { id: "u2", full_name: "Bea", email: "bea@example.test", avatar: null },
}));
// Only the profile reads answer here; the rest of the client stays as it is.
vi.mock("@/platform/backend", async (importOriginal) => {
  const original = await importOriginal<typeof import("@/platform/backend")>();
  const from = () => ({
    select: () => ({
      eq: (_column: string, id: string) => ({ maybeSingle: async () => ({ data: profiles[id] ?? null }) }),
    }),
  });
  const backendClient = new Proxy(original.backendClient, {
    get: (target, key) => (key === "from" ? from : Reflect.get(target, key)),
  });
  return { ...original, backendClient };
});

const { runContextOf } = await import("./runServices");

const base: TaskRunContext = {
  accountId: "acc",
  userId: "u1",
  projectId: "p1",
  projectName: "Sito",
  projectDescription: null,
  gitUser: { name: "Ada", email: "ada@example.test" },
};
const request = (requesterId: string, isolated: boolean) => ({
  requestId: "r1",
  requesterId,
  requesterName: profiles[requesterId].full_name,
  isolated,
});

describe("the turn context of a run", () => {
  it("keeps the user's own rules for their other computer and isolates only a teammate's request", async () => {
    const cases = [
      { remoteRun: null, expected: null },
      { remoteRun: request("u1", false), expected: { requester: profiles.u1, isolated: false } },
      { remoteRun: request("u2", true), expected: { requester: profiles.u2, isolated: true } },
    ];
    for (const { remoteRun, expected } of cases) {
      const context = await runContextOf({ ...base, remoteRun });
      expect(context.sender).toEqual(profiles.u1);
      expect(context.remoteRun ?? null).toEqual(expected);
    }
  });
});
