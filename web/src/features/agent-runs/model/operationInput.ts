// What an agent turn may do depends on the operation it serves: document
// turns write one document of their kind and nothing else; only development,
// the project chat's agent mode and brainstorming keep git and remote runs.
import { translate } from "@/platform/i18n/translator";

const DOCUMENT_PATHS: Record<string, string> = {
  analysis_document: ".plinthwick/documents/analysis/analysis.md",
  plan_document: ".plinthwick/documents/plan/plan.md",
};
const KEEPS_INPUT = new Set(["operational_development", "project_chat_agent", "brainstorming"]);

export type OperationInput = Record<string, unknown> & {
  cwd?: unknown;
  taskId?: unknown;
  documentPath?: unknown;
};

export type PreparedInput = { ok: true; input: Record<string, unknown> } | { ok: false; error: string };

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

/** The input an operation's turn is sent with, or why the turn may not run. */
export function prepareOperationInput(operation: string, input: OperationInput): PreparedInput {
  const documentPath = DOCUMENT_PATHS[operation];
  if (documentPath) {
    if (!text(input.cwd) || !text(input.taskId) || !text(input.documentPath)) {
      return { ok: false, error: translate("agentPrompt.documentNeedsContext") };
    }
    if (text(input.documentPath) !== documentPath) {
      return { ok: false, error: translate("agentPrompt.documentMismatch") };
    }
    return {
      ok: true,
      input: {
        ...input,
        mode: "agent",
        gitEnabled: false,
        remote: false,
        isolation: "light",
        officeChat: true,
        mcpServers: [],
      },
    };
  }
  if (KEEPS_INPUT.has(operation)) return { ok: true, input };
  return { ok: true, input: { ...input, gitEnabled: false, remote: false } };
}
