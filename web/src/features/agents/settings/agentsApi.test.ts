import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeTables, stepArgs, type Answer, type RecordedQuery } from "@/test/fakeBackend";

const rpc = vi.fn();
let answerTable: (query: RecordedQuery) => Answer = () => ({ data: [], error: null });
const tables = fakeTables((query) => answerTable(query));

vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: { rpc: (...args: unknown[]) => rpc(...args), from: (table: string) => tables.from(table) },
}));

const agents = await import("../index");

const stored = {
  id: "a1",
  account_id: "acc",
  name: "Bot",
  avatar: "not-an-avatar",
  description: "",
  provider: "codex",
  model: "gpt",
  capability_profile: null,
  quality_review_max_corrections: 1,
};

function accountTables(query: RecordedQuery): Answer {
  if (query.table === "agents") return { data: [stored], error: null };
  if (query.table === "agent_skills") return { data: [{ agent_id: "a1", skill_id: "s1" }], error: null };
  return { data: [{ id: "s1", name: "Test", slug: "test", description: null }], error: null };
}

const draft = {
  name: " Bot ",
  description: " Aiuta ",
  capabilityProfile: null,
  qualityReview: { maxCorrections: 2 as const },
  avatar: "owl",
  provider: " codex ",
  model: " gpt ",
  skillIds: ["s1", "s1", "s2"],
};

beforeEach(() => {
  rpc.mockReset();
  tables.queries.length = 0;
  answerTable = accountTables;
});

describe("account agents", () => {
  it("shapes agents with their skills and a showable avatar", async () => {
    const [agent] = await agents.loadAccountAgents("acc");
    expect(agent).toMatchObject({
      avatar: "spark",
      image_provider: "",
      image_model: "",
      skill_ids: ["s1"],
      skills: [{ name: "Test" }],
    });
  });

  it("saves fields and skills in one procedure call and reads the agent back", async () => {
    rpc.mockResolvedValue({ data: stored, error: null });
    await agents.updateAgent("a1", "acc", draft);
    expect(rpc).toHaveBeenCalledTimes(1);
    expect(rpc).toHaveBeenCalledWith("update_account_agent", {
      p_agent_id: "a1",
      p_account_id: "acc",
      p_draft: {
        name: "Bot",
        description: "Aiuta",
        capability_profile: null,
        quality_review_max_corrections: 2,
        avatar: "owl",
        provider: "codex",
        model: "gpt",
        skillIds: ["s1", "s2"],
        image_provider: "",
        image_model: "",
      },
    });
  });

  it("refuses a bad profile before calling and says when the new agent cannot be found", async () => {
    await expect(agents.createAccountAgent("acc", { ...draft, capabilityProfile: { version: 1 } })).rejects.toThrow(
      "Capability profile: nine required parameters",
    );
    expect(rpc).not.toHaveBeenCalled();
    rpc.mockResolvedValue({ data: { ...stored, id: "a-missing" }, error: null });
    await expect(agents.createAccountAgent("acc", draft)).rejects.toThrow("Agente non trovato");
  });
});

describe("model bindings", () => {
  it("reads one user's bindings, dropping rows with ids that are not text", async () => {
    answerTable = () => ({
      data: [
        { agent_id: "a1", user_id: "u1", provider: "codex", model: null },
        { agent_id: 7, user_id: "u1", provider: "x", model: "y" },
      ],
      error: null,
    });
    expect(await agents.loadAgentUserModels([{ id: "a1" }], "u1")).toEqual({ a1: { provider: "codex", model: "" } });
    expect(stepArgs(tables.queries[0], "eq")).toEqual(["user_id", "u1"]);
  });

  it("upserts a trimmed binding with the image fields emptied and tells the views", async () => {
    answerTable = () => ({ data: null, error: null });
    const changed = vi.fn();
    window.addEventListener("plinthwick-agent-user-models-changed", changed);
    await agents.saveAgentUserModel("a1", "u1", { provider: " codex ", model: " gpt " });
    window.removeEventListener("plinthwick-agent-user-models-changed", changed);
    expect(stepArgs(tables.queries[0], "upsert")).toEqual([
      { agent_id: "a1", user_id: "u1", provider: "codex", model: "gpt", image_provider: "", image_model: "" },
      { onConflict: "agent_id,user_id" },
    ]);
    expect(changed).toHaveBeenCalledTimes(1);
  });
});
