import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeTables, type Answer, type RecordedQuery } from "@/test/fakeBackend";

let answer: (query: RecordedQuery) => Answer = () => ({ data: [], error: null });
const tables = fakeTables((query) => answer(query));
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    from: (table: string) => tables.from(table),
    auth: {
      onAuthStateChange: () => ({ data: { subscription: { unsubscribe: () => undefined } } }),
      getSession: async () => ({ data: { session: null } }),
    },
  },
}));

const store = await import("./projectsStore");
const { offlineProjects } = await import("@/features/auth");
const { writePersistedSetting } = await import("@/platform/store/persistedSetting");

const project = (id: string) => ({ id, account_id: "acc", name: id.toUpperCase(), git_enabled: true, updated_at: "" });
const target = { userId: "u1", accountId: "acc" };

function online(value: boolean) {
  Object.defineProperty(window.navigator, "onLine", { configurable: true, get: () => value });
}

beforeEach(async () => {
  online(true);
  tables.queries.length = 0;
  await store.loadProjects({ userId: null, accountId: null });
  answer = (query) => {
    if (query.table === "projects") return { data: [project("p1")], error: null };
    if (query.table === "project_members") return { data: [{ project_id: "p1", user_id: "ghost" }], error: null };
    if (query.table === "tasks")
      return {
        data: [
          { project_id: "p1", progress: 10 },
          { project_id: "p1", progress: 15 },
        ],
        error: null,
      };
    return { data: [], error: null };
  };
});

describe("projects store", () => {
  it("makes one backend read for two views loading at once, with members and rounded progress", async () => {
    await Promise.all([store.loadProjects(target), store.loadProjects(target, { silent: false })]);
    expect(tables.queries.filter((query) => query.table === "projects")).toHaveLength(1);
    const state = store.projectsState();
    expect(state).toMatchObject({ cacheKey: "u1:acc", loading: false, error: null });
    expect(state.projects[0]).toMatchObject({
      id: "p1",
      progress: 13,
      members: [{ id: "ghost", email: "", full_name: null, avatar: null }],
    });
    expect(store.isProjectsFresh("u1:acc")).toBe(true);
    expect(store.isProjectsFresh("u1:acc", Date.now() + store.PROJECTS_FRESH_MS)).toBe(false);
  });

  it("shows the offline copy without an error while offline", async () => {
    writePersistedSetting(
      offlineProjects,
      [{ id: "p9", name: "Kept", icon: null, logo_path: null, git_enabled: true, git_conventions_enabled: false }],
      "u1",
    );
    online(false);
    await store.loadProjects(target);
    expect(tables.queries).toHaveLength(0);
    expect(store.projectsState()).toMatchObject({ loading: false, error: null, projects: [{ id: "p9", progress: 0 }] });
  });

  it("keeps the offline copy after a network failure and reports the error", async () => {
    await store.loadProjects(target);
    const before = store.projectsState().projects;
    answer = () => ({ data: null, error: { message: "TypeError: Failed to fetch" } });
    await store.loadProjects(target, { silent: false });
    expect(store.projectsState()).toMatchObject({ error: "TypeError: Failed to fetch", loading: false });
    expect(store.projectsState().projects).toEqual(before);
  });

  it("drops a load that a sign-out overtook", async () => {
    const loading = store.loadProjects(target);
    await store.loadProjects({ userId: null, accountId: null });
    await loading;
    expect(store.projectsState()).toEqual({ cacheKey: "", projects: [], loading: false, error: null });
  });
});
