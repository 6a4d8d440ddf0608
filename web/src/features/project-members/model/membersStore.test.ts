import { describe, expect, it, vi } from "vitest";
import { createMembersStore } from "./membersStore";
import type { ProjectMember } from "./memberRules";

const member = (id: string, role: ProjectMember["role"] = "member") =>
  ({ id, user_id: `u-${id}`, role, created_at: id, project_id: "p" }) as ProjectMember;

describe("members store", () => {
  it("shares one backend load between views asking at once", async () => {
    const store = createMembersStore();
    const fetcher = vi.fn(async () => ({ members: [member("a", "owner")], creatorId: "u-a" }));
    await Promise.all([store.load("p", fetcher), store.load("p", fetcher)]);
    expect(fetcher).toHaveBeenCalledTimes(1);
    expect(store.get("p").members.map((m) => m.id)).toEqual(["a"]);
  });

  it("a write made while a load runs is not overwritten by that load", async () => {
    const store = createMembersStore();
    let answer: (value: { members: ProjectMember[]; creatorId: string | null }) => void = () => undefined;
    const loading = store.load("p", () => new Promise((resolve) => (answer = resolve)));
    store.update("p", (members) => [...members, member("b")]);
    answer({ members: [member("a")], creatorId: null });
    await loading;
    expect(store.get("p").members.map((m) => m.id)).toEqual(["b"]);
  });

  it("a failed silent load keeps the members it had", async () => {
    const store = createMembersStore();
    await store.load("p", async () => ({ members: [member("a")], creatorId: null }));
    await store.load("p", async () => Promise.reject(new Error("rete")));
    expect(store.get("p")).toMatchObject({ error: "rete", loading: false });
    expect(store.get("p").members).toHaveLength(1);
  });
});
