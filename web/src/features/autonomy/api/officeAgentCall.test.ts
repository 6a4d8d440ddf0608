import { describe, expect, it, vi } from "vitest";

const { currentAccessToken } = vi.hoisted(() => ({
  currentAccessToken: vi.fn(async (): Promise<string | null> => null),
}));
vi.mock("@/platform/backend", async (original) => ({
  ...(await original<typeof import("@/platform/backend")>()),
  currentAccessToken,
}));

const { OFFICE_TOOLS_ONLY, officeCallInput, runOfficeAgentCall } = await import("./officeAgentCall");

const agent = { provider: "codex", model: "gpt", agentId: "persona", capabilityProfile: {}, qualityReview: null };
const office = { endpoint: "", context: {}, backendUrl: "http://b", publishableKey: "k", accessToken: "t" };
const call = (endpoint: string) => ({
  accountId: "acc",
  sessionKey: "tobbin:job:lease",
  endpoint,
  context: { jobId: "job" },
  instructions: "Rispondi al collega.",
  message: { question: "Come va il progetto?" },
});

describe("office agent calls", () => {
  it("asks office-ai read-only with the office answer schema, and replies in a room as an agent turn", () => {
    const answer = officeCallInput(call("office-ai"), agent, office);
    expect(answer).toMatchObject({
      mode: "ask",
      gitEnabled: false,
      remote: false,
      officeChat: true,
      isolation: "light",
      systemPrompt: `Rispondi al collega.\n\n${OFFICE_TOOLS_ONLY}`,
      message: JSON.stringify({ question: "Come va il progetto?" }),
      plinthwick: office,
    });
    expect(answer.outputSchema).toMatchObject({
      type: "object",
      required: ["answer", "sourceIds", "memories", "actions"],
    });
    const room = officeCallInput(call("office-room-chat"), agent, office);
    expect(room.mode).toBe("agent");
    expect("outputSchema" in room).toBe(false);
  });

  it("refuses to call without a session", async () => {
    await expect(runOfficeAgentCall({ ...call("office-ai"), agent }, new AbortController().signal)).rejects.toThrow(
      "La sessione è scaduta. Accedi di nuovo a Plinthwick.",
    );
  });
});
