import { describe, expect, it, vi } from "vitest";
import type { TaskRecord } from "@/features/tasks";
import type { ProjectRunContext, ProjectTurnRequest } from "../model/projectTurn";

// What a turn reads before it runs: a git project, nothing else of note.
vi.mock("@/platform/backend", async (importOriginal) => {
  const original = await importOriginal<typeof import("@/platform/backend")>();
  const project = { git_enabled: true, git_conventions_enabled: false, context: null };
  const from = () => ({ select: () => ({ eq: () => ({ single: async () => ({ data: project, error: null }) }) }) });
  const backendClient = new Proxy(original.backendClient, {
    get: (target, key) => (key === "from" ? from : Reflect.get(target, key)),
  });
  return { ...original, backendClient };
});
vi.mock("@/features/tasks", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/tasks")>()),
  loadAvailableSkills: async () => [],
}));
vi.mock("@/features/mcp", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/mcp")>()),
  loadProjectMcpConfig: async () => ({ servers: [], specs: [] }),
}));
vi.mock("./turnAttachments", () => ({ loadTurnAttachments: async () => ({ attachments: [], images: [] }) }));
vi.mock("./learningContext", () => ({ loadProjectLearningContext: async () => [] }));

const { projectTurnServices } = await import("./projectTurnServices");

const ada = { id: "u1", full_name: "Ada", email: "ada@example.test", avatar: null };
const context: ProjectRunContext = {
  accountId: "acc",
  userId: "u1",
  projectId: "p1",
  projectName: "Sito",
  projectDescription: null,
  localPath: "/w",
  sender: ada,
};
const request: ProjectTurnRequest = {
  sessionKey: "chat-1",
  message: "Aggiungi la pagina",
  task: { id: "t1", name: "Pagina", difficulty: "medium" } as TaskRecord,
  promptComments: [],
  skillBodies: [],
  provider: "scripted",
  model: "echo",
  mode: "agent",
  agentId: "ag1",
  agentName: "Builder",
  capabilityProfile: {},
};

describe("a task turn's input for a request from another computer", () => {
  it("runs under the remote rules only for a teammate; the user's own other computer keeps the isolation", async () => {
    const cases = [
      { remoteRun: null, remote: false },
      { remoteRun: { requester: ada, isolated: false }, remote: false },
      { remoteRun: { requester: ada, isolated: true }, remote: true },
    ];
    for (const { remoteRun, remote } of cases) {
      const runContext = { ...context, remoteRun };
      const services = projectTurnServices(runContext, { taskId: "t1", mode: "agent" }, { prototypes: async () => [] });
      const { input } = await services.prepare(runContext, request, "/w");
      expect(input.remote).toBe(remote);
      expect(input.isolation).toBe(remote ? undefined : "light");
    }
  });
});
