import { describe, expect, it } from "vitest";
import type { StoredChatMessage } from "@/features/agents";
import type { McpServer } from "@/features/mcp";
import { latestAssistantId, messageActionsOf, type ActionScope } from "./messageActions";

function server(id: string, enabled = true): McpServer {
  return {
    id,
    account_id: "a",
    project_id: null,
    slug: id,
    name: `Server ${id}`,
    description: "",
    transport: "http",
    command: null,
    args: [],
    url: "https://example.org/mcp",
    enabled,
    created_by: null,
  };
}

function answer(id: string, content: string, metadata: Record<string, unknown> | null = null): StoredChatMessage {
  return { id, role: "assistant", content, metadata, created_at: "2026-01-01T10:00:00Z" };
}

const mcpMetadata = {
  mcp_actions: {
    version: 1,
    actions: [
      { serverId: "linear", label: "Chiudi la issue", instruction: "Chiudi la issue 12" },
      { serverId: "off", label: "Spento", instruction: "Non offerto" },
      { serverId: "gone", label: "Sparito", instruction: "Server rimosso" },
    ],
  },
};

const inReviewTask = { gitBranch: "feature/pagina-1a2b3c4d", gitBaseBranch: "main", inReview: true };
const scope = (overrides: Partial<ActionScope> = {}): ActionScope => ({
  canWrite: true,
  task: inReviewTask,
  latestAssistantId: "latest",
  servers: [server("linear"), server("off", false)],
  ...overrides,
});

const ids = (message: StoredChatMessage, actionScope: ActionScope) =>
  messageActionsOf(message, actionScope).map((action) => `${action.kind}:${action.id}`);

describe("messageActionsOf", () => {
  const conflict = answer("old", "C'è un conflitto Git verso `develop`.");
  it.each([
    ["the latest answer of a task in review offers reject", answer("latest", "Fatto."), scope(), ["git:reject"]],
    ["an older answer does not", answer("old", "Fatto."), scope(), []],
    [
      "outside review there is no reject",
      answer("latest", "Fatto."),
      scope({ task: { ...inReviewTask, inReview: false } }),
      [],
    ],
    ["a conflict named in the text offers its resolution", conflict, scope(), ["git:conflicts"]],
    ["a project chat has no git actions", conflict, scope({ task: null }), []],
    [
      "a reader who may not write gets nothing",
      answer("latest", "Fatto.", mcpMetadata),
      scope({ canWrite: false }),
      [],
    ],
    [
      "MCP follow-ups only for enabled servers of the project, in project chats too",
      answer("old", "Fatto.", mcpMetadata),
      scope({ task: null }),
      ["mcp:linear:0"],
    ],
    [
      "a stored discard keeps its branch beside the follow-ups",
      answer("old", "Scarta il branch incompleto.", { actions: ["discard"], ...mcpMetadata }),
      scope(),
      ["git:discard", "mcp:linear:0"],
    ],
  ])("%s", (_case, message, actionScope, expected) => {
    expect(ids(message, actionScope)).toEqual(expected);
  });

  it("hands the conflict's branches and the discard's branch on to the action", () => {
    expect(messageActionsOf(conflict, scope())[0]).toMatchObject({
      source: "feature/pagina-1a2b3c4d",
      target: "develop",
    });
    const discard = answer("old", "Il branch esistente `feature/x-12345678` non parte più da `main`.");
    expect(messageActionsOf(discard, scope())[0]).toMatchObject({ id: "discard", branch: "feature/x-12345678" });
  });

  it("offers nothing on the agent's activity lines or on people's messages", () => {
    const activity = answer("latest", "Leggo i file", { kind: "activity" });
    const person = { ...answer("latest", "Scarta il branch"), role: "user" };
    expect(ids(activity, scope())).toEqual([]);
    expect(ids(person, scope())).toEqual([]);
  });
});

describe("latestAssistantId", () => {
  it("takes the last answer by time, then id, past activity lines and people's messages", () => {
    const at = (id: string, time: string, role = "assistant", metadata: Record<string, unknown> | null = null) => ({
      id,
      role,
      content: id,
      metadata,
      created_at: time,
    });
    const messages = [
      at("b", "2026-01-01T10:00:05Z"),
      at("a", "2026-01-01T10:00:05Z"),
      at("step", "2026-01-01T10:00:09Z", "assistant", { kind: "activity" }),
      at("question", "2026-01-01T10:00:10Z", "user"),
      at("first", "2026-01-01T10:00:00Z"),
    ];
    expect(latestAssistantId(messages)).toBe("b");
    expect(latestAssistantId([at("question", "2026-01-01T10:00:10Z", "user")])).toBeNull();
  });
});
